/*
 * Checks the glass UI building blocks in two ways. Pure helpers (screen scale, accent tones, text
 * colour on an accent, logo badge measures) are compared against tables of expected values. QML
 * items are loaded into real windows and checked by their geometry and by sampling rendered
 * pixels. Each window test builds a Scene from a QML snippet, waits with ready() until the window
 * is exposed, then calls grab() to render a frame, with polish, before reading sizes or pixels.
 * Pixel checks read logical points through at(), compare with near() using a per-channel
 * tolerance, and put the actual colour in the failure message through describe().
 */
#include "ui/glass.h"
#include "ui/glassbackground.h"
#include "ui/glasscolors.h"
#include "ui/logobadge.h"
#include "ui/qrcodeitem.h"
#include "ui/screenscale.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Links the statically built QML plugin into the test, so the module's types resolve without
// loading a plugin library at run time.
Q_IMPORT_QML_PLUGIN(LumaroPlugin)

using namespace Qt::StringLiterals;

namespace {

// One QML scene of the Lumaro module, shown in its own window on a white ground.
class Scene
{
public:
    // Prepends the QtQuick and module imports to the snippet and creates it with an empty URL. If
    // creation fails or the root is not a QQuickItem, the errors are logged, the window is never
    // shown and m_root stays null, so ready() returns false.
    explicit Scene(const QByteArray &qml, QSize size = QSize(400, 300))
    {
        // The module's QML files are looked up under this resource path, so the engine must know
        // it before the component is compiled.
        m_engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Lumaro\n" + qml, QUrl());
        m_root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!m_root) {
            qWarning() << component.errors();
            return;
        }
        m_window.setColor(Qt::white);
        m_window.resize(size);
        // Parenting to the content item puts the root into the window's scene; its size is not
        // bound to the window, so each snippet gives its own width and height.
        m_root->setParentItem(m_window.contentItem());
        m_window.show();
    }

    // Call before grab() or any pixel check: a null root means the QML failed to load, and an
    // unexposed window has no frame to grab.
    bool ready() { return m_root && QTest::qWaitForWindowExposed(&m_window); }

    template<typename T = QQuickItem>
    T *find(const QString &name) const
    {
        // findChild searches only descendants, so the root's own name is matched first;
        // find(QString()) therefore returns a root with no objectName. Dereferences m_root, so it
        // needs a successfully created scene.
        return m_root->objectName() == name ? qobject_cast<T *>(m_root.get()) : m_root->findChild<T *>(name);
    }

    QQmlEngine &engine() { return m_engine; }
    QQuickWindow &window() { return m_window; }

    // Renders a frame (polish included) and returns it.
    QImage grab()
    {
        // RGB32 gives a fixed pixel layout for qRed, qGreen and qBlue and drops alpha, which the
        // opaque white window makes meaningless.
        QImage frame = m_window.grabWindow().convertToFormat(QImage::Format_RGB32);
        // The grab does not say its pixel ratio; pixels are sampled at logical points.
        frame.setDevicePixelRatio(m_window.effectiveDevicePixelRatio());
        return frame;
    }

private:
    // Declared first so it is destroyed last: members are destroyed in reverse order, so the root
    // item goes first, then the window, then the engine that created the item.
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_root;
};

// The pixel at a point given in logical coordinates, whatever the screen's pixel ratio.
QRgb at(const QImage &frame, QPoint point)
{
    // Scales the logical point by the frame's pixel ratio and rounds it: at ratio 2, the point
    // (190, 178) reads the device pixel (380, 356).
    return frame.pixel((QPointF(point) * frame.devicePixelRatio()).toPoint());
}

bool near(QRgb actual, QColor expected, int tolerance)
{
    // Red, green and blue must each lie within the tolerance; alpha is not compared. With
    // tolerance 2, the pixel (0, 253, 0) counts as near pure green.
    return std::abs(qRed(actual) - expected.red()) <= tolerance && std::abs(qGreen(actual) - expected.green()) <= tolerance
        && std::abs(qBlue(actual) - expected.blue()) <= tolerance;
}

