/*
 * Drives GuestMonitor against a FakeWindowHost that records each window call as a string, so most
 * tests compare the recorded call list, or the fake's final window state, with what placement
 * should produce. The static helpers pickGuestDisplay, windowBoundsFor and displaysLayout are
 * checked with data rows. The place, bringToFront and watch coroutines are awaited through await,
 * and the short pause and interval given to the constructor keep the timing tests quick. init
 * builds a fresh host and monitor for every test, and cleanup waits out one more placement before
 * the monitor is destroyed.
 */
#include "services/guestmonitor.h"
#include "support/await.h"
#include "support/fakewindowhost.h"

#include <QTest>

#include <memory>

using namespace testsupport;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// QTest columns and QFETCH need DisplayInfo registered as a metatype, and the QList<DisplayInfo>
// rows depend on it too.
Q_DECLARE_METATYPE(DisplayInfo)

namespace {

// Every display built here has a full size of 1920x1080. The visible area starts at position and
// defaults to 1920x1040, 40 rows short of the full height, and the scale defaults to 1. Passing
// std::nullopt for visible or scale exercises the fallbacks of windowBoundsFor.
DisplayInfo display(const QString &id, const std::optional<QString> &name, QPointF position,
                    std::optional<QSizeF> visible = QSizeF(1920, 1040), std::optional<double> scale = 1.0)
{
    return DisplayInfo {
        .id = id,
        .name = name,
        .fullSize = QSizeF(1920, 1080),
        .visiblePosition = position,
        .visibleSize = visible,
        .scaleFactor = scale,
    };
}

// The primary sits at the origin with no scaling, so its work area is (0,0,1920,1040), the bounds
// the watch test expects once the guest is unplugged.
const DisplayInfo primaryScreen = display(u"1"_s, u"DISPLAY1"_s, { 0, 0 });
// The guest monitor of the usual venue: right of the primary, scaled by 1.25.
const DisplayInfo guestScreen = display(u"2"_s, u"DISPLAY2"_s, { 1920, 0 }, QSizeF(1920, 1040), 1.25);

} // namespace

class TestGuestMonitor : public QObject
{
    Q_OBJECT

    static constexpr auto pause = 40ms;
    // pause is the delay place waits between window steps, and interval is the period of the watch
    // timer. Both are short so the tests run fast, and placePausesBetweenSteps and the watch tests
    // measure against these exact values.
    static constexpr auto interval = 50ms;

    // Replaced wholesale in init, so recorded calls, failure settings and screens never carry over
    // from one test to the next.
    FakeWindowHost m_host;
    // Read through the lambda given to GuestMonitor at each placement, so a test can change it
    // after the monitor exists, as place() does.
    bool m_wantFullScreen = true;
    // Held by pointer so init can rebuild it around the fresh host and cleanup can destroy it
    // after the last queued placement.
    std::unique_ptr<GuestMonitor> m_monitor;

    // Counts exact matches in the recorded calls, so a bounds string only counts moves to those
    // exact coordinates.
    qsizetype count(const QString &call) const { return m_host.calls().count(call); }

private Q_SLOTS:
    void init()
    {
        m_host = FakeWindowHost();
        m_host.screens = { primaryScreen, guestScreen };
        m_wantFullScreen = true;
        m_monitor = std::make_unique<GuestMonitor>(m_host, [this] { return m_wantFullScreen; }, pause, interval);
    }

    void cleanup()
    {
        // Whatever a watch tick queued has ended before the monitor goes; the
        // timer goes with the monitor.
        m_host.failOn.clear();
        // Operations run in request order, so awaiting a new placement also waits out any earlier
        // one. failOn is cleared first so that this placement does not run into a failure the test
        // set up.
        await(m_monitor->place());
        m_monitor.reset();
    }

