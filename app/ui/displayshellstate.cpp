/*
 * Works out what the shell shows from four services and the machine's network addresses, and
 * exposes it to QML as read-only properties that read the services afresh on every access. Setting
 * a service forwards its change signal to this object's single changed signal, so all properties
 * re-evaluate together. A 30-second timer lists the addresses again in the background. keyAction
 * maps key presses to shell actions, and toggleFullscreen writes the flipped setting back to the
 * settings service.
 */
#include "displayshellstate.h"

#include "idletexts.h"
#include "languagechoice.h"
#include "services/adsservice.h"
#include "services/displaycontroller.h"
#include "services/displayserver.h"
#include "services/settingsservice.h"
#include "startdetached.h"

DisplayShellState::DisplayShellState(QObject *parent)
    : QObject(parent)
    , m_systemLanguage(::systemLanguage())
{
    // The timer first fires 30 seconds after construction; an earlier list only comes from a
    // direct call to refreshAddresses.
    connect(&m_addressTimer, &QTimer::timeout, this, &DisplayShellState::refreshAddresses);
    m_addressTimer.start(std::chrono::seconds(30));
}

DisplayShellState::~DisplayShellState() = default;

void DisplayShellState::follow(QObject *service)
{
    // The string-based connect lets any service that declares changed() forward it. A null service
    // makes no connection, but changed is still emitted so bindings drop the old values.
    if (service)
        connect(service, SIGNAL(changed()), this, SIGNAL(changed()));
    Q_EMIT changed();
}

DisplayController *DisplayShellState::controller() const { return m_controller; }
SettingsService *DisplayShellState::settings() const { return m_settings; }
DisplayServer *DisplayShellState::server() const { return m_server; }
AdsService *DisplayShellState::ads() const { return m_ads; }
QString DisplayShellState::systemLanguage() const { return m_systemLanguage; }
QStringList DisplayShellState::addresses() const { return m_addresses; }

void DisplayShellState::setController(DisplayController *controller)
{
    m_controller = controller;
    follow(controller);
}

void DisplayShellState::setSettings(SettingsService *settings)
{
    m_settings = settings;
    follow(settings);
}

void DisplayShellState::setServer(DisplayServer *server)
{
    m_server = server;
    // The server forwards only its started signal, which is what moves portBusy and pairing from
    // their start-up values.
    if (server)
        connect(server, &DisplayServer::started, this, &DisplayShellState::changed);
    Q_EMIT changed();
}

void DisplayShellState::setAds(AdsService *ads)
{
    m_ads = ads;
    follow(ads);
}

void DisplayShellState::setSystemLanguage(const QString &language)
{
    m_systemLanguage = language;
    Q_EMIT changed();
}

QString DisplayShellState::screen() const
{
    // The order and paid screens need both the state name and an actual order; a state of "order"
    // with no order falls through to ads or idle.
    const QString state = m_controller ? m_controller->stateName() : QString();
    const bool hasOrder = m_controller && m_controller->order();
    if (state == u"order" && hasOrder)
        return QStringLiteral("order");
    if (state == u"paid" && hasOrder)
        return QStringLiteral("paid");
    // Ads never show on a display that no till has paired with.
    if (m_settings && m_settings->isBound() && m_ads && !m_ads->items().isEmpty())
        return QStringLiteral("ads");
    return QStringLiteral("idle");
}

QString DisplayShellState::language() const
{
    // Services that are not set yet contribute empty strings, and chooseLanguage decides among the
    // three candidates.
    return chooseLanguage(m_controller ? m_controller->lang() : QString(),
                          m_settings ? m_settings->lastLang() : QString(), m_systemLanguage);
}

Strings DisplayShellState::strings() const
{
    return Strings::of(language());
}

QColor DisplayShellState::accent() const
{
    // Without a settings service, the accent falls back to the settings class's default colour.
    const quint32 argb = m_settings ? m_settings->accentColor() : SettingsService::defaultAccentColor;
    return QColor::fromRgba(argb);
}

bool DisplayShellState::showBadge() const
{
    // The badge appears only on a paired display whose controller reports no connection; an
    // unpaired display never shows it.
    return m_settings && m_settings->isBound() && m_controller && !m_controller->isConnected();
}

QUrl DisplayShellState::logo() const
{
    const QString file = m_ads ? m_ads->logoFile() : QString();
    return file.isEmpty() ? QUrl() : QUrl::fromLocalFile(file);
}

QVariant DisplayShellState::order() const
{
    return m_controller ? m_controller->orderValue() : QVariant();
}

QString DisplayShellState::currency() const
{
    return m_controller ? m_controller->currency() : QString();
}

QString DisplayShellState::idleTitle() const
{
    const QString title = m_settings ? m_settings->welcomeTitle() : QString();
    return title.isEmpty() ? strings().welcome : title;
}

bool DisplayShellState::showPairing() const
{
    // The pairing details stay hidden while the port is busy, even on an unpaired display.
    return !portBusy() && m_settings && !m_settings->isBound();
}

bool DisplayShellState::portBusy() const
{
    // The port counts as busy once the server has reported a non-empty start error.
    return m_server && !m_server->startError().isEmpty();
}

QString DisplayShellState::pairingKey() const
{
    return m_settings ? m_settings->pairingKey() : QString();
}

QString DisplayShellState::pairingLink() const
{
    return ::pairingLink(m_addresses, pairingKey());
}

QStringList DisplayShellState::addressLines() const
{
    return ::addressLines(m_addresses);
}

// Tracing the checks: a held Return with settings closed gives OpenSettings; a repeating Menu or
// F11 gives NoAction; S gives OpenSettings whether or not settings are already open.
int DisplayShellState::keyAction(int key, int modifiers, bool autoRepeat, bool settingsOpen)
{
    // The numeric keypad's Enter does not count: only the main one.
    const bool mainEnter = key == Qt::Key_Return || (key == Qt::Key_Enter && !(modifiers & Qt::KeypadModifier));
    const bool held = autoRepeat && (mainEnter || key == Qt::Key_Select);
    if (((key == Qt::Key_Menu && !autoRepeat) || held) && !settingsOpen)
        return OpenSettings;
    if (autoRepeat)
        return NoAction;
    if (key == Qt::Key_F11)
        return ToggleFullscreen;
    if (key == Qt::Key_S)
        return OpenSettings;
    return NoAction;
}

void DisplayShellState::toggleFullscreen()
{
    if (!m_settings)
        return;
    // startDetached runs the update without waiting for it. The window follows once the settings
    // service emits changed, which the start-up code connects to followFullscreenSetting.
    startDetached(m_settings->update({ .fullscreen = !m_settings->fullscreen() }));
}

void DisplayShellState::refreshAddresses()
{
    // The listing that finishes last wins; one that ends after the shell is gone is dropped.
    [](QPointer<DisplayShellState> self) -> QCoro::Task<> {
        // Each call starts its own listing. The QPointer is checked after the await because the
        // shell may have been destroyed while the listing ran.
        const QStringList found = co_await localAddresses();
        if (!self)
            co_return;
        self->m_addresses = found;
        Q_EMIT self->changed();
    }(QPointer<DisplayShellState>(this));
}
