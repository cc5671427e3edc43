#include "windowshost.h"

#include "titlebar.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPlatformSurfaceEvent>
#include <QWindow>

namespace lumaro::windows {

namespace {

void *nativeHandle(QWindow &window)
{
    return reinterpret_cast<void *>(window.winId());
}

// A child of the window, so it goes with it; leaving, it also leaves the application's native
// event filters.
class ThemeFollower final : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit ThemeFollower(QWindow &window) : QObject(&window), m_window(window)
    {
        window.installEventFilter(this);
        QCoreApplication::instance()->installNativeEventFilter(this);
        if (window.handle())
            apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Themed before it is first shown, so the title bar never flashes in the other colour.
        if (watched == &m_window && event->type() == QEvent::PlatformSurface
            && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()
                    == QPlatformSurfaceEvent::SurfaceCreated)
            apply();
        return false;
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        // Qt goes on handling the message as well.
        if (eventType == "windows_generic_MSG" && m_window.handle())
            followAppThemeOn(message, nativeHandle(m_window));
        return false;
    }

private:
    void apply()
    {
        void *handle = nativeHandle(m_window);
        useProgramIcon(handle);
        followAppTheme(handle);
    }

    QWindow &m_window;
};

} // namespace

void keepWindowThemed(QWindow &window)
{
    new ThemeFollower(window);
}

} // namespace lumaro::windows
