#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// What Linux tells of a running process: a field of /proc/<pid>/status (in the
// kernel's own unit, kB for memory) and the number of files it holds open.
namespace testsupport {

inline qint64 statusField(qint64 pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(qstrlen(name)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

inline qint64 openFiles(qint64 pid)
{
    return QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
}

} // namespace testsupport
