#include "preferences.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace {

// A writer killed between creating the lock and writing its process id into it
// leaves the lock empty, and Qt takes an empty lock over only after 30 seconds:
// the first write after a restart would hold the whole program up that long.
// A live writer keeps its lock empty for an instant only.
void removeEmptyLock(const QString &fileName)
{
    const QFileInfo lock(fileName + QStringLiteral(".lock"));
    if (lock.isFile() && lock.size() == 0)
        QFile::remove(lock.filePath());
}

// A file with damaged lines leaves QSettings in a lasting error state that would
// hide later write failures. Its readable values move to a clean file; the
// damaged one stays beside it for whoever wants to look.
std::unique_ptr<QSettings> openStore(const QString &fileName)
{
    removeEmptyLock(fileName);
    auto store = std::make_unique<QSettings>(fileName, QSettings::IniFormat);
    if (store->status() == QSettings::NoError)
        return store;
    if (store->status() == QSettings::AccessError)
        throw SettingsError("cannot read " + fileName.toStdString());

    const QString damaged = fileName + QStringLiteral(".damaged");
    const QString clean = fileName + QStringLiteral(".repaired");
    QFile::remove(damaged);
    QFile::copy(fileName, damaged);
    QFile::remove(clean);
    {
        QSettings fresh(clean, QSettings::IniFormat);
        for (const QString &key : store->allKeys()) {
            if (!key.isEmpty())
                fresh.setValue(key, store->value(key));
        }
        fresh.sync();
        if (fresh.status() != QSettings::NoError)
            throw SettingsError("cannot repair " + fileName.toStdString());
    }
    store.reset();
    std::error_code error;
    if (QFile::exists(clean))
        std::filesystem::rename(clean.toStdU16String(), fileName.toStdU16String(), error);
    else
        QFile::remove(fileName);
    store = std::make_unique<QSettings>(fileName, QSettings::IniFormat);
    if (error || store->status() != QSettings::NoError)
        throw SettingsError("cannot repair " + fileName.toStdString());
    return store;
}

} // namespace

Preferences::Preferences(const QString &fileName)
    : m_store(openStore(fileName))
{
}

QString Preferences::fileName() const
{
    return m_store->fileName();
}

QVariant Preferences::value(const QString &key) const
{
    return m_store->value(key);
}

void Preferences::persist(const QString &key, const QVariant &previous)
{
    // sync() replaces the file in one rename, so a crash leaves the old or the new file.
    m_store->sync();
    if (m_store->status() == QSettings::NoError)
        return;

    // What did not reach the disk is taken back. QSettings keeps its error for
    // good, so the next write starts from a fresh copy of the file.
    if (previous.isValid())
        m_store->setValue(key, previous);
    else
        m_store->remove(key);
    m_broken = true;
    throw SettingsError("cannot save " + key.toStdString() + " to " + fileName().toStdString());
}

void Preferences::reopenIfBroken()
{
    if (!m_broken)
        return;
    // While the file cannot be read, the values as last stored stay in use.
    auto fresh = std::make_unique<QSettings>(fileName(), QSettings::IniFormat);
    if (fresh->status() != QSettings::NoError)
        throw SettingsError("cannot read " + fileName().toStdString());
    m_store = std::move(fresh);
    m_broken = false;
}

void Preferences::write(const QString &key, const QVariant &value)
{
    reopenIfBroken();
    const QVariant previous = m_store->value(key);
    m_store->setValue(key, value);
    persist(key, previous);
}

void Preferences::remove(const QString &key)
{
    reopenIfBroken();
    const QVariant previous = m_store->value(key);
    m_store->remove(key);
    persist(key, previous);
}