    // The rows expect the first display in list order that is not the primary. With only the
    // primary, or with no displays at all, the primary itself comes back.
    void pickGuestDisplay_data()
    {
        QTest::addColumn<QList<DisplayInfo>>("displays");
        QTest::addColumn<DisplayInfo>("primary");
        QTest::addColumn<QString>("expectedId");

        const DisplayInfo third = display(u"3"_s, u"DISPLAY3"_s, { 3840, 0 });
        QTest::newRow("two, primary first") << QList { primaryScreen, guestScreen } << primaryScreen << u"2"_s;
        QTest::newRow("two, primary second") << QList { guestScreen, primaryScreen } << primaryScreen << u"2"_s;
        QTest::newRow("three, primary in the middle")
                << QList { third, primaryScreen, guestScreen } << primaryScreen << u"3"_s;
        QTest::newRow("one") << QList { primaryScreen } << primaryScreen << u"1"_s;
        QTest::newRow("none listed") << QList<DisplayInfo> {} << primaryScreen << u"1"_s;

        // The name decides, not the id: a copy of the primary under another id is still the primary.
        const DisplayInfo sameName = display(u"9"_s, u"DISPLAY1"_s, { 1920, 0 });
        QTest::newRow("same name, other id") << QList { primaryScreen, sameName } << primaryScreen << u"1"_s;

        // Without names, id and position together tell monitors apart.
        const DisplayInfo unnamedPrimary = display(u"0"_s, std::nullopt, { 0, 0 });
        // An empty name counts the same as no name, so these displays fall back to being compared
        // by id and position.
        const DisplayInfo unnamedRight = display(u"0"_s, u""_s, { 1920, 0 });
        const DisplayInfo unnamedTwin = display(u"0"_s, u""_s, { 0, 0 });
        QTest::newRow("unnamed, same id, other position")
                << QList { unnamedPrimary, unnamedRight } << unnamedPrimary << u"0@1920,0"_s;
        // Neither entry differs from the primary in id or position, so the expected key is the
        // primary's own, 0@0,0.
        QTest::newRow("unnamed, same id and position")
                << QList { unnamedTwin, unnamedPrimary } << unnamedPrimary << u"0@0,0"_s;
    }

    void pickGuestDisplay()
    {
        QFETCH(QList<DisplayInfo>, displays);
        QFETCH(DisplayInfo, primary);
        QFETCH(QString, expectedId);

        const DisplayInfo guest = GuestMonitor::pickGuestDisplay(displays, primary);
        // Builds the identity the rows use: the id when the display has a non-empty name,
        // otherwise id@x,y, for example 0@1920,0 for unnamedRight. This lets rows with shared ids
        // still tell the displays apart.
        const QString key = guest.name && !guest.name->isEmpty()
                ? guest.id
                : guest.id + u'@' + QString::number(guest.visiblePosition.x()) + u','
                        + QString::number(guest.visiblePosition.y());
        QCOMPARE(key, expectedId);
    }

    // The rows expect the visible rectangle multiplied by the display's scale and divided by the
    // window's ratio. For guestScreen at ratio 1: x is 1920*1.25 = 2400, width is 2400, and height
    // is 1040*1.25 = 1300. At ratio 1.25 the two factors cancel back to 1920x1040.
    void windowBoundsFor_data()
    {
        QTest::addColumn<DisplayInfo>("display");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QRectF>("expected");

        QTest::newRow("scaled guest, window at 1") << guestScreen << 1.0 << QRectF(2400, 0, 2400, 1300);
        QTest::newRow("scaled guest, window at its scale") << guestScreen << 1.25 << QRectF(1920, 0, 1920, 1040);
        QTest::newRow("window at 2") << primaryScreen << 2.0 << QRectF(0, 0, 960, 520);
        QTest::newRow("no scale counts as 1")
                << display(u"2"_s, u"B"_s, { 1920, 0 }, QSizeF(1920, 1040), std::nullopt) << 1.0
                << QRectF(1920, 0, 1920, 1040);
        // Without a visible size, the full 1920x1080 is used, and the position is scaled as well:
        // 100*1.5 = 150, 50*1.5 = 75, 1920*1.5 = 2880 and 1080*1.5 = 1620.
        QTest::newRow("no visible size: full size")
                << display(u"2"_s, u"B"_s, { 100, 50 }, std::nullopt, 1.5) << 1.0 << QRectF(150, 75, 2880, 1620);
    }

