/*
 * Drives one TCP client through llhttp. Socket bytes go to parse, whose static callbacks fill
 * m_request and pause the parser at the end of each message. parse then hands the request to the
 * serve coroutine, which awaits the server's handler, writes the answer and resumes the parser.
 * Bytes after a finished request wait in m_pending until that answer is written, so pipelined
 * requests are answered in order. The flags m_busy, m_closing and m_finished gate reading and the
 * single closed signal. One single-shot timer is both the idle/request deadline and the grace
 * period of a gentle close.
 */
#include "httpconnection.h"

#include <QPointer>
#include <QTcpSocket>

namespace {

// Statuses not listed get the generic phrase "Status"; the status number written before it is
// unchanged.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 413: return "Content Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// parser->data is set to the connection in the constructor, which is how each static callback
// finds its connection.
HttpConnection *owner(llhttp_t *parser)
{
    return static_cast<HttpConnection *>(parser->data);
}

} // namespace

const llhttp_settings_t &HttpConnection::settings()
{
    // One callback table for every connection, built on first use. It is static because
    // llhttp_init keeps a pointer to it for the parser's whole life.
    static const llhttp_settings_t callbacks = [] {
        llhttp_settings_t s;
        llhttp_settings_init(&s);
        s.on_message_begin = &HttpConnection::onMessageBegin;
        s.on_method = &HttpConnection::onMethod;
        s.on_url = &HttpConnection::onUrl;
        s.on_header_field = &HttpConnection::onHeaderField;
        s.on_header_value = &HttpConnection::onHeaderValue;
        s.on_headers_complete = &HttpConnection::onHeadersComplete;
        s.on_body = &HttpConnection::onBody;
        s.on_message_complete = &HttpConnection::onMessageComplete;
        return s;
    }();
    return callbacks;
}

HttpConnection::HttpConnection(QTcpSocket *socket, HttpServer &server)
    : QObject(&server)
    , m_socket(socket)
    , m_server(server)
{
    // The socket becomes the connection's child, and the connection is the server's child, so
    // deleting one deletes what it owns.
    m_socket->setParent(this);
    // Qt stops reading from the network when this fills up, so a client that
    // sends faster than we answer cannot make us hold more than this.
    m_socket->setReadBufferSize(64 * 1024);
    llhttp_init(&m_parser, HTTP_REQUEST, &settings());
    m_parser.data = this;

    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpConnection::timeout);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::readMore);
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::finish);
    // A client that sends requests but does not read the answers is not
    // served further until it has taken what is waiting for it.
    connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::continueReading);
    // The waiting clock and the idle timer both start at accept, so a client that never sends
    // anything still times out.
    m_waitingSince.start();
    startTimer();
}

HttpConnection::~HttpConnection() = default;

qint64 HttpConnection::waitingMs() const
{
    return m_busy ? -1 : m_waitingSince.elapsed();
}

bool HttpConnection::hasServed() const
{
    return m_served;
}

void HttpConnection::startTimer()
{
    m_timer.start(m_server.m_limits.idleTimeout);
}

void HttpConnection::close()
{
    // Repeat calls do nothing; the first one decides how the connection ends.
    if (m_closing)
        return;
    m_closing = true;
    // Whatever was already written still goes out before the socket closes.
    m_socket->disconnectFromHost();
    // If the socket is already unconnected, finish now instead of waiting for a disconnected
    // signal. finish guards against running twice.
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        finish();
    else
        m_timer.start(5000); // a client that never reads the rest is cut off
}

void HttpConnection::abort()
{
    m_closing = true;
    m_socket->abort();
    finish();
}

// The first expiry on an open connection closes it gently. An expiry while closing is the end of
// the 5-second grace, so the connection is cut.
void HttpConnection::timeout()
{
    if (m_closing)
        abort();
    else
        close();
}

void HttpConnection::finish()
{
    // Reached from disconnected, close or abort, possibly more than once; the guard makes closed
    // fire only once, so the server removes and deletes the connection a single time.
    if (m_finished)
        return;
    m_finished = true;
    m_closing = true;
    m_timer.stop();
    Q_EMIT closed();
}

void HttpConnection::readMore()
{
    // Bytes left unread while busy or backed up stay in the socket buffer. That buffer is capped
    // at 64 KiB, so Qt then stops reading from the network: this is the back-pressure.
    if (m_busy || m_closing || isBackedUp())
        return;
    parse(m_socket->readAll());
}

