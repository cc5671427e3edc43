/*
 * Tests DisplayShellState against real settings, ads, controller and server services. init
 * rebuilds these in a fresh temporary folder before every test, and ads are fetched from a local
 * HttpFixture. Each test changes one service through its own API and reads back the state's
 * screen, badge, pairing, language, title, accent or address values. The controller reads time
 * from fakeNow, so tests move the clock instead of waiting.
 */
#include "services/adsservice.h"
#include "services/displaycontroller.h"
#include "services/displayserver.h"
#include "services/settingsservice.h"
#include "support/await.h"
#include "support/httpfixture.h"
#include "ui/displayshellstate.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

// Never reset by init, so a shift made in one test carries into the tests that run after it.
std::chrono::steady_clock::time_point fakeNow;

DisplayPayload push(DisplayState state, QString lang = {})
{
    DisplayPayload payload;
    payload.state = state;
    payload.lang = lang;
    // Only a non-idle push carries an order, and then it is an empty one.
    if (state != DisplayState::idle)
        payload.order = DisplayOrder {};
    return payload;
}

} // namespace

// The shell's choices, made with the real services behind it.
class TestDisplayShellState : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<SettingsService> m_settings;
    std::unique_ptr<AdsService> m_ads;
    std::unique_ptr<DisplayController> m_controller;
    std::unique_ptr<DisplayServer> m_server;
    std::unique_ptr<DisplayShellState> m_state;
    HttpFixture m_fixture;

    void cacheOneAd()
    {
        // Served with the default Answer: status 200, image/png, body "picture".
        m_fixture.serve(u"/ad.png"_s, Answer {});
        await(m_ads->update({ m_fixture.url(u"/ad.png"_s) }, 8));
        // A failed QCOMPARE here only returns from this helper; the calling test carries on with
        // the failure recorded.
        QCOMPARE(m_ads->items().size(), 1);
    }

