#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <stdexcept>

// The preferences file could not be written or read back.
class SettingsError : public std::runtime_error
{
public:
    explicit SettingsError(const std::string &message) : std::runtime_error(message) { }
};

// The per-user key-value store (an INI file) that the settings and the media
// store share. Every write reaches the disk before it returns, in one rename,
// or throws SettingsError.
class Preferences
{
public:
    explicit Preferences(const QString &fileName);

    QString fileName() const;
    QVariant value(const QString &key) const;
    void write(const QString &key, const QVariant &value);
    void remove(const QString &key);

private:
    void persist(const QString &key, const QVariant &previous);
    void reopenIfBroken();

    std::unique_ptr<QSettings> m_store;
    bool m_broken = false;
};
