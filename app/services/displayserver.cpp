/*
 * Serves the till's HTTP API. start opens a listener on all IPv4 addresses, and handle routes each
 * request to info, state, logo or focus; every reply is built by send, with permissive CORS
 * headers and an optional JSON body. Every route except focus goes through authorize: loopback
 * peers need no key, repeated wrong keys from an address are throttled, and a caller whose source
 * differs from the bound till is refused. The first accepted state push binds the settings to its
 * caller. wakeRunningCopy and localAddresses are free helpers for start-up and for showing where
 * the screen can be reached.
 */
#include "displayserver.h"

#include "http/formdecoding.h"
#include "http/httpserver.h"
#include "models/formaterror.h"
#include "requestbody.h"
#include "settingsservice.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkReply>

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

constexpr auto appId = "orbeck-lumaro";

bool isLoopback(const QHostAddress &peer)
{
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    return isV4 ? (v4 >> 24) == 127 : peer.isLoopback();
}

// Compares in time that depends only on the expected key's length.
bool sameKey(const QByteArray &given, const QByteArray &expected)
{
    // A length mismatch marks a difference up front, and the loop pads the given key with zeros,
    // so a longer key with a matching prefix still fails.
    unsigned char difference = given.size() == expected.size() ? 0 : 1;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const char g = i < given.size() ? given[i] : 0;
        difference |= static_cast<unsigned char>(g ^ expected[i]);
    }
    // An empty expected key never matches, so remote callers are refused until a pairing key
    // exists.
    return difference == 0 && !expected.isEmpty();
}

void addCorsHeaders(HttpResponse &response)
{
    response.setHeader("Access-Control-Allow-Origin", "*");
    response.setHeader("Access-Control-Allow-Headers", "Content-Type, X-Display-Key");
    response.setHeader("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
    response.setHeader("Access-Control-Allow-Private-Network", "true");
}

} // namespace

