#include "services/adsservice.h"
#include "ui/slideshow.h"

#include <QAudioOutput>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QMediaPlayer>
#include <QPointer>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "support/finditem.h"
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>

Q_IMPORT_QML_PLUGIN(LumaroPlugin)

using namespace Qt::StringLiterals;
using testsupport::findItem;
using namespace std::chrono_literals;

namespace {

// The Image a held image layer shows now, once it has its picture.
QQuickItem *decoded(QQuickItem *layer)
{
    for (QQuickItem *child : layer->childItems()) {
        if (child->isVisible() && child->property("status").toInt() == 1) // Image.Ready
            return child;
    }
    return nullptr;
}

} // namespace

// What the shell hands the view: a C++ list property, read through QML.
class ItemsHolder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<AdItem> items MEMBER items NOTIFY changed)

public:
    QList<AdItem> items;

Q_SIGNALS:
    void changed();
};

// The slideshow's steps with real files and real players, on a shortened second.
class TestSlideshow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_video; // a real one-second clip, or empty when it cannot be made here

    QString path(const QString &name) const { return m_dir.filePath(name); }

    AdItem image(const QString &name) const { return AdItem { u"https://cdn.test/"_s + name, path(name), false }; }
    AdItem video() const { return AdItem { u"https://cdn.test/clip.webm"_s, m_video, true }; }
    AdItem video(const QString &name) const { return AdItem { u"https://cdn.test/"_s + name, path(name), true }; }

    // A show on screen whose "second" lasts `second`.
    static std::unique_ptr<Slideshow> running(const QList<AdItem> &items, int seconds,
                                              std::chrono::milliseconds second)
    {
        auto show = std::make_unique<Slideshow>();
        show->setSecondLength(second);
        show->setSeconds(seconds);
        show->setItems(items);
        show->setActive(true);
        return show;
    }

    std::unique_ptr<QQuickView> m_view;
    ItemsHolder m_holder;

    // An AdsView in a white window, given its list the way the shell gives it.
    QQuickItem *load(QSize size, int seconds)
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(u"qrc:/qt/qml"_s);
        m_view->setColor(Qt::white);
        m_view->resize(size);
        m_view->show();
        if (!QTest::qWaitForWindowExposed(m_view.get()))
            return nullptr;
        QQmlComponent component(m_view->engine());
        component.setData("import QtQml\nimport Lumaro\n"
                          "AdsView { property QtObject holder; items: holder ? holder.items : [] }\n",
                          QUrl());
        if (component.isError()) {
            qWarning() << component.errors();
            return nullptr;
        }
        auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            { { u"holder"_s, QVariant::fromValue(&m_holder) }, { u"seconds"_s, seconds } }));
        if (!item) {
            qWarning() << component.errors();
            return nullptr;
        }
        // Owned by the window too, so that it goes with the next load.
        item->setParent(m_view->contentItem());
        item->setParentItem(m_view->contentItem());
        item->setSize(size);
        return item;
    }

    void needVideo()
    {
        if (m_video.isEmpty())
            QSKIP("gst-launch-1.0 with vp8enc and webmmux is needed to make the test clip");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Big pictures, as a camera makes them: left half red, right half blue.
        QImage picture(4000, 3000, QImage::Format_RGB32);
        picture.fill(Qt::red);
        for (int y = 0; y < picture.height(); ++y)
            std::fill_n(reinterpret_cast<QRgb *>(picture.scanLine(y)) + 2000, 2000, qRgb(0, 0, 255));
        QVERIFY(picture.save(path(u"a.png"_s)));
        for (const QString &name : { u"b.png"_s, u"c.png"_s, u"d.png"_s }) {
            QImage small(64, 48, QImage::Format_RGB32);
            small.fill(Qt::green);
            QVERIFY(small.save(path(name)));
        }
        QFile text(path(u"notes.webm"_s));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("this is not a video\n");
        text.close();
        QFile empty(path(u"empty.webm"_s));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();

        const QString gst = QStandardPaths::findExecutable(u"gst-launch-1.0"_s);
        if (!gst.isEmpty()) {
            const QString clip = path(u"clip.webm"_s);
            QProcess make;
            make.start(gst, { u"-q"_s, u"videotestsrc"_s, u"num-buffers=25"_s, u"!"_s,
                              u"video/x-raw,width=320,height=240,framerate=25/1"_s, u"!"_s, u"vp8enc"_s,
                              u"!"_s, u"webmmux"_s, u"!"_s, u"filesink"_s, u"location="_s + clip });
            if (make.waitForFinished(30000) && make.exitCode() == 0 && QFileInfo(clip).size() > 0)
                m_video = clip;
        }
    }

    void cleanup() { m_view.reset(); }

    void imagesStepInOrderAndWrap()
    {
        const auto show = running({ image(u"a.png"_s), image(u"b.png"_s), image(u"c.png"_s) }, 2, 20ms);
        QCOMPARE(show->slideKey(), u"https://cdn.test/a.png#0"_s);
        QVERIFY(show->stepPending());
        QVERIFY(!show->player());

        QStringList keys;
        connect(show.get(), &Slideshow::changed, show.get(), [&] { keys << show->slideKey(); });
        QTRY_VERIFY(keys.size() >= 3);
        // From position 2 of three entries the next step is the first entry again.
        QCOMPARE(keys.mid(0, 3), (QStringList { u"https://cdn.test/b.png#1"_s, u"https://cdn.test/c.png#2"_s,
                                               u"https://cdn.test/a.png#0"_s }));
        QCOMPARE(show->imageSource(), QUrl::fromLocalFile(path(u"a.png"_s)));
    }

    void oneImageRepeatsWithTheSameKey()
    {
        const auto show = running({ image(u"a.png"_s) }, 1, 20ms);
        QSignalSpy steps(show.get(), &Slideshow::changed);
        QTRY_VERIFY(steps.size() >= 3);
        QCOMPARE(show->position(), 0);
        QCOMPARE(show->slideKey(), u"https://cdn.test/a.png#0"_s);
        QVERIFY(show->stepPending());
    }

    void brokenVideoIsSkippedAfterOneSecond_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("not a video") << u"notes.webm"_s;
        QTest::newRow("empty file") << u"empty.webm"_s;
        QTest::newRow("missing file") << u"gone.webm"_s;
    }

    void brokenVideoIsSkippedAfterOneSecond()
    {
        QFETCH(QString, file);
        // An image would stay 30 "seconds" (3 s); the broken video gives way after one (100 ms).
        const auto show = running({ video(file), image(u"b.png"_s) }, 30, 100ms);
        QCOMPARE(show->position(), 0);
        QVERIFY(show->player());
        QTRY_VERIFY_WITH_TIMEOUT(show->stepPending(), 5000);
        QVERIFY(!show->videoReady());
        QTRY_COMPARE_WITH_TIMEOUT(show->position(), 1, 1500);
        QVERIFY(!show->player());
        QCOMPARE(show->slideKey(), u"https://cdn.test/b.png#1"_s);
    }

    void imageThenVideoThenImage()
    {
        needVideo();
        const auto show = running({ image(u"b.png"_s), video() }, 3, 30ms);
        QVERIFY(!show->isVideo());
        QTRY_COMPARE(show->position(), 1);
        QVERIFY(show->isVideo());
        QVERIFY(show->imageSource().isEmpty());
        QPointer<QMediaPlayer> player = show->player();
        QVERIFY(player);
        QVERIFY(!show->stepPending()); // a video moves on at its end, not on a timer
        QTRY_VERIFY_WITH_TIMEOUT(show->videoReady(), 5000);
        QTRY_COMPARE(player->playbackState(), QMediaPlayer::PlayingState);
        QCOMPARE(player->audioOutput()->volume(), 0.0f); // always muted

        // The end of the clip (about a second) brings the image back.
        QTRY_COMPARE_WITH_TIMEOUT(show->position(), 0, 8000);
        QCOMPARE(show->slideKey(), u"https://cdn.test/b.png#0"_s);
        QVERIFY(!show->player());
        QTRY_VERIFY(!player); // disposed of
        QVERIFY(show->stepPending());
    }

    void oneVideoPlaysAgainWithAFreshPlayer()
    {
        needVideo();
        const auto show = running({ video() }, 3, 30ms);
        QPointer<QMediaPlayer> first = show->player();
        QTRY_VERIFY_WITH_TIMEOUT(show->videoReady(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(show->player() != first, 8000);
        QVERIFY(show->player());
        QCOMPARE(show->slideKey(), u"https://cdn.test/clip.webm#0"_s);
        QTRY_VERIFY(!first);
    }

    void replacedPlayerNeverAdvances()
    {
        needVideo();
        // The image would stay 100 s, so only a stray video end could move the show.
        const auto show = running({ video(), image(u"b.png"_s) }, 100, 1000ms);
        QPointer<QMediaPlayer> player = show->player();
        QTRY_VERIFY_WITH_TIMEOUT(show->videoReady(), 5000);
        show->next();
        QCOMPARE(show->position(), 1);
        QVERIFY(!show->player());
        QTest::qWait(1500); // past the clip's end
        QCOMPARE(show->position(), 1);

        // Leaving the screen stops everything: no timer, no player, no step.
        show->setItems({ video(), image(u"b.png"_s), image(u"c.png"_s) });
        QCOMPARE(show->position(), 0);
        QVERIFY(show->player());
        player = show->player();
        show->setActive(false);
        QVERIFY(!show->player());
        QVERIFY(!show->stepPending());
        QTRY_VERIFY(!player);
        QTest::qWait(1200);
        QCOMPARE(show->position(), 0);
    }

    void newCountRestartsSameCountCarriesOn()
    {
        needVideo();
        const auto show = running({ video(), image(u"b.png"_s), image(u"c.png"_s) }, 100, 100ms);
        QMediaPlayer *player = show->player();
        QVERIFY(player);

        // Same count: the playing video carries on, the next step uses the new list.
        show->setItems({ video(), image(u"c.png"_s), image(u"d.png"_s) });
        QCOMPARE(show->player(), player);
        QCOMPARE(show->position(), 0);
        show->next();
        QCOMPARE(show->slideKey(), u"https://cdn.test/c.png#1"_s);

        // Same count, new image at this position: the drawing follows, the step does not restart.
        show->next();
        QCOMPARE(show->position(), 2);
        show->setSeconds(3);
        show->setItems({ video(), image(u"c.png"_s), image(u"b.png"_s) });
        QCOMPARE(show->position(), 2);
        QCOMPARE(show->slideKey(), u"https://cdn.test/b.png#2"_s);
        QVERIFY(show->stepPending());
        QTest::qWait(700); // the running step still has its 100 "seconds", not the new 3
        QCOMPARE(show->position(), 2);

        // Another count: back to the first entry with a fresh player.
        show->setItems({ video(), image(u"c.png"_s) });
        QCOMPARE(show->position(), 0);
        QVERIFY(show->player());
        QVERIFY(!show->stepPending());

        show->setItems({});
        QVERIFY(!show->player());
        QVERIFY(!show->stepPending());
        QCOMPARE(show->slideKey(), QString());
    }

    // The view as the shell makes it: real QML, the list given through a C++ property.

    void imageSlideHasWashVeilAndFittedPicture()
    {
        m_holder.items = { image(u"a.png"_s) };
        QQuickItem *view = load({ 1920, 1080 }, 8);
        QVERIFY(view);
        QQuickItem *slide = findItem(view, u"adSlide"_s);
        QVERIFY(slide);
        QQuickItem *wash = nullptr, *fitted = nullptr;
        QTRY_VERIFY((wash = decoded(findItem(slide, u"adWash"_s))));
        QTRY_VERIFY((fitted = decoded(findItem(slide, u"adImage"_s))));

        // Decoded small: the wash 32 pixels wide, the picture no bigger than it is shown.
        QCOMPARE(wash->implicitWidth(), 32.0);
        QCOMPARE(fitted->implicitWidth(), 1440.0);
        QCOMPARE(fitted->implicitHeight(), 1080.0);

        QTest::qWait(50);
        const QImage frame = m_view->grabWindow().convertToFormat(QImage::Format_RGB32);
        const QString folder = QStringLiteral(SCREENS_FOLDER);
        QDir().mkpath(folder);
        frame.save(folder + u"/ads-image-1920x1080.png"_s);

        const auto near = [](QColor color, int r, int g, int b) {
            return qAbs(color.red() - r) <= 16 && qAbs(color.green() - g) <= 16 && qAbs(color.blue() - b) <= 16;
        };
        // Beside the 4:3 picture: its own colours, washed and darkened by the veil.
        const QColor left = frame.pixelColor(100, 540), right = frame.pixelColor(1820, 540);
        QVERIFY2(near(left, 191, 0, 0), qPrintable(left.name()));
        QVERIFY2(near(right, 0, 0, 191), qPrintable(right.name()));
        // The picture itself, whole and undarkened, centred.
        const QColor red = frame.pixelColor(500, 540), blue = frame.pixelColor(1400, 540);
        QVERIFY2(near(red, 255, 0, 0), qPrintable(red.name()));
        QVERIFY2(near(blue, 0, 0, 255), qPrintable(blue.name()));
        QVERIFY2(near(frame.pixelColor(500, 2), 255, 0, 0), "the picture fills the height");

        // A new size decodes again; the old picture stays until the new one is there.
        view->setSize({ 800, 600 });
        QCOMPARE(decoded(findItem(slide, u"adImage"_s)), fitted);
        QTRY_VERIFY(decoded(findItem(slide, u"adImage"_s)) != fitted);
        QCOMPARE(decoded(findItem(slide, u"adImage"_s))->implicitWidth(), 800.0);
    }

    void newKeyCrossFadesOneEntryStaysInPlace()
    {
        m_holder.items = { image(u"b.png"_s) };
        QQuickItem *view = load({ 800, 600 }, 8);
        QVERIFY(view);
        auto *show = view->findChild<Slideshow *>();
        QVERIFY(show);
        QPointer<QQuickItem> slide = findItem(view, u"adSlide"_s);
        QVERIFY(slide);
        QCOMPARE(slide->opacity(), 1.0);

        // One entry: the steps come and go, the slide stays.
        show->setSecondLength(10ms);
        show->next();
        show->next();
        QCOMPARE(findItem(view, u"adSlide"_s), slide.data());
        QVERIFY(!findItem(view, u"adSlideLeaving"_s));

        // A new entry restarts the list, and a new key fades the old slide out.
        show->setSecondLength(1000ms);
        m_holder.items = { image(u"a.png"_s), image(u"b.png"_s) };
        Q_EMIT m_holder.changed();
        QCOMPARE(show->count(), 2);
        QCOMPARE(show->slideKey(), u"https://cdn.test/a.png#0"_s);
        QQuickItem *next = findItem(view, u"adSlide"_s);
        QVERIFY(next && next != slide);
        QVERIFY(next->opacity() < 1.0);
        QCOMPARE(findItem(view, u"adSlideLeaving"_s), slide.data());
        QTRY_COMPARE(next->opacity(), 1.0);
        QTRY_VERIFY(!slide);
    }

    void videoSlideIsBlackUntilThePlayerIsReady()
    {
        needVideo();
        m_holder.items = { video() };
        QQuickItem *view = load({ 800, 600 }, 8);
        QVERIFY(view);
        auto *show = view->findChild<Slideshow *>();
        QQuickItem *slide = findItem(view, u"adSlide"_s);
        QQuickItem *surface = findItem(slide, u"adVideo"_s);
        QVERIFY(!surface->isVisible());
        QVERIFY(!findItem(slide, u"adImage"_s)->isVisible());
        QCOMPARE(show->player()->videoOutput(), surface);
        QTRY_VERIFY_WITH_TIMEOUT(surface->isVisible(), 5000);
        // Frames reach the surface (the software renderer used by tests cannot draw them).
        auto *sink = surface->property("videoSink").value<QVideoSink *>();
        QVERIFY(sink);
        QTRY_VERIFY_WITH_TIMEOUT(sink->videoFrame().isValid(), 5000);
        QCOMPARE(sink->videoSize(), QSize(320, 240));

        // At its end a fresh player opens the same clip in the same slide: black again, then shown.
        QList<bool> shown;
        connect(surface, &QQuickItem::visibleChanged, this, [&] { shown << surface->isVisible(); });
        QMediaPlayer *first = show->player();
        QTRY_VERIFY_WITH_TIMEOUT(show->player() != first, 8000);
        QCOMPARE(findItem(view, u"adSlide"_s), slide);
        QCOMPARE(show->player()->videoOutput(), surface);
        QTRY_COMPARE_WITH_TIMEOUT(shown, (QList<bool> { false, true }), 5000);
    }

    void noEntriesDrawNothing()
    {
        m_holder.items = {};
        QQuickItem *view = load({ 800, 600 }, 8);
        QVERIFY(view);
        QVERIFY(!findItem(view, u"adSlide"_s));
        QTest::qWait(50);
        const QImage frame = m_view->grabWindow();
        QCOMPARE(frame.pixelColor(400, 300), QColor(Qt::white));
    }
};

QTEST_MAIN(TestSlideshow)

#include "tst_slideshow.moc"
