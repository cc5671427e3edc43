#include "support/httpfixture.h"
#include "support/program.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

struct CurlResult
{
    int status = 0;
    QByteArray body;
};

// Runs a program to its end while the event loop keeps serving this process's own servers.
QByteArray run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    RawClient::wait(30000, [&] { return process.state() == QProcess::NotRunning; });
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

} // namespace

// The till on another computer: a network namespace with its own address,
// joined to this one by a virtual cable.
class TestTillLink : public QObject
{
    Q_OBJECT

    QString m_namespace = u"lumaro-e2e-%1"_s.arg(getpid());
    QString m_hostLink = u"lmh%1"_s.arg(getpid());
    QString m_tillLink = u"lmt%1"_s.arg(getpid());
    // A subnet of our own on the virtual cable; the traffic never leaves this machine.
    const QString m_subnet = u"10.213.%1."_s.arg(getpid() % 250 + 1);
    const QString m_display = u"http://"_s + m_subnet + u"1:7428"_s;
    bool m_ready = false;

    bool ip(const QStringList &arguments)
    {
        int code = -1;
        run(u"ip"_s, arguments, &code);
        return code == 0;
    }

    CurlResult curl(const QString &target, const QStringList &options = {})
    {
        QStringList arguments { u"netns"_s, u"exec"_s, m_namespace, u"curl"_s, u"-s"_s, u"--max-time"_s, u"10"_s,
                                u"-o"_s, u"-"_s, u"-w"_s, u"\n%{http_code}"_s };
        arguments += options;
        arguments.append(m_display + target);
        const QByteArray out = run(u"ip"_s, arguments);
        const qsizetype split = out.lastIndexOf('\n');
        return CurlResult { out.mid(split + 1).toInt(), out.left(split) };
    }

    CurlResult post(const QString &target, const QByteArray &body, const QString &key)
    {
        QTemporaryFile file;
        file.open();
        file.write(body);
        file.flush();
        return curl(target, { u"-X"_s, u"POST"_s, u"-H"_s, u"X-Display-Key: "_s + key, u"-H"_s,
                              u"Content-Type: application/json"_s, u"--data-binary"_s, u"@"_s + file.fileName() });
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (geteuid() != 0)
            QSKIP("making a network namespace needs root");
        QVERIFY2(RawClient(Program::port).isConnected() == false, "port 7428 is taken by another program");
        QVERIFY(ip({ u"netns"_s, u"add"_s, m_namespace }));
        QVERIFY(ip({ u"link"_s, u"add"_s, m_hostLink, u"type"_s, u"veth"_s, u"peer"_s, u"name"_s, m_tillLink }));
        QVERIFY(ip({ u"link"_s, u"set"_s, m_tillLink, u"netns"_s, m_namespace }));
        QVERIFY(ip({ u"addr"_s, u"add"_s, m_subnet + u"1/24"_s, u"dev"_s, m_hostLink }));
        QVERIFY(ip({ u"link"_s, u"set"_s, m_hostLink, u"up"_s }));
        const QStringList inside { u"netns"_s, u"exec"_s, m_namespace, u"ip"_s };
        QVERIFY(ip(inside + QStringList { u"addr"_s, u"add"_s, m_subnet + u"2/24"_s, u"dev"_s, m_tillLink }));
        QVERIFY(ip(inside + QStringList { u"link"_s, u"set"_s, m_tillLink, u"up"_s }));
        QVERIFY(ip(inside + QStringList { u"link"_s, u"set"_s, u"lo"_s, u"up"_s }));
        m_ready = true;
    }

    void cleanupTestCase()
    {
        if (m_ready)
            ip({ u"netns"_s, u"del"_s, m_namespace });
        ip({ u"link"_s, u"del"_s, m_hostLink });
    }

