#include "preferences.h"

#include <QFile>

#include <filesystem>

namespace {

// A file with damaged lines leaves QSettings in a lasting error state that would
// hide later write failures. Its readable values move to a clean file; the
// damaged one stays beside it for whoever wants to look.
std::unique_ptr<QSettings> openStore(const QString &fileName)
{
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

void Preferences::persist(const QString &key)
{
    // sync() replaces the file in one rename, so a crash leaves the old or the new file.
    m_store->sync();
    if (m_store->status() != QSettings::NoError)
        throw SettingsError("cannot save " + key.toStdString() + " to " + fileName().toStdString());
}

void Preferences::write(const QString &key, const QVariant &value)
{
    m_store->setValue(key, value);
    persist(key);
}

void Preferences::remove(const QString &key)
{
    m_store->remove(key);
    persist(key);
}
