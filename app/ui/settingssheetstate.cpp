/*
 * Backs the settings sheet with views over a SettingsService and actions that write to it. Reads
 * go straight to the service, with fixed fallbacks when none is set. The service's changed signal
 * is forwarded as this object's changed, so every derived property is re-read together. Writes
 * from controls run detached and are not awaited; only save tracks its progress, in m_saving, and
 * reports success through saved.
 */
#include "settingssheetstate.h"

#include "platform/autostart.h"
#include "services/settingsservice.h"
#include "startdetached.h"

#include <cmath>

// Built once on first call; swatches marks the entry equal to the stored accent colour, and
// chooseColor picks by index into it.
const QList<quint32> &SettingsSheetState::colors()
{
    static const QList<quint32> offered { 0xFF1F6FEB, 0xFF0E9F6E, 0xFFE3A008, 0xFFE02424,
                                          0xFF7E3AF2, 0xFFD61F69, 0xFF111827, 0xFFF97316 };
    return offered;
}

SettingsSheetState::SettingsSheetState(QObject *parent)
    : QObject(parent)
    , m_applyAutostart(&applyWindowsAutostart)
{
}

SettingsService *SettingsSheetState::settings() const { return m_settings; }
Strings SettingsSheetState::strings() const { return m_strings; }
QStringList SettingsSheetState::addresses() const { return m_addresses; }
bool SettingsSheetState::saving() const { return m_saving; }

void SettingsSheetState::setSettings(SettingsService *settings)
{
    // The old service's connections to this object are cut first, so a replaced service can no
    // longer emit changed here.
    if (m_settings)
        disconnect(m_settings, nullptr, this, nullptr);
    m_settings = settings;
    if (settings)
        connect(settings, &SettingsService::changed, this, &SettingsSheetState::changed);
    Q_EMIT changed();
}

void SettingsSheetState::setStrings(const Strings &strings)
{
    m_strings = strings;
    Q_EMIT changed();
}

void SettingsSheetState::setAddresses(const QStringList &addresses)
{
    m_addresses = addresses;
    Q_EMIT changed();
}

void SettingsSheetState::setAutostartApplier(AutostartApplier applier)
{
    m_applyAutostart = std::move(applier);
}

bool SettingsSheetState::isBound() const
{
    return m_settings && m_settings->isBound();
}

QString SettingsSheetState::pairingHeading() const
{
    return isBound() ? m_strings.paired : m_strings.notPaired;
}

QString SettingsSheetState::pairingDetail() const
{
    if (!m_settings)
        return {};
    if (isBound())
        return m_settings->boundSourceId();
    // Unpaired, the detail joins the code label, the pairing key and every local address with
    // :7428 appended, e.g. addresses a and b give "label: KEY · a:7428, b:7428".
    QStringList hosts;
    for (const QString &address : m_addresses)
        hosts.append(address + QStringLiteral(":7428"));
    return m_strings.code + QStringLiteral(": ") + m_settings->pairingKey() + QStringLiteral(" \u00B7 ")
        + hosts.join(QStringLiteral(", "));
}

QString SettingsSheetState::pairingAction() const
{
    return isBound() ? m_strings.unpair : m_strings.newCode;
}

QString SettingsSheetState::storedName() const
{
    return m_settings ? m_settings->displayName() : QString();
}

QString SettingsSheetState::storedWelcome() const
{
    return m_settings ? m_settings->welcomeTitle() : QString();
}

QVariantList SettingsSheetState::swatches() const
{
    // With no service, stored is 0, which is not among the offered colours, so no swatch is
    // selected.
    const quint32 stored = m_settings ? m_settings->accentColor() : 0;
    QVariantList list;
    for (const quint32 argb : colors()) {
        list.append(QVariantMap { { QStringLiteral("color"), QColor::fromRgba(argb) },
                                  { QStringLiteral("selected"), argb == stored } });
    }
    return list;
}

int SettingsSheetState::paidSeconds() const
{
    // Without a service the sheet falls back to 8 seconds, and fullscreen and autostart below read
    // as on.
    return m_settings ? m_settings->paidSeconds() : 8;
}

QString SettingsSheetState::paidSecondsLine() const
{
    return m_strings.paidSeconds + QStringLiteral(": ") + QString::number(paidSeconds());
}

bool SettingsSheetState::fullscreen() const
{
    return !m_settings || m_settings->fullscreen();
}

bool SettingsSheetState::autostart() const
{
    return !m_settings || m_settings->autostart();
}

QString SettingsSheetState::version() const
{
    return QStringLiteral("v1.1.1");
}

void SettingsSheetState::runPairingAction()
{
    if (!m_settings)
        return;
    startDetached(isBound() ? m_settings->unbind() : m_settings->regenerateKey());
}

void SettingsSheetState::chooseColor(int index)
{
    // Indices outside the list, such as -1 or 8, are ignored.
    if (m_settings && index >= 0 && index < colors().size())
        startDetached(m_settings->update({ .accentColor = colors().at(index) }));
}

void SettingsSheetState::choosePaidSeconds(qreal value)
{
    // Rounded, then kept within 3 to 30: 2.4 becomes 3 and 17.5 becomes 18; a value equal to the
    // stored one writes nothing.
    const int seconds = std::clamp(int(std::lround(value)), 3, 30);
    if (m_settings && seconds != m_settings->paidSeconds())
        startDetached(m_settings->update({ .paidSeconds = seconds }));
}

void SettingsSheetState::chooseFullscreen(bool on)
{
    if (m_settings)
        startDetached(m_settings->update({ .fullscreen = on }));
}

void SettingsSheetState::chooseAutostart(bool on)
{
    if (!m_settings)
        return;
    // The service pointer and applier are copied into the coroutine so it outlives this call; the
    // system is changed only after the stored update succeeds, and a failure in either is dropped.
    [](QPointer<SettingsService> settings, AutostartApplier apply, bool on) -> QCoro::Task<> {
        try {
            co_await settings->update({ .autostart = on });
            if (apply)
                co_await apply(on);
        } catch (...) {
        }
    }(m_settings, m_applyAutostart, on);
}

void SettingsSheetState::save(const QString &name, const QString &welcome)
{
    if (m_saving || !m_settings)
        return;
    // Set before the coroutine starts, so a second save returns at the check above until this one
    // has finished.
    m_saving = true;
    Q_EMIT changed();
    [](QPointer<SettingsSheetState> self, QPointer<SettingsService> settings, QString name,
       QString welcome) -> QCoro::Task<> {
        bool stored = false;
        try {
            co_await settings->update({ .displayName = name, .welcomeTitle = welcome });
            stored = true;
        } catch (...) {
        }
        // This object may be destroyed while the update is awaited; its QPointer is null then, and
        // nothing more is done.
        if (!self)
            co_return;
        self->m_saving = false;
        Q_EMIT self->changed();
        // Texts that could not be stored stay in the open sheet, for another Done.
        if (stored)
            Q_EMIT self->saved();
    }(this, m_settings, name, welcome);
}
