/*
 * Serves the answers a test registered, one request per connection. onConnection gathers each
 * socket's bytes until the request head is complete, counts the request target in m_hits and hands
 * it to respond. respond looks up the answer (404 when there is none) and writes it from timers,
 * so delays, pieces and cut-off bodies can be staged. Only the head is read; a request body is
 * ignored.
 */
#include "httpfixture.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace testsupport {

HttpFixture::HttpFixture()
{
    // Port 0 lets the system pick a free port; url reads it back through serverPort.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("the test HTTP server cannot listen");
    connect(&m_server, &QTcpServer::newConnection, this, &HttpFixture::onConnection);
}

QString HttpFixture::url(const QString &pathAndQuery) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(pathAndQuery);
}

void HttpFixture::serve(const QString &pathAndQuery, const Answer &answer)
{
    m_answers.insert(pathAndQuery, answer);
}

void HttpFixture::redirect(const QString &from, const QString &to, int status)
{
    Answer answer;
    answer.status = status;
    answer.contentType = "text/html";
    answer.body = "moved";
    answer.location = to.toUtf8();
    serve(from, answer);
}

int HttpFixture::hits(const QString &pathAndQuery) const
{
    return m_hits.value(pathAndQuery);
}

int HttpFixture::totalHits() const
{
    int total = 0;
    for (const int count : m_hits)
        total += count;
    return total;
}

void HttpFixture::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The buffer is shared by every readyRead of this socket, so a head split across several
        // reads is joined before it is parsed.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // "GET /path?query HTTP/1.1"
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QString target = requestLine.size() >= 2 ? QString::fromUtf8(requestLine[1]) : QString();
            buffer->clear();
            // Later bytes on this connection are ignored, so each connection serves exactly one
            // request.
            disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
            // Counted before respond, so 404s and silent answers count too; the target includes
            // the query and must match a served key exactly.
            ++m_hits[target];
            respond(socket, target);
        });
    }
}

void HttpFixture::respond(QTcpSocket *socket, const QString &target)
{
    Answer answer;
    if (m_answers.contains(target)) {
        answer = m_answers.value(target);
    } else {
        answer.status = 404;
        answer.contentType = "text/plain";
        answer.body = "not found";
    }
    // A silent answer leaves the socket open until the client closes it; the disconnected
    // connection then deletes it.
    if (answer.silent)
        return;

    QPointer<QTcpSocket> guarded(socket);
    QTimer::singleShot(answer.delayMs, socket, [guarded, answer] {
        // Content-Length always gives the whole body, even when stopAfter sends less, so the
        // client sees a short body.
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\n"
                          + "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n"
                          + "Connection: close\r\n";
        if (!answer.contentType.isEmpty())
            head += "Content-Type: " + answer.contentType + "\r\n";
        if (!answer.location.isEmpty())
            head += "Location: " + answer.location + "\r\n";
        guarded->write(head + "\r\n");

        const QByteArray body = answer.stopAfter >= 0 ? answer.body.left(answer.stopAfter) : answer.body;
        const bool cut = answer.stopAfter >= 0;
        const int pieces = std::max(1, answer.chunks);
        // Rounds up: a 7-byte body in 3 chunks gives pieces of 3, 3 and 1 bytes, sent at 0,
        // chunkGapMs and twice chunkGapMs after the head.
        const qsizetype size = (body.size() + pieces - 1) / pieces;
        for (int i = 0; i < pieces; ++i) {
            const QByteArray piece = body.mid(i * size, size);
            const bool last = i == pieces - 1;
            QTimer::singleShot(i * answer.chunkGapMs, guarded.data(), [guarded, piece, last, cut, answer] {
                if (!guarded)
                    return;
                guarded->write(piece);
                // The connection stays open after the last piece only when the body was cut and
                // hangUp is false.
                if (last && (!cut || answer.hangUp))
                    guarded->disconnectFromHost();
            });
        }
    });
}

} // namespace testsupport
