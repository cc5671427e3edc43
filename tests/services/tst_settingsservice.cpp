/*
 * Exercises SettingsService on a real settings.ini in a temporary folder, loading it through the
 * load coroutine and reloading it to check what reached the disk. The tests cover first-start
 * defaults, the six-digit pairing code, partial updates and the changed signal, binding, and the
 * language memory that writes without notifying. They also cover damaged files, write failures
 * caused by a directory or a file-size limit, and a helper writer process killed mid-write. Each
 * test starts from an empty folder because init clears the shared temporary directory.
 */
#include "services/settingsservice.h"
#include "support/await.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// Blocks until the load coroutine finishes, so any SettingsError it throws comes out of this call.
std::unique_ptr<SettingsService> load(const QString &folder)
{
    return testsupport::await(SettingsService::load(folder));
}

// A failed open makes QVERIFY return only from this helper; the calling test carries on.
void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing file reads as empty, which lets a test expect no .damaged file by comparing with
    // an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isPairingCode(const QString &code)
{
    // Six digits with no leading zero: 100000 to 999999, which is 900000 codes.
    static const QRegularExpression sixDigits(u"^[1-9][0-9]{5}$"_s);
    return sixDigits.match(code).hasMatch();
}

} // namespace

class TestSettingsService : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString folder() const { return m_dir.path(); }
    QString file() const { return m_dir.filePath(u"settings.ini"_s); }

