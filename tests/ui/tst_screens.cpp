/*
 * Renders each guest screen (idle, order and paid) in one shared QQuickView at three monitor sizes
 * and in several languages. It checks texts, which parts are visible and that no named visible
 * item leaves the window, and for the idle screen that the on-screen QR code decodes to the
 * pairing link. show() creates a screen type with its inputs as initial properties and parents it
 * into the view; grab() waits briefly and saves the picture under the screens folder. Each test
 * deletes its root before the next size, and initTestCase must run first to set the style and
 * create the view.
 */
#include "i18n/languagestrings.h"
#include "models/displaypayload.h"
#include "support/finditem.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Links the statically built QML plugin in, so the module import in show() resolves.
Q_IMPORT_QML_PLUGIN(LumaroPlugin)

using namespace Qt::StringLiterals;
using testsupport::findItem;

namespace {

// Landscape full HD, the same turned to portrait, and a small 800 by 600.
const QList<QSize> sizes { QSize(1920, 1080), QSize(1080, 1920), QSize(800, 600) };

DisplayOrder sampleOrder(int lines, bool extras, bool withClient)
{
    DisplayOrder order;
    order.number = u"A-1042"_s;
    const QStringList names { u"Flat white"_s, u"Croissant with almond cream"_s, u"Orange juice, fresh"_s,
                              u"Cheesecake"_s, u"Sparkling water"_s };
    double subtotal = 0;
    for (int i = 0; i < lines; ++i) {
        DisplayItem item;
        item.name = names[i % names.size()] + (i >= names.size() ? u" "_s + QString::number(i / names.size() + 1) : QString());
        item.qty = 1 + i % 3;
        item.unitPrice = 3.5 + i % 4;
        item.sum = item.qty * item.unitPrice;
        subtotal += item.sum;
        order.items.append(item);
    }
    order.subtotal = subtotal;
    order.total = subtotal;
    if (extras) {
        order.discountPercent = 10;
        order.discountSum = subtotal * 0.1;
        order.tip = 5;
        order.total = subtotal - order.discountSum + order.tip;
    }
    if (withClient)
        order.client = DisplayClient { u"Olena Kovalenko"_s, false, 3, 148.5 };
    order.paidTotal = order.total;
    order.paidMethod = u"card"_s;
    return order;
}

QString screensFolder()
{
    // The folder comes from the SCREENS_FOLDER macro and is created on each call; mkpath also
    // succeeds when it already exists.
    const QString folder = QStringLiteral(SCREENS_FOLDER);
    QDir().mkpath(folder);
    return folder;
}

} // namespace

// Each guest screen at three monitor sizes: texts and geometry checked, and a
// picture saved under the build folder's "screens" for people to look at.
class TestScreens : public QObject
{
    Q_OBJECT

    QQuickView *m_view = nullptr;
    // Holds the generated logo and the QR picture, and is removed together with the test object.
    QTemporaryDir m_dir;

    // Shows `type` with the given inputs and returns its root, or null.
    QQuickItem *show(const QString &type, const QVariantMap &inputs, QSize size)
    {
        // The view is resized first and the root is later given the same size, so layouts see the
        // target size.
        m_view->resize(size);
        QQmlComponent component(m_view->engine());
        // Only the module is imported and the type is written with an empty body: every input
        // arrives as an initial property.
        component.setData("import Lumaro\n" + type.toUtf8() + " {}\n", QUrl());
        if (component.isError()) {
            qWarning() << component.errors();
            return nullptr;
        }
        // Initial properties are set before the component completes, so bindings start from the
        // given inputs. The caller deletes the returned item.
        QObject *object = component.createWithInitialProperties(inputs);
        auto *item = qobject_cast<QQuickItem *>(object);
        if (!item) {
            qWarning() << component.errors();
            return nullptr;
        }
        item->setParentItem(m_view->contentItem());
        item->setSize(size);
        return item;
    }

    QImage grab(const QString &name, QSize size)
    {
        QTest::qWait(50); // images decode and the lists lay out
        const QImage image = m_view->grabWindow();
        // Saves as name-WIDTHxHEIGHT.png, for example idle-unbound-en-1920x1080.png.
        image.save(screensFolder() + u'/' + name + u'-' + QString::number(size.width()) + u'x'
                   + QString::number(size.height()) + u".png"_s);
        return image;
    }

