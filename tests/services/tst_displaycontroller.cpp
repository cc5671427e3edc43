/*
 * Tests DisplayController as a state machine driven by DisplayPayload pushes. Each test gets a
 * fresh SettingsService and AdsService built over an emptied temporary folder, plus an injected
 * clock that reads fakeNow, so the connection window can be stepped by hand. The thank-you timer
 * tests instead wait in real time on paidSeconds. Tests cover transitions between idle, order and
 * paid, how the paid screen ends, language and currency carried across pushes, the connection
 * window, the periodic changed signal and ad settings passed on to AdsService.
 */
#include "services/adsservice.h"
#include "services/displaycontroller.h"
#include "services/settingsservice.h"
#include "support/await.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

// Registers DisplayState with QMetaType so it can fill a data-driven column and be read back by
// QFETCH.
Q_DECLARE_METATYPE(DisplayState)

namespace {

// Shared by every test and never reset, so it only moves forward; the connection test relies only
// on steps it adds itself, not on the starting value.
std::chrono::steady_clock::time_point fakeNow;

// Every push carries an order, even an idle one, so tests can see whether the controller took or
// ignored it; the number defaults to "B".
DisplayPayload push(DisplayState state, const QString &number = u"B"_s)
{
    DisplayPayload payload;
    payload.state = state;
    DisplayOrder order;
    order.number = number;
    payload.order = order;
    return payload;
}

} // namespace

class TestDisplayController : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<SettingsService> m_settings;
    std::unique_ptr<AdsService> m_ads;
    std::unique_ptr<DisplayController> m_controller;

    // Awaits the update so the new duration is stored before the next apply reads it.
    void setPaidSeconds(int seconds) { await(m_settings->update({ .paidSeconds = seconds })); }
    // "-" marks the case where the controller holds no order.
    QString shownNumber() const { return m_controller->order() ? m_controller->order()->number : u"-"_s; }