void HttpConnection::parse(QByteArray data)
{
    if (!m_pending.isEmpty()) {
        data.prepend(m_pending);
        m_pending.clear();
    }
    // An empty call with nothing pending, as from continueReading, returns here without restarting
    // the request timer.
    if (data.isEmpty())
        return;
    if (!m_inRequest) {
        // A request has the same time to arrive in full as an idle connection has to start one.
        m_inRequest = true;
        startTimer();
    }

    // HPE_OK means everything was consumed without a complete message, so the rest is awaited.
    // HPE_PAUSED means onMessageComplete stopped at the end of a request. Any other code is
    // malformed input or a callback that returned -1.
    const llhttp_errno_t error = llhttp_execute(&m_parser, data.constData(), size_t(data.size()));
    if (error == HPE_OK)
        return;
    if (error != HPE_PAUSED) {
        // Callbacks that return -1 for a limit leave its status in m_refusal; every other parse
        // error is a 400. Each refusal also closes the connection.
        if (m_refusal == 413)
            refuse(413, "too_large");
        else if (m_refusal == 431)
            refuse(431, "header_too_large");
        else
            refuse(400, "bad_request");
        return;
    }

    // Bytes past the completed message are the start of the next pipelined request. Example: 180
    // bytes holding requests of 100 and 80 bytes leave the last 80 in m_pending.
    const char *end = llhttp_get_error_pos(&m_parser);
    m_pending = data.mid(end - data.constData());
    // m_request is emptied so the next message's callbacks start from a blank request.
    HttpRequest request = std::move(m_request);
    m_request = {};
    // Read before serving, from this message's parser state (HTTP version and Connection header).
    const bool keepAlive = llhttp_should_keep_alive(&m_parser) != 0;
    const bool isHead = request.method == "HEAD";
    serve(std::move(request), keepAlive, isHead);
}

QCoro::Task<> HttpConnection::serve(HttpRequest request, bool keepAlive, bool isHead)
{
    // m_busy blocks readMore and continueReading and makes waitingMs -1, so makeRoom never evicts
    // this connection. The timer is stopped so a slow handler is not timed out.
    m_busy = true;
    m_timer.stop();
    request.peer = m_socket->peerAddress();
    // The connection can be aborted and deleted while the handler is awaited. self turns null
    // then, and it is checked before any member is touched.
    QPointer<HttpConnection> self(this);
    HttpResponse response;
    try {
        response = co_await m_server.m_handler(std::move(request));
    } catch (...) {
        response = m_server.m_refusal(500, "internal");
    }
    // If the connection closed meanwhile, nothing is written, and m_busy stays set so nothing
    // reads again.
    if (!self || m_closing)
        co_return;

    write(response, keepAlive, isHead);
    m_busy = false;
    m_served = true;
    if (!keepAlive) {
        close();
        co_return;
    }
    // Readies the connection for the next request: a new waiting period, the idle deadline, and
    // the parser released from its pause.
    m_inRequest = false;
    m_waitingSince.restart();
    startTimer();
    llhttp_resume(&m_parser);
    // Continue from the event loop, so that a long run of pipelined requests
    // answered at once does not nest ever deeper.
    QMetaObject::invokeMethod(this, &HttpConnection::continueReading, Qt::QueuedConnection);
}

bool HttpConnection::isBackedUp() const
{
    // With the default limit, more than 256 KiB of answers not yet taken by the client stops
    // further parsing until bytesWritten drains it.
    return m_socket->bytesToWrite() > m_server.m_limits.maxUnsentBytes;
}

// Pipelined bytes already in m_pending are parsed first, which may start serving at once. Only
// when nothing is being served is the socket read.
void HttpConnection::continueReading()
{
    if (m_busy || m_closing || isBackedUp())
        return;
    parse(QByteArray());
    if (!m_busy && !m_closing)
        readMore();
}

// The handler's headers go out as given, followed by Content-Length and Connection. HEAD gets the
// Content-Length of the body it does not receive; a 204 gets neither the length nor the body.
void HttpConnection::write(const HttpResponse &response, bool keepAlive, bool isHead)
{
    QByteArray out;
    out.reserve(256 + response.body.size());
    out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    if (response.status != 204)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (!isHead && response.status != 204)
        out += response.body;
    m_socket->write(out);
}

