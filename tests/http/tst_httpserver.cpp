/*
 * Exercises HttpServer over raw sockets. Each test builds a fresh server on a free local port,
 * with echo as the request handler and refusal as the maker of error answers. It then speaks
 * HTTP/1.1 bytes to the server through RawClient. echo copies the parsed method, path, query, peer
 * and a custom header into response headers and returns the body, so tests see exactly what was
 * parsed. The tests cover keep-alive, pipelining order, chunked and split bodies, HEAD,
 * Connection: close, 100-continue, size limits, idle timeouts and which connection is dropped when
 * the server is full.
 */
#include "http/httpserver.h"
#include "support/rawhttp.h"

#include <QCoroTimer>
#include <QTest>

using namespace testsupport;

namespace {

// Counts handler calls across all tests; reset by the test that checks how many requests were
// handled.
int served = 0;

// Echoes what it parsed; "/slow" answers after a pause, "/throw" fails, "/large-answer" answers 256 KiB.
QCoro::Task<HttpResponse> echo(HttpRequest request)
{
    // Counted before the throw, so failing requests are counted too.
    ++served;
    if (request.path == "/throw")
        throw std::runtime_error("handler failed");
    if (request.path == "/slow") {
        QTimer timer;
        timer.start(150);
        co_await timer;
    }
    HttpResponse response;
    response.setHeader("X-Method", request.method);
    response.setHeader("X-Path", request.path);
    response.setHeader("X-Query", request.query);
    response.setHeader("X-Peer", request.peer.toString().toLatin1());
    // Looked up with odd capitals to check that header names match case-insensitively; "(none)"
    // marks an absent header.
    response.setHeader("X-Custom", request.header("x-CUSTOM").value_or("(none)"));
    // 256 KiB answers let one client fill the socket buffers quickly in the backpressure test.
    response.body = request.path == "/large-answer" ? QByteArray(256 * 1024, 'z') : request.body;
    co_return response;
}

// Passed to the server to build its own error answers. X-Refused shows that this path produced the
// response, and the body carries the code. For example, status 413 with code too_large gives body
// {"error":"too_large"}.
HttpResponse refusal(int status, const QByteArray &code)
{
    HttpResponse response;
    response.status = status;
    response.setHeader("X-Refused", "yes");
    response.body = "{\"error\":\"" + code + "\"}";
    return response;
}

} // namespace

class TestHttpServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<HttpServer> serve(HttpServer::Limits limits = {})
    {
        auto server = std::make_unique<HttpServer>(&echo, &refusal, limits);
        // Port 0 asks the system for a free port; tests read the chosen one from port().
        server->listen(QHostAddress::LocalHost, 0);
        return server;
    }