    void windowBoundsFor()
    {
        QFETCH(DisplayInfo, display);
        QFETCH(double, ratio);
        QFETCH(QRectF, expected);

        QCOMPARE(GuestMonitor::windowBoundsFor(display, ratio), expected);
    }

    // Each row changes exactly one thing against the usual two-screen layout. So the layout value
    // must reflect every field, the number of displays and their order.
    void displaysLayout_data()
    {
        QTest::addColumn<QList<DisplayInfo>>("changed");

        // Copies the usual two screens and lets the row's lambda change the guest in place.
        const auto with = [](auto change) {
            QList<DisplayInfo> displays { primaryScreen, guestScreen };
            change(displays[1]);
            return displays;
        };
        QTest::newRow("name") << with([](DisplayInfo &d) { d.name = u"DISPLAY7"_s; });
        QTest::newRow("name gone") << with([](DisplayInfo &d) { d.name.reset(); });
        QTest::newRow("id") << with([](DisplayInfo &d) { d.id = u"7"_s; });
        QTest::newRow("taskbar moved left") << with([](DisplayInfo &d) {
            d.visiblePosition = { 1960, 0 };
            d.visibleSize = QSizeF(1880, 1080);
        });
        QTest::newRow("one pixel far out") << with([](DisplayInfo &d) { d.visiblePosition = { 1234567, 0 }; });
        QTest::newRow("visible size") << with([](DisplayInfo &d) { d.visibleSize = QSizeF(1920, 1080); });
        QTest::newRow("visible size gone") << with([](DisplayInfo &d) { d.visibleSize.reset(); });
        QTest::newRow("scale") << with([](DisplayInfo &d) { d.scaleFactor = 1.5; });
        QTest::newRow("scale gone") << with([](DisplayInfo &d) { d.scaleFactor.reset(); });
        QTest::newRow("plugged") << QList { primaryScreen, guestScreen, display(u"3"_s, u"C"_s, { 3840, 0 }) };
        QTest::newRow("unplugged") << QList { primaryScreen };
        QTest::newRow("reordered") << QList { guestScreen, primaryScreen };
    }

    void displaysLayout()
    {
        QFETCH(QList<DisplayInfo>, changed);

        const QList<DisplayInfo> before { primaryScreen, guestScreen };
        // A fresh copy must give an equal layout, so the value depends only on the contents and
        // not on the list object.
        QCOMPARE(GuestMonitor::displaysLayout(before), GuestMonitor::displaysLayout(QList(before)));
        QVERIFY(GuestMonitor::displaysLayout(changed) != GuestMonitor::displaysLayout(before));
    }

    void displaysLayoutTellsPositionFromSize()
    {
        // Values must not run into each other: 1,20 and 12,0 are different places.
        QList<DisplayInfo> a { display(u"1"_s, u"A"_s, { 1, 20 }) };
        QList<DisplayInfo> b { display(u"1"_s, u"A"_s, { 12, 0 }) };
        QVERIFY(GuestMonitor::displaysLayout(a) != GuestMonitor::displaysLayout(b));
        // An empty list also gives a stable layout, so having no displays is not itself seen as a
        // change.
        QCOMPARE(GuestMonitor::displaysLayout({}), GuestMonitor::displaysLayout({}));
    }

    // Every placement lists the displays, moves to the guest's bounds twice, and sets full screen
    // last as the setting asks. A window already in full screen is taken out of it first. When the
    // host places windows itself, a single move to display 2 replaces both bounds calls.
    void place_data()
    {
        QTest::addColumn<bool>("startFullScreen");
        QTest::addColumn<bool>("wantFullScreen");
        QTest::addColumn<bool>("placesItself");
        QTest::addColumn<QStringList>("expected");

        const QString guestAt1 = u"bounds 2400,0 2400x1300"_s;
        QTest::newRow("windowed to full screen")
                << false << true << true << QStringList { u"displays"_s, guestAt1, guestAt1, u"fullscreen on"_s };
        QTest::newRow("full screen is left first")
                << true << true << true
                << QStringList { u"displays"_s, u"fullscreen off"_s, guestAt1, guestAt1, u"fullscreen on"_s };
        QTest::newRow("setting off")
                << true << false << true
                << QStringList { u"displays"_s, u"fullscreen off"_s, guestAt1, guestAt1, u"fullscreen off"_s };
        QTest::newRow("window system places windows")
                << false << true << false << QStringList { u"displays"_s, u"move to 2"_s, u"fullscreen on"_s };
    }

