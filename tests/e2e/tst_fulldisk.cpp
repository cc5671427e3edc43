// The data or the config folder on a small disk that fills up: downloads and
// uploads fail without leaving partial files, settings writes that fail are
// reported and not taken for success, the program keeps serving, and once
// there is room again the next push repairs what is missing.
#include "services/settingsservice.h"
#include "support/await.h"
#include "support/httpfixture.h"
#include "support/program.h"
#include "ui/settingssheetstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

int runQuietly(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// A tmpfs of a few megabytes mounted over a folder for the life of the object.
class SmallDisk
{
public:
    SmallDisk(const QString &path, const QString &size)
        : m_path(path)
    {
        QDir().mkpath(path);
        m_mounted = geteuid() == 0
            && runQuietly(u"mount"_s, { u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size="_s + size, u"tmpfs"_s, path }) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            runQuietly(u"umount"_s, { u"-l"_s, m_path });
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_mounted; }

    // Fills the disk, then gives back about `room` bytes.
    bool fill(qint64 room)
    {
        const QByteArray reserve = (m_path + u"/.reserve"_s).toLocal8Bit();
        if (room > 0 && !writeUntilFull(reserve, room))
            return false;
        writeUntilFull(filler(), -1);
        return ::unlink(reserve.constData()) == 0 || room == 0;
    }

    void makeRoom() { ::unlink(filler().constData()); }

private:
    QByteArray filler() const { return (m_path + u"/.filler"_s).toLocal8Bit(); }

    // Writes `bytes` bytes, or with -1 until the disk is full; false when fewer fit.
    static bool writeUntilFull(const QByteArray &path, qint64 bytes)
    {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(64 * 1024, 'f');
        qint64 written = 0;
        while (bytes < 0 || written < bytes) {
            const qint64 want = bytes < 0 ? block.size() : std::min<qint64>(block.size(), bytes - written);
            const ssize_t done = ::write(fd, block.constData(), size_t(want));
            if (done <= 0)
                break;
            written += done;
        }
        ::close(fd);
        return bytes < 0 || written == bytes;
    }

    QString m_path;
    bool m_mounted = false;
};

RawResponse push(const QByteArray &target, const QByteArray &body)
{
    RawClient client(Program::port);
    return client.roundTrip(post(target, body), 10000);
}

RawResponse pushState(const QByteArray &body)
{
    return push("/v1/state?account=a&tablet=1", body);
}

bool serving()
{
    RawClient client(Program::port);
    return client.roundTrip(get("/v1/info")).status == 200;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray picture(char filler, qsizetype size)
{
    QByteArray bytes(size, filler);
    bytes.replace(0, 8, "\x89PNG\r\n\x1a\n");
    return bytes;
}

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT

    static QString lumaro() { return QStringLiteral(LUMARO_PROGRAM); }

private Q_SLOTS:
    void initTestCase()
    {
        if (geteuid() != 0)
            QSKIP("mounting a small disk needs root");
    }

    void downloadsAndUploadsOnAFullDataDisk()
    {
        QTemporaryDir home;
        SmallDisk disk(home.filePath(u"data"_s), u"4m"_s);
        if (!disk.isMounted())
            QSKIP("tmpfs cannot be mounted here");
        Program display(home.path());
        display.start(lumaro());
        QVERIFY(display.waitUntilServing());
        const QString folder = display.adsFolder();
        QVERIFY(disk.fill(256 * 1024));

        // Bodies that take a while, so the program is seen writing them.
        const QByteArray ad = picture('a', 1024 * 1024);
        const QByteArray logo = picture('l', 1024 * 1024);
        HttpFixture media;
        Answer slow;
        slow.chunks = 20;
        slow.chunkGapMs = 100;
        slow.body = ad;
        media.serve(u"/ad.png"_s, slow);
        slow.body = logo;
        media.serve(u"/logo.png"_s, slow);
        const QByteArray state = "{\"state\":\"idle\",\"ads\":{\"urls\":[\"" + media.url(u"/ad.png"_s).toUtf8()
            + "\"],\"seconds\":5},\"logo\":\"" + media.url(u"/logo.png"_s).toUtf8() + "\"}";

        QCOMPARE(pushState(state).status, 200);
        QVERIFY(RawClient::wait(10000, [&] { return filesIn(folder).filter(u".part"_s).size() == 2; }));
        // Both fail once the disk is full, and what they wrote goes.
        QVERIFY2(RawClient::wait(15000, [&] { return filesIn(folder).isEmpty(); }),
                 qPrintable(filesIn(folder).join(u", "_s)));

        // Orders are still shown and answered; an upload that does not fit is refused.
        QCOMPARE(pushState(R"({"state":"order","order":{"items":[{"name":"Tea","qty":1,"price":2.5}],"total":2.5}})")
                     .status,
                 200);
        const RawResponse upload = push("/v1/logo?account=a&tablet=1",
                                        "{\"id\":\"brand\",\"data\":\"" + picture('u', 600 * 1024).toBase64() + "\"}");
        QCOMPARE(upload.status, 500);
        QCOMPARE(upload.body, QByteArray(R"({"error":"internal"})"));
        QCOMPARE(filesIn(folder), QStringList());
        QVERIFY(serving());
        QCOMPARE(display.process().state(), QProcess::Running);

        // With room again, the next push fetches what is missing.
        disk.makeRoom();
        QCOMPARE(pushState(state).status, 200);
        QVERIFY2(RawClient::wait(15000,
                                 [&] { return filesIn(folder).size() == 2 && filesIn(folder).filter(u".part"_s).isEmpty(); }),
                 qPrintable(filesIn(folder).join(u", "_s)));
        const QStringList logos = filesIn(folder).filter(u"logo_"_s);
        QCOMPARE(logos.size(), 1);
        QCOMPARE(readFile(folder + u'/' + logos.first()), logo);
        QStringList ads = filesIn(folder);
        ads.removeOne(logos.first());
        QCOMPARE(readFile(folder + u'/' + ads.first()), ad);
        QCOMPARE(media.hits(u"/ad.png"_s), 2);
        QCOMPARE(media.hits(u"/logo.png"_s), 2);
    }

    // The settings share the config folder with nothing else; when it is full,
    // binding fails and is answered as a failure, the till's pushes are still
    // served once bound, and nothing is taken as stored that is not.
    void settingsOnAFullConfigDisk()
    {
        QTemporaryDir home;
        SmallDisk disk(home.filePath(u"config"_s), u"1m"_s);
        if (!disk.isMounted())
            QSKIP("tmpfs cannot be mounted here");
        Program display(home.path());
        display.start(lumaro());
        QVERIFY(display.waitUntilServing());
        QVERIFY(disk.fill(0));

        // Binding cannot be stored: refused, and not bound to anyone.
        RawResponse answer = pushState(R"({"state":"idle"})");
        QCOMPARE(answer.status, 500);
        QCOMPARE(answer.body, QByteArray(R"({"error":"internal"})"));
        QCOMPARE(push("/v1/state?account=b&tablet=2", R"({"state":"idle"})").status, 500);
        QVERIFY(serving());
        // The failed writes left nothing half-written beside the settings.
        QCOMPARE(QDir(QFileInfo(display.settingsFile()).path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList { u"settings.ini"_s });

        disk.makeRoom();
        QCOMPARE(pushState(R"({"state":"idle","lang":"uk"})").status, 200);
        QCOMPARE(push("/v1/state?account=b&tablet=2", R"({"state":"idle"})").status, 409);

        // Bound: the till's pushes go on being shown while nothing can be stored,
        // and what could not be stored is stored at the next push with room.
        QVERIFY(disk.fill(0));
        QCOMPARE(pushState(R"({"state":"order","lang":"de","order":{"items":[],"total":0}})").status, 200);
        QCOMPARE(pushState(R"({"state":"idle","lang":"de"})").status, 200);
        QVERIFY(serving());
        QCOMPARE(QSettings(display.settingsFile(), QSettings::IniFormat).value(u"lastLang"_s).toString(), u"uk"_s);
        disk.makeRoom();
        QCOMPARE(pushState(R"({"state":"idle","lang":"de"})").status, 200);
        QSettings stored(display.settingsFile(), QSettings::IniFormat);
        QCOMPARE(stored.value(u"lastLang"_s).toString(), u"de"_s);
        QCOMPARE(stored.value(u"boundSourceId"_s).toString(), u"a:1"_s);
        QCOMPARE(display.process().state(), QProcess::Running);
    }

    // Done on the settings sheet closes it only once the texts are stored.
    void sheetStaysOpenWhenTheSaveFails()
    {
        QTemporaryDir home;
        SmallDisk disk(home.filePath(u"config"_s), u"1m"_s);
        if (!disk.isMounted())
            QSKIP("tmpfs cannot be mounted here");
        auto settings = await(SettingsService::load(home.filePath(u"config"_s)));
        await(settings->update({ .displayName = u"Bar"_s }));

        SettingsSheetState sheet;
        sheet.setSettings(settings.get());
        QSignalSpy saved(&sheet, &SettingsSheetState::saved);
        QVERIFY(disk.fill(0));
        sheet.save(u"Terrace"_s, u"Hello"_s);
        QTRY_VERIFY(!sheet.saving());
        QCOMPARE(saved.count(), 0);
        QCOMPARE(settings->displayName(), u"Bar"_s);
        QCOMPARE(sheet.storedName(), u"Bar"_s);

        disk.makeRoom();
        sheet.save(u"Terrace"_s, u"Hello"_s);
        QTRY_COMPARE(saved.count(), 1);
        QCOMPARE(settings->displayName(), u"Terrace"_s);
        QCOMPARE(await(SettingsService::load(home.filePath(u"config"_s)))->welcomeTitle(), u"Hello"_s);
    }
};

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
