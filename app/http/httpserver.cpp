#include "httpserver.h"

#include "httpconnection.h"

#include <QTcpSocket>

HttpServer::HttpServer(Handler handler, Refusal refusal, Limits limits, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_refusal(std::move(refusal))
    , m_limits(limits)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::accept);
}

HttpServer::HttpServer(Handler handler, Refusal refusal, QObject *parent)
    : HttpServer(std::move(handler), std::move(refusal), Limits {}, parent)
{
}

HttpServer::~HttpServer()
{
    // Connections are children; stop them from reporting back while they go.
    for (HttpConnection *connection : std::as_const(m_connections))
        connection->disconnect(this);
}

bool HttpServer::listen(const QHostAddress &address, quint16 port)
{
    return m_server.listen(address, port);
}

quint16 HttpServer::port() const
{
    return m_server.serverPort();
}

QString HttpServer::errorString() const
{
    return m_server.errorString();
}

int HttpServer::connectionCount() const
{
    return int(m_connections.size());
}

void HttpServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        if (m_connections.size() >= m_limits.maxConnections)
            makeRoom();
        auto *connection = new HttpConnection(socket, *this);
        m_connections.append(connection);
        connect(connection, &HttpConnection::closed, this, [this, connection] {
            m_connections.removeOne(connection);
            connection->deleteLater();
        });
    }
}

void HttpServer::makeRoom()
{
    // A newcomer is never refused: a flood of idle or trickling connections
    // must not keep a till out. What goes is a connection that never completed
    // a request before one that did (a till's kept connection), and among
    // those the one that has waited longest for a whole request; one being
    // served never goes.
    const auto rank = [](const HttpConnection *connection) {
        return std::pair(!connection->hasServed(), connection->waitingMs());
    };
    HttpConnection *longest = nullptr;
    for (HttpConnection *connection : std::as_const(m_connections)) {
        if (connection->waitingMs() >= 0 && (!longest || rank(connection) > rank(longest)))
            longest = connection;
    }
    if (longest)
        longest->abort();
}