    void place()
    {
        QFETCH(bool, startFullScreen);
        QFETCH(bool, wantFullScreen);
        QFETCH(bool, placesItself);
        QFETCH(QStringList, expected);

        m_host.fullScreen = startFullScreen;
        m_host.placesItself = placesItself;
        m_wantFullScreen = wantFullScreen;
        await(m_monitor->place());
        QCOMPARE(m_host.calls(), expected);
        // The final state follows the setting, whatever state the window started in.
        QCOMPARE(m_host.fullScreen, wantFullScreen);
    }

    void placePausesBetweenSteps()
    {
        m_host.fullScreen = true;
        await(m_monitor->place());

        const qint64 left = m_host.timeOf(u"fullscreen off"_s);
        const qint64 first = m_host.timeOf(u"bounds 2400,0 2400x1300"_s, 0);
        const qint64 second = m_host.timeOf(u"bounds 2400,0 2400x1300"_s, 1);
        const qint64 full = m_host.timeOf(u"fullscreen on"_s);
        QVERIFY(left >= 0 && first >= 0 && second >= 0 && full >= 0);
        // At least the pause apart; elapsed() counts whole milliseconds.
        QVERIFY2(first - left >= pause.count() - 1, qPrintable(QString::number(first - left)));
        QVERIFY2(second - first >= pause.count() - 1, qPrintable(QString::number(second - first)));
        QVERIFY2(full - second >= pause.count() - 1, qPrintable(QString::number(full - second)));
    }

    void secondPassUsesTheNewRatio()
    {
        // The first move lands the window on the scaled monitor.
        m_host.ratios = { 1.0, 1.25 };
        await(m_monitor->place());
        // The second bounds call uses the ratio the window reports after the first move:
        // 1920*1.25/1.25 = 1920 and 1040*1.25/1.25 = 1040.
        QCOMPARE(m_host.calls(),
                 (QStringList { u"displays"_s, u"bounds 2400,0 2400x1300"_s, u"bounds 1920,0 1920x1040"_s,
                                u"fullscreen on"_s }));
        QCOMPARE(m_host.bounds, QRectF(1920, 0, 1920, 1040));
    }

    void operationsNeverOverlap()
    {
        // A minimised window makes bringToFront record restore before show.
        m_host.minimized = true;
        // Three requests at once; none is awaited before the last.
        auto first = m_monitor->place();
        auto second = m_monitor->bringToFront();
        auto third = m_monitor->place();
        await(std::move(third));

        const QString guest = u"bounds 2400,0 2400x1300"_s;
        // The calls come out in request order with no interleaving. First comes the first
        // placement, then bringToFront's restore, show, its own placement and the on-top toggle,
        // then the last placement. That last placement leaves full screen again because the one
        // before it ended there.
        QCOMPARE(m_host.calls(),
                 (QStringList {
                         u"displays"_s, guest, guest, u"fullscreen on"_s,
                         u"restore"_s, u"show"_s, u"displays"_s, u"fullscreen off"_s, guest, guest,
                         u"fullscreen on"_s, u"on top"_s, u"not on top"_s,
                         u"displays"_s, u"fullscreen off"_s, guest, guest, u"fullscreen on"_s,
                 }));
        // These tasks finished before the third in queue order; awaiting them here means none is
        // dropped while still pending.
        await(std::move(first));
        await(std::move(second));
    }

    // failOn names the kind of host call that fails, and firstCalls is what the failing placement
    // records before it stops. That is only the listing when a later step fails, and nothing when
    // the listing itself fails.
    void failureDoesNotStopTheQueue_data()
    {
        QTest::addColumn<QString>("failOn");
        QTest::addColumn<QStringList>("firstCalls");

        QTest::newRow("listing") << u"displays"_s << QStringList {};
        QTest::newRow("primary") << u"primary"_s << QStringList { u"displays"_s };
        QTest::newRow("move") << u"bounds"_s << QStringList { u"displays"_s };
        QTest::newRow("ratio") << u"ratio"_s << QStringList { u"displays"_s };
    }

