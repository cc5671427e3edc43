/*
 * Exercises AdsService, which keeps a playlist of ad links and a logo in step with a Preferences
 * store and a cache folder. It runs against a local HTTP fixture whose answers (status, content
 * type, delays, cut bodies, redirects) each test sets up. Every test starts from an emptied
 * temporary directory with a fresh store and fixture made in init, and await drives the service's
 * tasks to completion. Tests check several things side by side: what the service exposes (items,
 * seconds, logo file, local logo id, the changed signal), what the store holds, which files sit in
 * the folder, and how many requests the fixture saw.
 */
#include "services/adsservice.h"
#include "support/await.h"
#include "support/httpfixture.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testsupport::Answer;
using testsupport::await;

namespace {

// Generous enough for a loaded machine, short enough that a hang shows quickly.
constexpr DownloadLimits kTestLimits{2s, 2s};

// Truncating replaces an existing file, and the default empty contents make a zero-byte file that
// only needs to exist. A failed QVERIFY2 here returns from this helper only, so the caller keeps
// running after the failure is recorded.
void writeFile(const QString &path, const QByteArray &contents = {})
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(contents);
}

// A missing or unreadable file reads as empty bytes, so a comparison against expected contents
// fails instead of stopping the test.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sorts a copy, so results and expectations can be compared whatever order they were built in.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

QStringList filesIn(const QString &folder)
{
    // Only plain files, hidden ones included: subfolders are ignored, and left-over dot-files
    // still show up.
    return sorted(QDir(folder).entryList(QDir::Files | QDir::Hidden));
}

