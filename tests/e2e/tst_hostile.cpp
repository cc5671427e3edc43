#include "support/procstatus.h"
#include "support/program.h"
#include "support/timedclient.h"

#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

#include <unistd.h>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

// AddressSanitizer holds freed memory back in quarantine, so under it the
// program's resident size no longer tells what the program still holds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool residentSizeShowsWhatIsHeld = false;
#else
constexpr bool residentSizeShowsWhatIsHeld = true;
#endif

const QByteArray pushed = R"({"ok":true,"logo":""})";

QByteArray orderPush(int lines)
{
    QByteArray items;
    for (int i = 0; i < lines; ++i)
        items += (i ? "," : "") + QByteArray(R"({"name":"Latte","qty":1,"unitPrice":4.5,"sum":4.5})");
    return post("/v1/state?account=till&tablet=1",
                R"({"state":"order","lang":"en","order":{"number":"7","items":[)" + items + R"(],"total":)"
                    + QByteArray::number(lines * 4.5) + "}}");
}

qint64 percentile(std::vector<qint64> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// Runs a program to its end while the event loop keeps running.
QByteArray run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    RawClient::wait(60000, [&] { return process.state() == QProcess::NotRunning; });
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

// One malformed or hostile request, and what the program must answer (0: anything or nothing).
struct Hostile
{
    QByteArray bytes;
    int status = 0;
    bool hangUp = false;
};

Hostile hostileRequest(QRandomGenerator &random, int index)
{
    const auto noise = [&](int size) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char &c : bytes)
            c = char(random.bounded(256));
        return bytes;
    };
    switch (index % 12) {
    case 0: // bytes that are no HTTP at all
        return { '\x7f' + noise(int(random.bounded(2000))), 400 };
    case 1: // a request line, then noise for headers
        return { "GET /v1/info HTTP/1.1\r\n\x01" + noise(int(random.bounded(500))).replace('\n', 'x') + "\r\n\r\n", 400 };
    case 2: // a head that never ends; the client gives up
        return { "POST /v1/state HTTP/1.1\r\nHost: d\r\nX-A: " + QByteArray(int(random.bounded(4000)), 'a'), 0, true };
    case 3: // a body cut short; the client gives up
        return { post("/v1/state", R"({"state":"idle"})").chopped(5), 0, true };
    case 4: // a head past its limit
        return { get("/v1/info", "X-Big: " + QByteArray(17 * 1024 + int(random.bounded(30000)), 'b') + "\r\n"), 431 };
    case 5: // a push whose body is noise, or JSON of the wrong shape
        return { post("/v1/state", random.bounded(2) ? noise(int(random.bounded(3000)))
                                                      : QByteArray(R"({"state":"dancing","order":[1,2]})")),
                 400 };
    case 6: // JSON nested far too deep
        return { post("/v1/state", QByteArray(50000 + int(random.bounded(50000)), '[')), 400 };
    case 7: // chunked encoding gone wrong
        return { "POST /v1/state HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n" + noise(20) + "\r\n", 400 };
    case 8: // a length that is no number, or two lengths that disagree
        return { random.bounded(2) ? QByteArray("POST /v1/state HTTP/1.1\r\nContent-Length: -5\r\n\r\n")
                                   : QByteArray("POST /v1/state HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 9\r\n\r\nabc"),
                 400 };
    case 9: // a logo upload that is no picture
        return { post("/v1/logo", R"({"id":"x","data":")" + noise(600).toBase64() + "\"}"), 400 };
    case 10: // an unknown place with a query full of escapes
        return { get("/v1/" + noise(40).toPercentEncoding() + "?key=%ZZ%00&account=%FF"), 404 };
    default: // a push whose text is not UTF-8
        return { post("/v1/state", "{\"state\":\"idle\",\"lang\":\"\xC3\x28\xFF\"}"), 400 };
    }
}

} // namespace