private Q_SLOTS:
    void init()
    {
        // m_dir lives for the whole run, so every test first empties and recreates it.
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
    }

    void firstStartHasDefaults()
    {
        // The nested folder does not exist yet, so load has to create it.
        const QString nested = folder() + u"/a/b"_s;
        auto settings = load(nested);
        QVERIFY(isPairingCode(settings->pairingKey()));
        QVERIFY(!settings->isBound());
        QCOMPARE(settings->boundSourceId(), QString());
        QCOMPARE(settings->accentColor(), 0xFF1F6FEBu);
        QCOMPARE(settings->paidSeconds(), 8);
        QVERIFY(settings->fullscreen());
        QVERIFY(settings->autostart());
        QCOMPARE(settings->welcomeTitle(), QString());
        QCOMPARE(settings->displayName(), QString());
        QCOMPARE(settings->lastLang(), QString());
        // The code is stored, so the next start keeps it.
        QCOMPARE(load(nested)->pairingKey(), settings->pairingKey());
    }

    void storedKey_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("expected"); // empty: a fresh code
        // Only an empty code is replaced. Anything else stored, even text or a code with a leading
        // zero, is used as it is.
        QTest::newRow("empty code is replaced") << QByteArray("pairingKey=\n") << QString();
        QTest::newRow("odd code is kept") << QByteArray("pairingKey=abc\n") << u"abc"_s;
        QTest::newRow("code is kept") << QByteArray("pairingKey=012345\n") << u"012345"_s;
    }

    void storedKey()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, expected);
        writeFile(file(), "[General]\n" + stored);
        auto settings = load(folder());
        if (expected.isEmpty())
            QVERIFY(isPairingCode(settings->pairingKey()));
        else
            QCOMPARE(settings->pairingKey(), expected);
    }

    void keysAreUniformlyDrawn()
    {
        auto settings = load(folder());
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            testsupport::await(settings->regenerateKey());
            QVERIFY(isPairingCode(settings->pairingKey()));
            seen.insert(settings->pairingKey());
        }
        // The expected number of repeated pairs is about 200*199/2/900000, roughly 0.02, so more
        // than ten repeats would point to a skewed draw.
        QVERIFY(seen.size() > 190); // 200 draws from 900000 codes barely ever repeat
    }

    void updateTrimsAndPersists()
    {
        auto settings = load(folder());
        QSignalSpy spy(settings.get(), &SettingsService::changed);
        // Text values are trimmed: the name becomes Bar 1, and an all-space title becomes empty.
        testsupport::await(settings->update({ .displayName = u"  Bar 1 \t"_s,
                                          .welcomeTitle = u"   "_s,
                                          .accentColor = 0xFFE91E63u,
                                          .paidSeconds = 15,
                                          .fullscreen = false,
                                          .autostart = false }));
        // One update emits changed once, however many values it sets.
        QCOMPARE(spy.count(), 1);
        auto reloaded = load(folder());
        QCOMPARE(reloaded->displayName(), u"Bar 1"_s);
        QCOMPARE(reloaded->welcomeTitle(), QString());
        QCOMPARE(reloaded->accentColor(), 0xFFE91E63u);
        QCOMPARE(reloaded->paidSeconds(), 15);
        QVERIFY(!reloaded->fullscreen());
        QVERIFY(!reloaded->autostart());
    }

    void updateWithNothingStillNotifies()
    {
        auto settings = load(folder());
        const QByteArray before = readFile(file());
        QSignalSpy spy(settings.get(), &SettingsService::changed);
        // changed is emitted even when nothing is given, yet the file's bytes stay the same.
        testsupport::await(settings->update({}));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(readFile(file()), before);
    }

    void updateTouchesOnlyGivenValues()
    {
        auto settings = load(folder());
        testsupport::await(settings->update({ .displayName = u"Front"_s, .paidSeconds = 3 }));
        // Fields left out of an update keep their value, and fullscreen keeps its default.
        testsupport::await(settings->update({ .paidSeconds = 30 }));
        QCOMPARE(settings->displayName(), u"Front"_s);
        QCOMPARE(settings->paidSeconds(), 30);
        QVERIFY(settings->fullscreen());
    }

    void bindAndUnbind()
    {
        auto settings = load(folder());
        const QString firstKey = settings->pairingKey();
        QSignalSpy spy(settings.get(), &SettingsService::changed);

        testsupport::await(settings->bind(PosSource {}));
        // The bound id joins the source's two parts with a colon, so an empty source still binds
        // as :.
        QCOMPARE(settings->boundSourceId(), u":"_s);
        QVERIFY(settings->isBound());
        QCOMPARE(spy.count(), 1);

        testsupport::await(settings->bind(PosSource { u"acc"_s, u"tab"_s }));
        QCOMPARE(load(folder())->boundSourceId(), u"acc:tab"_s);

        testsupport::await(settings->unbind());
        // Each bind and the unbind emitted changed once. Unbinding also draws a new pairing code.
        QCOMPARE(spy.count(), 3);
        QVERIFY(!settings->isBound());
        QVERIFY(isPairingCode(settings->pairingKey()));
        QVERIFY(settings->pairingKey() != firstKey);
        QVERIFY(!load(folder())->isBound());
    }

    void unbindWhileUnboundMakesNewCode()
    {
        auto settings = load(folder());
        const QString key = settings->pairingKey();
        QSignalSpy spy(settings.get(), &SettingsService::changed);
        testsupport::await(settings->unbind());
        QCOMPARE(spy.count(), 1);
        QVERIFY(settings->pairingKey() != key);
    }

    void rememberLang()
    {
        auto settings = load(folder());
        QSignalSpy spy(settings.get(), &SettingsService::changed);
        const QByteArray before = readFile(file());
        // An empty language writes nothing to the file.
        testsupport::await(settings->rememberLang(QString()));
        QCOMPARE(readFile(file()), before);
        testsupport::await(settings->rememberLang(u"uk"_s));
        QCOMPARE(load(folder())->lastLang(), u"uk"_s);
        const QFileInfo written(file());
        const QByteArray after = readFile(file());
        // Storing the language it already has leaves the file byte for byte the same.
        testsupport::await(settings->rememberLang(u"uk"_s));
        QCOMPARE(readFile(file()), after);
        // The comparison is case-sensitive, so UK replaces uk.
        testsupport::await(settings->rememberLang(u"UK"_s));
        QCOMPARE(settings->lastLang(), u"UK"_s);
        // None of the rememberLang calls emits changed.
        QCOMPARE(spy.count(), 0);
    }

    void damagedFileGivesDefaults_data()
    {
        QTest::addColumn<bool>("setAside");
        QTest::addColumn<QByteArray>("contents");
        // Rows that QSettings can parse leave no .damaged file; only the damaged-lines row is
        // expected to be set aside. In every row, each value falls back to its default.
        QTest::newRow("wrong types") << false << QByteArray(
            "[General]\npaidSeconds=abc\nfullscreen=maybe\nautostart=1\naccentColor=blue\n"
            "displayName=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x18)\nwelcomeTitle=a, b\n");
        // Numbers too large for their setting are ignored just like values of the wrong type.
        QTest::newRow("out of range") << false << QByteArray("[General]\npaidSeconds=99999999999\naccentColor=99999999999\n");
        QTest::newRow("damaged lines") << true << QByteArray(
            "[General\npaidSeconds\n=\n\xff\xfe\x00garbage\npaidSeconds=\"unterminated\n[\nfullscreen=\n");
        QTest::newRow("binary noise") << false << QByteArray("\x00\x01\x02[\xc3\x28]\x1b=\n=\x80\x81", 13);
    }

    void damagedFileGivesDefaults()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, setAside);
        writeFile(file(), contents);
        auto settings = load(folder());
        // A file QSettings cannot parse is kept beside the clean one it gets.
        QCOMPARE(readFile(file() + u".damaged"_s), setAside ? contents : QByteArray());
        QCOMPARE(settings->paidSeconds(), 8);
        QVERIFY(settings->fullscreen());
        QVERIFY(settings->autostart());
        QCOMPARE(settings->accentColor(), 0xFF1F6FEBu);
        QCOMPARE(settings->displayName(), QString());
        QCOMPARE(settings->welcomeTitle(), QString());
        QVERIFY(isPairingCode(settings->pairingKey()));

        // The damaged file does not block later writes.
        testsupport::await(settings->update({ .paidSeconds = 12, .fullscreen = false }));
        auto reloaded = load(folder());
        QCOMPARE(reloaded->paidSeconds(), 12);
        QVERIFY(!reloaded->fullscreen());
        // The pairing code chosen during the damaged load was written out, so a reload keeps it.
        QCOMPARE(reloaded->pairingKey(), settings->pairingKey());
    }

    void signedColourIsTheSameColour()
    {
        // -14716949 is 0xFF1F6FEB read as a signed 32-bit number (4280250347 - 4294967296), so it
        // loads as the same unsigned colour.
        writeFile(file(), "[General]\naccentColor=-14716949\n");
        QCOMPARE(load(folder())->accentColor(), 0xFF1F6FEBu);
    }

    void failedWriteReachesTheCaller()
    {
        auto settings = load(folder());
        const QString key = settings->pairingKey();
        // A folder where the file belongs cannot be replaced, not even by root.
        QVERIFY(QFile::remove(file()));
        // With a directory at the file's path, each write must throw SettingsError rather than
        // fail silently.
        QVERIFY(QDir().mkdir(file()));
        QVERIFY_THROWS_EXCEPTION(SettingsError, testsupport::await(settings->update({ .displayName = u"x"_s })));
        QVERIFY_THROWS_EXCEPTION(SettingsError, testsupport::await(settings->bind(PosSource { u"a"_s, u"b"_s })));
        // regenerateKey also writes, so it throws in the same way as update and bind.
        QVERIFY_THROWS_EXCEPTION(SettingsError, testsupport::await(settings->regenerateKey()));

        // Once the disk is fine again, writing works again in the same run.
        QVERIFY(QDir().rmdir(file()));
        testsupport::await(settings->update({ .displayName = u"back"_s }));
        QCOMPARE(load(folder())->displayName(), u"back"_s);
    }

    void fullDiskKeepsWhatWasStored()
    {
        auto settings = load(folder());
        testsupport::await(settings->update({ .displayName = u"before"_s }));
        const QString key = settings->pairingKey();

        // A file-size limit makes every write fail the way a full disk does.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous {};
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit tiny = previous;
        // 16 bytes is less than the settings file already holds, so the write cannot complete.
        tiny.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &tiny);
        bool threw = false;
        try {
            testsupport::await(settings->update({ .displayName = u"a name far too long to fit"_s }));
        } catch (const SettingsError &) {
            threw = true;
        }
        // The old limit goes back before any QVERIFY, because a failing check returns at once and
        // would leave the limit in place.
        setrlimit(RLIMIT_FSIZE, &previous);
        QVERIFY(threw);
        // A failed write leaves both the in-memory values and the stored file as they were.
        QCOMPARE(settings->displayName(), u"before"_s);
        QCOMPARE(settings->pairingKey(), key);
        QCOMPARE(load(folder())->displayName(), u"before"_s);

        testsupport::await(settings->update({ .displayName = u"after"_s }));
        auto reloaded = load(folder());
        QCOMPARE(reloaded->displayName(), u"after"_s);
        QCOMPARE(reloaded->pairingKey(), key);
    }

    void unusableFolderFailsToLoad()
    {
        writeFile(m_dir.filePath(u"plain-file"_s), "x");
        // A path below a regular file cannot become a folder, so load throws.
        QVERIFY_THROWS_EXCEPTION(SettingsError, load(m_dir.filePath(u"plain-file/settings"_s)));
    }

    void killedWriterLeavesOldOrNewFile()
    {
        auto first = load(folder());
        const QString key = first->pairingKey();
        first.reset();

        // A valid value is a number, a dash and a run of x's.
        static const QRegularExpression value(u"^(\\d+)-x+$"_s);
        for (int round = 0; round < 12; ++round) {
            QProcess writer;
            writer.start(QStringLiteral(SETTINGS_WRITER), { folder() });
            // A kill can leave QSettings' lock file empty; the next writer clears it
            // at once rather than waiting 30 seconds for it to count as stale.
            QVERIFY(writer.waitForReadyRead(10000));
            // The kill lands 5 to 59 ms after the writer's first output, since bounded excludes
            // its upper end, so it hits varying points of a write.
            QTest::qWait(QRandomGenerator::global()->bounded(5, 60));
            writer.kill();
            QVERIFY(writer.waitForFinished(10000));

            auto settings = load(folder());
            // Across all twelve rounds the reloaded pairing code stays the one from the first
            // load.
            QCOMPARE(settings->pairingKey(), key);
            const auto name = value.match(settings->displayName());
            const auto title = value.match(settings->welcomeTitle());
            QVERIFY2(name.hasMatch() && title.hasMatch(), "a value was torn");
            // The full match minus the number leaves the dash plus 65536 x's, 65537 characters, so
            // a truncated value fails here.
            QCOMPARE(name.capturedLength(0) - name.capturedLength(1), 65537);
            QCOMPARE(title.capturedLength(0) - title.capturedLength(1), 65537);
            // The title is written right after the name: equal, or one round behind.
            const qint64 difference = name.captured(1).toLongLong() - title.captured(1).toLongLong();
            QVERIFY(difference == 0 || difference == 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsService)
#include "tst_settingsservice.moc"
