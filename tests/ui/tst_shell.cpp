/*
 * Drives the real root QML scene with live settings, ads, controller and server, and checks both
 * what a user sees and what gets stored. init builds every service fresh in a wiped temporary
 * folder and waits for each asynchronous load. It then hands the services to the view as initial
 * properties, so each test starts from default settings. Helpers find screens and controls by
 * objectName and walk the item tree to count visible settings sheets, which lets tests prove that
 * a key or a press opens exactly one. Keys, clicks and controller pushes go in, and QTRY checks
 * wait for the animated result.
 */
#include "services/adsservice.h"
#include "services/displaycontroller.h"
#include "services/displayserver.h"
#include "services/settingsservice.h"
#include "support/await.h"
#include "support/finditem.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

// Links the statically built QML module so that the Lumaro import resolves from resources.
Q_IMPORT_QML_PLUGIN(LumaroPlugin)

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

// Builds a payload for the controller: idle carries no order, and any other state gets the given
// number of identical tea items at 2.00 each. The total is therefore 2 × lines, so 3 lines give
// 6.00, as the cross-fade test checks.
DisplayPayload push(DisplayState state, int lines = 1, QString lang = {})
{
    DisplayPayload payload;
    payload.state = state;
    payload.lang = lang;
    if (state != DisplayState::idle) {
        DisplayOrder order;
        for (int i = 0; i < lines; ++i)
            order.items.append(DisplayItem { u"Tea"_s, 1, 2, {}, 2 });
        order.total = 2.0 * lines;
        payload.order = order;
    }
    return payload;
}

} // namespace

// The whole root screen with the real services behind it, as the program runs it.
class TestShell : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_config; // the autostart entry goes here, not into the real home
    std::unique_ptr<SettingsService> m_settings;
    std::unique_ptr<AdsService> m_ads;
    std::unique_ptr<DisplayController> m_controller;
    std::unique_ptr<DisplayServer> m_server;
    std::unique_ptr<QQuickView> m_view;

    // A screen is found by its identity plus Screen, so idle gives idleScreen. A null result means
    // that screen is not in the tree right now.
    QQuickItem *screen(const char *identity)
    {
        return findItem(m_view->rootObject(), QString::fromLatin1(identity) + u"Screen"_s);
    }

