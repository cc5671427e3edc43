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
    // The connection that has waited longest for its client goes, so a flood
    // of idle connections cannot keep a till out.
    HttpConnection *longest = nullptr;
    for (HttpConnection *connection : std::as_const(m_connections)) {
        if (!longest || connection->idleMs() > longest->idleMs())
            longest = connection;
    }
    if (longest)
        longest->abort();
}