    void failureDoesNotStopTheQueue()
    {
        QFETCH(QString, failOn);
        QFETCH(QStringList, firstCalls);

        m_host.failOn = failOn;
        auto failing = m_monitor->place();
        auto next = m_monitor->place();
        await(std::move(failing)); // does not throw
        await(std::move(next));

        const QString guest = u"bounds 2400,0 2400x1300"_s;
        // Whatever stopped the first placement, the second one runs in full.
        QCOMPARE(m_host.calls(), (firstCalls + QStringList { u"displays"_s, guest, guest, u"fullscreen on"_s }));
    }

    void watchFollowsPlugging()
    {
        await(m_monitor->place());
        // From here the monitor polls the displays every interval and places the window again when
        // the layout differs.
        m_monitor->watch();

        // Unplugged: to the primary's work area.
        m_host.screens = { primaryScreen };
        // With the guest gone, the placement targets the primary's work area at ratio 1.
        QTRY_COMPARE(m_host.bounds, QRectF(0, 0, 1920, 1040));
        QTRY_COMPARE(count(u"fullscreen on"_s), 2);

        // A tick that cannot list the monitors changes nothing; the next one sees the change.
        m_host.failOn = u"displays"_s;
        m_host.screens = { primaryScreen, guestScreen };
        QTRY_COMPARE(m_host.bounds, QRectF(2400, 0, 2400, 1300));
        QCOMPARE(m_host.failCount, 0);
    }

    void watchLeavesAnUnchangedLayoutAlone()
    {
        await(m_monitor->place());
        m_monitor->watch();
        m_monitor->watch(); // starts no second timer

        // Waiting ten intervals gives a single timer at most ten ticks.
        QTest::qWait(10 * interval.count());
        // Still only the two bounds calls of the first placement: an unchanged layout moves
        // nothing.
        QCOMPARE(count(u"bounds 2400,0 2400x1300"_s), 2);
        // The placement's own listing plus one per tick of a single timer at most.
        const qsizetype listings = count(u"displays"_s);
        QVERIFY2(listings >= 2 && listings <= 11, qPrintable(QString::number(listings)));
    }

    void watchAfterAFailedPlacement()
    {
        // The layout was taken before the move failed, so no tick retries it.
        m_host.failOn = u"bounds"_s;
        await(m_monitor->place());
        m_monitor->watch();
        QTest::qWait(4 * interval.count());
        // The move failed, so the window never reached full screen, and no tick tried the
        // placement again.
        QCOMPARE(count(u"fullscreen on"_s), 0);

        m_host.screens[1].visibleSize = QSizeF(1920, 1000);
        // A changed work area makes a new layout, so the watch places the window again: 1000*1.25
        // = 1250 high.
        QTRY_COMPARE(m_host.bounds, QRectF(2400, 0, 2400, 1250));
    }

    // A restore is expected only for a minimised window. Then come show, a full placement, and on
    // top followed by not on top, so the window ends raised but, as the test checks, not kept on
    // top.
    void bringToFront_data()
    {
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<QStringList>("expected");

        const QString guest = u"bounds 2400,0 2400x1300"_s;
        const QStringList placed { u"displays"_s, guest, guest, u"fullscreen on"_s, u"on top"_s, u"not on top"_s };
        QTest::newRow("minimised") << true << QStringList { u"restore"_s, u"show"_s } + placed;
        QTest::newRow("behind others") << false << QStringList { u"show"_s } + placed;
    }

    void bringToFront()
    {
        QFETCH(bool, minimized);
        QFETCH(QStringList, expected);

        m_host.minimized = minimized;
        await(m_monitor->bringToFront());
        QCOMPARE(m_host.calls(), expected);
        QVERIFY(!m_host.minimized);
        QVERIFY(m_host.visible);
        QVERIFY(!m_host.onTop);
    }
};

// QTEST_MAIN creates a GUI application object, unlike the GUI-less main used by the other two
// tests.
QTEST_MAIN(TestGuestMonitor)
#include "tst_guestmonitor.moc"