private Q_SLOTS:
    void keepAliveAndParsedParts()
    {
        auto server = serve();
        RawClient client(server->port());
        // The query is kept undecoded: %20 comes back as written.
        const RawResponse first = client.roundTrip(get("/a/b?x=1&y=%20", "X-Custom: hello\r\n"));
        QCOMPARE(first.status, 200);
        QCOMPARE(first.header("X-Method"), QByteArray("GET"));
        QCOMPARE(first.header("X-Path"), QByteArray("/a/b"));
        QCOMPARE(first.header("X-Query"), QByteArray("x=1&y=%20"));
        QCOMPARE(first.header("X-Peer"), QByteArray("127.0.0.1"));
        QCOMPARE(first.header("X-Custom"), QByteArray("hello"));
        QCOMPARE(first.header("Connection"), QByteArray("keep-alive"));

        const RawResponse second = client.roundTrip(post("/next", "body"));
        QCOMPARE(second.status, 200);
        QCOMPARE(second.body, QByteArray("body"));
        // Both requests travelled over one kept-alive connection.
        QCOMPARE(server->connectionCount(), 1);
    }

    void pipelinedAnsweredInOrder()
    {
        auto server = serve();
        RawClient client(server->port());
        // /slow pauses 150 ms, yet its answer must still come first, because pipelined answers
        // keep request order.
        client.send(post("/slow", "one") + post("/fast", "two") + get("/third"));
        const auto a = client.read();
        const auto b = client.read();
        const auto c = client.read();
        QVERIFY(a && b && c);
        QCOMPARE(a->body, QByteArray("one"));
        QCOMPARE(b->body, QByteArray("two"));
        QCOMPARE(c->header("X-Path"), QByteArray("/third"));
    }

    void chunkedBody()
    {
        auto server = serve();
        RawClient client(server->port());
        const RawResponse response = client.roundTrip(
            "POST /c HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n"
            "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n");
        QCOMPARE(response.status, 200);
        QCOMPARE(response.body, QByteArray("hello world"));
    }

    void bodyArrivingInPieces()
    {
        auto server = serve();
        RawClient client(server->port());
        // The head is split inside a header name and the body into two parts, with pauses so each
        // piece arrives as its own read.
        client.send("POST /p HTTP/1.1\r\nContent-Le");
        QTest::qWait(20);
        client.send("ngth: 6\r\n\r\nabc");
        QTest::qWait(20);
        client.send("def");
        const auto response = client.read();
        QVERIFY(response);
        QCOMPARE(response->body, QByteArray("abcdef"));
    }

    void headAnswerHasNoBody()
    {
        auto server = serve();
        RawClient client(server->port());
        client.send("HEAD /h HTTP/1.1\r\nHost: t\r\n\r\n");
        const auto head = client.read(5000, true);
        QVERIFY(head);
        QCOMPARE(head->header("Content-Length"), QByteArray("0"));
        // The connection stays in step: the next answer is read cleanly.
        QCOMPARE(client.roundTrip(post("/after", "ok")).body, QByteArray("ok"));
    }

    void closeWhenAsked()
    {
        auto server = serve();
        RawClient client(server->port());
        const RawResponse response = client.roundTrip("GET / HTTP/1.1\r\nConnection: close\r\n\r\n");
        QCOMPARE(response.header("Connection"), QByteArray("close"));
        QVERIFY(client.waitForClose());
    }

    void expectContinue()
    {
        auto server = serve();
        RawClient client(server->port());
        // The body is held back until the server sends its interim 100 answer.
        client.send("POST /e HTTP/1.1\r\nContent-Length: 2\r\nExpect: 100-continue\r\n\r\n");
        const auto interim = client.read();
        QVERIFY(interim);
        QCOMPARE(interim->status, 100);
        client.send("ok");
        const auto final = client.read();
        QVERIFY(final);
        QCOMPARE(final->body, QByteArray("ok"));
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("code");
        QTest::newRow("garbage") << QByteArray("HELLO THERE\r\n\r\n") << 400 << QByteArray("bad_request");
        QTest::newRow("bad header line") << QByteArray("GET / HTTP/1.1\r\nNo colon here\r\n\r\n") << 400
                                         << QByteArray("bad_request");
        // 17 KiB in one header exceeds the 16 KiB head limit; the next row puts the same size into
        // the path.
        QTest::newRow("head over 16 KiB")
            << QByteArray("GET / HTTP/1.1\r\nX-Big: " + QByteArray(17 * 1024, 'a') + "\r\n\r\n") << 431
            << QByteArray("header_too_large");
        QTest::newRow("long address") << QByteArray("GET /" + QByteArray(17 * 1024, 'a') + " HTTP/1.1\r\n\r\n")
                                      << 431 << QByteArray("header_too_large");
        // Refused from the announced length alone, before any body bytes are sent.
        QTest::newRow("huge body announced")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1000000000\r\n\r\n") << 413 << QByteArray("too_large");
        // The chunk size 900000 is hexadecimal, so the chunk is 9437184 bytes, more than the
        // 8388608-byte (8 MiB) body that largestBodyAllowed shows is accepted.
        QTest::newRow("chunked past the limit")
            << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n900000\r\n"
                          + QByteArray(0x900000, 'x') + "\r\n0\r\n\r\n")
            << 413 << QByteArray("too_large");
        // A handler exception becomes 500 with code internal.
        QTest::newRow("handler throws") << get("/throw") << 500 << QByteArray("internal");
    }

    void refusals()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QByteArray, code);
        auto server = serve();
        RawClient client(server->port());
        const RawResponse response = client.roundTrip(request);
        QCOMPARE(response.status, status);
        QCOMPARE(response.header("X-Refused"), QByteArray("yes"));
        QCOMPARE(response.body, "{\"error\":\"" + code + "\"}");
        // Only refusals other than 500 are required to close the connection.
        if (status != 500)
            QVERIFY(client.waitForClose());
    }

    void largestBodyAllowed()
    {
        auto server = serve();
        RawClient client(server->port());
        const QByteArray body(8 * 1024 * 1024, 'b');
        const RawResponse response = client.roundTrip(post("/big", body), 20000);
        QCOMPARE(response.status, 200);
        QCOMPARE(response.body.size(), body.size());
    }

    void idleConnectionIsClosed()
    {
        // The connection sends nothing and must be closed within 3 s, given a 300 ms idle timeout.
        auto server = serve({ .idleTimeout = std::chrono::milliseconds(300) });
        RawClient idle(server->port());
        QVERIFY(idle.waitForClose(3000));
    }

    void slowRequestIsClosed()
    {
        auto server = serve({ .idleTimeout = std::chrono::milliseconds(400) });
        RawClient slow(server->port());
        // Bytes keep coming, but the request never completes in time.
        const QByteArray request = get("/drip");
        bool closed = false;
        // Sends one byte every 60 ms and holds back the last, so bytes keep flowing but the
        // request never completes. The close therefore cannot come from silence alone.
        for (qsizetype i = 0; i < request.size() - 1 && !closed; ++i) {
            slow.send(request.mid(i, 1));
            closed = slow.waitForClose(60);
        }
        QVERIFY(closed || slow.waitForClose(1000));
    }

    void fullHouseDropsTheLongestIdle()
    {
        // With room for three connections, a fourth forces the server to drop one.
        auto server = serve({ .maxConnections = 3 });
        RawClient oldest(server->port());
        QTRY_COMPARE(server->connectionCount(), 1);
        // The pause makes oldest clearly older than the two that follow.
        QTest::qWait(50);
        RawClient second(server->port());
        RawClient third(server->port());
        QTRY_COMPARE(server->connectionCount(), 3);
        // Fresh requests on second and third leave oldest as the longest idle.
        second.roundTrip(get("/keep-busy-recently"));
        third.roundTrip(get("/keep-busy-recently"));

        RawClient newcomer(server->port());
        QCOMPARE(newcomer.roundTrip(get("/in")).status, 200);
        // The newcomer is served, and oldest, not second, is the one closed.
        QVERIFY(oldest.waitForClose(2000));
        QCOMPARE(second.roundTrip(get("/still")).status, 200);
        QCOMPARE(server->connectionCount(), 3);
    }

    void clientThatDoesNotReadIsNotServedFurther()
    {
        // Caps how much answer data may wait unsent on one connection.
        auto server = serve({ .maxUnsentBytes = 4096 });
        RawClient client(server->port());
        client.socket().setReadBufferSize(1); // reads nothing until asked; the kernel's window fills
        QByteArray requests;
        for (int i = 0; i < 200; ++i)
            requests += get("/large-answer");
        // Reset just before sending, so only this test's requests are counted.
        served = 0;
        client.send(requests);
        QTest::qWait(1000);
        // Only what the kernel's buffers hold was answered; 50 MiB are not waiting in memory.
        QVERIFY2(served < 100, QByteArray::number(served).constData());

        // Reading resumes. Every one of the 200 answers must still arrive in full, and the handler
        // must have run once per request.
        client.socket().setReadBufferSize(0);
        for (int i = 0; i < 200; ++i) {
            const auto answer = client.read(10000);
            QVERIFY(answer);
            QCOMPARE(answer->body.size(), 256 * 1024);
        }
        QCOMPARE(served, 200);
    }

    void fullHouseDropsTheOldestTricklerNotTheTill()
    {
        auto server = serve({ .maxConnections = 3 });
        RawClient older(server->port());
        QTest::qWait(30);
        RawClient till(server->port());
        // The till's request is served before younger connects; afterwards its connection sits
        // idle.
        QCOMPARE(till.roundTrip(get("/push")).status, 200);
        RawClient younger(server->port());
        QTRY_COMPARE(server->connectionCount(), 3);

        // Both trickle a head that never ends, each byte fresher than the
        // till's last request; the till's kept connection sits idle meanwhile.
        for (int i = 0; i < 15; ++i) {
            // The first round sends an unfinished head, and each later round adds one byte: 15
            // rounds, 20 ms apart.
            older.send(i ? "a" : "GET /never HTTP/1.1\r\nX-Pad: ");
            younger.send(i ? "a" : "GET /never HTTP/1.1\r\nX-Pad: ");
            QTest::qWait(20);
        }

        RawClient newcomer(server->port());
        // The server drops older, which connected and started trickling first, and keeps both the
        // idle till and younger.
        QCOMPARE(newcomer.roundTrip(get("/in")).status, 200);
        QVERIFY(older.waitForClose(2000));
        QCOMPARE(till.roundTrip(get("/push")).status, 200);
        QCOMPARE(younger.socket().state(), QAbstractSocket::ConnectedState);
        QCOMPARE(server->connectionCount(), 3);
    }
};

QTEST_GUILESS_MAIN(TestHttpServer)
#include "tst_httpserver.moc"
