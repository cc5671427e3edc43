#pragma once

#include "httpmessage.h"
#include "httpserver.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <llhttp.h>

class QTcpSocket;

// One client connection: parses requests as they arrive and answers them one
// at a time, in order.
class HttpConnection : public QObject
{
    Q_OBJECT

public:
    HttpConnection(QTcpSocket *socket, HttpServer &server);
    ~HttpConnection() override;

    // How long the connection has waited for a whole request from its client,
    // since it opened or since its last answer. Bytes of an unfinished request
    // do not count, so a client that trickles cannot pass for an active one.
    // -1 while a request is being served.
    qint64 waitingMs() const;
    // Whether the client has ever completed a request here.
    bool hasServed() const;
    // Sends what is written, then closes.
    void close();
    // Closes at once.
    void abort();

Q_SIGNALS:
    void closed();

private:
    static int onMessageBegin(llhttp_t *parser);
    static int onMethod(llhttp_t *parser, const char *at, size_t length);
    static int onUrl(llhttp_t *parser, const char *at, size_t length);
    static int onHeaderField(llhttp_t *parser, const char *at, size_t length);
    static int onHeaderValue(llhttp_t *parser, const char *at, size_t length);
    static int onHeadersComplete(llhttp_t *parser);
    static int onBody(llhttp_t *parser, const char *at, size_t length);
    static int onMessageComplete(llhttp_t *parser);
    static const llhttp_settings_t &settings();

    bool countHead(size_t length);
    void readMore();
    bool isBackedUp() const;
    void continueReading();
    void parse(QByteArray data);
    QCoro::Task<> serve(HttpRequest request, bool keepAlive, bool isHead);
    void write(const HttpResponse &response, bool keepAlive, bool isHead);
    void refuse(int status, const QByteArray &code);
    void startTimer();
    void timeout();
    void finish();

    QTcpSocket *m_socket;
    HttpServer &m_server;
    llhttp_t m_parser;
    HttpRequest m_request;
    QByteArray m_url;
    QByteArray m_field;
    bool m_lastWasValue = false;
    qsizetype m_headBytes = 0;
    int m_refusal = 0; // status of a refusal found while parsing
    bool m_busy = false;
    bool m_inRequest = false;
    bool m_closing = false;
    bool m_finished = false;
    bool m_served = false;
    QByteArray m_pending; // bytes after a complete request, parsed once it is answered
    QTimer m_timer;
    QElapsedTimer m_waitingSince;
};
