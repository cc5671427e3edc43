#pragma once

#include "rawhttp.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The built lumaro program, started as a venue would start it, but with a home
// of its own so that tests never touch the real settings or cache.
namespace testsupport {

class Program
{
public:
    static constexpr quint16 port = 7428;

    explicit Program(const QString &home)
        : m_home(home)
    {
    }

    ~Program() { stop(); }

    QString settingsFile() const { return m_home + QStringLiteral("/config/Dunvale/Lumaro/settings.ini"); }
    QString adsFolder() const { return m_home + QStringLiteral("/data/Dunvale/Lumaro/ads"); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        return env;
    }

    // extra: variables set on top of the program's own environment.
    void start(const QString &program, const QProcessEnvironment &extra = {})
    {
        QFile::setPermissions(m_home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = environment();
        env.insert(extra);
        m_process.setProcessEnvironment(env);
        m_process.start(program, {});
    }

    QProcess &process() { return m_process; }

    // True once the program answers on its port.
    bool waitUntilServing(int timeoutMs = 20000)
    {
        return RawClient::wait(timeoutMs, [this] {
            if (m_process.state() == QProcess::NotRunning)
                return true;
            RawClient client(port);
            return client.isConnected() && client.roundTrip(get("/v1/info"), 2000).status == 200;
        }) && m_process.state() == QProcess::Running;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning) {
            // It ended by itself: a failing test's log then shows why (a sanitizer's report, say).
            if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0)
                qWarning().noquote() << "lumaro ended with" << m_process.exitCode() << m_process.readAllStandardError();
            return;
        }
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QString m_home;
    QProcess m_process;
};

} // namespace testsupport
