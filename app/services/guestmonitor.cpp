#include "guestmonitor.h"

#include <QCoroTimer>
#include <QStringList>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QString number(double value)
{
    // Round trip precision: the layout text is only compared, and a one-pixel
    // change far out on a large desktop must still show.
    return QString::number(value, 'g', 17);
}

QString pointText(const QPointF &point)
{
    return number(point.x()) + u',' + number(point.y());
}

QString sizeText(const std::optional<QSizeF> &size)
{
    return size ? number(size->width()) + u'x' + number(size->height()) : u"-"_s;
}

// Two displays are the same monitor when their keys are equal.
QString key(const DisplayInfo &display)
{
    if (display.name && !display.name->isEmpty())
        return *display.name;
    return display.id + u'@' + pointText(display.visiblePosition);
}

} // namespace

// Suspends an operation until every one queued before it has ended.
class GuestMonitor::Turn
{
public:
    Turn(GuestMonitor &monitor, quint64 ticket) : m_monitor(monitor), m_ticket(ticket) { }

    bool await_ready() const noexcept { return m_monitor.m_ended == m_ticket; }
    void await_suspend(std::coroutine_handle<> waiting) { m_monitor.m_waiting[m_ticket] = waiting; }
    void await_resume() const noexcept { }

private:
    GuestMonitor &m_monitor;
    quint64 m_ticket;
};

GuestMonitor::GuestMonitor(WindowHost &host, std::function<bool()> fullscreen, std::chrono::milliseconds pause,
                           std::chrono::milliseconds watchInterval)
    : m_host(host)
    , m_fullscreen(std::move(fullscreen))
    , m_pause(pause)
    , m_watchInterval(watchInterval)
{
}

DisplayInfo GuestMonitor::pickGuestDisplay(const QList<DisplayInfo> &displays, const DisplayInfo &primary)
{
    const QString primaryKey = key(primary);
    for (const DisplayInfo &display : displays) {
        if (key(display) != primaryKey)
            return display;
    }
    return primary;
}

QRectF GuestMonitor::windowBoundsFor(const DisplayInfo &display, double ratio)
{
    const double scale = display.scaleFactor.value_or(1.0);
    const QSizeF size = display.visibleSize.value_or(display.fullSize);
    // Physical pixels first, then the window's own units.
    const QPointF position = display.visiblePosition * scale / ratio;
    return QRectF(position, size * scale / ratio);
}

QString GuestMonitor::displaysLayout(const QList<DisplayInfo> &displays)
{
    QStringList parts;
    parts.reserve(displays.size());
    for (const DisplayInfo &display : displays) {
        parts.append(QStringList {
                display.name.value_or(u"-"_s),
                display.id,
                pointText(display.visiblePosition),
                sizeText(display.visibleSize),
                display.scaleFactor ? number(*display.scaleFactor) : u"-"_s,
        }.join(u'|'));
    }
    return parts.join(u';');
}

QCoro::Task<> GuestMonitor::place()
{
    return serial([this] { return placeNow(); });
}

void GuestMonitor::watch()
{
    if (m_watchTimer)
        return;
    m_watchTimer = new QTimer(this);
    m_watchTimer->setInterval(m_watchInterval);
    connect(m_watchTimer, &QTimer::timeout, this, [this] { checkLayout(); });
    m_watchTimer->start();
}

QCoro::Task<> GuestMonitor::bringToFront()
{
    return serial([this]() -> QCoro::Task<> {
        if (m_host.isMinimized())
            m_host.restore();
        m_host.show();
        co_await placeNow();
        // Raised above everything once, then an ordinary window again.
        m_host.setAlwaysOnTop(true);
        m_host.setAlwaysOnTop(false);
    });
}

QCoro::Task<> GuestMonitor::placeNow()
{
    const QList<DisplayInfo> displays = m_host.displays();
    const DisplayInfo primary = m_host.primaryDisplay();
    m_lastLayout = displaysLayout(displays);
    const DisplayInfo guest = pickGuestDisplay(displays, primary);

    // A full-screen window ignores new bounds; the window system needs a
    // moment to give it its ordinary frame back.
    if (m_host.isFullScreen()) {
        m_host.setFullScreen(false);
        co_await pause();
    }

    if (m_host.canPlaceItself()) {
        // The first move may land the window on a monitor with another scale;
        // the second one then works with the ratio it has there.
        for (int pass = 0; pass < 2; ++pass) {
            const double ratio = m_host.devicePixelRatio();
            m_host.setBounds(windowBoundsFor(guest, ratio));
            co_await pause();
        }
    } else {
        // The window system places windows itself: put it on the guests' screen,
        // where full screen fills it.
        m_host.moveToDisplay(guest);
        co_await pause();
    }

    m_host.setFullScreen(m_fullscreen());
}

QCoro::Task<> GuestMonitor::serial(std::function<QCoro::Task<>()> operation)
{
    const quint64 ticket = m_queued++;
    co_await Turn(*this, ticket);
    try {
        co_await operation();
    } catch (...) {
        // Dropped: the next placement or watch tick tries again.
    }
    ++m_ended;
    const auto next = m_waiting.find(m_ended);
    if (next != m_waiting.end()) {
        const std::coroutine_handle<> waiting = next->second;
        m_waiting.erase(next);
        // From the event loop, so a long queue does not pile up on the stack.
        QMetaObject::invokeMethod(this, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
}

QCoro::Task<> GuestMonitor::checkLayout()
{
    try {
        const QString layout = displaysLayout(m_host.displays());
        if (layout != m_lastLayout)
            co_await place();
    } catch (...) {
        // The next tick looks again.
    }
}

QCoro::Task<> GuestMonitor::pause()
{
    // Precise: a coarse timer may end a few percent early.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(m_pause);
    co_await timer;
}
