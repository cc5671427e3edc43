#include "startup.h"

#include "platform/autostart.h"
#include "platform/keepawake.h"
#include "platform/windowhost.h"
#include "services/adsservice.h"
#include "services/displaycontroller.h"
#include "services/displayserver.h"
#include "services/guestmonitor.h"
#include "services/settingsservice.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDateTime>
#include <QLoggingCategory>
#include <QTimer>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickView>
#include <QUrl>

namespace {

// Start-up milestones in milliseconds since the epoch, for the benchmarks to
// set against the moment they started the process.
Q_LOGGING_CATEGORY(lcPerf, "lumaro.perf", QtWarningMsg)

} // namespace

Startup::Startup(QQuickView &window, StartupOptions options)
    : m_window(window)
    , m_options(std::move(options))
{
}

Startup::~Startup() = default;

QCoro::Task<> Startup::run()
{
    // Folders are worked out before the awaits: g++ 12 destroys a temporary
    // made by "?:" inside a co_await expression twice.
    const QString configFolder =
        m_options.configFolder.isEmpty() ? SettingsService::defaultFolder() : m_options.configFolder;
    const QString adsFolder = m_options.adsFolder.isEmpty() ? AdsService::defaultFolder() : m_options.adsFolder;
    m_settings = co_await SettingsService::load(configFolder);
    m_ads = co_await AdsService::load(m_settings->preferences(), adsFolder);
    m_controller = std::make_unique<DisplayController>(*m_settings, *m_ads);
    m_windowHost = std::make_unique<QtWindowHost>(m_window);
    SettingsService &settings = *m_settings;
    m_monitor = std::make_unique<GuestMonitor>(*m_windowHost, [&settings] { return settings.fullscreen(); });

    AdsService &ads = *m_ads;
    DisplayController &controller = *m_controller;
    m_server = std::make_unique<DisplayServer>(
        *m_settings,
        DisplayServer::Hooks {
            .onPayload = [&controller](const DisplayPayload &payload) { controller.apply(payload); },
            .onLogo = [&ads](QString id, QByteArray image) { return ads.saveLocalLogo(std::move(id), std::move(image)); },
            .logoId = [&ads] { return ads.localLogoId(); },
            .onFocus = [monitor = m_monitor.get()] { return monitor->bringToFront(); },
        },
        m_options.port);
    co_await m_server->start();
    if (m_server->isListening())
        qCDebug(lcPerf, "listening at %lld", QDateTime::currentMSecsSinceEpoch());

    // The port is the single-copy lock: a copy that already serves it comes to the front instead.
    if (!m_server->isListening() && co_await DisplayServer::wakeRunningCopy(m_options.port)) {
        QCoreApplication::exit(0);
        co_return;
    }

    // At every start, so the system's entry always follows the setting.
    co_await applyWindowsAutostart(m_settings->autostart());

    // The window starts plain: not full screen, maximised or minimised.
    m_window.setWindowStates(m_window.windowStates()
                             & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    m_window.setMinimumSize(QSize(480, 320));
    m_window.setTitle(QStringLiteral("Lumaro"));
    windowReady();

    QObject::connect(m_settings.get(), &SettingsService::changed, &m_window, [this] { followFullscreenSetting(); });
    co_await keepDisplayAwake();

    QQuickStyle::setStyle(QStringLiteral("Material"));
    m_window.setResizeMode(QQuickView::SizeRootObjectToView);
    // Qt 6.4 does not look in the resource folder newer versions use for modules.
    m_window.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_window.setInitialProperties({
        { QStringLiteral("controller"), QVariant::fromValue(m_controller.get()) },
        { QStringLiteral("settings"), QVariant::fromValue(m_settings.get()) },
        { QStringLiteral("server"), QVariant::fromValue(m_server.get()) },
        { QStringLiteral("ads"), QVariant::fromValue(m_ads.get()) },
    });
    m_window.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Lumaro/LumaroApp.qml")));
    if (m_window.status() == QQuickView::Error)
        throw std::runtime_error("the root screen could not be created");
    if (lcPerf().isDebugEnabled()) {
        QObject::connect(
            &m_window, &QQuickWindow::frameSwapped, &m_window,
            [] { qCDebug(lcPerf, "first frame at %lld", QDateTime::currentMSecsSinceEpoch()); },
            Qt::SingleShotConnection);
    }
}

QCoro::Task<> Startup::windowReady()
{
    co_await m_monitor->place();
    m_windowHost->show();
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(600);
    co_await pause;
    m_windowHost->setFullScreen(m_settings->fullscreen());
    m_monitor->watch();
}

void Startup::followFullscreenSetting()
{
    // Only once the window is up; until then the window-ready step applies the setting.
    if (!m_window.isVisible())
        return;
    const bool wanted = m_settings->fullscreen();
    if (m_windowHost->isFullScreen() != wanted)
        m_windowHost->setFullScreen(wanted);
}