QByteArray describe(QRgb pixel)
{
    // Gives the pixel as a #rrggbb name, so a failed check shows the colour it actually found.
    return QColor(pixel).name().toLatin1();
}

} // namespace

class TestGlass : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Full HD gives 1.8 in either orientation, so orientation does not change the result. The
    // results are held between 0.6 and 2, and a zero area, as before the window is measured, falls
    // to the 0.6 floor.
    void scale_data()
    {
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<qreal>("expected");
        QTest::newRow("full HD") << QSizeF(1920, 1080) << 1.8;
        QTest::newRow("full HD portrait") << QSizeF(1080, 1920) << 1.8;
        QTest::newRow("720p") << QSizeF(1280, 720) << 1.2;
        QTest::newRow("4:3, long side decides") << QSizeF(1024, 768) << 1.024;
        QTest::newRow("800x600") << QSizeF(800, 600) << 0.8;
        QTest::newRow("640x480") << QSizeF(640, 480) << 0.64;
        QTest::newRow("4K clamped to 2") << QSizeF(3840, 2160) << 2.0;
        QTest::newRow("tiny clamped to 0.6") << QSizeF(320, 240) << 0.6;
        QTest::newRow("not measured yet") << QSizeF(0, 0) << 0.6;
    }

    void scale()
    {
        QFETCH(QSizeF, area);
        QFETCH(qreal, expected);
        QCOMPARE(screenScale(area), expected);
    }

    // Rows add 0.38 to the accent's lightness for the light tone and 0.25 for the companion, whose
    // hue turns by 40 degrees. Black gives 0.38 and 0.25 directly, while white would pass 1 and is
    // held at 0.97 and 0.90. The red at hue 350 and lightness 0.4 gives 0.78 and 0.65, and its
    // companion hue of 390 wraps to 30.
    void tones_data()
    {
        QTest::addColumn<QColor>("accent");
        QTest::addColumn<int>("lightHue");
        QTest::addColumn<qreal>("lightLightness");
        QTest::addColumn<int>("companionHue");
        QTest::addColumn<qreal>("companionLightness");
        // Greys have no hue (-1) and keep none.
        QTest::newRow("white") << QColor(Qt::white) << -1 << 0.97 << -1 << 0.90;
        QTest::newRow("black") << QColor(Qt::black) << -1 << 0.38 << -1 << 0.25;
        QTest::newRow("hue wraps past 360") << QColor::fromHslF(350 / 360.f, 0.8f, 0.4f) << 350 << 0.78 << 30 << 0.65;
        // HSL lightness is (max + min) / 2 on a 0..255 scale, here (235 + 31) / 510, about 0.52.
        // The tones therefore come to about 0.90 and 0.77, neither of them held at a cap.
        QTest::newRow("blue, unclamped") << QColor(0x1F, 0x6F, 0xEB) << 216 << (235 + 31) / 510.0 + 0.38 << 256
                                         << (235 + 31) / 510.0 + 0.25;
    }

    void tones()
    {
        QFETCH(QColor, accent);
        QFETCH(int, lightHue);
        QFETCH(qreal, lightLightness);
        QFETCH(int, companionHue);
        QFETCH(qreal, companionLightness);

        // Hue and lightness are checked against the row; saturation is checked against the
        // accent's own, so both tones must keep it unchanged.
        const QColor light = lightTone(accent);
        const QColor companion = companionTone(accent);
        QCOMPARE(light.hslHue(), lightHue);
        QCOMPARE(companion.hslHue(), companionHue);
        // Lightness is compared within 1e-3 rather than exactly, and the actual value is printed
        // on failure.
        QVERIFY2(std::abs(light.lightnessF() - lightLightness) < 1e-3, QByteArray::number(light.lightnessF()));
        QVERIFY2(std::abs(companion.lightnessF() - companionLightness) < 1e-3, QByteArray::number(companion.lightnessF()));
        const float saturation = accent.toHsl().hslSaturationF();
        QVERIFY(std::abs(light.hslSaturationF() - saturation) < 1e-3);
        QVERIFY(std::abs(companion.hslSaturationF() - saturation) < 1e-3);
    }

    void textOnAccent_data()
    {
        QTest::addColumn<QColor>("accent");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::white);
        QTest::newRow("theme blue") << QColor(0x1F6FEB) << QColor(Qt::white);
        QTest::newRow("yellow") << QColor(0xFFEB3B) << QColor(Qt::black);
        // The green counts as light even though only one channel is set, so black text is expected
        // on it.
        QTest::newRow("saturated green is light") << QColor(0x00C000) << QColor(Qt::black);
        // (L + 0.05)^2 crosses 0.15 between these two greys.
        QTest::newRow("grey 157 still dark") << QColor(157, 157, 157) << QColor(Qt::white);
        QTest::newRow("grey 158 light") << QColor(158, 158, 158) << QColor(Qt::black);
    }

    void textOnAccent()
    {
        QFETCH(QColor, accent);
        QFETCH(QColor, expected);
        QCOMPARE(::textOnAccent(accent), expected);
    }

    // Checks the same helpers through the QML singleton. The expected values match the C++ rows
    // above: 1.8 for full HD in both orientations, white text on the theme blue, 0.38 for black's
    // light tone and 0.90 for white's companion.
    void styleFromQml()
    {
        Scene scene("Item {\n"
                    "  property real wide: Style.screenScale(1920, 1080)\n"
                    "  property real tall: Style.screenScale(1080, 1920)\n"
                    "  property color accent: Style.accentFromArgb(0xFF1F6FEB)\n"
                    "  property color textColour: Style.textOnAccent(accent)\n"
                    "  property color light: Style.lightTone(Qt.rgba(0, 0, 0, 1))\n"
                    "  property color companion: Style.companionTone(Qt.rgba(1, 1, 1, 1))\n"
                    "}\n");
        // An empty name returns the root, whose objectName this snippet leaves unset.
        QQuickItem *root = scene.find(QString());
        QVERIFY(root);
        QCOMPARE(root->property("wide").toReal(), 1.8);
        QCOMPARE(root->property("tall").toReal(), 1.8);
        QCOMPARE(root->property("accent").value<QColor>(), QColor(0x1F, 0x6F, 0xEB));
        QCOMPARE(root->property("textColour").value<QColor>(), QColor(Qt::white));
        // Colours read back through QML properties are checked with a looser 1e-2 tolerance.
        QVERIFY(std::abs(root->property("light").value<QColor>().lightnessF() - 0.38) < 1e-2);
        QVERIFY(std::abs(root->property("companion").value<QColor>().lightnessF() - 0.90) < 1e-2);
    }

    // Rows scale the image to the requested height and pad it by a quarter of that height at the
    // sides and 0.15 of it above and below, with a corner radius of 0.35 of it. Square at 120:
    // padding of 30 and 18 gives a 180 by 156 plate, the image at (30, 18) and radius 42. The 2:1
    // image at 40 is 80 wide, padded by 10 and 6 to 100 by 52, radius 14. An empty image gives an
    // empty plate and rect and a zero radius.
    void badgeMeasures_data()
    {
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<QSizeF>("plate");
        QTest::addColumn<QRectF>("imageRect");
        QTest::addColumn<qreal>("radius");
        QTest::newRow("square at 120") << QSizeF(512, 512) << 120.0 << QSizeF(180, 156) << QRectF(30, 18, 120, 120) << 42.0;
        QTest::newRow("wide at 40") << QSizeF(300, 150) << 40.0 << QSizeF(100, 52) << QRectF(10, 6, 80, 40) << 14.0;
        QTest::newRow("no image") << QSizeF() << 120.0 << QSizeF() << QRectF() << 0.0;
    }

    void badgeMeasures()
    {
        QFETCH(QSizeF, image);
        QFETCH(qreal, height);
        QFETCH(QSizeF, plate);
        QFETCH(QRectF, imageRect);
        QFETCH(qreal, radius);
        const BadgeMeasures measures = logoBadgeMeasures(image, height);
        QCOMPARE(measures.plate, plate);
        QCOMPARE(measures.image, imageRect);
        QCOMPARE(measures.radius, radius);
    }

    // A large logo is decoded at the size shown, and drawn on its plate.
    void badgeDrawsLogoOnPlate()
    {
        // The temporary directory and the logo in it are removed when the test returns.
        QTemporaryDir dir;
        const QString file = dir.filePath(u"logo.png"_s);
        // At 1000 pixels square the file is far larger than the badge shows it, so the decoded
        // size checked below tells display-size decoding apart from full-size decoding.
        QImage logo(1000, 1000, QImage::Format_RGB32);
        logo.fill(Qt::red);
        QVERIFY(logo.save(file));

        // The black ground makes the cut plate corner visible; the second badge points at a file
        // that does not exist.
        Scene scene("Rectangle { color: \"black\"; width: 400; height: 300\n"
                    "  LogoBadge { objectName: \"badge\"; x: 100; y: 100; size: 120; source: \""
                    + QUrl::fromLocalFile(file).toString().toUtf8()
                    + "\" }\n"
                      "  LogoBadge { objectName: \"missing\"; size: 120; source: \"/nonexistent/logo.png\" }\n"
                      "}\n");
        QVERIFY(scene.ready());
        auto *badge = scene.find<LogoBadge>(u"badge"_s);
        QVERIFY(badge);
        // The implicit size is the plate that logoBadgeMeasures gives for height 120.
        QCOMPARE(QSizeF(badge->implicitWidth(), badge->implicitHeight()), QSizeF(180, 156));
        // The decoded size is the shown 120 times the window's pixel ratio, not the file's 1000.
        QCOMPARE(badge->decodedSize(), QSize(120, 120) * scene.window().effectiveDevicePixelRatio());
        auto *missing = scene.find<LogoBadge>(u"missing"_s);
        // A logo that fails to load collapses its badge to zero size.
        QCOMPARE(QSizeF(missing->implicitWidth(), missing->implicitHeight()), QSizeF(0, 0));

        const QImage frame = scene.grab();
        const QRgb plate = QColor::fromRgbF(0.9f, 0.9f, 0.9f).rgb();
        // With the badge at (100, 100), the image spans x 130 to 250 and y 118 to 238. So (190,
        // 178) is its centre, while (110, 178) lies left of it and (190, 108) above it, both on
        // the plate.
        QVERIFY2(near(at(frame, QPoint(190, 178)), Qt::red, 2), describe(at(frame, QPoint(190, 178))));
        QVERIFY2(near(at(frame, QPoint(110, 178)), plate, 2), describe(at(frame, QPoint(110, 178))));
        QVERIFY2(near(at(frame, QPoint(190, 108)), plate, 2), describe(at(frame, QPoint(190, 108))));
        // The corner is cut by the 42 radius.
        QVERIFY2(near(at(frame, QPoint(103, 103)), Qt::black, 2), describe(at(frame, QPoint(103, 103))));
    }

    // The fit is 200 by 200. Content that fits keeps scale 1 and is placed by alignment, so 100 by
    // 50 centred lands at (50, 75). Content 400 tall is scaled by 0.5 to 50 by 200, and centred it
    // sits at x 75. The wide row keeps its height of 100 and is centred vertically at y 50.
    void shrinkToFit_data()
    {
        QTest::addColumn<QSizeF>("content");
        QTest::addColumn<QString>("alignment");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QRectF>("shown");
        QTest::newRow("fits, centred") << QSizeF(100, 50) << u"Qt.AlignCenter"_s << 1.0 << QRectF(50, 75, 100, 50);
        QTest::newRow("fits, bottom left") << QSizeF(100, 50) << u"Qt.AlignBottom | Qt.AlignLeft"_s << 1.0
                                           << QRectF(0, 150, 100, 50);
        QTest::newRow("twice as tall, halved") << QSizeF(100, 400) << u"Qt.AlignCenter"_s << 0.5 << QRectF(75, 0, 50, 200);
        QTest::newRow("twice as tall, bottom left") << QSizeF(100, 400) << u"Qt.AlignBottom | Qt.AlignLeft"_s << 0.5
                                                    << QRectF(0, 0, 50, 200);
        // A child that does not wrap is offered the width, takes it, and is not scaled for it.
        QTest::newRow("too wide, takes the width") << QSizeF(300, 100) << u"Qt.AlignCenter"_s << 1.0
                                                   << QRectF(0, 50, 200, 100);
    }

    void shrinkToFit()
    {
        QFETCH(QSizeF, content);
        QFETCH(QString, alignment);
        QFETCH(qreal, scale);
        QFETCH(QRectF, shown);

        // Alignment and content size are substituted into the snippet; %2 and %3 set the child's
        // implicit width and height.
        Scene scene(QStringLiteral("Item { width: 400; height: 300\n"
                                   "  ShrinkToFit { objectName: \"fit\"; x: 10; y: 10; width: 200; height: 200; "
                                   "alignment: %1\n"
                                   "    Rectangle { objectName: \"child\"; color: \"red\"; implicitWidth: %2; "
                                   "implicitHeight: %3 }\n"
                                   "  }\n"
                                   "}\n")
                        .arg(alignment)
                        .arg(content.width())
                        .arg(content.height())
                        .toUtf8());
        QVERIFY(scene.ready());
        // The grab runs polish, which is when the fit lays out and scales its child.
        scene.grab();
        auto *fit = scene.find(u"fit"_s);
        auto *child = scene.find(u"child"_s);
        QVERIFY(fit && child);
        // The fit reports its content's implicit size as its own, unscaled.
        QCOMPARE(QSizeF(fit->implicitWidth(), fit->implicitHeight()), content);
        QCOMPARE(child->scale(), scale);
        // mapRectToItem applies the child's scale, so this is the area actually shown inside the
        // fit.
        QCOMPARE(child->mapRectToItem(fit, child->boundingRect()), shown);
    }

    // Text wraps at the offered width first; only what is then too tall is scaled.
    void shrinkToFitWrapsTextFirst()
    {
        // Two fits hold the same words: one 200 tall, where the wrapped text fits, and one 40
        // tall, where it cannot.
        Scene scene("Item { width: 400; height: 300\n"
                    "  ShrinkToFit { objectName: \"fit\"; width: 200; height: 200\n"
                    "    Text { objectName: \"text\"; wrapMode: Text.WordWrap; font.pixelSize: 20\n"
                    "      text: \"one two three four five six seven eight nine ten eleven twelve\" }\n"
                    "  }\n"
                    "  ShrinkToFit { objectName: \"lowFit\"; y: 250; width: 200; height: 40\n"
                    "    Text { objectName: \"lowText\"; wrapMode: Text.WordWrap; font.pixelSize: 20\n"
                    "      text: \"one two three four five six seven eight nine ten eleven twelve\" }\n"
                    "  }\n"
                    "}\n");
        QVERIFY(scene.ready());
        scene.grab();
        auto *text = scene.find(u"text"_s);
        // Unwrapped, the text is wider than 200, so a width of exactly 200 at scale 1 shows that
        // it was wrapped rather than scaled.
        QVERIFY(text->implicitWidth() > 200);
        QCOMPARE(text->width(), 200.0);
        QCOMPARE(text->scale(), 1.0);
        QVERIFY2(text->height() > 40 && text->height() <= 200, QByteArray::number(text->height()));

        auto *low = scene.find(u"lowText"_s);
        QCOMPARE(low->width(), 200.0);
        // The low text also wraps at 200 and is then scaled so that its shown height is exactly
        // the 40 available.
        QVERIFY2(std::abs(low->height() * low->scale() - 40) < 1e-6, QByteArray::number(low->scale()));
        QVERIFY(low->scale() < 1);
    }

    // Without a tint the card is white: at its top-left corner the fill is nearly opaque
    // (opacity + 0.15), toward the bottom right the backdrop shows through by 1 - opacity.
    void glassFill()
    {
        // Two cards sit on the same blue ground: one untinted, which draws white, and one tinted
        // with the ground's own colour.
        const QByteArray qml = "GlassBackground { width: 400; height: 300; color: \"#0D47A1\"\n"
                               "  Glass { objectName: \"plain\"; x: 10; y: 10; width: 160; height: 160; "
                               "tintOpacity: 0.85 }\n"
                               "  Glass { objectName: \"tinted\"; x: 210; y: 60; width: 160; height: 160; "
                               "tintOpacity: 0.85; tint: \"#0D47A1\" }\n"
                               "}\n";
        Scene scene(qml);
        QVERIFY(scene.ready());
        const QImage frame = scene.grab();
        // Hiding both cards and grabbing again gives the backdrop under each sample point, so the
        // expected blend is computed from real pixels.
        scene.find(u"plain"_s)->setVisible(false);
        scene.find(u"tinted"_s)->setVisible(false);
        const QImage backdrop = scene.grab();

        const QColor accent(0x0D47A1);
        // Points 16 in from the corners, inside the rounded outline.
        const QPoint topLeft(16, 16);
        const QPoint bottomRight(160 - 16, 160 - 16);
        const qreal t = 16.0 / 160.0 * 2 / 2; // position along the diagonal gradient
        // With t at 0.1, the start alpha is 0.985 and the end alpha 0.865.
        const qreal startAlpha = 1.0 - 0.15 * t;
        const qreal endAlpha = 0.85 + 0.15 * t;
        // Plain alpha blend, per channel on a 0..1 scale: over times alpha plus under times (1 -
        // alpha).
        const auto blend = [](QColor over, qreal alpha, QRgb under) {
            return QColor::fromRgbF(float(over.redF() * alpha + qRed(under) / 255.0 * (1 - alpha)),
                                    float(over.greenF() * alpha + qGreen(under) / 255.0 * (1 - alpha)),
                                    float(over.blueF() * alpha + qBlue(under) / 255.0 * (1 - alpha)));
        };

        struct Card
        {
            QPoint origin;
            QColor tint;
        };
        // The untinted card is expected to blend white, the tinted one its accent.
        for (const Card &card : {Card {QPoint(10, 10), Qt::white}, Card {QPoint(210, 60), accent}}) {
            const QPoint a = card.origin + topLeft;
            const QPoint b = card.origin + bottomRight;
            // The backdrop is far from the tint there, so a wrong fill cannot pass by chance.
            QVERIFY2(!near(at(backdrop, b), card.tint, 30), describe(at(backdrop, b)));
            const QColor expectedA = blend(card.tint, startAlpha, at(backdrop, a));
            const QColor expectedB = blend(card.tint, endAlpha, at(backdrop, b));
            QVERIFY2(near(at(frame, a), expectedA, 4), describe(at(frame, a)) + " vs " + expectedA.name().toLatin1());
            QVERIFY2(near(at(frame, b), expectedB, 6), describe(at(frame, b)) + " vs " + expectedB.name().toLatin1());
        }
        // Outside the rounded corner the backdrop is untouched.
        const QPoint corner(10 + 2, 10 + 2);
        // The point (12, 12) lies inside the card's bounding box but outside its rounded corner.
        QVERIFY(near(at(frame, corner), QColor(at(backdrop, corner)), 3));
    }

    // The card shows the blurred backdrop lying under it, also after an ancestor moves it.
    void glassFollowsItsPlace()
    {
        // Builds the same scene with the holder at the given x. The card has no tint, so it shows
        // only the blurred backdrop.
        const auto scene = [](int x) {
            return QStringLiteral("GlassBackground { width: 600; height: 400; color: \"#C0392B\"\n"
                                  "  Item { objectName: \"holder\"; x: %1; y: 40\n"
                                  "    Glass { objectName: \"card\"; width: 200; height: 200; tintOpacity: 0 }\n"
                                  "  }\n"
                                  "}\n")
                .arg(x)
                .toUtf8();
        };
        // The first scene starts at 20 and is then moved to 360; the second is created at 360 and
        // serves as the reference.
        Scene moved(scene(20), QSize(600, 400));
        Scene placed(scene(360), QSize(600, 400));
        QVERIFY(moved.ready() && placed.ready());
        const QImage before = moved.grab();
        moved.find(u"holder"_s)->setX(360);
        // This grab follows the setX on the ancestor, so the moved card must now show the backdrop
        // from its new place.
        const QImage after = moved.grab();
        const QImage expected = placed.grab();

        // The card's centre after the move, in both scenes: holder x 360 plus half of 200, and y
        // 40 plus 100.
        const QPoint inside(360 + 100, 40 + 100);
        QVERIFY2(near(at(after, inside), QColor(at(expected, inside)), 2),
                 describe(at(after, inside)) + " vs " + describe(at(expected, inside)));
        // The two places differ, so a card that kept its old picture would fail above.
        QVERIFY(!near(at(before, QPoint(20 + 100, 140)), QColor(at(expected, inside)), 4));
    }

    // The blurred layers are computed again for a new size or colour only.
    void backdropIsCached()
    {
        // A blue backdrop with one card holding a text label; renderCount tells how many times the
        // blurred layers have been built.
        Scene scene("GlassBackground { objectName: \"backdrop\"; width: 400; height: 300; color: \"#1F6FEB\"\n"
                    "  Glass { objectName: \"card\"; x: 40; y: 40; width: 200; height: 120\n"
                    "    Text { objectName: \"label\"; text: \"12.00\"; font.pixelSize: 30 }\n"
                    "  }\n"
                    "}\n");
        QVERIFY(scene.ready());
        auto *backdrop = scene.find<GlassBackground>(u"backdrop"_s);
        QVERIFY(backdrop);
        scene.grab();
        // The first frame builds the layers once.
        QCOMPARE(backdrop->renderCount(), 1);

        auto *label = scene.find(u"label"_s);
        const QImage before = scene.grab();
        label->setProperty("text", u"99 999.00"_s);
        const QImage after = scene.grab();
        // The label change reached the screen, yet after it and the card's height change below,
        // the count must still be 1.
        QVERIFY(before != after);
        scene.find(u"card"_s)->setHeight(140);
        scene.grab();
        QCOMPARE(backdrop->renderCount(), 1);

        // A new colour rebuilds the layers once, and a new width once more.
        backdrop->setColor(QColor(0x2E7D32));
        scene.grab();
        QCOMPARE(backdrop->renderCount(), 2);
        backdrop->setWidth(380);
        scene.grab();
        QCOMPARE(backdrop->renderCount(), 3);
    }

    void glassSizesToContent()
    {
        // The content fills the card inside the insets, while its implicit size decides the card's
        // size.
        Scene scene("Item { width: 400; height: 300\n"
                    "  Glass { objectName: \"card\"; horizontalInset: 24; verticalInset: 10\n"
                    "    Rectangle { objectName: \"content\"; implicitWidth: 100; implicitHeight: 40; "
                    "anchors.fill: parent }\n"
                    "  }\n"
                    "}\n");
        QVERIFY(scene.ready());
        auto *card = scene.find<Glass>(u"card"_s);
        auto *content = scene.find(u"content"_s);
        QVERIFY(card && content);
        // 100 plus 2 times 24 gives 148, and 40 plus 2 times 10 gives 60.
        QCOMPARE(QSizeF(card->width(), card->height()), QSizeF(148, 60));
        QCOMPARE(content->mapRectToItem(card, content->boundingRect()), QRectF(24, 10, 100, 40));
        content->setImplicitHeight(80);
        // Taller content grows the card at once: 80 plus twice 10 gives 100.
        QCOMPARE(card->height(), 100.0);
        // A size given from outside wins, and the content follows it inside the insets.
        card->setWidth(300);
        // 300 less the two insets of 24 leaves 252.
        QCOMPARE(content->width(), 252.0);
    }

    // These scales give code sides of 324 and 144, from 180 times 1.8 and 0.8.
    void qrCodeDecodes_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("full HD") << 1.8;
        QTest::newRow("800x600") << 0.8;
    }

    // What a phone would read off the screen: the code on its white plate (padding 12).
    void qrCodeDecodes()
    {
        QFETCH(qreal, scale);
        const QString zbar = QStandardPaths::findExecutable(u"zbarimg"_s);
        // A missing decoder fails the test rather than skipping it, so the decode check cannot
        // drop out unnoticed.
        if (zbar.isEmpty())
            QFAIL("zbarimg is missing: install zbar-tools");

        const QString link = u"qvk://192.168.1.20:7428?key=123456"_s;
        const qreal side = 180 * scale;
        Scene scene(QStringLiteral("Item { width: 400; height: 400\n"
                                   "  QrCode { objectName: \"code\"; x: 20; y: 20; width: %1; height: %1; text: \"%2\" }\n"
                                   "}\n")
                        .arg(side)
                        .arg(link)
                        .toUtf8(),
                    QSize(400, 400));
        QVERIFY(scene.ready());
        auto *code = scene.find<QrCodeItem>(u"code"_s);
        QVERIFY(code);
        QCOMPARE(code->moduleCount(), 29); // version 3: the smallest for 34 bytes at level L

        const qreal dpr = scene.window().effectiveDevicePixelRatio();
        const QImage frame = scene.grab();
        // The white plate reaches 12 beyond the code on every side: it starts at (8, 8) and is
        // side plus 24 wide, all converted to device pixels.
        const QRect plate = QRectF((20 - 12) * dpr, (20 - 12) * dpr, (side + 24) * dpr, (side + 24) * dpr).toRect();
        const QImage shot = frame.copy(plate);

        // Crisp modules: nothing but black and white.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb p = shot.pixel(x, y);
                // Any pixel that is not pure black or pure white means modules were smoothed or
                // fell between device pixels.
                if (p != qRgb(0, 0, 0) && p != qRgb(255, 255, 255))
                    QFAIL(QByteArray("grey pixel " + describe(p) + " at " + QByteArray::number(x) + ","
                                     + QByteArray::number(y)));
            }
        // The quiet zone of 10 stays clear.
        for (int i = 0; i < shot.width(); ++i) {
            // The plate padding of 12 plus the quiet zone of 10, times the ratio, less 1, is the
            // last row and column before the modules. At ratio 1 that is index 21, and it must be
            // white along the whole shot.
            const int edge = int((12 + 10) * dpr) - 1;
            QCOMPARE(shot.pixel(i, edge), qRgb(255, 255, 255));
            QCOMPARE(shot.pixel(edge, i), qRgb(255, 255, 255));
        }

        QTemporaryDir dir;
        const QString file = dir.filePath(u"code.png"_s);
        QVERIFY(shot.save(file));
        QProcess reader;
        // --raw prints only the decoded data and -q drops the summary, so the trimmed output can
        // be compared with the link.
        reader.start(zbar, {u"--raw"_s, u"-q"_s, file});
        // Gives the decoder up to 20 seconds.
        QVERIFY(reader.waitForFinished(20000));
        QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(), link);
    }
};

QTEST_MAIN(TestGlass)
#include "tst_glass.moc"
