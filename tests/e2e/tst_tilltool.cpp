/*
 * Runs the till command-line tool as a separate process against one display program and checks the
 * tool's printed answers, exit codes and stderr, and the files the display caches. initTestCase
 * starts the display in a temporary home and reads its six-digit pairing key from its settings
 * file. Every test shares that display and that key. The order of the tests matters.
 * demoPlaysToItsEnd binds the display to the demo till and caches its slides, the last row of
 * keyFromAnotherComputer expects that binding, and serveFolderFromAnotherComputer expects those
 * slides to be replaced. Both network tests launch the tool through OtherComputer and skip when it
 * is unavailable.
 */
#include "support/othercomputer.h"
#include "support/program.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

// Result of one tool run. exitCode stays -1 unless the process ended normally, so a crash or a
// timeout fails any comparison with 0 or 1.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Waits for lumaro-till to end while the event loop keeps running.
Run finish(QProcess &process, int timeoutMs = 60000)
{
    // If timeoutMs passes first, the process is left running. The check below then keeps exitCode
    // at -1, and whatever output is buffered so far is still returned.
    RawClient::wait(timeoutMs, [&] { return process.state() == QProcess::NotRunning; });
    Run run;
    if (process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// The statuses of the answers that lumaro-till printed, one per request.
QList<int> statuses(const QByteArray &out)
{
    // Matches one line per request, such as "GET /x -> 200". A "no answer" line still matches and
    // toInt turns it into 0, so the list length equals the number of requests printed.
    static const QRegularExpression answer(u"^(GET|POST) \\S+ -> (\\d+|no answer)"_s, QRegularExpression::MultilineOption);
    QList<int> found;
    for (const auto &match : answer.globalMatch(QString::fromUtf8(out)))
        found.append(match.captured(2).toInt());
    return found;
}

// Names of the regular files in the display's ads folder that match a wildcard such as *.jpg; used
// to see what the display has downloaded.
QStringList cached(const Program &display, const QString &pattern)
{
    return QDir(display.adsFolder()).entryList({ pattern }, QDir::Files);
}

} // namespace

// lumaro-till against the real program, as an integrator or a newcomer uses it.
class TestTillTool : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Created in initTestCase and shared by every test until the test object is destroyed.
    std::unique_ptr<Program> m_display;
    // The display's pairing key, read after start; later tests derive a wrong key from it and
    // check that neither key is echoed.
    QString m_key;

    // Path of the tool binary, fixed at build time through the LUMARO_TILL macro.
    static QString tool() { return QStringLiteral(LUMARO_TILL); }

private Q_SLOTS:
    void initTestCase()
    {
        // The display listens on the fixed Program::port. If something already answers there, the
        // tests would talk to it instead, so the run stops at once.
        QVERIFY2(!RawClient(Program::port).isConnected(), "port 7428 is taken by another program");
        m_display = std::make_unique<Program>(m_home.path());
        m_display->start(QStringLiteral(LUMARO_PROGRAM));
        QVERIFY(m_display->waitUntilServing());
        // The key the display generated on first start; the size check below also catches an empty
        // or absent value.
        m_key = QSettings(m_display->settingsFile(), QSettings::IniFormat).value(u"pairingKey"_s).toString();
        QCOMPARE(m_key.size(), 6);
    }

    void demoPlaysToItsEnd()
    {
        QProcess till;
        // With --lang uk the output is expected to contain the Cyrillic product name checked
        // below.
        till.start(tool(), { u"demo"_s, u"--step"_s, u"20"_s, u"--lang"_s, u"uk"_s });
        const Run run = finish(till);
        // stderr doubles as the failure message, so a failing run shows what the tool complained
        // about.
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QVERIFY2(run.err.isEmpty(), run.err.constData());

        // info, welcome, five lines, loyalty card, discount, service, paid, idle: every one answered 200.
        const QList<int> answers = statuses(run.out);
        // Twelve requests, matching the list in the comment above. A "no answer" line would appear
        // as 0 and fail the next check.
        QCOMPARE(answers.size(), 12);
        QCOMPARE(answers.count(200), answers.size());
        QVERIFY(run.out.contains("Капучино"));

        // The slides it served are in the display's cache, and the display is bound to the demo till.
        QTRY_COMPARE_WITH_TIMEOUT(cached(*m_display, u"*.jpg"_s).size(), 3, 10000);
        QCOMPARE(QSettings(m_display->settingsFile(), QSettings::IniFormat).value(u"boundSourceId"_s).toString(),
                 u"demo:1"_s);
    }

    void keyFromAnotherComputer_data()
    {
        // Each row gives the tool's extra options and whether LUMARO_KEY is set. It also gives the
        // expected exit code, the single expected HTTP status, and a phrase the one-line error
        // must contain; an empty phrase means stderr must be empty.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("environmentKey");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("advice");

        // With neither --key nor LUMARO_KEY the display answers 401.
        QTest::newRow("no key") << QStringList() << QString() << 1 << 401 << u"pass the six-digit code"_s;
        QTest::newRow("wrong key") << QStringList { u"--key"_s, u"wrong"_s } << QString() << 1 << 401 << u"Wrong pairing code"_s;
        // --key wins over the environment variable even when the environment holds the right key.
        QTest::newRow("wrong key over the right one in LUMARO_KEY")
            << QStringList { u"--key"_s, u"wrong"_s } << u"right"_s << 1 << 401 << u"Wrong pairing code"_s;
        // This column only decides whether LUMARO_KEY is set. The test always stores the real key
        // there, never the literal "right".
        QTest::newRow("right key in LUMARO_KEY") << QStringList() << u"right"_s << 0 << 200 << QString();
        // The demo above bound the display to its own till.
        QTest::newRow("right key, another till")
            << QStringList { u"--account"_s, u"9"_s } << u"right"_s << 1 << 409 << u"bound to another till"_s;
    }

    void keyFromAnotherComputer()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, environmentKey);
        QFETCH(int, exitCode);
        QFETCH(int, status);
        QFETCH(QString, advice);

        OtherComputer other;
        if (!other.isAvailable())
            QSKIP("another computer needs a network namespace, which needs root");
        // A key that is surely not the display's: its first digit moved on by one.
        QString wrongKey = m_key;
        // Example: key 583920 becomes 683920. A first digit 9 wraps round to 0.
        wrongKey[0] = QChar(u'0' + (m_key.at(0).digitValue() + 1) % 10);
        // Rows write the placeholder "wrong" in their options; it is replaced here by the derived
        // wrong key before launch.
        options.replaceInStrings(u"wrong"_s, wrongKey);

        QProcess till;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removed first, so a LUMARO_KEY inherited from the surrounding shell cannot reach rows
        // that expect none.
        env.remove(u"LUMARO_KEY"_s);
        if (!environmentKey.isEmpty())
            env.insert(u"LUMARO_KEY"_s, m_key);
        till.setProcessEnvironment(env);
        // The tool runs on the other computer and reaches the display through hostAddress(). It
        // makes a single info request.
        other.start(till, tool(), options + QStringList { u"--host"_s, other.hostAddress(), u"info"_s });
        const Run run = finish(till);

        QCOMPARE(run.exitCode, exitCode);
        // Exactly one request is made, so exactly one status must be printed.
        QCOMPARE(statuses(run.out), QList<int> { status });
        // When advice is expected, stderr must contain it and consist of exactly one line.
        if (advice.isEmpty())
            QVERIFY2(run.err.isEmpty(), run.err.constData());
        else
            QVERIFY2(run.err.contains(advice.toUtf8()) && run.err.count('\n') == 1, run.err.constData());
        // The key is never echoed, right or wrong.
        QVERIFY(!run.out.contains(m_key.toUtf8()) && !run.err.contains(m_key.toUtf8()));
        QVERIFY(!run.out.contains(wrongKey.toUtf8()) && !run.err.contains(wrongKey.toUtf8()));
    }

    // The till's computer serves the folder itself; the display fetches it from there.
    void serveFolderFromAnotherComputer()
    {
        OtherComputer other;
        if (!other.isAvailable())
            QSKIP("another computer needs a network namespace, which needs root");
        QTemporaryDir folder;
        // A failing QVERIFY inside the lambda returns from the lambda and records the failure.
        // Each QFile closes as it goes out of scope.
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write(u"Summer menu.png"_s, "\x89PNG\r\n\x1a\n-picture-");
        // 100000 filler bytes stand in the mp4 slot. notes.txt must be ignored by both the tool
        // and the display.
        write(u"clip.mp4"_s, QByteArray(100000, 'v'));
        write(u"notes.txt"_s, "not an ad");

        QProcess till;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"LUMARO_KEY"_s, m_key);
        till.setProcessEnvironment(env);
        other.start(till, tool(), { u"--host"_s, other.hostAddress(), u"ads"_s, u"--serve"_s, folder.path() });

        // The new playlist replaces the demo's slides.
        QTRY_VERIFY_WITH_TIMEOUT(cached(*m_display, u"*.png"_s).size() == 1 && cached(*m_display, u"*.mp4"_s).size() == 1
                                     && cached(*m_display, u"*.jpg"_s).isEmpty(),
                                 20000);
        // Alongside the .mp4 itself, the cache must also hold one file ending in .mp4.video.
        QCOMPARE(cached(*m_display, u"*.mp4.video"_s).size(), 1);
        QVERIFY(cached(*m_display, u"*.txt"_s).isEmpty());
        QVERIFY(till.state() == QProcess::Running); // still serving until stopped
        // The tool keeps serving until stopped. terminate asks it to end, and its output up to
        // then is checked below.
        till.terminate();
        const Run run = finish(till, 10000);
        QCOMPARE(statuses(run.out), QList<int> { 200 });
        // The space in the file name must appear percent-encoded in the printed address.
        QVERIFY(run.out.contains("/Summer%20menu.png"));
        QVERIFY(run.out.contains("Served clip.mp4"));
        QVERIFY(run.out.contains("Ctrl+C"));
        QVERIFY(!run.out.contains("notes.txt"));
    }
};

QTEST_GUILESS_MAIN(TestTillTool)
#include "tst_tilltool.moc"
