// The whole request path: the input goes as raw bytes over a real loopback
// connection into the display server (HTTP parsing, routing, authorization,
// body decoding, the answer), and whatever comes back must be a run of
// well-formed HTTP responses, each with the CORS headers, none of them a 500.

#include "services/displayserver.h"
#include "services/settingsservice.h"
#include "support/await.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

DisplayServer *server = nullptr;

void fail(const char *what, const QByteArray &answer)
{
    std::fprintf(stderr, "%s\n--- answer ---\n%s\n", what, answer.constData());
    std::abort();
}

// Runs the event loop until done() holds; false after the time limit.
bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Checks every response in the answer; the last one may be cut short, since the
// client stops listening once the server has closed.
void checkAnswer(const QByteArray &answer)
{
    qsizetype at = 0;
    while (at < answer.size()) {
        if (!QByteArray("HTTP/1.1 ").startsWith(answer.mid(at, 9)))
            fail("an answer that is not an HTTP/1.1 response", answer.mid(at));
        const qsizetype headEnd = answer.indexOf("\r\n\r\n", at);
        if (headEnd < 0)
            return;
        const QByteArray head = answer.mid(at, headEnd - at);
        const int status = head.mid(9, 3).toInt();
        at = headEnd + 4;
        if (status == 100)
            continue;
        if (status < 200 || status > 599)
            fail("a response with an impossible status", head);
        if (status == 500)
            fail("a 500 for a request from the till", head);
        if (!head.contains("\r\nAccess-Control-Allow-Origin: *\r\n"))
            fail("a response without the CORS headers", head);
        qsizetype length = 0;
        const qsizetype field = head.indexOf("\r\nContent-Length: ");
        if (field >= 0)
            length = head.mid(field + 18, head.indexOf('\r', field + 2) - field - 18).toLongLong();
        else if (status != 204)
            fail("a response without a length", head);
        // A HEAD answer has the length of the body it leaves out; no body we send
        // begins like a status line.
        if (!answer.mid(at, 9).startsWith("HTTP/1.1 "))
            at += length;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "fuzz_http_request";
    static char *argv[] = { name, nullptr };
    new QCoreApplication(argc, argv);

    static QTemporaryDir folder;
    auto settings = testsupport::await(SettingsService::load(folder.path()));
    DisplayServer::Hooks hooks;
    hooks.onPayload = [](const DisplayPayload &) {};
    hooks.onLogo = [](QString, QByteArray) -> QCoro::Task<> { co_return; };
    hooks.logoId = [] { return QString(); };
    hooks.onFocus = []() -> QCoro::Task<> { co_return; };
    server = new DisplayServer(*settings.release(), hooks, 0);
    testsupport::await(server->start());
    if (!server->isListening()) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server->startError()));
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server->port());
    if (!runUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }, 5000))
        std::abort();

    QByteArray answer;
    QObject::connect(&client, &QTcpSocket::readyRead, [&] { answer += client.readAll(); });
    client.write(reinterpret_cast<const char *>(data), qint64(size));
    runUntil([&] { return client.bytesToWrite() == 0; }, 5000);
    // A few turns of the loop let the server answer pipelined requests before
    // it learns that the client has finished sending.
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::processEvents();
    ::shutdown(int(client.socketDescriptor()), SHUT_WR);

    // The server must close once the client has sent all it will.
    if (!runUntil([&] { return client.state() == QAbstractSocket::UnconnectedState; }, 10000))
        fail("the server kept the connection open", answer);
    answer += client.readAll();
    checkAnswer(answer);

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