    // Every named item that is visible lies inside the window: nothing is cut off.
    void checkInside(QQuickItem *root, QSize size)
    {
        // Breadth-first walk: children are appended while the list is read by index, so the list
        // ends up holding every descendant.
        QList<QQuickItem *> items { root };
        for (qsizetype i = 0; i < items.size(); ++i)
            items += items[i]->childItems();
        for (QQuickItem *item : std::as_const(items)) {
            // Unnamed, hidden and zero-width items are not checked.
            if (item->objectName().isEmpty() || !item->isVisible() || item->width() <= 0)
                continue;
            bool shown = true;
            // An item counts as shown only if it and each of its ancestors are visible with
            // opacity above 0.
            for (QQuickItem *p = item; p; p = p->parentItem())
                shown &= p->isVisible() && p->opacity() > 0;
            // The item named orderLines is left out of the inside check.
            if (!shown || item->objectName() == u"orderLines"_s)
                continue;
            const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            // Half a pixel of slack is allowed on each edge.
            QVERIFY2(rect.left() >= -0.5 && rect.top() >= -0.5 && rect.right() <= size.width() + 0.5
                         && rect.bottom() <= size.height() + 0.5,
                     qPrintable(item->objectName() + u" at "_s + QString::number(rect.x()) + u','
                                + QString::number(rect.y()) + u' ' + QString::number(rect.width()) + u'x'
                                + QString::number(rect.height())));
        }
    }

    QString textOf(QQuickItem *root, const char *name)
    {
        QQuickItem *item = findItem(root, QString::fromLatin1(name));
        // A missing item yields a marker text, so the comparison fails with a readable value
        // instead of a null dereference.
        return item ? item->property("text").toString() : u"(missing)"_s;
    }