private Q_SLOTS:
    // XDG_CONFIG_HOME must point at the temporary folder before any service starts, so that
    // autostart changes land there. The style must be set before any QML loads.
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        QQuickStyle::setStyle(u"Material"_s);
    }

    void init()
    {
        // Wiping the folder makes each test start from freshly created settings and ads, whatever
        // the previous test stored.
        QDir(m_dir.path()).removeRecursively();
        // await blocks until the asynchronous load finishes. The ads service reads the loaded
        // preferences, so settings must come first.
        m_settings = await(SettingsService::load(m_dir.path()));
        m_ads = await(AdsService::load(m_settings->preferences(), m_dir.filePath(u"ads"_s)));
        m_controller = std::make_unique<DisplayController>(*m_settings, *m_ads);
        m_server = std::make_unique<DisplayServer>(*m_settings, DisplayServer::Hooks {}, 0);
        await(m_server->start());

        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(u"qrc:/qt/qml"_s);
        // The root QML reads the four services as initial properties, so they must exist and be
        // set before setSource creates it.
        m_view->setInitialProperties({ { u"controller"_s, QVariant::fromValue(m_controller.get()) },
                                       { u"settings"_s, QVariant::fromValue(m_settings.get()) },
                                       { u"server"_s, QVariant::fromValue(m_server.get()) },
                                       { u"ads"_s, QVariant::fromValue(m_ads.get()) } });
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->setSource(QUrl(u"qrc:/qt/qml/Lumaro/LumaroApp.qml"_s));
        // On a failed load, reports the first QML error.
        QVERIFY2(m_view->status() == QQuickView::Ready, qPrintable(m_view->errors().value(0).toString()));
        // The corner tests rely on this size, placing the top-right corner press at (1250, 30).
        m_view->resize(1280, 720);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    // Only the view is dropped here, and the next init replaces the services. The view therefore
    // goes before the objects it was given as properties.
    void cleanup() { m_view.reset(); }

    // The open settings sheet's content, or null; popups live in the window's overlay.
    QQuickItem *openSheet()
    {
        QQuickItem *overlay = m_view->contentItem();
        QQuickItem *heading = findItem(overlay, u"pairingHeading"_s);
        // Checks only the first pairingHeading found; openSheets counts all of them.
        return heading && heading->isVisible() ? heading : nullptr;
    }

    // Walks every item under the content item breadth-first, appending children as it goes, so two
    // stacked sheets would count as 2. The loop reads the size on each pass because the list grows
    // while it runs.
    int openSheets()
    {
        int count = 0;
        QList<QQuickItem *> items { m_view->contentItem() };
        for (qsizetype i = 0; i < items.size(); ++i) {
            items += items[i]->childItems();
            count += items[i]->objectName() == u"pairingHeading"_s && items[i]->isVisible();
        }
        return count;
    }

    QQuickItem *control(const char *name) { return findItem(m_view->contentItem(), QString::fromLatin1(name)); }

    // Clicks at the item's centre, mapped into scene coordinates, because the mouse events are
    // sent to the window.
    void click(QQuickItem *item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    // The window must be active for key events to reach the QML handlers. A plain key opens
    // nothing, S opens one sheet, and more S or Menu presses while it is open leave the count at
    // 1; Escape closes it. The fixed waits give a wrongly opened sheet time to appear before the
    // count is read.
    void keysOpenTheSheetOnce()
    {
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        QTest::keyClick(m_view.get(), Qt::Key_A);
        QTest::qWait(50);
        QCOMPARE(openSheets(), 0);
        QTest::keyClick(m_view.get(), Qt::Key_S);
        QTRY_COMPARE(openSheets(), 1);
        QTest::keyClick(m_view.get(), Qt::Key_S);
        QTest::keyClick(m_view.get(), Qt::Key_Menu);
        QTest::qWait(100);
        QCOMPARE(openSheets(), 1);
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QTRY_COMPARE(openSheets(), 0);

        // Holding the main Enter until it repeats opens it too.
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, {}, true);
        // The event is built by hand with the auto-repeat flag set, which the key rules require
        // before Return opens settings.
        QCoreApplication::sendEvent(m_view.get(), &held);
        QTRY_COMPARE(openSheets(), 1);
    }

    // Settings start in fullscreen. Each F11 flips the stored setting, and two presses check both
    // directions.
    void f11FlipsFullScreen()
    {
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        QVERIFY(m_settings->fullscreen());
        QTest::keyClick(m_view.get(), Qt::Key_F11);
        QTRY_VERIFY(!m_settings->fullscreen());
        QTest::keyClick(m_view.get(), Qt::Key_F11);
        QTRY_VERIFY(m_settings->fullscreen());
    }

    // A MouseArea covering the window counts taps. Short clicks in the middle and in the top-right
    // corner must both reach it, and the corner click must not open settings. Only a press held in
    // the corner opens the sheet, within three seconds.
    void cornerLongPressOpensAndTapsPassThrough()
    {
        // Something beneath the corner that wants taps.
        QQmlComponent component(m_view->engine());
        component.setData("import QtQuick\nMouseArea { property int taps: 0; onClicked: taps++ }", QUrl());
        // create gives the test its own object, which is deleted at the end.
        auto *beneath = qobject_cast<QQuickItem *>(component.create());
        QVERIFY(beneath);
        beneath->setParentItem(findItem(m_view->rootObject(), u"switcher"_s));
        beneath->setSize(QSizeF(1280, 720));
        const QPoint corner(1280 - 30, 30);

        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(600, 400));
        QTRY_COMPARE(beneath->property("taps").toInt(), 1);
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, corner);
        QTRY_COMPARE(beneath->property("taps").toInt(), 2);
        QTest::qWait(100);
        QCOMPARE(openSheets(), 0);

        QTest::mousePress(m_view.get(), Qt::LeftButton, {}, corner);
        QTRY_COMPARE_WITH_TIMEOUT(openSheets(), 1, 3000);
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, {}, corner);
        delete beneath;
    }

    // Opens the sheet with S and works each control in turn. It checks the unpaired heading and
    // detail, that the pairing button yields a new key, the swatch colour, both switches and the
    // paid-seconds slider. Last it checks the version line and the bound-state button.
    void sheetWritesEachSetting()
    {
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        QTest::keyClick(m_view.get(), Qt::Key_S);
        QTRY_COMPARE(openSheets(), 1);
        QCOMPARE(control("pairingHeading")->property("text").toString(), u"Not paired"_s);
        QStringList hosts;
        // The expected detail lists the code, a middle dot, then every local address the machine
        // reports, each with the :7428 suffix.
        for (const QString &address : await(localAddresses()))
            hosts.append(address + u":7428"_s);
        QTRY_COMPARE(control("pairingDetail")->property("text").toString(),
                     u"Code: "_s + m_settings->pairingKey() + u" \u00B7 "_s + hosts.join(u", "_s));

        const QString oldKey = m_settings->pairingKey();
        click(control("pairingButton"));
        QTRY_VERIFY(m_settings->pairingKey() != oldKey);
        QTRY_VERIFY(control("pairingDetail")->property("text").toString().contains(m_settings->pairingKey()));

        click(control("swatch3"));
        QTRY_COMPARE(m_settings->accentColor(), 0xFFE02424u);

        click(control("fullscreenSwitch"));
        QTRY_VERIFY(!m_settings->fullscreen());
        const QString entry = m_config.filePath(u"autostart/lumaro.desktop"_s);
        // The autostart file is made by hand so that switching off can be seen deleting it, and
        // switching on again recreating it; the setting starts on.
        QDir().mkpath(m_config.filePath(u"autostart"_s));
        QFile(entry).open(QIODevice::WriteOnly);
        click(control("autostartSwitch"));
        QTRY_VERIFY(!m_settings->autostart());
        QTRY_VERIFY(!QFile::exists(entry)); // the system's entry follows the switch
        click(control("autostartSwitch"));
        QTRY_VERIFY(QFile::exists(entry));

        // Dragging the slider stores whole seconds as it goes.
        QQuickItem *slider = control("paidSlider");
        // The press starts at 2% of the width and moves in 5% steps up to 52%. After each move,
        // the stored value must stay within 3 to 30 whole seconds.
        const QPointF start = slider->mapToScene(QPointF(slider->width() * 0.02, slider->height() / 2));
        QTest::mousePress(m_view.get(), Qt::LeftButton, {}, start.toPoint());
        for (int step = 1; step <= 10; ++step) {
            const QPointF at = slider->mapToScene(QPointF(slider->width() * (0.02 + 0.05 * step), slider->height() / 2));
            QTest::mouseMove(m_view.get(), at.toPoint());
            QTest::qWait(10);
            const int stored = m_settings->paidSeconds();
            QVERIFY(stored >= 3 && stored <= 30);
        }
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, {}, slider->mapToScene(QPointF(slider->width() * 0.52, slider->height() / 2)).toPoint());
        // Released near the middle of the track, the value must exceed 8, and the label repeats
        // the stored number.
        QTRY_VERIFY(m_settings->paidSeconds() > 8);
        QCOMPARE(control("paidSecondsLine")->property("text").toString(),
                 u"Show \u201CThank you\u201D, sec: "_s + QString::number(m_settings->paidSeconds()));
        QCOMPARE(control("versionLine")->property("text").toString(), u"v1.1.1"_s);

        // Bound: the row offers to unpair, and does so at once.
        await(m_settings->bind(PosSource { u"12"_s, u"3"_s }));
        QTRY_COMPARE(control("pairingDetail")->property("text").toString(), u"12:3"_s);
        click(control("pairingButton"));
        QTRY_VERIFY(!m_settings->isBound());
    }

    // Text fields are written only by Done: Escape discards an edit, and the next opening shows
    // the stored name again. Done trims surrounding spaces, so a welcome of only spaces is saved
    // as empty.
    void textsAreSavedByDoneOnly()
    {
        await(m_settings->update({ .displayName = u"Front"_s }));
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        QTest::keyClick(m_view.get(), Qt::Key_S);
        QTRY_COMPARE(openSheets(), 1);
        control("nameField")->setProperty("text", u"Changed"_s);
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QTRY_COMPARE(openSheets(), 0);
        QCOMPARE(m_settings->displayName(), u"Front"_s);

        QTest::keyClick(m_view.get(), Qt::Key_S);
        QTRY_COMPARE(openSheets(), 1);
        QCOMPARE(control("nameField")->property("text").toString(), u"Front"_s);
        control("nameField")->setProperty("text", u"  Bar  "_s);
        control("welcomeField")->setProperty("text", u"   "_s);
        click(control("doneButton"));
        QTRY_COMPARE(openSheets(), 0);
        QCOMPARE(m_settings->displayName(), u"Bar"_s);
        QCOMPARE(m_settings->welcomeTitle(), QString());
    }

    // At start the idle screen shows the pairing card with the current key, and with nothing bound
    // the no-connection badge stays hidden.
    void startsOnTheWelcomeScreenWithThePairingCard()
    {
        QTRY_VERIFY(screen("idle"));
        QVERIFY(findItem(screen("idle"), u"pairingCard"_s)->isVisible());
        QCOMPARE(findItem(screen("idle"), u"pairingCode"_s)->property("text").toString(), m_settings->pairingKey());
        QVERIFY(!findItem(m_view->rootObject(), u"noConnectionBadge"_s)->isVisible());
    }

    // A push of another state adds the new screen while the old one still exists, fading in from
    // below full opacity. The old screen is destroyed once the fade ends, which the QPointer shows
    // by going null. A second order push must update the same screen object, with 3 lines giving a
    // total of 6.00.
    void crossFadesToANewScreenAndKeepsTheSameOne()
    {
        QTRY_VERIFY(screen("idle"));
        QPointer<QQuickItem> idle = screen("idle");
        m_controller->apply(push(DisplayState::order, 2, u"ru"_s));
        QTRY_VERIFY(screen("order"));
        QPointer<QQuickItem> order = screen("order");
        QVERIFY(order->opacity() < 1.0); // fading in, while the old one fades out
        QVERIFY(idle);
        QTRY_COMPARE(order->opacity(), 1.0);
        QTRY_VERIFY(!idle);
        QCOMPARE(findItem(order, u"orderTitle"_s)->property("text").toString(), u"Ваш заказ"_s);

        // The same screen follows the next push in place.
        m_controller->apply(push(DisplayState::order, 3, u"ru"_s));
        QTest::qWait(50);
        QCOMPARE(screen("order"), order.data());
        QCOMPARE(findItem(order, u"totalAmount"_s)->property("text").toString(), u"6.00"_s);
    }

    void paidThenBackToIdle()
    {
        // With paidSeconds set to 1, the paid screen must give way to idle by itself within the
        // three-second timeout.
        await(m_settings->update({ .paidSeconds = 1 }));
        m_controller->apply(push(DisplayState::paid));
        QTRY_VERIFY(screen("paid"));
        QTRY_VERIFY_WITH_TIMEOUT(screen("idle") && !screen("paid"), 3000);
    }

    // Binding with no push yet shows the no-connection badge. The first push hides it, and because
    // the display is now bound, the idle screen no longer shows the pairing card.
    void badgeWhenBoundAndSilent()
    {
        QQuickItem *badge = findItem(m_view->rootObject(), u"noConnectionBadge"_s);
        await(m_settings->bind(PosSource { u"a"_s, u"1"_s }));
        QTRY_VERIFY(badge->isVisible());
        QCOMPARE(findItem(badge, u"noConnectionText"_s)->property("text").toString(), u"No connection to the POS"_s);
        m_controller->apply(push(DisplayState::idle));
        QTRY_VERIFY(!badge->isVisible());
        QTRY_VERIFY(!findItem(screen("idle"), u"pairingCard"_s)->isVisible());
    }
};

// QQuickView needs a full GUI application, which QTEST_MAIN provides.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
