#include "startup.h"

#include "services/settingsservice.h"

#include <QQmlEngine>
#include <QQuickView>
#include <QUrl>

Startup::Startup(QQuickView &window, Folders folders)
    : m_window(window)
    , m_folders(std::move(folders))
{
}

Startup::~Startup() = default;

QCoro::Task<> Startup::run()
{
    m_settings = co_await SettingsService::load(
        m_folders.config.isEmpty() ? SettingsService::defaultFolder() : m_folders.config);

    m_window.setMinimumSize(QSize(480, 320));
    m_window.setTitle(QStringLiteral("Lumaro"));
    m_window.setResizeMode(QQuickView::SizeRootObjectToView);
    // Qt 6.4 does not look in the resource folder newer versions use for modules.
    m_window.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_window.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Lumaro/LumaroApp.qml")));
    if (m_window.status() == QQuickView::Error)
        throw std::runtime_error("the root screen could not be created");
    m_window.show();
}