    QString logoFile()
    {
        // Drawn once into the temporary folder and reused by every later call.
        const QString path = m_dir.filePath(u"logo.png"_s);
        if (!QFile::exists(path)) {
            // A transparent 240 by 120 picture with a circle and a rounded rectangle, giving a
            // logo wider than it is tall.
            QImage logo(240, 120, QImage::Format_ARGB32);
            logo.fill(Qt::transparent);
            QPainter painter(&logo);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(QColor(0xE9, 0x1E, 0x63));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QRectF(10, 10, 100, 100));
            painter.setBrush(QColor(0x1F, 0x6F, 0xEB));
            painter.drawRoundedRect(QRectF(125, 20, 105, 80), 20, 20);
            painter.end();
            logo.save(path);
        }
        return QUrl::fromLocalFile(path).toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The style is set before any QML is loaded, as Qt Quick Controls requires.
        QQuickStyle::setStyle(u"Material"_s);
        m_view = new QQuickView;
        m_view->engine()->addImportPath(u"qrc:/qt/qml"_s);
        m_view->resize(800, 600);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view));
    }

    void cleanupTestCase() { delete m_view; }

    // Pairing is shown only when it is requested and the port is free; the busy row requests
    // pairing to prove that a busy port hides it.
    void idle_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("pairing");
        QTest::addColumn<bool>("portBusy");
        QTest::addColumn<bool>("logo");
        QTest::newRow("unbound-en") << u"en"_s << true << false << false;
        QTest::newRow("unbound-ru") << u"ru"_s << true << false << true;
        QTest::newRow("bound-logo-uk") << u"uk"_s << false << false << true;
        QTest::newRow("port-busy-pl") << u"pl"_s << true << true << false;
    }

    void idle()
    {
        QFETCH(QString, lang);
        QFETCH(bool, pairing);
        QFETCH(bool, portBusy);
        QFETCH(bool, logo);
        // The language's strings are both handed to the view and used as the expected texts.
        const Strings &strings = Strings::of(lang);
        const QStringList lines { u"192.168.1.20:7428"_s, u"10.0.0.5:7428"_s, u"172.16.3.4:7428"_s };
        const QString link = u"qvk://192.168.1.20:7428?key=482913"_s;
        for (const QSize size : sizes) {
            QQuickItem *root = show(u"IdleView"_s,
                                    { { u"strings"_s, QVariant::fromValue(strings) },
                                      { u"title"_s, strings.welcome },
                                      { u"accent"_s, QColor(0x1F, 0x6F, 0xEB) },
                                      { u"logo"_s, logo ? logoFile() : QString() },
                                      { u"showPairing"_s, pairing && !portBusy },
                                      { u"portBusy"_s, portBusy },
                                      { u"pairingKey"_s, u"482913"_s },
                                      { u"pairingLink"_s, link },
                                      { u"addressLines"_s, lines } },
                                    size);
            QVERIFY(root);
            // The data tag names the saved picture.
            const QImage image = grab(u"idle-"_s + QString::fromLatin1(QTest::currentDataTag()), size);
            QCOMPARE(textOf(root, "idleTitle"), strings.welcome);
            QCOMPARE(root->findChild<QQuickItem *>(u"pairingCard"_s)->isVisible(), pairing && !portBusy);
            QCOMPARE(root->findChild<QQuickItem *>(u"portBusy"_s)->isVisible(), portBusy);
            if (pairing && !portBusy) {
                // The third address, index 2, must be shown as well.
                QCOMPARE(textOf(root, "addressLine2"), lines[2]);
                QCOMPARE(textOf(root, "pairingCode"), u"482913"_s);
                // The QR code is decoded from the whole window at every size except portrait.
                if (size != QSize(1080, 1920))
                    QCOMPARE(decodeQr(image), link);
            }
            checkInside(root, size);
            delete root;
        }
    }

    void order_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("extras");
        QTest::addColumn<bool>("client");
        QTest::addColumn<QString>("currency");
        QTest::newRow("3-lines-en") << u"en"_s << 3 << false << false << u"$"_s;
        QTest::newRow("3-lines-ru") << u"ru"_s << 3 << false << false << u"₽"_s;
        QTest::newRow("40-lines-client-ru") << u"ru"_s << 40 << true << true << u"₽"_s;
        QTest::newRow("40-lines-client-et") << u"et"_s << 40 << true << true << u"€"_s;
    }

    void order()
    {
        QFETCH(QString, lang);
        QFETCH(int, lines);
        QFETCH(bool, extras);
        QFETCH(bool, client);
        QFETCH(QString, currency);
        const Strings &strings = Strings::of(lang);
        DisplayOrder order = sampleOrder(lines, extras, client);
        // The second line gets a unit and a fractional quantity of 0.5.
        order.items[1].unit = u"kg"_s;
        order.items[1].qty = 0.5;
        for (const QSize size : sizes) {
            QQuickItem *root = show(u"OrderView"_s,
                                    { { u"order"_s, QVariant::fromValue(order) },
                                      { u"strings"_s, QVariant::fromValue(strings) },
                                      { u"currency"_s, currency },
                                      { u"accent"_s, QColor(0x1F, 0x6F, 0xEB) },
                                      { u"logo"_s, logoFile() } },
                                    size);
            QVERIFY(root);
            grab(u"order-"_s + QString::fromLatin1(QTest::currentDataTag()), size);
            // The number is shown after the translated label.
            QCOMPARE(textOf(root, "orderNumber"), strings.orderNo + order.number);
            QVERIFY(textOf(root, "totalAmount").contains(currency));
            QCOMPARE(root->findChild<QQuickItem *>(u"clientBadge"_s)->isVisible(), client);
            // The first totals row exists only when extras add a discount and a tip.
            QCOMPARE(findItem(root, u"totalsRow0"_s) != nullptr, extras);
            checkInside(root, size);
            delete root;
        }
    }

    void paid_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("client");
        QTest::newRow("client-ru") << u"ru"_s << true;
        QTest::newRow("plain-en") << u"en"_s << false;
        QTest::newRow("plain-uk") << u"uk"_s << false;
    }

    void paid()
    {
        QFETCH(QString, lang);
        QFETCH(bool, client);
        const Strings &strings = Strings::of(lang);
        const DisplayOrder order = sampleOrder(3, false, client);
        for (const QSize size : sizes) {
            QQuickItem *root = show(u"PaidView"_s,
                                    { { u"order"_s, QVariant::fromValue(order) },
                                      { u"strings"_s, QVariant::fromValue(strings) },
                                      { u"currency"_s, u"₴"_s },
                                      { u"accent"_s, QColor(0x2E, 0x7D, 0x32) },
                                      { u"logo"_s, logoFile() } },
                                    size);
            QVERIFY(root);
            grab(u"paid-"_s + QString::fromLatin1(QTest::currentDataTag()), size);
            // Sample orders are paid by card, so the method line starts with the translated card
            // label and a colon.
            QVERIFY(textOf(root, "paidMethod").startsWith(strings.paidCard + u": "_s));
            // The headline contains the client's first name only when the order has a client.
            QCOMPARE(textOf(root, "paidHeadline").contains(u"Olena"_s), client);
            checkInside(root, size);
            delete root;
        }
    }

private:
    // Saves the frame as qr.png in the temporary folder and returns what zbarimg prints, trimmed,
    // for comparison with the pairing link.
    QString decodeQr(const QImage &image)
    {
        const QString path = m_dir.filePath(u"qr.png"_s);
        image.save(path);
        QProcess zbar;
        zbar.start(u"zbarimg"_s, { u"--raw"_s, u"-q"_s, path });
        zbar.waitForFinished(20000);
        return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
    }
};

QTEST_MAIN(TestScreens)
#include "tst_screens.moc"
