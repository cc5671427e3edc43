/*
 * Implements WindowHost over Qt's screen list and one QWindow. Screens are described in Qt's
 * device-independent units with no scale factor, and a screen's id is its name or, when nameless,
 * its index in QGuiApplication::screens(). moveToDisplay finds a display again by rebuilding those
 * descriptions in the same order. The window-state setters edit the window's state flags directly.
 */
#include "windowhost.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace {

// Screens without a name (some virtual ones) are told apart by their place in the list.
DisplayInfo describe(const QScreen &screen, qsizetype index)
{
    DisplayInfo display;
    // An index-based id changes when screens earlier in the list come or go.
    display.id = screen.name().isEmpty() ? QString::number(index) : screen.name();
    if (!screen.name().isEmpty())
        display.name = screen.name();
    display.fullSize = screen.geometry().size();
    const QRect visible = screen.availableGeometry();
    display.visiblePosition = visible.topLeft();
    // visibleSize is always set here, while scaleFactor never is.
    display.visibleSize = QSizeF(visible.size());
    return display;
}

} // namespace

QtWindowHost::QtWindowHost(QWindow &window)
    : m_window(window)
{
}

QList<DisplayInfo> QtWindowHost::displays()
{
    QList<DisplayInfo> result;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i)
        result.append(describe(*screens[i], i));
    return result;
}

DisplayInfo QtWindowHost::primaryDisplay()
{
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        throw WindowHostError("no screen");
    // The index only matters when the primary screen has no name.
    return describe(*primary, QGuiApplication::screens().indexOf(primary));
}

double QtWindowHost::devicePixelRatio()
{
    // See the class comment: Qt's coordinates already are the same on every screen.
    return 1.0;
}

void QtWindowHost::setBounds(const QRectF &bounds)
{
    // Rounds outward to the smallest whole-pixel rectangle covering the bounds: x 10.5 with width
    // 100 becomes x 10 with width 101.
    m_window.setGeometry(bounds.toAlignedRect());
}

bool QtWindowHost::canPlaceItself()
{
    // A prefix test, so variants such as "wayland-egl" count as Wayland too.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void QtWindowHost::moveToDisplay(const DisplayInfo &display)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        if (describe(*screens[i], i).id == display.id) {
            m_window.setScreen(screens[i]);
            return;
        }
    }
    throw WindowHostError("the display is gone");
}

bool QtWindowHost::isFullScreen()
{
    return m_window.windowStates().testFlag(Qt::WindowFullScreen);
}

void QtWindowHost::setFullScreen(bool on)
{
    // Minimized is cleared first, so switching full screen on or off also brings a minimized
    // window back.
    Qt::WindowStates states = m_window.windowStates() & ~Qt::WindowMinimized;
    states.setFlag(Qt::WindowFullScreen, on);
    m_window.setWindowStates(states);
}

bool QtWindowHost::isMinimized()
{
    return m_window.windowStates().testFlag(Qt::WindowMinimized);
}

void QtWindowHost::restore()
{
    m_window.setWindowStates(m_window.windowStates() & ~Qt::WindowMinimized);
}

void QtWindowHost::show()
{
    m_window.show();
    m_window.raise();
    m_window.requestActivate();
}

void QtWindowHost::setAlwaysOnTop(bool on)
{
    m_window.setFlag(Qt::WindowStaysOnTopHint, on);
}
