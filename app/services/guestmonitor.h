#pragma once

#include "platform/windowhost.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

#include <chrono>
#include <coroutine>
#include <functional>
#include <map>

class QTimer;

// Keeps the window on the guests' monitor: the first one that is not the
// primary. It moves and sizes the window onto that monitor's work area, applies
// the full-screen choice, follows monitors being plugged, rearranged, rescaled
// or their taskbars moved, and brings the window to the front on request.
// Every window operation goes through one queue, so no two moves interleave;
// a failed one is dropped quietly and the next occasion tries again.
class GuestMonitor : public QObject
{
    Q_OBJECT

public:
    GuestMonitor(WindowHost &host, std::function<bool()> fullscreen,
                 std::chrono::milliseconds pause = std::chrono::milliseconds(300),
                 std::chrono::milliseconds watchInterval = std::chrono::seconds(5));

    // The first display that is not the primary one, else the primary.
    static DisplayInfo pickGuestDisplay(const QList<DisplayInfo> &displays, const DisplayInfo &primary);
    // The display's work area in the window's logical units, where ratio is the
    // window's physical pixels per logical unit.
    static QRectF windowBoundsFor(const DisplayInfo &display, double ratio);
    // A text that changes whenever a display appears, vanishes, moves in the
    // list, or changes its name, id, work area or scale.
    static QString displaysLayout(const QList<DisplayInfo> &displays);

    // Never throw: failures end the operation quietly.
    QCoro::Task<> place();
    // Starts following the monitor layout; later calls do nothing.
    void watch();
    QCoro::Task<> bringToFront();

private:
    class Turn;

    QCoro::Task<> placeNow();
    QCoro::Task<> serial(std::function<QCoro::Task<>()> operation);
    QCoro::Task<> checkLayout();
    QCoro::Task<> pause();

    WindowHost &m_host;
    std::function<bool()> m_fullscreen;
    std::chrono::milliseconds m_pause;
    std::chrono::milliseconds m_watchInterval;
    QString m_lastLayout;
    QTimer *m_watchTimer = nullptr;
    // Tickets of the queue: an operation runs when all before it have ended.
    quint64 m_queued = 0;
    quint64 m_ended = 0;
    std::map<quint64, std::coroutine_handle<>> m_waiting;
};
