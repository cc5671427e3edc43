/*
 * Keeps the display's settings in one Preferences store, a settings.ini inside the chosen folder.
 * Getters read the store on every call and check what they find, falling back to defaults. Writers
 * go through Preferences, which persists each value or throws, and then emit changed so that QML
 * rereads every property. The constructor is private, so a service comes from load, which also
 * makes sure a pairing code exists.
 */
#include "settingsservice.h"

#include <QDir>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace {

const QString kPairingKey = QStringLiteral("pairingKey");
const QString kBoundSourceId = QStringLiteral("boundSourceId");
const QString kDisplayName = QStringLiteral("displayName");
const QString kWelcomeTitle = QStringLiteral("welcomeTitle");
const QString kAccentColor = QStringLiteral("accentColor");
const QString kPaidSeconds = QStringLiteral("paidSeconds");
const QString kFullscreen = QStringLiteral("fullscreen");
const QString kAutostart = QStringLiteral("autostart");
const QString kLastLang = QStringLiteral("lastLang");

// INI values come back as text; anything that is not what we write reads as
// missing, so a hand-edited or damaged file falls back to the defaults.
std::optional<qint64> integerIn(const QVariant &value, qint64 lowest, qint64 highest)
{
    // Only text and the integer types are taken; a double or a list reads as missing.
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::Int
        && value.typeId() != QMetaType::LongLong && value.typeId() != QMetaType::UInt)
        return std::nullopt;
    bool ok = false;
    // Parsed from the text form, so "12" and 12 read alike while "12.5" or "abc" fail.
    const qint64 number = value.toString().toLongLong(&ok);
    if (!ok || number < lowest || number > highest)
        return std::nullopt;
    return number;
}

std::optional<bool> boolean(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    // Only the exact words count: "1", "yes" or "TRUE" read as missing and give the default.
    if (text == u"true")
        return true;
    if (text == u"false")
        return false;
    return std::nullopt;
}

} // namespace

QString SettingsService::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

SettingsService::SettingsService(const QString &fileName)
    : m_store(fileName)
{
}

QCoro::Task<std::unique_ptr<SettingsService>> SettingsService::load(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw SettingsError("cannot create the settings folder " + folder.toStdString());
    std::unique_ptr<SettingsService> service(
        new SettingsService(QDir(folder).filePath(QStringLiteral("settings.ini"))));
    // A new file, or one whose key is not text, gets a code before anyone can pair.
    if (service->pairingKey().isEmpty())
        co_await service->regenerateKey();
    co_return service;
}

QString SettingsService::fileName() const
{
    return m_store.fileName();
}

Preferences &SettingsService::preferences()
{
    return m_store;
}

QString SettingsService::text(const QString &key) const
{
    const QVariant value = m_store.value(key);
    // A key holding a number or a list reads as empty rather than being converted.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QString SettingsService::pairingKey() const { return text(kPairingKey); }
QString SettingsService::boundSourceId() const { return text(kBoundSourceId); }
bool SettingsService::isBound() const { return !boundSourceId().isEmpty(); }
QString SettingsService::displayName() const { return text(kDisplayName); }
QString SettingsService::welcomeTitle() const { return text(kWelcomeTitle); }
QString SettingsService::lastLang() const { return text(kLastLang); }

quint32 SettingsService::accentColor() const
{
    // Negative values are the same ARGB colour written as a signed number.
    const auto value = integerIn(m_store.value(kAccentColor), -2147483648LL, 4294967295LL);
    // Example: -14716949 is cast back to 0xFF1F6FEB, the default colour itself.
    return value ? static_cast<quint32>(*value) : defaultAccentColor;
}

int SettingsService::paidSeconds() const
{
    const auto value = integerIn(m_store.value(kPaidSeconds), INT_MIN, INT_MAX);
    // Eight seconds by default; any int, negatives included, is taken as stored.
    return value ? static_cast<int>(*value) : 8;
}

bool SettingsService::fullscreen() const
{
    return boolean(m_store.value(kFullscreen)).value_or(true);
}

bool SettingsService::autostart() const
{
    return boolean(m_store.value(kAutostart)).value_or(true);
}

void SettingsService::write(const QString &key, const QVariant &value)
{
    m_store.write(key, value);
}

QCoro::Task<> SettingsService::regenerateKey()
{
    // bounded(900000) gives 0 to 899999, so the code always has six digits, 100000 to 999999.
    const quint32 code = 100000 + QRandomGenerator::system()->bounded(900000U);
    write(kPairingKey, QString::number(code));
    Q_EMIT changed();
    co_return;
}

QCoro::Task<> SettingsService::update(SettingsUpdate values)
{
    if (values.displayName)
        write(kDisplayName, values.displayName->trimmed());
    if (values.welcomeTitle)
        write(kWelcomeTitle, values.welcomeTitle->trimmed());
    if (values.accentColor)
        write(kAccentColor, *values.accentColor);
    if (values.paidSeconds)
        write(kPaidSeconds, *values.paidSeconds);
    if (values.fullscreen)
        write(kFullscreen, *values.fullscreen);
    if (values.autostart)
        write(kAutostart, *values.autostart);
    // Emitted even when no value was given; a throw midway leaves the earlier fields written and
    // emits nothing.
    Q_EMIT changed();
    co_return;
}

QCoro::Task<> SettingsService::bind(PosSource source)
{
    write(kBoundSourceId, source.id());
    Q_EMIT changed();
    co_return;
}

QCoro::Task<> SettingsService::unbind()
{
    // Removed first, so a failure while writing the new code still leaves the display unbound.
    m_store.remove(kBoundSourceId);
    co_await regenerateKey();
}

QCoro::Task<> SettingsService::rememberLang(QString code)
{
    // An empty or unchanged code writes nothing, and no call here emits changed.
    if (!code.isEmpty() && code != lastLang())
        write(kLastLang, code);
    co_return;
}
