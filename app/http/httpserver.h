#pragma once

#include "httpmessage.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

#include <chrono>
#include <functional>

class HttpConnection;

// A small HTTP/1.1 server: keep-alive, pipelined requests answered in order,
// counted and chunked bodies. It knows nothing of what it serves; its limits
// keep a broken or hostile client from taking it down.
class HttpServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<QCoro::Task<HttpResponse>(HttpRequest)>;
    // Builds the answer to a request the server refuses itself (status and a short code).
    using Refusal = std::function<HttpResponse(int status, const QByteArray &code)>;

    struct Limits
    {
        qsizetype maxHeadBytes = 16 * 1024;
        qsizetype maxBodyBytes = 8 * 1024 * 1024;
        std::chrono::milliseconds idleTimeout { 30000 };
        int maxConnections = 128;
        // Answers written but not yet taken by the client, beyond which its
        // next requests wait: a client that never reads cannot pile them up.
        qsizetype maxUnsentBytes = 256 * 1024;
    };

    HttpServer(Handler handler, Refusal refusal, Limits limits, QObject *parent = nullptr);
    HttpServer(Handler handler, Refusal refusal, QObject *parent = nullptr);
    ~HttpServer() override;

    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;
    QString errorString() const;
    int connectionCount() const;

private:
    friend class HttpConnection;

    void accept();
    void makeRoom();

    Handler m_handler;
    Refusal m_refusal;
    Limits m_limits;
    QTcpServer m_server;
    QList<HttpConnection *> m_connections;
};