DisplayServer::DisplayServer(SettingsService &settings, Hooks hooks, quint16 port,
                             KeyThrottle::Clock clock, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_hooks(std::move(hooks))
    , m_port(port)
    , m_throttle(std::move(clock))
{
}

DisplayServer::~DisplayServer() = default;

QCoro::Task<> DisplayServer::start()
{
    auto server = std::make_unique<HttpServer>(
        [this](HttpRequest request) { return handle(std::move(request)); },
        [](int status, const QByteArray &code) {
            // Errors raised by the HTTP layer itself get the same {"error": code} shape as the
            // handlers' refusals.
            return send(status, ordered_json { { "error", code.toStdString() } });
        });
    // On failure the server object is dropped and m_server stays null, so isListening is false;
    // started is emitted either way, and listeners read startError.
    if (server->listen(QHostAddress::AnyIPv4, m_port)) {
        m_server = std::move(server);
        m_startError.clear();
    } else {
        m_startError = server->errorString();
        if (m_startError.isEmpty())
            m_startError = QStringLiteral("the port could not be opened");
    }
    Q_EMIT started();
    co_return;
}

bool DisplayServer::isListening() const
{
    return m_server != nullptr;
}

QString DisplayServer::startError() const
{
    return m_startError;
}

quint16 DisplayServer::port() const
{
    // Before a successful listen this is the configured port; after it, the server's own port.
    return m_server ? m_server->port() : m_port;
}

HttpResponse DisplayServer::send(int status, const std::optional<ordered_json> &body)
{
    HttpResponse response;
    response.status = status;
    addCorsHeaders(response);
    if (body) {
        response.setHeader("Content-Type", "application/json; charset=utf-8");
        // With the replace handler, invalid UTF-8 in a string, such as the display name, becomes
        // replacement characters instead of throwing.
        response.body = QByteArray::fromStdString(body->dump(-1, ' ', false, json::error_handler_t::replace));
    }
    return response;
}

HttpResponse DisplayServer::refuse(const Refusal &refusal)
{
    HttpResponse response = send(refusal.status, ordered_json { { "error", refusal.code } });
    if (refusal.retryAfter > 0)
        response.setHeader("Retry-After", QByteArray::number(refusal.retryAfter));
    return response;
}

QCoro::Task<HttpResponse> DisplayServer::handle(HttpRequest request)
{
    try {
        // Preflight requests get 204 with the CORS headers on any path, before any key check.
        if (request.method == "OPTIONS")
            co_return send(204);
        if (request.path == "/v1/info" && request.method == "GET")
            co_return co_await info(std::move(request));
        if (request.path == "/v1/state" && request.method == "POST")
            co_return co_await state(std::move(request));
        if (request.path == "/v1/logo" && request.method == "POST")
            co_return co_await logo(std::move(request));
        if (request.path == "/v1/focus" && request.method == "POST")
            co_return focus(request);
        co_return send(404, ordered_json { { "error", "not_found" } });
    } catch (...) {
        co_return send(500, ordered_json { { "error", "internal" } });
    }
}

QCoro::Task<HttpResponse> DisplayServer::info(HttpRequest request)
{
    if (const auto refusal = authorize(request))
        co_return refuse(*refusal);
    co_return send(200, ordered_json { { "app", appId },
                                       { "version", "1.1.1" },
                                       { "protocol", 1 },
                                       { "name", m_settings.displayName().toStdString() } });
}

QCoro::Task<HttpResponse> DisplayServer::state(HttpRequest request)
{
    if (const auto refusal = authorize(request))
        co_return refuse(*refusal);

    std::optional<DisplayPayload> payload;
    try {
        payload = DisplayPayload::fromJson(decodeBody(request.body));
    } catch (const FormatError &) {
        co_return send(400, ordered_json { { "error", "bad_payload" } });
    }

    // The binding uses this request's account and tablet parameters, which authorize has just
    // accepted.
    if (!m_settings.isBound())
        co_await m_settings.bind(source(request));
    m_hooks.onPayload(*payload);
    // The reply carries the hook's current logo id, which may be empty.
    co_return send(200, ordered_json { { "ok", true }, { "logo", m_hooks.logoId().toStdString() } });
}

QCoro::Task<HttpResponse> DisplayServer::logo(HttpRequest request)
{
    if (const auto refusal = authorize(request))
        co_return refuse(*refusal);

    const auto upload = decodeLogo(request.body);
    if (!upload)
        co_return send(400, ordered_json { { "error", "bad_payload" } });

    // The 200 is sent only after onLogo finishes; if it throws, handle answers 500.
    co_await m_hooks.onLogo(upload->id, upload->image);
    co_return send(200, ordered_json { { "ok", true }, { "logo", upload->id.toStdString() } });
}

HttpResponse DisplayServer::focus(const HttpRequest &request)
{
    // Focus needs no key, but only a loopback peer may call it.
    if (!isLoopback(request.peer))
        return send(403, ordered_json { { "error", "forbidden" } });
    m_hooks.onFocus();
    return send(200, ordered_json { { "app", appId }, { "ok", true } });
}

std::optional<DisplayServer::Refusal> DisplayServer::authorize(const HttpRequest &request)
{
    if (!isLoopback(request.peer)) {
        const auto header = request.header("X-Display-Key");
        // The X-Display-Key header wins over a key query parameter.
        const QByteArray key = header ? *header : param(request, "key").toUtf8();
        const bool right = sameKey(key, m_settings.pairingKey().toUtf8());
        // A throttled address is refused whatever it sends; its wrong keys keep it so.
        if (const int wait = m_throttle.retryAfter(request.peer); wait > 0) {
            if (!right)
                m_throttle.recordFailure(request.peer);
            return Refusal { 429, "too_many_attempts", m_throttle.retryAfter(request.peer) };
        }
        if (!right) {
            m_throttle.recordFailure(request.peer);
            return Refusal { 401, "bad_key" };
        }
    }

    const PosSource caller = source(request);
    // A caller with no account and a tablet that is empty or "0" counts as empty and passes. For
    // example, when bound to account A, account=B gets 409 and a request with no parameters goes
    // through.
    const bool callerIsEmpty = caller.account.isEmpty() && (caller.tablet.isEmpty() || caller.tablet == u"0");
    if (m_settings.isBound() && !callerIsEmpty && caller.id() != m_settings.boundSourceId())
        return Refusal { 409, "bound_to_other_pos" };
    return std::nullopt;
}

PosSource DisplayServer::source(const HttpRequest &request)
{
    return PosSource { param(request, "account"), param(request, "tablet") };
}

QString DisplayServer::param(const HttpRequest &request, QByteArrayView name)
{
    return queryParam(request.query, name);
}

QCoro::Task<bool> DisplayServer::wakeRunningCopy(quint16 port)
{
    QNetworkAccessManager client;
    // The loopback request bypasses any system proxy; both the transfer timeout and the wait below
    // are two seconds.
    client.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/v1/focus").arg(port)));
    request.setTransferTimeout(2000);
    std::unique_ptr<QNetworkReply> reply(client.post(request, QByteArray()));
    co_await qCoro(reply.get()).waitForFinished(std::chrono::seconds(2));
    // An unfinished reply is aborted and counts as no running copy.
    if (!reply->isFinished()) {
        reply->abort();
        co_return false;
    }
    const QByteArray body = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Requiring 200 and the app id in a valid UTF-8 body keeps another program on the port from
    // being taken for a running copy.
    co_return status == 200 && isValidUtf8(body) && body.contains(appId);
}

QCoro::Task<QStringList> localAddresses()
{
    QStringList addresses;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            const quint32 v4 = ip.toIPv4Address();
            if ((v4 >> 24) == 127 || (v4 >> 16) == 0xA9FE)
                continue;
            addresses.append(ip.toString());
        }
    }
    co_return addresses;
}
