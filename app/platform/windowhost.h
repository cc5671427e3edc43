#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <stdexcept>

class QWindow;

// A monitor as the platform reports it. Positions and sizes are in the
// display's own logical units; scaleFactor turns them into physical pixels.
struct DisplayInfo
{
    QString id;
    std::optional<QString> name;
    QSizeF fullSize;
    // The work area: the monitor without the taskbar.
    QPointF visiblePosition;
    std::optional<QSizeF> visibleSize;
    std::optional<double> scaleFactor;

    friend bool operator==(const DisplayInfo &, const DisplayInfo &) = default;
};

// A window or monitor operation the platform refused.
class WindowHostError : public std::runtime_error
{
public:
    explicit WindowHostError(const std::string &message) : std::runtime_error(message) { }
};

// The monitors and the one top-level window, as far as placing the window
// needs them. Any call may throw WindowHostError.
class WindowHost
{
public:
    virtual ~WindowHost() = default;

    virtual QList<DisplayInfo> displays() = 0;
    virtual DisplayInfo primaryDisplay() = 0;

    // Physical pixels per logical unit of the window, where it is now.
    virtual double devicePixelRatio() = 0;
    // In the window's logical units.
    virtual void setBounds(const QRectF &bounds) = 0;

    // False where the window system decides where windows go (Wayland): the
    // window can then only be put on a display, and fills it when full screen.
    virtual bool canPlaceItself() = 0;
    virtual void moveToDisplay(const DisplayInfo &display) = 0;

    virtual bool isFullScreen() = 0;
    virtual void setFullScreen(bool on) = 0;
    virtual bool isMinimized() = 0;
    virtual void restore() = 0;
    virtual void show() = 0;
    virtual void setAlwaysOnTop(bool on) = 0;
};

// The real thing over QScreen and a QWindow.
//
// Qt already works in one device-independent coordinate space across all
// screens and converts to each screen's pixels itself, taking the target
// screen's scale when a window is moved. Its screen geometries are therefore
// reported as they are, with no scale factor (that is, 1), and the window's
// ratio for placement is 1: the bounds worked out from them are exactly the
// screen's available geometry, which setGeometry() puts where it belongs
// whatever the scales of the screens involved. A change of a screen's scale
// still shows in the layout, as its device-independent size changes with it.
class QtWindowHost : public WindowHost
{
public:
    // The window must outlive this object.
    explicit QtWindowHost(QWindow &window);

    QList<DisplayInfo> displays() override;
    DisplayInfo primaryDisplay() override;
    double devicePixelRatio() override;
    void setBounds(const QRectF &bounds) override;
    bool canPlaceItself() override;
    void moveToDisplay(const DisplayInfo &display) override;
    bool isFullScreen() override;
    void setFullScreen(bool on) override;
    bool isMinimized() override;
    void restore() override;
    void show() override;
    void setAlwaysOnTop(bool on) override;

private:
    QWindow &m_window;
};
