#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>

class AdsService;
class DisplayController;
class DisplayServer;
class GuestMonitor;
class QQuickView;
class QtWindowHost;
class SettingsService;

// Where the program keeps its files, and its port; the product's defaults when left empty.
struct StartupOptions
{
    QString configFolder;
    QString adsFolder;
    quint16 port = 7428;
    // The command line without the program's path. Handed over for completeness:
    // there is no option to read, all settings live in the preferences store.
    QStringList arguments;
};

// The module's entry: creates the long-lived services in their fixed order and
// fills the window the host hands over. The services live as long as this object.
class Startup
{
public:
    explicit Startup(QQuickView &window, StartupOptions options = StartupOptions());
    ~Startup();

    // Ends the process with exit code 0 when another copy already serves the port.
    QCoro::Task<> run();

private:
    // Places the window on the guests' monitor, shows it, then goes full screen.
    QCoro::Task<> windowReady();
    // Keeps the window's full screen equal to the setting.
    void followFullscreenSetting();

    QQuickView &m_window;
    StartupOptions m_options;
    std::unique_ptr<SettingsService> m_settings;
    std::unique_ptr<AdsService> m_ads;
    std::unique_ptr<DisplayController> m_controller;
    std::unique_ptr<QtWindowHost> m_windowHost;
    std::unique_ptr<GuestMonitor> m_monitor;
    std::unique_ptr<DisplayServer> m_server;
};
