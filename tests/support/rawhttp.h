/*
 * Gives tests an HTTP client that appears to block. RawClient connects in its constructor and send
 * writes raw bytes. read then polls through wait until take can cut one complete response off the
 * front of m_buffer. Bytes past that response stay buffered for the next read, so pipelined
 * answers come out one per call. post and get build the request bytes with a fixed Host header.
 */
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QTcpSocket>
#include <QTest>

#include <functional>
#include <optional>

// A plain TCP client that speaks HTTP/1.1 byte by byte, so tests control
// exactly what goes on the wire and see exactly what comes back. It waits by
// running the event loop, so a server in the same thread keeps serving.
namespace testsupport {

struct RawResponse
{
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Names are matched without regard to case, and the first matching header wins.
    std::optional<QByteArray> header(QByteArrayView name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return std::nullopt;
    }
};

class RawClient
{
public:
    explicit RawClient(quint16 port, const QHostAddress &host = QHostAddress::LocalHost)
    {
        m_socket.connectToHost(host, port);
        // Returns after at most 5 s whether or not the connection was made; isConnected tells
        // which.
        wait(5000, [this] {
            return m_socket.state() != QAbstractSocket::ConnectingState
                && m_socket.state() != QAbstractSocket::HostLookupState;
        });
    }

    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    QTcpSocket &socket() { return m_socket; }

    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }

    // Reads one response; HEAD answers carry no body whatever their length says.
    std::optional<RawResponse> read(int timeoutMs = 5000, bool headOnly = false)
    {
        std::optional<RawResponse> response;
        wait(timeoutMs, [&] {
            m_buffer += m_socket.readAll();
            response = take(headOnly);
            return response.has_value() || m_socket.state() != QAbstractSocket::ConnectedState;
        });
        // Bytes that arrived with the close, or after the last poll, get one more try before read
        // gives up with no response.
        if (!response) {
            m_buffer += m_socket.readAll();
            response = take(headOnly);
        }
        return response;
    }

    // True when the server closed the connection within the time.
    bool waitForClose(int timeoutMs = 5000)
    {
        return wait(timeoutMs, [this] {
            m_buffer += m_socket.readAll();
            return m_socket.state() != QAbstractSocket::ConnectedState;
        });
    }

    RawResponse roundTrip(const QByteArray &request, int timeoutMs = 5000)
    {
        send(request);
        // When no complete answer arrives, this gives a RawResponse with status 0.
        return read(timeoutMs).value_or(RawResponse {});
    }

    static bool wait(int timeoutMs, const std::function<bool()> &done)
    {
        QElapsedTimer clock;
        clock.start();
        // done is checked before the clock, so a condition that is already true returns at once.
        // Otherwise it is polled about every 2 ms while qWait runs the event loop.
        while (!done()) {
            if (clock.elapsed() > timeoutMs)
                return false;
            QTest::qWait(2);
        }
        return true;
    }

private:
    std::optional<RawResponse> take(bool headOnly)
    {
        const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return std::nullopt;
        RawResponse response;
        const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
        // The status is the second word of the status line; an unreadable one gives 0.
        response.status = lines.value(0).split(' ').value(1).toInt();
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // Lines were split on LF only; trimming drops the trailing CR.
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            response.headers.append({ line.left(colon), line.mid(colon + 1).trimmed() });
            if (line.left(colon).compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = line.mid(colon + 1).trimmed().toLongLong();
        }
        if (headOnly || response.status == 204 || response.status / 100 == 1)
            length = 0;
        // For example, a head ending at index 40 with Content-Length 5 needs 49 buffered bytes
        // (40, plus 4 for the blank line, plus 5) before a response is returned.
        if (m_buffer.size() < headEnd + 4 + length)
            return std::nullopt;
        response.body = m_buffer.mid(headEnd + 4, length);
        m_buffer.remove(0, headEnd + 4 + length);
        return response;
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
};

inline QByteArray post(const QByteArray &target, const QByteArray &body, const QByteArray &extraHeaders = {})
{
    // extraHeaders go before the blank line, so each of them must end in CRLF.
    return "POST " + target + " HTTP/1.1\r\nHost: test\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

inline QByteArray get(const QByteArray &target, const QByteArray &extraHeaders = {})
{
    return "GET " + target + " HTTP/1.1\r\nHost: test\r\n" + extraHeaders + "\r\n";
}

} // namespace testsupport
