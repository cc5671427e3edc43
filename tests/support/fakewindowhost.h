/*
 * Stands in for WindowHost so tests can script displays and window state, then check which window
 * calls were made, in what order and when. Tests set the public fields directly. Each logged call
 * goes through record, which first lets mayFail throw on the call's first word, so a refused call
 * is neither logged nor applied. primaryDisplay and devicePixelRatio can be refused under the
 * names "primary" and "ratio", but they are never logged.
 */
#pragma once

#include "platform/windowhost.h"

#include <QElapsedTimer>
#include <QList>
#include <QStringList>

// Monitors and a window in memory. Every window change and every listing of
// the displays is logged with the time it happened; any call named in failOn
// throws, for as many times as failCount says.
class FakeWindowHost : public WindowHost
{
public:
    struct Entry
    {
        QString call;
        qint64 atMs;
    };

    QList<DisplayInfo> screens;
    qsizetype primaryIndex = 0;
    // Each read takes the first value; the last one stays.
    QList<double> ratios { 1.0 };
    bool placesItself = true;
    bool fullScreen = false;
    bool minimized = false;
    bool visible = false;
    bool onTop = false;
    QRectF bounds;

    QString failOn;
    // Counts down on each refusal: with 2, the first two matching calls throw and the third goes
    // through; at 0 or below nothing throws.
    int failCount = 1;

    QList<Entry> log;

    FakeWindowHost() { m_clock.start(); }

    QStringList calls() const
    {
        QStringList result;
        for (const Entry &entry : log)
            result.append(entry.call);
        return result;
    }

    qint64 timeOf(const QString &call, qsizetype occurrence = 0) const
    {
        for (const Entry &entry : log) {
            // occurrence counts down on each matching entry, so 1 gives the time of the second
            // match; -1 means there were fewer matches than asked for.
            if (entry.call == call && occurrence-- == 0)
                return entry.atMs;
        }
        return -1;
    }

    QList<DisplayInfo> displays() override
    {
        record(QStringLiteral("displays"));
        return screens;
    }

    DisplayInfo primaryDisplay() override
    {
        mayFail(QStringLiteral("primary"));
        return screens.at(primaryIndex);
    }

    double devicePixelRatio() override
    {
        mayFail(QStringLiteral("ratio"));
        return ratios.size() > 1 ? ratios.takeFirst() : ratios.first();
    }

    void setBounds(const QRectF &rect) override
    {
        record(QStringLiteral("bounds %1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()));
        bounds = rect;
    }

    bool canPlaceItself() override { return placesItself; }

    void moveToDisplay(const DisplayInfo &display) override { record(QStringLiteral("move to ") + display.id); }

    bool isFullScreen() override { return fullScreen; }

    void setFullScreen(bool on) override
    {
        record(on ? QStringLiteral("fullscreen on") : QStringLiteral("fullscreen off"));
        fullScreen = on;
    }

    bool isMinimized() override { return minimized; }

    void restore() override
    {
        record(QStringLiteral("restore"));
        minimized = false;
    }

    void show() override
    {
        record(QStringLiteral("show"));
        visible = true;
    }

    void setAlwaysOnTop(bool on) override
    {
        record(on ? QStringLiteral("on top") : QStringLiteral("not on top"));
        onTop = on;
    }

private:
    void mayFail(const QString &call)
    {
        if (call == failOn && failCount > 0) {
            --failCount;
            throw WindowHostError("refused");
        }
    }

    void record(const QString &call)
    {
        // Only the first word is matched against failOn, so "fullscreen" refuses both "fullscreen
        // on" and "fullscreen off", and "bounds" refuses every bounds call.
        mayFail(call.section(u' ', 0, 0));
        log.append({ call, m_clock.elapsed() });
    }

    QElapsedTimer m_clock;
};
