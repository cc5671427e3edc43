#include "services/adsservice.h"
#include "services/displaycontroller.h"
#include "services/displayserver.h"
#include "services/settingsservice.h"
#include "support/await.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

Q_IMPORT_QML_PLUGIN(LumaroPlugin)

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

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

QQuickItem *find(QQuickItem *root, const QString &name)
{
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = find(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

// The whole root screen with the real services behind it, as the program runs it.
class TestShell : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<SettingsService> m_settings;
    std::unique_ptr<AdsService> m_ads;
    std::unique_ptr<DisplayController> m_controller;
    std::unique_ptr<DisplayServer> m_server;
    std::unique_ptr<QQuickView> m_view;

    QQuickItem *screen(const char *identity)
    {
        return find(m_view->rootObject(), QString::fromLatin1(identity) + u"Screen"_s);
    }

private Q_SLOTS:
    void init()
    {
        QDir(m_dir.path()).removeRecursively();
        m_settings = await(SettingsService::load(m_dir.path()));
        m_ads = await(AdsService::load(m_settings->preferences(), m_dir.filePath(u"ads"_s)));
        m_controller = std::make_unique<DisplayController>(*m_settings, *m_ads);
        m_server = std::make_unique<DisplayServer>(*m_settings, DisplayServer::Hooks {}, 0);
        await(m_server->start());

        QQuickStyle::setStyle(u"Material"_s);
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(u"qrc:/qt/qml"_s);
        m_view->setInitialProperties({ { u"controller"_s, QVariant::fromValue(m_controller.get()) },
                                       { u"settings"_s, QVariant::fromValue(m_settings.get()) },
                                       { u"server"_s, QVariant::fromValue(m_server.get()) },
                                       { u"ads"_s, QVariant::fromValue(m_ads.get()) } });
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->setSource(QUrl(u"qrc:/qt/qml/Lumaro/LumaroApp.qml"_s));
        QVERIFY2(m_view->status() == QQuickView::Ready, qPrintable(m_view->errors().value(0).toString()));
        m_view->resize(1280, 720);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void cleanup() { m_view.reset(); }

    void startsOnTheWelcomeScreenWithThePairingCard()
    {
        QTRY_VERIFY(screen("idle"));
        QVERIFY(find(screen("idle"), u"pairingCard"_s)->isVisible());
        QCOMPARE(find(screen("idle"), u"pairingCode"_s)->property("text").toString(), m_settings->pairingKey());
        QVERIFY(!find(m_view->rootObject(), u"noConnectionBadge"_s)->isVisible());
    }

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
        QCOMPARE(find(order, u"orderTitle"_s)->property("text").toString(), u"Ваш заказ"_s);

        // The same screen follows the next push in place.
        m_controller->apply(push(DisplayState::order, 3, u"ru"_s));
        QTest::qWait(50);
        QCOMPARE(screen("order"), order.data());
        QCOMPARE(find(order, u"totalAmount"_s)->property("text").toString(), u"6.00"_s);
    }

    void paidThenBackToIdle()
    {
        await(m_settings->update({ .paidSeconds = 1 }));
        m_controller->apply(push(DisplayState::paid));
        QTRY_VERIFY(screen("paid"));
        QTRY_VERIFY_WITH_TIMEOUT(screen("idle") && !screen("paid"), 3000);
    }

    void badgeWhenBoundAndSilent()
    {
        QQuickItem *badge = find(m_view->rootObject(), u"noConnectionBadge"_s);
        await(m_settings->bind(PosSource { u"a"_s, u"1"_s }));
        QTRY_VERIFY(badge->isVisible());
        QCOMPARE(find(badge, u"noConnectionText"_s)->property("text").toString(), u"No connection to the POS"_s);
        m_controller->apply(push(DisplayState::idle));
        QTRY_VERIFY(!badge->isVisible());
        QTRY_VERIFY(!find(screen("idle"), u"pairingCard"_s)->isVisible());
    }
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