// A refusal always ends with the answer and a close, never keep-alive.
void HttpConnection::refuse(int status, const QByteArray &code)
{
    write(m_server.m_refusal(status, code), false, false);
    close();
}

// Sums the request line and header bytes of one message across callbacks. Past maxHeadBytes (16384
// by default), it records 431 and the caller returns -1, which makes llhttp_execute fail.
bool HttpConnection::countHead(size_t length)
{
    m_headBytes += qsizetype(length);
    if (m_headBytes <= m_server.m_limits.maxHeadBytes)
        return true;
    m_refusal = 431;
    return false;
}

int HttpConnection::onMessageBegin(llhttp_t *parser)
{
    HttpConnection *self = owner(parser);
    // Clears the per-message state, since the same connection parses one request after another.
    self->m_request = {};
    self->m_url.clear();
    self->m_field.clear();
    self->m_lastWasValue = false;
    self->m_headBytes = 0;
    return 0;
}

int HttpConnection::onMethod(llhttp_t *parser, const char *at, size_t length)
{
    HttpConnection *self = owner(parser);
    self->m_request.method.append(at, qsizetype(length));
    return self->countHead(length) ? 0 : -1;
}

int HttpConnection::onUrl(llhttp_t *parser, const char *at, size_t length)
{
    HttpConnection *self = owner(parser);
    self->m_url.append(at, qsizetype(length));
    return self->countHead(length) ? 0 : -1;
}

int HttpConnection::onHeaderField(llhttp_t *parser, const char *at, size_t length)
{
    HttpConnection *self = owner(parser);
    // llhttp can deliver a name or value in several pieces across reads. A name piece after a
    // value starts a new name; otherwise it extends the current one.
    if (self->m_lastWasValue) {
        self->m_field.clear();
        self->m_lastWasValue = false;
    }
    self->m_field.append(at, qsizetype(length));
    return self->countHead(length + 4) ? 0 : -1; // ": " and the line end count too
}

int HttpConnection::onHeaderValue(llhttp_t *parser, const char *at, size_t length)
{
    HttpConnection *self = owner(parser);
    // The first value piece after a name adds the pair; later pieces extend that same value.
    if (!self->m_lastWasValue) {
        self->m_request.headers.append({ self->m_field, QByteArray() });
        self->m_lastWasValue = true;
    }
    self->m_request.headers.last().second.append(at, qsizetype(length));
    return self->countHead(length) ? 0 : -1;
}

int HttpConnection::onHeadersComplete(llhttp_t *parser)
{
    HttpConnection *self = owner(parser);
    HttpRequest &request = self->m_request;
    // Headers announced without a value still count as present, with an empty one.
    if (!self->m_lastWasValue && !self->m_field.isEmpty())
        request.headers.append({ self->m_field, QByteArray() });
    // Falls back to the parser's own method name when no method bytes were collected.
    if (request.method.isEmpty())
        request.method = llhttp_method_name(llhttp_method_t(parser->method));

    // The URL is split at its first "?": "/a?b?c" gives path "/a" and query "b?c".
    const qsizetype query = self->m_url.indexOf('?');
    request.path = query < 0 ? self->m_url : self->m_url.left(query);
    request.query = query < 0 ? QByteArray() : self->m_url.mid(query + 1);

    // A declared length over maxBodyBytes is refused before any body byte is stored. Chunked
    // bodies, which declare none, are checked in onBody.
    if ((parser->flags & F_CONTENT_LENGTH)
        && parser->content_length > quint64(self->m_server.m_limits.maxBodyBytes)) {
        self->m_refusal = 413;
        return -1;
    }
    const auto expect = request.header("Expect");
    // Written straight to the socket, ahead of the answer, so a client waiting for permission
    // sends its body.
    if (expect && expect->trimmed().compare("100-continue", Qt::CaseInsensitive) == 0)
        self->m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    return 0;
}

int HttpConnection::onBody(llhttp_t *parser, const char *at, size_t length)
{
    HttpConnection *self = owner(parser);
    // A running total covers chunked bodies too; the piece that would cross the limit is refused
    // before it is appended.
    if (self->m_request.body.size() + qsizetype(length) > self->m_server.m_limits.maxBodyBytes) {
        self->m_refusal = 413;
        return -1;
    }
    self->m_request.body.append(at, qsizetype(length));
    return 0;
}

int HttpConnection::onMessageComplete(llhttp_t *)
{
    // One request at a time: the parser stops here until this one is answered.
    return HPE_PAUSED;
}