// The real program under attack from clients that are slow, greedy, broken or
// guessing; the till's pushes must still be served, and the program must come
// out of it as it went in.
class TestHostile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<Program> m_display;

    qint64 pid() { return m_display->process().processId(); }

    bool ip(const QStringList &arguments)
    {
        int code = -1;
        run(u"ip"_s, arguments, &code);
        return code == 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!RawClient(Program::port).isConnected(), "port 7428 is taken by another program");
        m_display = std::make_unique<Program>(m_home.path());
        m_display->start(QStringLiteral(LUMARO_PROGRAM));
        QVERIFY(m_display->waitUntilServing());
        RawClient till(Program::port);
        QCOMPARE(till.roundTrip(orderPush(1)).body, pushed);
    }

    void cleanupTestCase()
    {
        if (m_display)
            QCOMPARE(m_display->process().state(), QProcess::Running);
        m_display.reset();
    }

    void slowClients_data()
    {
        QTest::addColumn<int>("dripMs");
        QTest::newRow("a byte every few seconds") << 4000;
        // Each byte fresher than the till's last push: a rule that counts bytes as life keeps these.
        QTest::newRow("a byte every 50 ms") << 50;
    }

    // 500 clients send their heads a byte at a time, far more than the program
    // keeps connections for, while the till pushes every 100 ms. One that is cut
    // off comes back a few seconds later.
    void slowClients()
    {
        QFETCH(int, dripMs);
        constexpr int attackers = 500;
        const QByteArray head = "GET /v1/info HTTP/1.1\r\nHost: display\r\nX-Pad: ";
        QRandomGenerator random(500);
        QElapsedTimer clock;
        clock.start();

        struct Slow
        {
            std::unique_ptr<QTcpSocket> socket;
            qint64 nextAt = 0;
            qsizetype sent = 0;
        };
        int cutOff = 0;
        std::vector<Slow> slow(attackers);
        for (Slow &s : slow) {
            s.socket = std::make_unique<QTcpSocket>();
            connect(s.socket.get(), &QTcpSocket::disconnected, this, [&, socket = &s] {
                ++cutOff;
                // Cut off: come back a few seconds later, as an attacker would.
                socket->nextAt = clock.elapsed() + random.bounded(1000, 4000);
            });
            s.socket->connectToHost(QHostAddress::LocalHost, Program::port);
            s.nextAt = random.bounded(dripMs / 4, dripMs);
        }
        QTimer drip;
        connect(&drip, &QTimer::timeout, this, [&] {
            for (Slow &s : slow) {
                if (clock.elapsed() < s.nextAt)
                    continue;
                s.nextAt = clock.elapsed() + random.bounded(dripMs / 4, dripMs);
                if (s.socket->state() == QAbstractSocket::UnconnectedState) {
                    s.sent = 0;
                    s.socket->connectToHost(QHostAddress::LocalHost, Program::port);
                } else if (s.socket->state() == QAbstractSocket::ConnectedState) {
                    s.socket->write(s.sent < head.size() ? head.mid(s.sent, 1) : QByteArray("a"));
                    ++s.sent;
                }
            }
        });
        drip.start(20);
        QTest::qWait(4000);
        const int openBefore = int(std::count_if(slow.begin(), slow.end(), [](const Slow &s) {
            return s.socket->state() == QAbstractSocket::ConnectedState;
        }));

        // The till keeps its connection, as a browser does, and now and then opens a new one.
        TimedClient till(Program::port);
        std::vector<qint64> times;
        QList<QByteArray> wrong;
        int sent = 0;
        till.answered = [&](const TimedClient::Answer &answer) {
            times.push_back(answer.ms);
            if (answer.status != 200 || answer.body != pushed)
                wrong.append(QByteArray::number(answer.status) + ' ' + answer.body);
        };
        QTimer pushes;
        connect(&pushes, &QTimer::timeout, this, [&] {
            if (till.isBusy() || sent == 200)
                return;
            ++sent;
            till.send(orderPush(1 + sent % 20), sent % 10 == 0, 5000);
        });
        pushes.start(100);
        QVERIFY(RawClient::wait(60000, [&] { return sent == 200 && !till.isBusy(); }));
        pushes.stop();
        drip.stop();

        qInfo("slow clients: %d connected before the till came, %d cut off by the program", openBefore, cutOff);
        qInfo("till: %d pushes, answered in p50 %lld ms, p99 %lld ms, max %lld ms", int(times.size()),
              percentile(times, 0.5), percentile(times, 0.99), percentile(times, 1.0));
        QVERIFY2(wrong.isEmpty(), wrong.join(", ").constData());
        QCOMPARE(int(times.size()), 200);
        // The attack was real: the program was full and had to cut slow clients off.
        QVERIFY(cutOff > attackers - 128);
    }

    void hugeBody_data()
    {
        QTest::addColumn<bool>("streamsAtOnce");
        QTest::newRow("waits for the answer") << false;
        QTest::newRow("streams the body at once") << true;
    }

    // A gigabyte announced: refused at once, and the program reads none of it.
    void hugeBody()
    {
        QFETCH(bool, streamsAtOnce);
        const qint64 rssBefore = statusField(pid(), "VmRSS:");
        RawClient client(Program::port);
        QElapsedTimer clock;
        clock.start();
        client.send("POST /v1/state HTTP/1.1\r\nHost: display\r\nContent-Type: application/json\r\n"
                    "Content-Length: 1073741824\r\n\r\n");
        qint64 offered = 0;
        if (streamsAtOnce) {
            // Keeps writing for two seconds, as fast as the program takes it.
            const QByteArray chunk(1024 * 1024, '{');
            while (clock.elapsed() < 2000 && client.isConnected()) {
                if (client.socket().bytesToWrite() < chunk.size()) {
                    client.socket().write(chunk);
                    offered += chunk.size();
                }
                QTest::qWait(5);
            }
        }
        const auto answer = client.read(5000);
        QVERIFY(answer);
        qInfo("answered after %lld ms; %lld KiB of the body were taken from the client", clock.elapsed(), offered / 1024);
        QCOMPARE(answer->status, 413);
        QCOMPARE(answer->body, QByteArray(R"({"error":"too_large"})"));
        QVERIFY(client.waitForClose(10000));
        // Loopback takes a gigabyte in well under two seconds if anyone reads it.
        QVERIFY2(offered < 256 * 1024 * 1024, QByteArray::number(offered).constData());
        QVERIFY(statusField(pid(), "VmRSS:") < rssBefore + 16 * 1024);

        RawClient till(Program::port);
        QCOMPARE(till.roundTrip(orderPush(2)).body, pushed);
    }

    // 10,000 broken, random and half-sent requests, sixteen at a time.
    void malformedRequests()
    {
        // Warm up the way the flood goes, so that what the allocator keeps anyway is counted before.
        for (int i = 0; i < 100; ++i)
            RawClient(Program::port).roundTrip(orderPush(i % 30));
        QTest::qWait(500);
        const qint64 rssBefore = statusField(pid(), "VmRSS:");
        const qint64 filesBefore = openFiles(pid());

        QRandomGenerator random(10000);
        constexpr int total = 10000;
        int next = 0;
        int finished = 0;
        QList<QByteArray> wrong;
        std::vector<std::unique_ptr<TimedClient>> clients;
        std::function<void(TimedClient &)> start = [&](TimedClient &client) {
            if (next == total)
                return;
            const int index = next++;
            const Hostile hostile = hostileRequest(random, index);
            client.answered = [&, index, hostile](const TimedClient::Answer &answer) {
                ++finished;
                if (hostile.status && answer.status != hostile.status && wrong.size() < 10)
                    wrong.append(u"case %1: %2 instead of %3"_s.arg(index % 12).arg(answer.status).arg(hostile.status).toUtf8());
                // Not from inside the callback that is being replaced.
                QMetaObject::invokeMethod(&client, [&start, &client] { start(client); }, Qt::QueuedConnection);
            };
            client.send(hostile.bytes, true, hostile.hangUp ? 1000 : 5000, hostile.hangUp);
        };
        for (int i = 0; i < 16; ++i) {
            clients.push_back(std::make_unique<TimedClient>(Program::port));
            start(*clients.back());
        }
        QVERIFY(RawClient::wait(110000, [&] { return finished == total; }));
        QVERIFY2(wrong.isEmpty(), wrong.join("; ").constData());
        clients.clear();

        // Still answers as before, and has let go of what the flood took.
        RawClient till(Program::port);
        QCOMPARE(till.roundTrip(orderPush(3)).body, pushed);
        QCOMPARE(till.roundTrip(get("/v1/info")).status, 200);
        QVERIFY(RawClient::wait(10000, [&] { return openFiles(pid()) <= filesBefore + 1; }));
        const qint64 rssAfter = statusField(pid(), "VmRSS:");
        qInfo("memory before %lld KiB, after %lld KiB; open files %lld, after %lld", rssBefore, rssAfter,
              filesBefore, openFiles(pid()));
        if (residentSizeShowsWhatIsHeld)
            QVERIFY2(rssAfter < rssBefore + std::max<qint64>(8 * 1024, rssBefore / 10),
                     qPrintable(u"%1 -> %2 KiB"_s.arg(rssBefore).arg(rssAfter)));
    }

    // A client pipelines requests as fast as it can and never reads an answer:
    // the answers it leaves unread must not pile up in the program.
    void pipelineNeverRead()
    {
        for (int i = 0; i < 50; ++i)
            RawClient(Program::port).roundTrip(orderPush(i % 30));
        QTest::qWait(500);
        const qint64 rssBefore = statusField(pid(), "VmRSS:");
        RawClient greedy(Program::port);
        greedy.socket().setReadBufferSize(1); // and the kernel's window closes soon after
        QByteArray burst;
        for (int i = 0; i < 2000; ++i)
            burst += get("/v1/info");
        qint64 offered = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 8000 && greedy.isConnected()) {
            if (greedy.socket().bytesToWrite() < burst.size()) {
                greedy.socket().write(burst);
                offered += burst.size();
            }
            QTest::qWait(5);
        }
        const qint64 rssDuring = statusField(pid(), "VmRSS:");
        qInfo("offered %lld KiB of requests; memory %lld -> %lld KiB", offered / 1024, rssBefore, rssDuring);
        // Answers still in flight and what the allocator keeps stay well under this;
        // answers piling up pass it within seconds.
        if (residentSizeShowsWhatIsHeld)
            QVERIFY2(rssDuring < rssBefore + 64 * 1024, qPrintable(u"%1 -> %2 KiB"_s.arg(rssBefore).arg(rssDuring)));

        // Meanwhile and afterwards the till is served.
        RawClient till(Program::port);
        QCOMPARE(till.roundTrip(orderPush(2)).body, pushed);
    }

    // Guessing the pairing code from another computer.
    void pairingBruteForce()
    {
        if (geteuid() != 0)
            QSKIP("making a network namespace needs root");
        const QString space = u"lumaro-guess-%1"_s.arg(getpid());
        const QString hostLink = u"lgh%1"_s.arg(getpid());
        const QString guestLink = u"lgg%1"_s.arg(getpid());
        const QString subnet = u"10.214.%1."_s.arg(getpid() % 250 + 1);
        const QStringList inside { u"netns"_s, u"exec"_s, space, u"ip"_s };
        QVERIFY(ip({ u"netns"_s, u"add"_s, space }));
        const auto cleanup = qScopeGuard([&] {
            ip({ u"netns"_s, u"del"_s, space });
            ip({ u"link"_s, u"del"_s, hostLink });
        });
        QVERIFY(ip({ u"link"_s, u"add"_s, hostLink, u"type"_s, u"veth"_s, u"peer"_s, u"name"_s, guestLink }));
        QVERIFY(ip({ u"link"_s, u"set"_s, guestLink, u"netns"_s, space }));
        QVERIFY(ip({ u"addr"_s, u"add"_s, subnet + u"1/24"_s, u"dev"_s, hostLink }));
        QVERIFY(ip({ u"link"_s, u"set"_s, hostLink, u"up"_s }));
        QVERIFY(ip(inside + QStringList { u"addr"_s, u"add"_s, subnet + u"2/24"_s, u"dev"_s, guestLink }));
        QVERIFY(ip(inside + QStringList { u"addr"_s, u"add"_s, subnet + u"3/24"_s, u"dev"_s, guestLink }));
        QVERIFY(ip(inside + QStringList { u"link"_s, u"set"_s, guestLink, u"up"_s }));

        const QString key = QSettings(m_display->settingsFile(), QSettings::IniFormat).value(u"pairingKey"_s).toString();
        QCOMPARE(key.size(), 6);
        const QString display = u"http://"_s + subnet + u"1:7428"_s;
        // Every answer as its body (unless dropped) and status on a line of its own.
        const auto curl = [&](const QString &from, const QStringList &targets, const QStringList &options = {},
                              bool dropBodies = false) {
            QStringList arguments { u"netns"_s, u"exec"_s, space, u"curl"_s, u"-s"_s, u"--max-time"_s, u"20"_s,
                                    u"--interface"_s, subnet + from, u"-w"_s, u" %{http_code}\n"_s };
            arguments += options;
            for (const QString &target : targets)
                arguments += dropBodies ? QStringList { u"-o"_s, u"/dev/null"_s, display + target }
                                        : QStringList { display + target };
            QList<QByteArray> lines = run(u"ip"_s, arguments).split('\n');
            lines.removeAll(QByteArray());
            return lines;
        };

        // 200 guesses, twenty at a time, none of them right.
        QStringList guesses;
        for (int i = 0; guesses.size() < 200; ++i) {
            const QString guess = QString::number(100000 + (key.toInt() - 100000 + 1 + i * 4493) % 900000);
            if (guess != key)
                guesses.append(u"/v1/info?key="_s + guess);
        }
        const QList<QByteArray> answers = curl(u"2"_s, guesses, { u"--parallel"_s, u"--parallel-max"_s, u"20"_s }, true);
        QCOMPARE(answers.size(), 200);
        QCOMPARE(answers.count(" 401"), 10);
        QCOMPARE(answers.count(" 429"), 190);

        // The right code does not get the guesser in while it is held back...
        QCOMPARE(curl(u"2"_s, { u"/v1/info?key="_s + key }),
                 QList<QByteArray> { R"({"error":"too_many_attempts"} 429)" });
        // ...while the till on another address, and one on the display's own computer, go on.
        const QList<QByteArray> till = curl(u"3"_s, { u"/v1/state?account=till&tablet=1&key="_s + key },
                                             { u"-H"_s, u"Content-Type: application/json"_s, u"--data-binary"_s,
                                               uR"({"state":"idle"})"_s });
        QCOMPARE(till, QList<QByteArray> { pushed + " 200" });
        RawClient local(Program::port);
        QCOMPARE(local.roundTrip(orderPush(1)).body, pushed);
    }
};

QTEST_GUILESS_MAIN(TestHostile)
#include "tst_hostile.moc"