// The documented cache name: the link's UTF-8 in URL-safe Base64 without "=",
// its last 80 characters, then the extension.
QString cacheName(const QString &link, const QString &extension = {})
{
    QString name = QString::fromLatin1(
        link.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // For example, the 100-character link in the restore data encodes to 134 characters (33 full
    // groups of four plus two), so only its last 80 are kept.
    if (name.size() > 80)
        name = name.right(80);
    return extension.isEmpty() ? name : name + u'.' + extension;
}

// Sets a file's modification time far back, so any later write shows.
void age(const QString &path)
{
    // Opened for append so the contents stay as they are; only the modification time is moved
    // back.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Append));
    QVERIFY(file.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
}

bool untouchedSinceAged(const QString &path)
{
    // True only while nothing has written the file since age, because a write moves the
    // modification time to the present.
    return QFileInfo(path).lastModified().date().year() == 2001;
}

} // namespace

// Each test slot runs between init and cleanup, so every test sees an empty directory, a new store
// and a new HTTP fixture.
class TestAdsService : public QObject
{
    Q_OBJECT

private:
    // Its path stays fixed for the whole run; init empties and remakes it instead of replacing the
    // object.
    QTemporaryDir m_dir;
    // The store the service under test writes to; replaced by reload.
    std::unique_ptr<Preferences> m_prefs;
    // Services from before a restart may still hold the store they were given.
    std::vector<std::unique_ptr<Preferences>> m_oldPrefs;
    // Recreated for each test, so served paths and hit counts never carry over.
    std::unique_ptr<testsupport::HttpFixture> m_http;

    QString settingsFile() const { return m_dir.filePath(u"settings.ini"_s); }
    // Nested, so loading has to make the parents and a file beside the folder can
    // show that nothing outside it is touched.
    QString folder() const { return m_dir.filePath(u"data/ads"_s); }
    // Joined by hand, so a name holding a slash, as in sub/inner.jpg, reaches a subfolder.
    QString inFolder(const QString &name) const { return folder() + u'/' + name; }

    std::unique_ptr<AdsService> load(DownloadLimits limits = kTestLimits)
    {
        // The store is passed by reference, so it must outlive the returned service.
        return await(AdsService::load(*m_prefs, folder(), limits));
    }

    // A restart: a new store object over the same file, a new service.
    std::unique_ptr<AdsService> reload()
    {
        // Moving it into m_oldPrefs instead of resetting it keeps that reference valid until
        // cleanup.
        m_oldPrefs.push_back(std::move(m_prefs));
        // A new object over the same file, so the new service sees only what reached the disk.
        m_prefs = std::make_unique<Preferences>(settingsFile());
        return load();
    }

    // The full absolute link; cache names are derived from this, not from the bare path.
    QString link(const QString &path) const { return m_http->url(path); }

    QString onlyLogoFile() const
    {
        const QStringList logos = filesIn(folder()).filter(QRegularExpression(u"^logo_"_s));
        // Empty when there is no logo file or more than one, so a test expecting one logo also
        // catches a leftover.
        return logos.size() == 1 ? logos.first() : QString();
    }

private Q_SLOTS:
    void init()
    {
        // The directory is removed and remade in place, so its path is the same in every test.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        m_prefs = std::make_unique<Preferences>(settingsFile());
        m_http = std::make_unique<testsupport::HttpFixture>();
    }

    void cleanup()
    {
        // The fixture goes first, then the current store, then the older ones; the services were
        // locals of the test and are already gone.
        m_http.reset();
        m_prefs.reset();
        m_oldPrefs.clear();
    }

    // File names are the cache's only index, so they must not drift.
    void restoreFindsCachedFiles_data()
    {
        // link goes into the stored playlist, fileName is the cache file put in place beforehand,
        // marker adds the sibling .video file, and isVideo is the flag expected on the item.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<bool>("isVideo");

        QTest::newRow("no extension") << u"abc"_s << u"YWJj"_s << false << false;
        // The whole link, query included, is what gets encoded, but the extension comes only from
        // the path and is lower-cased.
        QTest::newRow("extension lower-cased, query ignored")
            << u"/x/Banner.JPG?v=2"_s << u"L3gvQmFubmVyLkpQRz92PTI.jpg"_s << false << false;
        QTest::newRow("dot in a folder is no extension")
            << u"http://host/a.b/c"_s << u"aHR0cDovL2hvc3QvYS5iL2M"_s << false << false;
        QTest::newRow("nine letters are no extension")
            << u"http://host/x.abcdefghi"_s << u"aHR0cDovL2hvc3QveC5hYmNkZWZnaGk"_s << false << false;
        QTest::newRow("punctuation is no extension")
            << u"http://host/x.jp-g"_s << u"aHR0cDovL2hvc3QveC5qcC1n"_s << false << false;
        QTest::newRow("non-ASCII link") << u"http://host/café.png"_s
                                        << u"aHR0cDovL2hvc3QvY2Fmw6kucG5n.png"_s << false << false;
        QTest::newRow("134 characters keep the last 80")
            << (u"http://host/"_s + QString(84, u'a') + u".png"_s)
            << u"FhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhLnBuZw.png"_s
            << false << false;
        QTest::newRow("video by extension")
            << u"http://host/v.MP4"_s << u"aHR0cDovL2hvc3Qvdi5NUDQ.mp4"_s << false << true;
        // The link carries no video extension, so only the .video file beside the cached one makes
        // the item a video.
        QTest::newRow("video by marker") << u"http://host/clip"_s << u"aHR0cDovL2hvc3QvY2xpcA"_s << true << true;
    }

    void restoreFindsCachedFiles()
    {
        QFETCH(QString, link);
        QFETCH(QString, fileName);
        QFETCH(bool, marker);
        QFETCH(bool, isVideo);

        QDir().mkpath(folder());
        writeFile(inFolder(fileName), "x");
        if (marker)
            writeFile(inFolder(fileName + u".video"_s));
        // The first link has no cached file and the empty entry names nothing, so both are left
        // out and exactly one item remains.
        m_prefs->write(u"adUrls"_s, QStringList{u"http://host/absent.png"_s, link, QString()});
        m_prefs->write(u"adSeconds"_s, 12);

        // Restoring uses only the store and the folder; the zero hit count below shows that
        // nothing was downloaded.
        auto ads = load();
        QCOMPARE(ads->items(), (QList<AdItem>{AdItem{link, inFolder(fileName), isVideo}}));
        QCOMPARE(ads->seconds(), qint64(12));
        QCOMPARE(m_http->totalHits(), 0);
    }

    void restoreFindsLogo_data()
    {
        // present is the file placed in the folder beforehand, shown says whether the service
        // should report it, and localId is the expected upload id, empty for links.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("present");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("localId");

        // FNV-1a 64 test vectors: the names must not depend on the build.
        QTest::newRow("hash of a") << u"a"_s << u"logo_12638187200555641996"_s << true << QString();
        QTest::newRow("hash of foobar") << u"foobar"_s << u"logo_9625390261332436968"_s << true << QString();
        QTest::newRow("link with extension")
            << u"http://host/Logo.PNG"_s << u"logo_7160585922544040196.png"_s << true << QString();
        QTest::newRow("link without extension")
            << u"http://host/logo"_s << u"logo_9677097602439549905"_s << true << QString();
        // A logo_ file with another number does not match the stored source, so no logo is
        // reported.
        QTest::newRow("another hash is not found") << u"a"_s << u"logo_12345"_s << false << QString();
        QTest::newRow("upload") << u"local:abc"_s << u"logo_local_abc"_s << true << u"abc"_s;
        QTest::newRow("upload missing") << u"local:abc"_s << QString() << false << QString();
        // A file exists under the matching name, yet neither the logo nor the id is restored, so
        // the form of the id is checked before the file is looked for.
        QTest::newRow("upload id of the wrong form") << u"local:ABC"_s << u"logo_local_ABC"_s << false << QString();
    }

    void restoreFindsLogo()
    {
        QFETCH(QString, source);
        QFETCH(QString, present);
        QFETCH(bool, shown);
        QFETCH(QString, localId);

        QDir().mkpath(folder());
        // An empty present means no file at all, as the upload-missing row needs.
        if (!present.isEmpty())
            writeFile(inFolder(present), "logo");
        m_prefs->write(u"logoUrl"_s, source);

        auto ads = load();
        // When nothing should be shown, the expected path is empty, not the path of the file that
        // is there.
        QCOMPARE(ads->logoFile(), shown ? inFolder(present) : QString());
        QCOMPARE(ads->localLogoId(), localId);
    }

    void restartRestoresWithoutDownloading()
    {
        Answer clip;
        clip.contentType = "video/mp4";
        clip.body = "moving";
        m_http->serve(u"/a.png"_s, {});
        m_http->serve(u"/clip"_s, clip);
        m_http->serve(u"/logo.png"_s, {});
        // Commas and a one-element list are where an INI file tends to go wrong.
        const QStringList playlist{link(u"/a.png"_s), link(u"/clip"_s) + u"?x=1,2"_s};
        // The second playlist link carries a query with a comma, so the fixture also answers that
        // exact path.
        m_http->serve(u"/clip?x=1,2"_s, clip);

        QList<AdItem> items;
        QString logo;
        {
            // Kept in its own scope so this service is destroyed before the restart below.
            auto ads = load();
            await(ads->update(playlist, 5));
            await(ads->updateLogo(link(u"/logo.png"_s)));
            items = ads->items();
            logo = ads->logoFile();
        }
        QCOMPARE(items.size(), 2);
        QVERIFY(!items[0].isVideo);
        QVERIFY(items[1].isVideo);
        QCOMPARE(readFile(items[1].file), "moving");
        QVERIFY(!logo.isEmpty());
        const int hits = m_http->totalHits();
        // One request per distinct link: two ads and the logo.
        QCOMPARE(hits, 3);

        // Every value below has to come back from the file through a new store.
        auto ads = reload();
        QCOMPARE(ads->items(), items);
        QCOMPARE(ads->seconds(), qint64(5));
        QCOMPARE(ads->logoFile(), logo);

        // The same push again: no request, no write to the store, no clean-up.
        age(settingsFile());
        // A clean-up would delete this stray file, so its survival shows the repeated push did no
        // clean-up.
        writeFile(inFolder(u"stray.bin"_s));
        const QStringList before = filesIn(folder());
        QSignalSpy changed(ads.get(), &AdsService::changed);
        await(ads->update(playlist, 5));
        await(ads->updateLogo(link(u"/logo.png"_s)));
        QCOMPARE(m_http->totalHits(), hits);
        QCOMPARE(changed.count(), 0);
        // The earlier time survives only if the repeated push did not rewrite the settings.
        QVERIFY(untouchedSinceAged(settingsFile()));
        QCOMPARE(filesIn(folder()), before);

        // One element and an empty list also come back as lists.
        await(ads->update({link(u"/a.png"_s)}, 5));
        // The temporary service dies at the end of this statement, while its store stays in
        // m_oldPrefs.
        QCOMPARE(reload()->items().size(), 1);
        ads = reload();
        await(ads->update({}, 5));
        // reload reads the stored empty playlist back as no items at all.
        QCOMPARE(reload()->items(), QList<AdItem>());
    }

    void secondsAreClamped_data()
    {
        QTest::addColumn<qint64>("pushed");
        QTest::addColumn<qint64>("kept");
        // The kept range is 3 to 120 seconds, and a pushed value outside it moves to the nearer
        // end.
        QTest::newRow("below") << qint64(1) << qint64(3);
        QTest::newRow("lowest") << qint64(3) << qint64(3);
        QTest::newRow("highest") << qint64(120) << qint64(120);
        QTest::newRow("above") << qint64(500) << qint64(120);
    }

    void secondsAreClamped()
    {
        QFETCH(qint64, pushed);
        QFETCH(qint64, kept);
        m_http->serve(u"/a.png"_s, {});
        const QStringList playlist{link(u"/a.png"_s)};

        auto ads = load();
        await(ads->update(playlist, pushed));
        QCOMPARE(ads->seconds(), kept);
        // The clamped value, not the pushed one, is what reaches the store.
        QCOMPARE(reload()->seconds(), kept);

        // Pushing the same value again is no change, even when it was out of range.
        age(settingsFile());
        QSignalSpy changed(ads.get(), &AdsService::changed);
        // Comparison happens after clamping, so pushing 500 again against a stored 120 counts as
        // no change.
        await(ads->update(playlist, pushed));
        QCOMPARE(changed.count(), 0);
        QVERIFY(untouchedSinceAged(settingsFile()));

        // Only the seconds change: stored, and the player is told, without a download.
        await(ads->update(playlist, 10));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(ads->seconds(), qint64(10));
        QCOMPARE(reload()->seconds(), qint64(10));
        // Still one hit: a change of seconds alone does not fetch the cached link again.
        QCOMPARE(m_http->hits(u"/a.png"_s), 1);
    }

    void damagedSecondsReadAsDefault()
    {
        m_prefs->write(u"adSeconds"_s, 0);
        // Zero lies outside the range, yet it reads as the default of 8 and is not clamped to 3;
        // text that is no number does the same.
        QCOMPARE(load()->seconds(), qint64(8));
        m_prefs->write(u"adSeconds"_s, u"soon"_s);
        QCOMPARE(load()->seconds(), qint64(8));
    }

    // A store that cannot be written fails the push: nothing is fetched for the
    // playlist, and what shows stays as it was, in step with the store.
    void storeFailureIsPassedOn()
    {
        m_http->serve(u"/a.png"_s, {});
        m_http->serve(u"/logo.png"_s, {});
        // The store gets a folder of its own, so that folder can later be replaced by a file.
        const QString config = m_dir.filePath(u"config"_s);
        QDir().mkpath(config);
        // Declared before ads, so as a local it is destroyed after the service that refers to it.
        Preferences store(config + u"/settings.ini"_s);
        auto ads = await(AdsService::load(store, folder(), kTestLimits));
        // An upload first, so the test can check that a failed logo push leaves it in place.
        await(ads->saveLocalLogo(u"abc"_s, "uploaded"));

        // A file where the store's folder was: no write can succeed.
        QDir(config).removeRecursively();
        writeFile(config);
        QSignalSpy changed(ads.get(), &AdsService::changed);
        QVERIFY_THROWS_EXCEPTION(SettingsError, await(ads->update({link(u"/a.png"_s)}, 30)));
        QVERIFY_THROWS_EXCEPTION(SettingsError, await(ads->updateLogo(link(u"/logo.png"_s))));
        // No request reached the server, so the failure was raised before any download started.
        QCOMPARE(m_http->hits(u"/a.png"_s), 0);
        // Items and seconds keep their loaded values (empty, and the default of 8), matching what
        // the unwritable store still holds.
        QCOMPARE(ads->items(), QList<AdItem>());
        QCOMPARE(ads->seconds(), qint64(8));
        QCOMPARE(ads->localLogoId(), u"abc"_s);
        QCOMPARE(ads->logoFile(), inFolder(u"logo_local_abc"_s));
        QCOMPARE(changed.count(), 0);
    }

    // What is served decides whether a file is kept and how it is shown; what
    // failed is fetched again at the next push, what succeeded never again.
    void downloads_data()
    {
        // status and contentType are what the fixture answers, extension is the one expected in
        // the cache name, and cached, isVideo and marker are the expected outcome.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("cached");
        QTest::addColumn<bool>("isVideo");
        QTest::addColumn<bool>("marker");

        QTest::newRow("image") << u"/img"_s << 200 << QByteArray("image/png") << QString() << true << false << false;
        QTest::newRow("no content type") << u"/plain"_s << 200 << QByteArray() << QString() << true << false << false;
        // The type is matched regardless of case. A video known only by its type needs the .video
        // marker, because its name carries no extension.
        QTest::newRow("video by type") << u"/clip"_s << 200 << QByteArray("Video/MP4") << QString() << true << true
                                       << true;
        // The video extension alone makes it a video, with no marker, whatever the content type
        // says.
        QTest::newRow("video by extension") << u"/clip.MP4"_s << 200 << QByteArray("application/octet-stream")
                                            << u"mp4"_s << true << true << false;
        // A text type is refused even when the link looks like an image.
        QTest::newRow("html page") << u"/page.jpg"_s << 200 << QByteArray("text/html") << u"jpg"_s << false
                                   << false << false;
        // The type is compared without its parameters and regardless of case.
        QTest::newRow("text with parameters") << u"/note"_s << 200 << QByteArray("TEXT/plain; charset=utf-8")
                                              << QString() << false << false << false;
        QTest::newRow("not found") << u"/gone.png"_s << 404 << QByteArray("image/png") << u"png"_s << false << false
                                   << false;
        QTest::newRow("server error") << u"/boom.png"_s << 500 << QByteArray("image/png") << u"png"_s << false
                                      << false << false;
        // Only status 200 is accepted, so another success code is refused too.
        QTest::newRow("created is not 200") << u"/new.png"_s << 201 << QByteArray("image/png") << u"png"_s << false
                                            << false << false;
    }

    void downloads()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, extension);
        QFETCH(bool, cached);
        QFETCH(bool, isVideo);
        QFETCH(bool, marker);

        Answer answer;
        answer.status = status;
        answer.contentType = contentType;
        // The body names its path, so a file written from the wrong request would not match.
        answer.body = "content of " + path.toUtf8();
        m_http->serve(path, answer);
        const QString url = link(path);
        // The expected name is worked out independently of the service, from the full link and the
        // row's extension.
        const QString file = inFolder(cacheName(url, extension));

        auto ads = load();
        QSignalSpy changed(ads.get(), &AdsService::changed);
        await(ads->update({url}, 8));
        QCOMPARE(m_http->hits(path), 1);
        if (cached) {
            QCOMPARE(ads->items(), (QList<AdItem>{AdItem{url, file, isVideo}}));
            QCOMPARE(readFile(file), answer.body);
            QCOMPARE(changed.count(), 1);
        } else {
            QCOMPARE(ads->items(), QList<AdItem>());
        }
        // Checked in every row, so no refused or non-video download leaves a marker behind.
        QCOMPARE(QFile::exists(file + u".video"_s), marker);
        // A refused answer writes nothing at all, not even a ".part" file.
        QStringList expected;
        if (cached)
            expected << QFileInfo(file).fileName();
        if (marker)
            expected << QFileInfo(file).fileName() + u".video"_s;
        QCOMPARE(filesIn(folder()), sorted(expected));

        await(ads->update({url}, 8));
        // The hit count goes from 1 to 2 only in the rows that were refused.
        QCOMPARE(m_http->hits(path), cached ? 1 : 2);
    }

    void redirects_data()
    {
        QTest::addColumn<int>("hops");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("cached");
        // hops counts the redirects before the row's last path; five are followed, six are too
        // many.
        QTest::newRow("one") << 1 << u"/final.png"_s << true;
        QTest::newRow("five") << 5 << u"/final.png"_s << true;
        QTest::newRow("six") << 6 << u"/final.png"_s << false;
        QTest::newRow("to a missing file") << 1 << u"/missing.png"_s << false;
        QTest::newRow("to a text page") << 2 << u"/page"_s << false;
    }

    void redirects()
    {
        QFETCH(int, hops);
        QFETCH(QString, last);
        QFETCH(bool, cached);

        Answer final;
        final.body = "the real thing";
        m_http->serve(u"/final.png"_s, final);
        Answer page;
        page.contentType = "text/html";
        m_http->serve(u"/page"_s, page);
        // Every kind of redirect, with relative and absolute locations.
        const int statuses[] = {301, 302, 303, 307, 308};
        // Hop i points at hop i+1, and the final hop points at the row's target. Odd hops give a
        // relative location and even hops an absolute one, and the statuses cycle. For example,
        // with six hops, hop 6 gets statuses[0], 301, and the absolute link to /final.png.
        for (int i = 1; i <= hops; ++i) {
            const QString to = i == hops ? last : u"/hop%1"_s.arg(i + 1);
            m_http->redirect(u"/hop%1"_s.arg(i), i % 2 ? to : link(to), statuses[(i - 1) % 5]);
        }
        const QString url = link(u"/hop1"_s);

        auto ads = load();
        await(ads->update({url}, 8));
        QCOMPARE(ads->items().size(), cached ? 1 : 0);
        if (cached)
            QCOMPARE(readFile(inFolder(cacheName(url))), "the real thing");
        // With six hops the chain is given up before the target is ever requested, so its hit
        // count is zero.
        QCOMPARE(m_http->hits(last), hops <= 5 ? 1 : 0);
        // A refused chain leaves no file at all.
        QCOMPARE(filesIn(folder()).size(), cached ? 1 : 0);
    }

    void interruptedDownloadIsRetried()
    {
        Answer cut;
        cut.body = QByteArray(64 * 1024, 'p');
        // The answer is cut short, so the body that arrives is incomplete.
        cut.stopAfter = 1000;
        m_http->serve(u"/big.png"_s, cut);
        const QString url = link(u"/big.png"_s);
        const QString file = inFolder(cacheName(url, u"png"_s));

        auto ads = load();
        await(ads->update({url}, 8));
        QVERIFY(!QFile::exists(file));
        QCOMPARE(ads->items(), QList<AdItem>());
        // The partial file is removed as well, so the retry starts from nothing.
        QVERIFY(!QFile::exists(file + u".part"_s));

        Answer whole;
        whole.body = cut.body;
        // Replaces the answer at the same path, so the next push gets the whole body.
        m_http->serve(u"/big.png"_s, whole);
        await(ads->update({url}, 8));
        // Two hits: the failed try was not remembered as done.
        QCOMPARE(m_http->hits(u"/big.png"_s), 2);
        QCOMPARE(readFile(file), whole.body);
        QVERIFY(!QFile::exists(file + u".part"_s));
        QCOMPARE(ads->items().size(), 1);
    }

    // A video is only ever in place with its marker: when the marker cannot be
    // written, the file is not kept (it would show as a still picture for good).
    void videoWithoutItsMarkerIsNotKept()
    {
        Answer clip;
        clip.contentType = "video/mp4";
        clip.body = "moving";
        m_http->serve(u"/clip"_s, clip);
        const QString url = link(u"/clip"_s);
        const QString file = inFolder(cacheName(url));

        auto ads = load();
        QVERIFY(QDir().mkpath(file + u".video"_s)); // a marker that cannot be made
        await(ads->update({url}, 8));
        QVERIFY(!QFile::exists(file));
        QVERIFY(!QFile::exists(file + u".part"_s));
        QCOMPARE(ads->items(), QList<AdItem>());

        // With the blocking folder gone, the next push fetches the video and keeps it together
        // with a real marker.
        QVERIFY(QDir(file + u".video"_s).removeRecursively());
        await(ads->update({url}, 8));
        QCOMPARE(ads->items(), (QList<AdItem>{{url, file, true}}));
        // isFile and not exists, because a folder of that name stood there before.
        QVERIFY(QFileInfo(file + u".video"_s).isFile());
    }

    // Every push carries the playlist, so an unchanged, fully cached one must not
    // look at the folder: a file taken away behind the service's back shows that.
    // The next synchronisation looks again and fetches it.
    void unchangedCachedPlaylistLooksAtNoFile()
    {
        m_http->serve(u"/a.png"_s, {});
        m_http->serve(u"/b.png"_s, {});
        const QString a = link(u"/a.png"_s);
        const QString b = link(u"/b.png"_s);

        auto ads = load();
        // a appears twice, which gives three items from two downloads.
        await(ads->update({a, b, a}, 8));
        QCOMPARE(ads->items().size(), 3);
        QVERIFY(QFile::remove(inFolder(cacheName(b, u"png"_s))));

        // Same links and same seconds: b is neither noticed as missing nor requested again, and
        // there are still three items.
        await(ads->update({a, b, a}, 8));
        QCOMPARE(m_http->hits(u"/b.png"_s), 1);
        QCOMPARE(ads->items().size(), 3);

        // The seconds change from 8 to 9, so this push syncs: it finds b gone and fetches it,
        // which is the second hit.
        await(ads->update({a, b, a}, 9));
        QCOMPARE(m_http->hits(u"/b.png"_s), 2);
        QVERIFY(QFile::exists(inFolder(cacheName(b, u"png"_s))));
        QCOMPARE(ads->items().size(), 3);
    }

    // The body reaches the disk while it arrives, and the header limit does not
    // cut a body that takes longer than it.
    void bodyStreamsToDisk()
    {
        Answer slow;
        slow.body = QByteArray(256 * 1024, 'v');
        // Eight chunks with seven 80 ms gaps take about 560 ms, several times the 150 ms header
        // limit used below.
        slow.chunks = 8;
        slow.chunkGapMs = 80;
        m_http->serve(u"/slow.png"_s, slow);
        const QString url = link(u"/slow.png"_s);
        const QString file = inFolder(cacheName(url, u"png"_s));

        auto ads = load(DownloadLimits{150ms, 2s});
        // Started but not awaited, so the folder can be watched while the download runs;
        // QTRY_VERIFY spins the event loop that drives it.
        auto running = ads->update({url}, 8);
        QTRY_VERIFY(QFileInfo(file + u".part"_s).size() > 0);
        QVERIFY(!QFile::exists(file));
        // A partial file smaller than the whole body shows that data is written as it arrives, not
        // all at the end.
        QVERIFY(QFileInfo(file + u".part"_s).size() < slow.body.size());
        await(std::move(running));
        QCOMPARE(readFile(file), slow.body);
        QCOMPARE(ads->items().size(), 1);
    }

    void timeLimits_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("stopAfter");
        QTest::addColumn<bool>("cached");
        // The limits below are 800 ms for the headers and 300 ms of silence during the body; 100
        // ms of delay falls within the first.
        QTest::newRow("headers in time") << 100 << false << -1 << true;
        // A silent answer sends no headers at all, so only the header limit ends the wait.
        QTest::newRow("no answer") << 0 << true << -1 << false;
        QTest::newRow("headers too late") << 1500 << false << -1 << false;
        // The body stops early while the connection stays open (hangUp is false), so only the 300
        // ms silence limit can end it.
        QTest::newRow("body falls silent") << 0 << false << 100 << false;
    }

    void timeLimits()
    {
        QFETCH(int, delayMs);
        QFETCH(bool, silent);
        QFETCH(int, stopAfter);
        QFETCH(bool, cached);

        Answer answer;
        answer.body = QByteArray(1000, 'b');
        answer.delayMs = delayMs;
        answer.silent = silent;
        answer.stopAfter = stopAfter;
        answer.hangUp = false;
        m_http->serve(u"/a.png"_s, answer);
        const QString url = link(u"/a.png"_s);

        auto ads = load(DownloadLimits{800ms, 300ms});
        await(ads->update({url}, 8));
        QCOMPARE(ads->items().size(), cached ? 1 : 0);
        QCOMPARE(QFile::exists(inFolder(cacheName(url, u"png"_s))), cached);
        // One hit in every row: a timed-out download is not retried within the same push.
        QCOMPARE(m_http->hits(u"/a.png"_s), 1);
    }

    void cleanUpKeepsOnlyWhatIsListed()
    {
        m_http->serve(u"/a.png"_s, {});
        m_http->serve(u"/logo.png"_s, {});
        Answer clip;
        clip.contentType = "video/webm";
        m_http->serve(u"/clip"_s, clip);
        const QString a = link(u"/a.png"_s);
        const QString removed = link(u"/clip"_s);

        auto ads = load();
        await(ads->updateLogo(link(u"/logo.png"_s)));
        await(ads->update({a, removed}, 8));
        // The video's marker exists at this point, so its removal below is visible.
        QVERIFY(QFile::exists(inFolder(cacheName(removed) + u".video"_s)));
        const QString logo = ads->logoFile();

        // A file of the same name one level up, outside the ads folder, must survive.
        const QString outside = m_dir.filePath(u"data/old.jpg"_s);
        writeFile(outside);
        writeFile(inFolder(u"old.jpg"_s));
        writeFile(inFolder(u".hidden"_s));
        writeFile(inFolder(u"left.part"_s));
        QDir().mkpath(inFolder(u"sub"_s));
        // Files in subfolders are left alone; only files directly in the folder are cleaned.
        writeFile(inFolder(u"sub/inner.jpg"_s));

        await(ads->update({a}, 8));
        QCOMPARE(filesIn(folder()),
                 sorted({cacheName(a, u"png"_s), u"left.part"_s, QFileInfo(logo).fileName()}));
        QVERIFY(QFile::exists(inFolder(u"sub/inner.jpg"_s)));
        QVERIFY(QFile::exists(outside));

        // An empty playlist empties the cache but keeps the logo and ".part" files.
        QSignalSpy changed(ads.get(), &AdsService::changed);
        await(ads->update({}, 8));
        // Emptying a playlist that had items counts as one change.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(ads->items(), QList<AdItem>());
        QCOMPARE(filesIn(folder()), sorted({u"left.part"_s, QFileInfo(logo).fileName()}));
        QCOMPARE(ads->logoFile(), logo);
    }

    // A link whose folder holds a dot once named a file outside the ads folder.
    void craftedLinksStayInFolder()
    {
        // %2F is an encoded slash, so a decoded path would climb out of the folder; the dot in x.y
        // sits in a folder name, not in the file's.
        const QString path = u"/x.y/..%2F..%2F..%2Fescape"_s;
        m_http->serve(path, {});
        const QString url = link(path);

        auto ads = load();
        await(ads->update({url}, 8));
        await(ads->updateLogo(url));
        // One request for the playlist and one for the logo; the two do not share a download.
        QCOMPARE(m_http->hits(path), 2);
        QCOMPARE(ads->items().size(), 1);
        QCOMPARE(ads->items().first().file, inFolder(cacheName(url)));
        // The logo's name is digits only, so nothing from the link's path reaches it.
        QVERIFY(QRegularExpression(u"^logo_[0-9]+$"_s).match(QFileInfo(ads->logoFile()).fileName()).hasMatch());
        // Only the ad and the logo are in the folder.
        QCOMPARE(filesIn(folder()).size(), 2);
        QDirIterator everything(m_dir.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                QDirIterator::Subdirectories);
        // Walks the whole temporary directory, so a file written anywhere outside the folder would
        // be found.
        while (everything.hasNext())
            QVERIFY2(!everything.next().contains(u"escape"_s), qPrintable(everything.filePath()));
    }

    // A playlist pushed during a sync is stored at once; the running sync lists
    // and cleans up for it, and the next push fetches what it still lacks.
    void playlistChangesDuringSync()
    {
        Answer slow;
        slow.delayMs = 300;
        m_http->serve(u"/slow.png"_s, slow);
        m_http->serve(u"/b.png"_s, {});
        const QString first = link(u"/slow.png"_s);
        const QString second = link(u"/b.png"_s);

        auto ads = load();
        auto running = ads->update({first}, 8);
        // Waits until the slow request has reached the server, so the second push surely lands in
        // the middle of the sync.
        QTRY_COMPARE(m_http->hits(u"/slow.png"_s), 1);
        await(ads->update({second}, 8));
        // The second push is stored but starts no download while a sync runs.
        QCOMPARE(m_http->hits(u"/b.png"_s), 0);
        // toString works because a one-element list converts to that element.
        QCOMPARE(m_prefs->value(u"adUrls"_s).toString(), second);

        await(std::move(running));
        // The running sync finishes for the new list: the slow file it fetched is dropped, and
        // nothing is listed because the second link is not cached yet.
        QCOMPARE(ads->items(), QList<AdItem>());
        QCOMPARE(filesIn(folder()), QStringList());

        // The next push fetches what the sync lacked.
        await(ads->update({second}, 8));
        QCOMPARE(m_http->hits(u"/b.png"_s), 1);
        QCOMPARE(ads->items().size(), 1);
    }

    void logoLinkIsFetchedOnceAndRetriedAfterFailure()
    {
        Answer logo;
        logo.body = "logo bytes";
        m_http->serve(u"/Logo.PNG"_s, logo);
        const QString url = link(u"/Logo.PNG"_s);

        auto ads = load();
        QSignalSpy changed(ads.get(), &AdsService::changed);
        await(ads->updateLogo(url));
        // The same link again makes no request and sends no changed signal.
        await(ads->updateLogo(url));
        QCOMPARE(m_http->hits(u"/Logo.PNG"_s), 1);
        QCOMPARE(changed.count(), 1);
        // The extension comes from the link's PNG, lower-cased.
        QVERIFY(QRegularExpression(u"^logo_[0-9]+\\.png$"_s).match(onlyLogoFile()).hasMatch());
        QCOMPARE(ads->logoFile(), inFolder(onlyLogoFile()));
        QCOMPARE(readFile(ads->logoFile()), "logo bytes");
        QCOMPARE(ads->localLogoId(), QString());

        // A link that fails: no logo, the old one deleted, and tried again next time.
        const QString broken = link(u"/broken"_s);
        await(ads->updateLogo(broken));
        QCOMPARE(ads->logoFile(), QString());
        QCOMPARE(onlyLogoFile(), QString());
        // The link is stored even though the fetch failed, which lets the next push try it again.
        QCOMPARE(m_prefs->value(u"logoUrl"_s).toString(), broken);
        await(ads->updateLogo(broken));
        QCOMPARE(m_http->hits(u"/broken"_s), 2);
        // Served now; the link has no extension, so the new logo file has none.
        m_http->serve(u"/broken"_s, logo);
        await(ads->updateLogo(broken));
        QCOMPARE(ads->logoFile(), inFolder(onlyLogoFile()));
        QVERIFY(QRegularExpression(u"^logo_[0-9]+$"_s).match(onlyLogoFile()).hasMatch());
    }

    void emptyLogoRemovesEveryLogoFile()
    {
        m_http->serve(u"/logo.png"_s, {});
        m_http->serve(u"/a.png"_s, {});
        auto ads = load();
        await(ads->update({link(u"/a.png"_s)}, 8));
        await(ads->updateLogo(link(u"/logo.png"_s)));
        // A partial logo and an old upload, placed by hand, must go as well.
        writeFile(inFolder(u"logo_99.png.part"_s));
        writeFile(inFolder(u"logo_local_old"_s));

        QSignalSpy changed(ads.get(), &AdsService::changed);
        await(ads->updateLogo(QString()));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(ads->logoFile(), QString());
        // Only the ad's file is left.
        QCOMPARE(filesIn(folder()), QStringList{cacheName(link(u"/a.png"_s), u"png"_s)});

        age(settingsFile());
        // Clearing a logo that is already empty changes nothing and leaves the store file alone.
        await(ads->updateLogo(QString()));
        QCOMPARE(changed.count(), 1);
        QVERIFY(untouchedSinceAged(settingsFile()));
    }

    void uploadedLogo()
    {
        m_http->serve(u"/logo.png"_s, {});
        auto ads = load();
        await(ads->updateLogo(link(u"/logo.png"_s)));

        // The upload replaces the linked logo: the linked logo's file is removed, and the store
        // records the local: source.
        await(ads->saveLocalLogo(u"abc"_s, "uploaded"));
        QCOMPARE(ads->logoFile(), inFolder(u"logo_local_abc"_s));
        QCOMPARE(readFile(ads->logoFile()), "uploaded");
        QCOMPARE(filesIn(folder()), QStringList{u"logo_local_abc"_s});
        QCOMPARE(ads->localLogoId(), u"abc"_s);
        QCOMPARE(m_prefs->value(u"logoUrl"_s).toString(), u"local:abc"_s);

        // The till then names it in its pushes: nothing to do.
        QSignalSpy changed(ads.get(), &AdsService::changed);
        await(ads->updateLogo(u"local:abc"_s));
        QCOMPARE(changed.count(), 0);

        // Ids that could leave the folder are refused, and so is a file that cannot be written.
        QVERIFY_THROWS_EXCEPTION(MediaError, await(ads->saveLocalLogo(u"../x"_s, "evil")));
        // A folder under the target name makes the write fail.
        QDir().mkpath(inFolder(u"logo_local_dir"_s));
        QVERIFY_THROWS_EXCEPTION(MediaError, await(ads->saveLocalLogo(u"dir"_s, "blocked")));
        // Failed saves keep the previous id and send no signal.
        QCOMPARE(ads->localLogoId(), u"abc"_s);
        QCOMPARE(changed.count(), 0);

        // After a restart without the file: no logo, and naming it changes nothing
        // until the till uploads it again.
        ads.reset();
        // Removing the upload while no service runs gives a restart that finds the id in the store
        // but no file.
        QFile::remove(inFolder(u"logo_local_abc"_s));
        ads = reload();
        QCOMPARE(ads->logoFile(), QString());
        QCOMPARE(ads->localLogoId(), QString());
        QSignalSpy changedAfter(ads.get(), &AdsService::changed);
        age(settingsFile());
        // Naming a missing upload, or an id of the refused form, neither signals nor writes the
        // store.
        await(ads->updateLogo(u"local:abc"_s));
        await(ads->updateLogo(u"local:Bad"_s));
        QCOMPARE(changedAfter.count(), 0);
        QVERIFY(untouchedSinceAged(settingsFile()));
        // A fresh upload under the same id brings it back and signals once.
        await(ads->saveLocalLogo(u"abc"_s, "again"));
        QCOMPARE(ads->localLogoId(), u"abc"_s);
        QCOMPARE(changedAfter.count(), 1);
    }

    // Pushes overlap: whatever the latest one asks for is what shows, however
    // long an older download takes.
    void latestLogoPushWins_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a newer link") << u"/fast.png"_s << u"/fast.png"_s;
        QTest::newRow("the logo shown now") << u"/current.png"_s << u"/current.png"_s;
        QTest::newRow("no logo") << QString() << QString();
    }

    void latestLogoPushWins()
    {
        QFETCH(QString, next);
        QFETCH(QString, shown);
        Answer slow;
        slow.delayMs = 300;
        slow.body = "slow";
        m_http->serve(u"/slow.png"_s, slow);
        Answer fast;
        fast.body = "fast";
        m_http->serve(u"/fast.png"_s, fast);
        Answer current;
        current.body = "current";
        m_http->serve(u"/current.png"_s, current);
        // An empty row value maps to an empty link, which means no logo.
        auto url = [this](const QString &path) { return path.isEmpty() ? QString() : link(path); };

        auto ads = load();
        await(ads->updateLogo(link(u"/current.png"_s)));
        // Not awaited yet, so the slow download stays in flight while the later pushes run.
        auto older = ads->updateLogo(link(u"/slow.png"_s));
        QTRY_COMPARE(m_http->hits(u"/slow.png"_s), 1);
        // Repeating the link on its way starts no second download.
        await(ads->updateLogo(link(u"/slow.png"_s)));
        // Awaited before the older task, so the slow download ends last and must not override this
        // push.
        await(ads->updateLogo(url(next)));
        await(std::move(older));

        // Still one hit, so the repeated link joined the running download.
        QCOMPARE(m_http->hits(u"/slow.png"_s), 1);
        QCOMPARE(m_prefs->value(u"logoUrl"_s).toString(), url(shown));
        if (shown.isEmpty()) {
            QCOMPARE(ads->logoFile(), QString());
            QCOMPARE(onlyLogoFile(), QString());
        } else {
            // The expected contents come from the path: for /fast.png the dot is at index 5, so
            // mid(1, 4) gives fast, the body served there.
            QCOMPARE(readFile(ads->logoFile()), shown.mid(1, shown.indexOf(u'.') - 1).toUtf8());
            QCOMPARE(ads->logoFile(), inFolder(onlyLogoFile()));
        }
    }

    // A till that flips between two logos and two playlists faster than they
    // download: several downloads of one file wait for each other while others
    // end around them. Every one of them comes to an end, and the last push wins.
    void rapidChangesOverlapDownloads()
    {
        Answer slow;
        slow.delayMs = 15;
        // A 15 ms delay against 4 ms between pushes keeps several downloads of each path
        // overlapping.
        for (const QString &path : {u"/a.png"_s, u"/b.png"_s, u"/logo1.png"_s, u"/logo2.png"_s})
            m_http->serve(path, slow);

        auto ads = load();
        std::vector<QCoro::Task<>> pushes;
        // Forty rounds of a playlist push and a logo push; the last round, i = 39, is odd, so it
        // ends on /a.png and /logo1.png.
        for (int i = 0; i < 40; ++i) {
            const bool odd = i % 2 != 0;
            pushes.push_back(ads->update({link(odd ? u"/a.png"_s : u"/b.png"_s)}, 8));
            pushes.push_back(ads->updateLogo(link(odd ? u"/logo1.png"_s : u"/logo2.png"_s)));
            QTest::qWait(4);
        }
        // Every task is awaited, so each download has to come to an end.
        for (auto &push : pushes)
            await(std::move(push));
        // One more push of the last playlist after everything has settled.
        await(ads->update({link(u"/a.png"_s)}, 8));

        QCOMPARE(ads->logoFile(), inFolder(onlyLogoFile()));
        // The last logo push, for logo1, is the one that wins.
        QCOMPARE(m_prefs->value(u"logoUrl"_s).toString(), link(u"/logo1.png"_s));
        QCOMPARE(ads->items().size(), 1);
        QCOMPARE(ads->items().first().url, link(u"/a.png"_s));
    }

    // A playlist sync that cleans up while a logo download runs leaves the logo be.
    void logoDownloadSurvivesAdsCleanUp()
    {
        Answer logo;
        logo.body = QByteArray(64 * 1024, 'l');
        // Four chunks with three 100 ms gaps keep the logo's .part file in place for about 300 ms.
        logo.chunks = 4;
        logo.chunkGapMs = 100;
        m_http->serve(u"/logo.png"_s, logo);
        m_http->serve(u"/a.png"_s, {});

        auto ads = load();
        auto running = ads->updateLogo(link(u"/logo.png"_s));
        // Waits until the logo's partial file exists, so the clean-up below runs beside it.
        QTRY_VERIFY(filesIn(folder()).filter(u".part"_s).size() == 1);
        await(ads->update({link(u"/a.png"_s)}, 8));
        await(std::move(running));
        QCOMPARE(readFile(ads->logoFile()), logo.body);
        // The ad and the finished logo, with no .part file left.
        QCOMPARE(filesIn(folder()).size(), 2);
    }
};

// Creates a QCoreApplication with no GUI; its event loop drives the network and the service's
// tasks.
QTEST_GUILESS_MAIN(TestAdsService)
#include "tst_adsservice.moc"
