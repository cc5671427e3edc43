// The real program killed (SIGKILL) while it writes its settings, downloads an
// ad or a logo, or stores an uploaded logo. Whatever moment the kill lands on,
// the next start finds the old or the new values, never a partial file under a
// name that would be shown, and the next push repairs what is missing.
#include "support/httpfixture.h"
#include "support/program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

RawResponse push(const QByteArray &target, const QByteArray &body, int timeoutMs = 10000)
{
    RawClient client(Program::port);
    return client.roundTrip(post(target, body), timeoutMs);
}

RawResponse pushState(const QByteArray &body, int timeoutMs = 10000)
{
    return push("/v1/state?account=a&tablet=1", body, timeoutMs);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QString cacheName(const QString &link)
{
    QString name = QString::fromLatin1(
        link.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    return name.size() > 80 ? name.right(80) : name;
}

// A PNG signature and then one byte over and over: a torn copy shows in its size
// or in a byte that does not match.
QByteArray picture(char filler, qsizetype size)
{
    QByteArray bytes(size, filler);
    bytes.replace(0, 8, "\x89PNG\r\n\x1a\n");
    return bytes;
}

bool isWholePicture(const QByteArray &bytes, qsizetype size)
{
    if (bytes.size() != size || !bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return false;
    const char filler = bytes.at(8);
    return std::all_of(bytes.begin() + 8, bytes.end(), [filler](char c) { return c == filler; });
}

QByteArray stateWith(const QByteArray &lang, const QStringList &urls, int seconds, const QString &logo = {})
{
    QByteArray list;
    for (const QString &url : urls)
        list += (list.isEmpty() ? "\"" : ",\"") + url.toUtf8() + '"';
    QByteArray body = "{\"state\":\"idle\",\"lang\":\"" + lang + "\",\"ads\":{\"urls\":[" + list
        + "],\"seconds\":" + QByteArray::number(seconds) + "}";
    if (!logo.isNull())
        body += ",\"logo\":\"" + logo.toUtf8() + '"';
    return body + '}';
}

// Runs `work` over and over until the program dies from a kill that lands at a
// random moment within the first `withinMs`.
void killWhileBusy(Program &program, int withinMs, const std::function<void()> &work)
{
    QTimer killer;
    killer.setSingleShot(true);
    QObject::connect(&killer, &QTimer::timeout, [&program] { program.process().kill(); });
    killer.start(QRandomGenerator::global()->bounded(5, withinMs));
    while (program.process().state() == QProcess::Running)
        work();
    program.process().waitForFinished(10000);
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT

    static QString lumaro() { return QStringLiteral(LUMARO_PROGRAM); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!RawClient(Program::port).isConnected(), "port 7428 is taken by another program");
    }

    // Every push with another language or playlist rewrites the settings file;
    // the playlist makes the file large, so a kill often lands inside a write.
    void killedWhileWritingSettings()
    {
        QTemporaryDir home;
        Program display(home.path());
        display.start(lumaro());
        QVERIFY(display.waitUntilServing());
        const QString key = QSettings(display.settingsFile(), QSettings::IniFormat).value(u"pairingKey"_s).toString();
        QCOMPARE(key.size(), 6);

        // Port 1 refuses at once, so the missing ads cost nothing to retry.
        QStringList first, second;
        for (int i = 0; i < 300; ++i) {
            first.append(u"http://127.0.0.1:1/first/%1/"_s.arg(i) + QString(400, u'f'));
            second.append(u"http://127.0.0.1:1/second/%1/"_s.arg(i) + QString(400, u's'));
        }
        const QList<QByteArray> langs { "de", "uk", "pl", "et" };
        QCOMPARE(pushState(stateWith("en", first, 5)).status, 200);

        for (int round = 0; round < 8; ++round) {
            int pushes = 0;
            killWhileBusy(display, 400, [&] {
                const bool odd = ++pushes % 2;
                pushState(stateWith(langs[pushes % langs.size()], odd ? second : first, odd ? 7 : 5));
            });
            QCOMPARE(display.process().exitStatus(), QProcess::CrashExit);

            {
                QSettings stored(display.settingsFile(), QSettings::IniFormat);
                QCOMPARE(stored.status(), QSettings::NoError);
                QCOMPARE(stored.value(u"pairingKey"_s).toString(), key);
                QCOMPARE(stored.value(u"boundSourceId"_s).toString(), u"a:1"_s);
                QVERIFY2(langs.contains(stored.value(u"lastLang"_s).toString().toUtf8())
                             || stored.value(u"lastLang"_s).toString() == u"en"_s,
                         qPrintable(stored.value(u"lastLang"_s).toString()));
                const QStringList urls = stored.value(u"adUrls"_s).toStringList();
                QVERIFY2(urls == first || urls == second, "the playlist was torn");
                const int seconds = stored.value(u"adSeconds"_s).toInt();
                QVERIFY(seconds == 5 || seconds == 7);
            }
            QVERIFY(!QFile::exists(display.settingsFile() + u".damaged"_s));

            // The restarted program reads the same values and takes pushes at once,
            // whatever the kill left of the file lock.
            display.start(lumaro());
            QVERIFY(display.waitUntilServing());
            const RawResponse answer = pushState(stateWith("en", first, 5), 5000);
            QCOMPARE(answer.status, 200);
            QCOMPARE(push("/v1/state?account=b&tablet=2", R"({"state":"idle"})").status, 409);
            QCOMPARE(QSettings(display.settingsFile(), QSettings::IniFormat).value(u"lastLang"_s).toString(),
                     u"en"_s);
        }
    }

    // A writer killed between making the settings lock and writing its process
    // id into it leaves an empty lock behind.
    void emptyLockLeftByAKilledWriter()
    {
        QTemporaryDir home;
        Program display(home.path());
        display.start(lumaro());
        QVERIFY(display.waitUntilServing());
        display.process().kill();
        display.process().waitForFinished(10000);

        QFile lock(display.settingsFile() + u".lock"_s);
        QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.close();

        display.start(lumaro());
        QVERIFY(display.waitUntilServing());
        // The first push binds, which writes the settings; it must not wait for the lock.
        QCOMPARE(pushState(R"({"state":"idle","lang":"de"})", 5000).status, 200);
        QSettings stored(display.settingsFile(), QSettings::IniFormat);
        QCOMPARE(stored.value(u"boundSourceId"_s).toString(), u"a:1"_s);
        QCOMPARE(stored.value(u"lastLang"_s).toString(), u"de"_s);
    }

    // The server sends part of each body and then falls silent, so the kill
    // always lands in the middle of both downloads.
    void killedWhileDownloading()
    {
        const QByteArray ad = picture('a', 2 * 1024 * 1024);
        const QByteArray logo = picture('l', 1024 * 1024);
        HttpFixture media;
        Answer cut;
        cut.contentType = "video/mp4";
        cut.body = ad;
        cut.stopAfter = 300 * 1024;
        cut.hangUp = false;
        media.serve(u"/clip"_s, cut);
        cut.contentType = "image/png";
        cut.body = logo;
        cut.stopAfter = 100 * 1024;
        media.serve(u"/logo.png"_s, cut);
        const QString adLink = media.url(u"/clip"_s);
        const QString logoLink = media.url(u"/logo.png"_s);
        const QByteArray state = stateWith("en", { adLink }, 5, logoLink);

        QTemporaryDir home;
        Program display(home.path());
        display.start(lumaro());
        QVERIFY(display.waitUntilServing());
        const QString folder = display.adsFolder();
        const QString adFile = folder + u'/' + cacheName(adLink);
        QCOMPARE(pushState(state).status, 200);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(adFile + u".part"_s).size() > 0
                                     && filesIn(folder).filter(QRegularExpression(u"^logo_.*\\.part$"_s)).size() == 1,
                                 10000);
        display.process().kill();
        QVERIFY(display.process().waitForFinished(10000));

        // Nothing that would be shown: only the unfinished ".part" files.
        for (const QString &name : filesIn(folder))
            QVERIFY2(name.endsWith(u".part"_s), qPrintable(name));

        Answer whole;
        whole.contentType = "video/mp4";
        whole.body = ad;
        media.serve(u"/clip"_s, whole);
        whole.contentType = "image/png";
        whole.body = logo;
        media.serve(u"/logo.png"_s, whole);

        display.start(lumaro());
        QVERIFY(display.waitUntilServing());
        for (const QString &name : filesIn(folder))
            QVERIFY2(name.endsWith(u".part"_s), qPrintable(name));

        // The next push fetches both again, whole.
        QCOMPARE(pushState(state).status, 200);
        QTRY_VERIFY_WITH_TIMEOUT(filesIn(folder).size() == 3 && filesIn(folder).filter(u".part"_s).isEmpty(), 15000);
        QCOMPARE(readFile(adFile), ad);
        QVERIFY(QFile::exists(adFile + u".video"_s));
        const QStringList logos = filesIn(folder).filter(QRegularExpression(u"^logo_\\d+\\.png$"_s));
        QCOMPARE(logos.size(), 1);
        QCOMPARE(readFile(folder + u'/' + logos.first()), logo);
        QCOMPARE(media.hits(u"/clip"_s), 2);
        QCOMPARE(media.hits(u"/logo.png"_s), 2);
    }

    // Killed at random moments while whole downloads finish one after another:
    // a cache file is only ever there whole, with its video marker.
    void killedAroundFinishedDownloads()
    {
        const QByteArray ad = picture('v', 512 * 1024);
        HttpFixture media;
        Answer video;
        video.contentType = "video/mp4";
        video.body = ad;
        QStringList links;
        for (int i = 0; i < 40; ++i) {
            media.serve(u"/v%1"_s.arg(i), video);
            links.append(media.url(u"/v%1"_s.arg(i)));
        }
        QTemporaryDir home;
        Program display(home.path());
        for (int round = 0; round < 4; ++round) {
            display.start(lumaro());
            QVERIFY(display.waitUntilServing());
            QCOMPARE(pushState(stateWith("en", links, 5)).status, 200);
            QTest::qWait(QRandomGenerator::global()->bounded(20, 300));
            display.process().kill();
            QVERIFY(display.process().waitForFinished(10000));

            const QString folder = display.adsFolder();
            for (const QString &link : links) {
                const QString file = folder + u'/' + cacheName(link);
                if (!QFile::exists(file))
                    continue;
                QCOMPARE(readFile(file), ad);
                QVERIFY2(QFile::exists(file + u".video"_s), "a video without its marker would show as a picture");
            }
        }
        display.start(lumaro());
        QVERIFY(display.waitUntilServing());
        QCOMPARE(pushState(stateWith("en", links, 5)).status, 200);
        QTRY_COMPARE_WITH_TIMEOUT(filesIn(display.adsFolder()).filter(u".video"_s).size(), links.size(), 30000);
    }

    // Uploads of one logo id, each with other bytes, until the kill lands.
    void killedWhileStoringAnUploadedLogo()
    {
        constexpr qsizetype size = 1536 * 1024;
        QTemporaryDir home;
        Program display(home.path());
        char filler = 'a';
        for (int round = 0; round < 6; ++round) {
            display.start(lumaro());
            QVERIFY(display.waitUntilServing());
            killWhileBusy(display, 300, [&] {
                filler = filler == 'z' ? 'a' : char(filler + 1);
                push("/v1/logo?account=a&tablet=1",
                     "{\"id\":\"brand\",\"data\":\"" + picture(filler, size).toBase64() + "\"}");
            });

            const QString file = display.adsFolder() + u"/logo_local_brand"_s;
            const bool stored = QFile::exists(file);
            if (stored)
                QVERIFY2(isWholePicture(readFile(file), size), "a torn logo");

            // After the restart the answer names the upload only when its file is whole.
            display.start(lumaro());
            QVERIFY(display.waitUntilServing());
            const RawResponse answer = pushState(R"({"state":"idle"})");
            QCOMPARE(answer.status, 200);
            // A kill between the file and the stored source leaves the upload unnamed.
            if (answer.body != R"({"ok":true,"logo":""})") {
                QCOMPARE(answer.body, QByteArray(R"({"ok":true,"logo":"brand"})"));
                QVERIFY(stored);
            }
            display.process().kill();
            QVERIFY(display.process().waitForFinished(10000));
        }

        // An upload that completes leaves that logo alone in the folder.
        display.start(lumaro());
        QVERIFY(display.waitUntilServing());
        const QByteArray last = picture('Z', size);
        QCOMPARE(push("/v1/logo?account=a&tablet=1", "{\"id\":\"brand\",\"data\":\"" + last.toBase64() + "\"}").status,
                 200);
        QCOMPARE(filesIn(display.adsFolder()), QStringList { u"logo_local_brand"_s });
        QCOMPARE(readFile(display.adsFolder() + u"/logo_local_brand"_s), last);
    }
};

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
