#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

class QQuickView;
class SettingsService;

// The module's entry: creates the long-lived services in their fixed order and
// fills the window the host hands over. The services live as long as this object.
class Startup
{
public:
    struct Folders
    {
        QString config; // empty: the per-user default
    };

    Startup(QQuickView &window, Folders folders = {});
    ~Startup();

    QCoro::Task<> run();

private:
    QQuickView &m_window;
    Folders m_folders;
    std::unique_ptr<SettingsService> m_settings;
};