private Q_SLOTS:
    void init()
    {
        // m_dir lives as long as the test object, so emptying it here keeps settings and ads from
        // an earlier test out of this one.
        QDir(m_dir.path()).removeRecursively();
        m_settings = await(SettingsService::load(m_dir.path()));
        m_ads = await(AdsService::load(m_settings->preferences(), m_dir.filePath(u"ads"_s)));
        // The clock lambda reads fakeNow each time it is called, so later changes to fakeNow are
        // seen at once.
        m_controller = std::make_unique<DisplayController>(*m_settings, *m_ads, [] { return fakeNow; });
    }

    void startsIdle()
    {
        QCOMPARE(m_controller->state(), DisplayState::idle);
        QVERIFY(!m_controller->order());
        QCOMPARE(m_controller->currency(), QString());
        QCOMPARE(m_controller->lang(), QString());
        QVERIFY(!m_controller->isConnected());
    }

    void transitions_data()
    {
        QTest::addColumn<std::optional<DisplayState>>("from");
        QTest::addColumn<DisplayState>("event");
        QTest::addColumn<DisplayState>("to");
        QTest::addColumn<QString>("number");
        using S = DisplayState;
        // An empty optional means no push is made before the event.
        const std::optional<S> idle;
        QTest::newRow("idle, idle") << idle << S::idle << S::idle << u"-"_s;
        QTest::newRow("idle, order") << idle << S::order << S::order << u"B"_s;
        QTest::newRow("idle, paid") << idle << S::paid << S::paid << u"B"_s;
        QTest::newRow("order, idle") << std::optional(S::order) << S::idle << S::idle << u"-"_s;
        QTest::newRow("order, order") << std::optional(S::order) << S::order << S::order << u"B"_s;
        QTest::newRow("order, paid") << std::optional(S::order) << S::paid << S::paid << u"B"_s;
        // An idle push during the thank-you screen keeps paid and the previous order "A"; with
        // paidSeconds at 100 the timer cannot end it during the check.
        QTest::newRow("paid, idle") << std::optional(S::paid) << S::idle << S::paid << u"A"_s;
        QTest::newRow("paid, order") << std::optional(S::paid) << S::order << S::order << u"B"_s;
        QTest::newRow("paid, paid") << std::optional(S::paid) << S::paid << S::paid << u"B"_s;
    }

    void transitions()
    {
        QFETCH(std::optional<DisplayState>, from);
        QFETCH(DisplayState, event);
        QFETCH(DisplayState, to);
        QFETCH(QString, number);
        // 100 seconds keeps the thank-you timer from firing while the row is checked.
        setPaidSeconds(100);
        if (from)
            m_controller->apply(push(*from, u"A"_s));
        // The spy is made after the setup push, so it counts only the event, which must emit
        // changed exactly once.
        QSignalSpy spy(m_controller.get(), &DisplayController::changed);
        m_controller->apply(push(event)); // an idle push carries an order too; it is ignored
        QCOMPARE(spy.count(), 1);
        QCOMPARE(m_controller->state(), to);
        QCOMPARE(shownNumber(), number);
    }

    void secondPaidRestartsTheTimer()
    {
        setPaidSeconds(1);
        m_controller->apply(push(DisplayState::paid, u"1"_s));
        QTest::qWait(600);
        m_controller->apply(push(DisplayState::paid, u"2"_s));
        // 1.2 seconds have passed since the first paid push, more than its 1-second screen, so
        // still being paid shows the second push restarted the timer.
        QTest::qWait(600); // past the first push's second
        QCOMPARE(m_controller->state(), DisplayState::paid);
        QSignalSpy spy(m_controller.get(), &DisplayController::changed);
        QTRY_COMPARE_WITH_TIMEOUT(m_controller->state(), DisplayState::idle, 3000);
        QVERIFY(!m_controller->order());
        QVERIFY(spy.count() >= 1);
    }

    void idleDuringThankYouWaitsButTakesTheRest()
    {
        setPaidSeconds(1);
        m_controller->apply(push(DisplayState::paid));
        DisplayPayload idle = push(DisplayState::idle);
        idle.lang = u"pl"_s;
        idle.currency = u"zł"_s;
        m_controller->apply(idle);
        // State stays paid, yet the language and currency from the same idle push are taken at
        // once.
        QCOMPARE(m_controller->state(), DisplayState::paid);
        QCOMPARE(m_controller->lang(), u"pl"_s);
        QCOMPARE(m_controller->currency(), u"zł"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_controller->state(), DisplayState::idle, 3000);
    }

    void orderDuringThankYouIsNotEndedByTheOldTimer()
    {
        setPaidSeconds(1);
        m_controller->apply(push(DisplayState::paid));
        m_controller->apply(push(DisplayState::order, u"next"_s));
        // 1.5 seconds outlasts the paid screen's 1 second, so the order must not have been ended
        // by that older timer.
        QTest::qWait(1500);
        QCOMPARE(m_controller->state(), DisplayState::order);
        QCOMPARE(shownNumber(), u"next"_s);
    }

    void zeroSecondsEndsAtOnce()
    {
        setPaidSeconds(0);
        m_controller->apply(push(DisplayState::paid));
        // With 0 seconds, paid is still entered; idle comes on a later turn of the event loop, not
        // inside apply.
        QCOMPARE(m_controller->state(), DisplayState::paid);
        QTRY_COMPARE_WITH_TIMEOUT(m_controller->state(), DisplayState::idle, 1000);
    }

    void newDurationAppliesFromTheNextPayment()
    {
        setPaidSeconds(1);
        m_controller->apply(push(DisplayState::paid));
        // The running thank-you timer keeps its 1 second, so idle still arrives well before 100
        // seconds.
        setPaidSeconds(100);
        QTRY_COMPARE_WITH_TIMEOUT(m_controller->state(), DisplayState::idle, 3000);
    }

    void languageAndCurrencyStay()
    {
        DisplayPayload first = push(DisplayState::idle);
        first.lang = u"uk"_s;
        first.currency = u"₴"_s;
        m_controller->apply(first);
        // A push without lang or currency leaves the earlier values in place.
        m_controller->apply(push(DisplayState::order));
        QCOMPARE(m_controller->lang(), u"uk"_s);
        QCOMPARE(m_controller->currency(), u"₴"_s);
        // lastLang is saved asynchronously, hence the retrying compare.
        QTRY_COMPARE(m_settings->lastLang(), u"uk"_s);
    }

    void contactLastsUnder45Seconds()
    {
        m_controller->apply(push(DisplayState::idle));
        QVERIFY(m_controller->isConnected());
        fakeNow += std::chrono::seconds(44);
        QVERIFY(m_controller->isConnected());
        // At 44.999 seconds after the last push the display still counts as connected; at exactly
        // 45 it does not.
        fakeNow += std::chrono::milliseconds(999);
        QVERIFY(m_controller->isConnected());
        fakeNow += std::chrono::milliseconds(1);
        QVERIFY(!m_controller->isConnected());
        // Any new push renews the window.
        m_controller->apply(push(DisplayState::idle));
        QVERIFY(m_controller->isConnected());
    }

    void tickerNotifiesWithoutPushes()
    {
        QSignalSpy spy(m_controller.get(), &DisplayController::changed);
        // With no pushes at all, changed still arrives within 6 seconds.
        QVERIFY(spy.wait(6000));
    }

    void playlistAndLogoReachTheMediaStore()
    {
        QSignalSpy spy(m_ads.get(), &AdsService::changed);
        DisplayPayload payload = push(DisplayState::idle);
        payload.adUrls = QStringList();
        payload.adSeconds = 500;
        // Sends an empty ad list and 500 seconds; the test expects the ads store to read 120
        // afterwards.
        m_controller->apply(payload);
        QTRY_COMPARE(m_ads->seconds(), 120);
        QVERIFY(spy.count() >= 1);
    }
};

// Runs on a core application without a GUI; the event loop it provides drives the timers and
// awaited tasks.
QTEST_GUILESS_MAIN(TestDisplayController)
#include "tst_displaycontroller.moc"