private Q_SLOTS:
    void init()
    {
        // Wipes what the previous test left, so each test loads its settings and ads from scratch.
        QDir(m_dir.path()).removeRecursively();
        m_settings = await(SettingsService::load(m_dir.path()));
        m_ads = await(AdsService::load(m_settings->preferences(), m_dir.filePath(u"ads"_s)));
        m_controller = std::make_unique<DisplayController>(*m_settings, *m_ads, [] { return fakeNow; });
        m_server = std::make_unique<DisplayServer>(*m_settings, DisplayServer::Hooks {}, 0);
        await(m_server->start());
        m_state = std::make_unique<DisplayShellState>();
        m_state->setSystemLanguage(u"de"_s);
        m_state->setController(m_controller.get());
        m_state->setSettings(m_settings.get());
        m_state->setServer(m_server.get());
        m_state->setAds(m_ads.get());
    }

    void screenChoice_data()
    {
        QTest::addColumn<bool>("bound");
        QTest::addColumn<bool>("ads");
        QTest::addColumn<DisplayState>("state");
        QTest::addColumn<QString>("screen");
        // In these rows ads show only when bound, cached and idle; an order wins over ads; paid
        // shows even with nothing bound or cached.
        QTest::newRow("unbound with ads: idle") << false << true << DisplayState::idle << u"idle"_s;
        QTest::newRow("bound without ads: idle") << true << false << DisplayState::idle << u"idle"_s;
        QTest::newRow("bound with ads: ads") << true << true << DisplayState::idle << u"ads"_s;
        QTest::newRow("order beats ads") << true << true << DisplayState::order << u"order"_s;
        QTest::newRow("paid") << false << false << DisplayState::paid << u"paid"_s;
    }

    void screenChoice()
    {
        QFETCH(bool, bound);
        QFETCH(bool, ads);
        QFETCH(DisplayState, state);
        QFETCH(QString, screen);
        if (bound)
            await(m_settings->bind(PosSource { u"a"_s, u"1"_s }));
        if (ads)
            cacheOneAd();
        m_controller->apply(push(state));
        QCOMPARE(m_state->screen(), screen);
        // Every row expects the pairing card exactly when nothing is bound.
        QCOMPARE(m_state->showPairing(), !bound);
    }

    void followsTheServicesNotifications()
    {
        QSignalSpy spy(m_state.get(), &DisplayShellState::changed);
        m_controller->apply(push(DisplayState::order));
        await(m_settings->update({ .welcomeTitle = u"Hi"_s }));
        cacheOneAd();
        // The push, the settings update and the ads update must each signal at least once; more
        // signals are allowed.
        QVERIFY(spy.count() >= 3);
        QCOMPARE(m_state->idleTitle(), u"Hi"_s);
    }

    void badgeOnlyWhenBoundAndSilent()
    {
        QVERIFY(!m_state->showBadge()); // not bound: never
        await(m_settings->bind(PosSource { u"a"_s, u"1"_s }));
        QVERIFY(m_state->showBadge()); // bound, no push yet this run
        m_controller->apply(push(DisplayState::idle));
        QVERIFY(!m_state->showBadge());
        // 45 s with no push brings the badge back.
        fakeNow += std::chrono::seconds(45);
        QVERIFY(m_state->showBadge());
    }

    void languageAndTitle()
    {
        QCOMPARE(m_state->idleTitle(), u"Welcome!"_s); // system "de" is not one of the five
        m_state->setSystemLanguage(u"pl"_s);
        QCOMPARE(m_state->idleTitle(), u"Witamy!"_s);
        await(m_settings->rememberLang(u"et"_s));
        QCOMPARE(m_state->strings().welcome, u"Tere tulemast!"_s);
        // A push's language then wins over the remembered et for the title.
        m_controller->apply(push(DisplayState::idle, u"ru"_s));
        QCOMPARE(m_state->idleTitle(), u"Добро пожаловать!"_s);
        await(m_settings->update({ .welcomeTitle = u"  Cafe Nord "_s }));
        // A custom title beats every language and is trimmed.
        QCOMPARE(m_state->idleTitle(), u"Cafe Nord"_s);
    }

    void accentFromTheSetting()
    {
        QCOMPARE(m_state->accent(), QColor(0x1F, 0x6F, 0xEB));
        // Read as ARGB: 0x80 is alpha 128, 0xFF is red, and green and blue are 0.
        await(m_settings->update({ .accentColor = 0x80FF0000u }));
        QCOMPARE(m_state->accent(), QColor(255, 0, 0, 128));
    }

    void portBusyHidesThePairingCard()
    {
        QTcpServer squatter;
        // The squatter holds a port on every IPv4 address, so the second server finds it taken.
        QVERIFY(squatter.listen(QHostAddress::AnyIPv4, 0));
        DisplayServer blocked(*m_settings, {}, squatter.serverPort());
        await(blocked.start());
        m_state->setServer(&blocked);
        QVERIFY(m_state->portBusy());
        QVERIFY(!m_state->showPairing());
        // A busy port hides the pairing card but still leaves the idle screen.
        QCOMPARE(m_state->screen(), u"idle"_s);
    }

    void pairingLinkUsesTheFirstAddress()
    {
        QCOMPARE(m_state->pairingLink(), u"qvk://127.0.0.1:7428?key="_s + m_settings->pairingKey());
        QSignalSpy spy(m_state.get(), &DisplayShellState::changed);
        m_state->refreshAddresses();
        // The address lookup answers later; QTRY_VERIFY keeps the event loop running until the
        // state signals.
        QTRY_VERIFY(spy.count() >= 1);
        const QStringList addresses = m_state->addresses();
        if (!addresses.isEmpty())
            QVERIFY(m_state->pairingLink().startsWith(u"qvk://"_s + addresses.first() + u":7428?key="_s));
        // With no address at all there is still one address line.
        QCOMPARE(m_state->addressLines().size(), std::max<qsizetype>(1, addresses.size()));
    }
};

// Runs the tests under a QCoreApplication, without a GUI application.
QTEST_GUILESS_MAIN(TestDisplayShellState)
#include "tst_displayshellstate.moc"
