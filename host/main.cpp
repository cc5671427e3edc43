/*
 * Starts the Qt GUI application, names it, and builds a 1280x720 Quick view, which on Windows is
 * kept in the user's theme, with a console attached for output. The window and the command-line
 * arguments, minus the program name, go to Startup, whose run is awaited from a coroutine queued
 * onto the event loop. A std::exception escaping run is printed to standard error and ends the
 * loop with exit code 1.
 */
#include "startup.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QQuickView>

#include <cstdio>
#include <exception>

#ifdef Q_OS_WIN
#include "windows/windowshost.h"
#endif

Q_IMPORT_QML_PLUGIN(LumaroPlugin)

namespace {

QCoro::Task<> start(Startup &startup)
{
    try {
        co_await startup.run();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "lumaro: %s\n", error.what());
        QCoreApplication::exit(1);
    }
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    lumaro::windows::attachConsole();
#endif
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Dunvale"));
    QGuiApplication::setApplicationName(QStringLiteral("Lumaro"));
    QGuiApplication::setApplicationVersion(QStringLiteral("1.1.1"));

    QQuickView window;
    window.setTitle(QStringLiteral("lumaro"));
    window.setGeometry(10, 10, 1280, 720);
#ifdef Q_OS_WIN
    lumaro::windows::keepWindowThemed(window);
#endif

    StartupOptions options;
    options.arguments = QCoreApplication::arguments().mid(1);
    Startup startup(window, options);
    // Started from the running loop, so that an early failure can end it.
    QMetaObject::invokeMethod(&app, [&startup] { start(startup); }, Qt::QueuedConnection);
    return app.exec();
}
