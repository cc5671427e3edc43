#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

// A client that works on the event loop without waiting in place, so that many
// can run side by side with other traffic: one request at a time, on its kept
// connection or on a new one, each answer timed from sending to its last byte.
// Status 0 means no answer: the connection closed or the time ran out.
namespace testsupport {

class TimedClient : public QObject
{
public:
    struct Answer
    {
        int status = 0;
        QByteArray body;
        qint64 ms = 0;
    };

    std::function<void(const Answer &)> answered;

    explicit TimedClient(quint16 port)
        : m_port(port)
    {
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this] {
            if (m_socket)
                m_socket->abort();
            done(0, {});
        });
    }

    bool isBusy() const { return m_busy; }

    // With hangUp the client closes as soon as the request is on its way and
    // expects no answer.
    void send(const QByteArray &request, bool freshConnection, int timeoutMs = 10000, bool hangUp = false)
    {
        m_busy = true;
        m_buffer.clear();
        if (freshConnection || !m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
            if (m_socket) {
                m_socket->disconnect(this);
                m_socket->abort();
                m_socket->deleteLater();
            }
            m_socket = new QTcpSocket(this);
            connect(m_socket, &QTcpSocket::readyRead, this, &TimedClient::read);
            // An answer may start the next request on a new connection; the old one's end is not its.
            connect(m_socket, &QTcpSocket::disconnected, this, [this, socket = m_socket] {
                if (socket != m_socket)
                    return;
                read();
                if (socket == m_socket)
                    done(0, {});
            });
            connect(m_socket, &QTcpSocket::errorOccurred, this, [this, socket = m_socket] {
                if (socket == m_socket && socket->state() == QAbstractSocket::UnconnectedState)
                    done(0, {});
            });
            m_socket->connectToHost(QHostAddress::LocalHost, m_port);
        }
        m_clock.start();
        m_socket->write(request);
        if (hangUp) {
            connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
                if (m_socket->bytesToWrite() == 0)
                    m_socket->abort();
            });
        }
        m_deadline.start(timeoutMs);
    }

private:
    void read()
    {
        if (!m_busy || !m_socket->isOpen())
            return;
        m_buffer += m_socket->readAll();
        while (true) {
            const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const int status = m_buffer.mid(9, 3).toInt();
            if (status / 100 == 1) { // an interim answer; the real one follows
                m_buffer.remove(0, headEnd + 4);
                continue;
            }
            qsizetype length = 0;
            for (const QByteArray &line : m_buffer.left(headEnd).split('\n')) {
                if (line.startsWith("Content-Length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (m_buffer.size() >= headEnd + 4 + length)
                done(status, m_buffer.mid(headEnd + 4, length));
            return;
        }
    }

    void done(int status, const QByteArray &body)
    {
        if (!m_busy)
            return;
        m_busy = false;
        m_deadline.stop();
        if (answered)
            answered(Answer { status, body, m_clock.elapsed() });
    }

    quint16 m_port;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_buffer;
    QElapsedTimer m_clock;
    QTimer m_deadline;
    bool m_busy = false;
};

} // namespace testsupport