    void tillOnAnotherComputer()
    {
        QTemporaryDir home;
        HttpFixture ads;
        ads.serve(u"/welcome.png"_s, Answer {});

        Program display(home.path());
        display.start(QStringLiteral(LUMARO_PROGRAM));
        QVERIFY(display.waitUntilServing());
        const QString key = QSettings(display.settingsFile(), QSettings::IniFormat).value(u"pairingKey"_s).toString();
        QCOMPARE(key.size(), 6);

        // Without the code the other computer is refused; with it, served.
        CurlResult result = curl(u"/v1/info"_s);
        QCOMPARE(result.status, 401);
        QCOMPARE(result.body, QByteArray(R"({"error":"bad_key"})"));
        result = curl(u"/v1/info?key="_s + key);
        QCOMPARE(result.status, 200);

        // The first push binds the display to its till.
        const QByteArray state = "{\"state\":\"idle\",\"lang\":\"uk\",\"ads\":{\"urls\":[\""
            + ads.url(u"/welcome.png"_s).toUtf8() + "\"],\"seconds\":5}}";
        result = post(u"/v1/state?account=a&tablet=1"_s, state, key);
        QCOMPARE(result.status, 200);
        QCOMPARE(result.body, QByteArray(R"({"ok":true,"logo":""})"));

        QByteArray image(64, 'x');
        image.replace(0, 4, "\x89PNG");
        result = post(u"/v1/logo?account=a&tablet=1"_s,
                      "{\"id\":\"brand\",\"data\":\"data:image/png;base64," + image.toBase64() + "\"}", key);
        QCOMPARE(result.status, 200);
        QCOMPARE(result.body, QByteArray(R"({"ok":true,"logo":"brand"})"));

        // Another till is refused, and cannot take the display over.
        result = post(u"/v1/state?account=b&tablet=2"_s, R"({"state":"idle"})", key);
        QCOMPARE(result.status, 409);
        QCOMPARE(result.body, QByteArray(R"({"error":"bound_to_other_pos"})"));

        QTRY_COMPARE_WITH_TIMEOUT(ads.hits(u"/welcome.png"_s), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(QDir(display.adsFolder()).entryList(QDir::Files).size() == 2, 10000);

        // A second copy gives way to the running one.
        Program second(home.path());
        second.start(QStringLiteral(LUMARO_PROGRAM));
        QVERIFY(RawClient::wait(20000, [&] { return second.process().state() == QProcess::NotRunning; }));
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);
        QCOMPARE(curl(u"/v1/info?key="_s + key).status, 200);

        // After a restart the binding, the language, the playlist and the logo are still there.
        display.stop();
        display.start(QStringLiteral(LUMARO_PROGRAM));
        QVERIFY(display.waitUntilServing());
        QSettings stored(display.settingsFile(), QSettings::IniFormat);
        QCOMPARE(stored.value(u"boundSourceId"_s).toString(), u"a:1"_s);
        QCOMPARE(stored.value(u"lastLang"_s).toString(), u"uk"_s);
        QCOMPARE(stored.value(u"pairingKey"_s).toString(), key);

        result = post(u"/v1/state?account=a&tablet=1"_s, state, key);
        QCOMPARE(result.status, 200);
        QCOMPARE(result.body, QByteArray(R"({"ok":true,"logo":"brand"})"));
        QCOMPARE(post(u"/v1/state?account=b&tablet=2"_s, R"({"state":"idle"})", key).status, 409);
        QTest::qWait(500);
        QCOMPARE(ads.hits(u"/welcome.png"_s), 1); // served from the cache, not fetched again
    }

    // Logs end up in support tickets and screenshots: with every category on,
    // neither the pairing key nor a mistyped one may be printed, whatever comes in.
    void pairingKeyNeverPrinted()
    {
        QTemporaryDir home;
        Program display(home.path());
        QProcessEnvironment logging;
        logging.insert(u"QT_LOGGING_RULES"_s, u"*=true"_s);
        logging.insert(u"QT_MESSAGE_PATTERN"_s, u"%{category}: %{message}"_s);
        display.start(QStringLiteral(LUMARO_PROGRAM), logging);
        QVERIFY(display.waitUntilServing());
        const QString key = QSettings(display.settingsFile(), QSettings::IniFormat).value(u"pairingKey"_s).toString();
        QCOMPARE(key.size(), 6);
        const QString typo = key.left(5) + QString::number((key.back().digitValue() + 1) % 10);
        const QByteArray idle = R"({"state":"idle"})";

        // The till, from another computer: the key in the header, the query, or both.
        QCOMPARE(curl(u"/v1/info?key="_s + key).status, 200);
        QCOMPARE(post(u"/v1/state?account=a&tablet=1&key="_s + key, idle, key).status, 200);
        QCOMPARE(post(u"/v1/state?account=a&tablet=1"_s, "{not json", key).status, 400);
        QCOMPARE(post(u"/v1/logo?account=a&tablet=1"_s, R"({"id":"x","data":"!"})", key).status, 400);
        QCOMPARE(post(u"/v1/state?account=b&tablet=2&key="_s + key, idle, key).status, 409);
        QCOMPARE(curl(u"/v1/nowhere?key="_s + key).status, 404);

        // On this computer no key is needed, but a till may send it anyway, even in a head too large.
        const QByteArray both = "/v1/info?key=" + key.toUtf8();
        const QByteArray header = "X-Display-Key: " + key.toUtf8() + "\r\n";
        QCOMPARE(RawClient(Program::port).roundTrip(get(both, header)).status, 200);
        QCOMPARE(RawClient(Program::port).roundTrip(get(both, header + "X-Pad: " + QByteArray(20000, 'x') + "\r\n")).status,
                 431);

        // Someone guessing, until held back; then even the right key is refused for a while.
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(curl(u"/v1/info?key="_s + typo).status, 401);
            QCOMPARE(post(u"/v1/state?account=a&tablet=1"_s, idle, typo).status, 401);
        }
        QCOMPARE(post(u"/v1/state?account=a&tablet=1"_s, idle, key).status, 429);

        display.stop();
        const QString output = QString::fromUtf8(display.process().readAllStandardOutput()
                                                 + display.process().readAllStandardError());
        QVERIFY2(output.contains(u"qt."_s), "the program printed nothing with every logging category on");
        for (const QString &secret : { key, typo }) {
            // A number of its own, not six digits inside an address or a longer number.
            const QRegularExpression printed(u"(?<![0-9A-Za-z])"_s + secret + u"(?![0-9])"_s);
            const QRegularExpressionMatch match = printed.match(output);
            QVERIFY2(!match.hasMatch(),
                     qPrintable(u"printed: "_s + output.mid(output.lastIndexOf(u'\n', match.capturedStart()) + 1, 200)));
        }
    }
};

QTEST_GUILESS_MAIN(TestTillLink)
#include "tst_tilllink.moc"
