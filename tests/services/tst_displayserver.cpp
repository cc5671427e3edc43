/*
 * Tests DisplayServer's HTTP handling. Most tests build an HttpRequest and pass it straight to
 * handle() through call(); the route and wake tests go over real sockets. init loads fresh
 * settings and installs hooks that record payloads, logos and focus requests in member fields,
 * plus a fake clock for the key-guess throttle. Cases cover routing and CORS headers, accepted
 * body shapes, pairing-key checks by query or header with a loopback exemption, binding to the
 * first till identity, logo checks, where focus may come from, throttling, a port already in use,
 * waking a running copy and listing local addresses.
 */
#include "services/displayserver.h"
#include "services/settingsservice.h"
#include "support/await.h"
#include "support/rawhttp.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

// Default peer for call(); it is not a loopback address, so the key checks apply to it.
const QHostAddress otherComputer(u"192.0.2.10"_s);

// Builds a zero-filled buffer of the given size whose first four bytes carry the PNG header mark.
// The logo tests use it to probe the server's format and size checks.
QByteArray png(qsizetype size)
{
    QByteArray bytes(size, '\0');
    bytes[0] = char(0x89);
    bytes[1] = 'P';
    bytes[2] = 'N';
    bytes[3] = 'G';
    return bytes;
}

// The fake clock of the key throttle.
std::chrono::steady_clock::time_point fakeNow;

} // namespace

class TestDisplayServer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<SettingsService> m_settings;
    std::unique_ptr<DisplayServer> m_server;
    // Filled by the onPayload hook, one entry per accepted state push.
    QList<DisplayPayload> m_payloads;
    // Filled by the onLogo hook with the id and decoded image of each accepted logo.
    QList<QPair<QString, QByteArray>> m_logos;
    // Returned by the logoId hook; set by onLogo or directly by a test to control the logo field
    // in state answers.
    QString m_logoId;
    // Counts onFocus calls, so tests can tell whether a refused focus request still reached the
    // hook.
    int m_focusCount = 0;

    // Splits the target at its first '?': "/v1/info?key=1" becomes path "/v1/info" and query
    // "key=1". Any later '?' stays inside the query. Then awaits the server's answer.
    HttpResponse call(QByteArray method, QByteArray target, QByteArray body = {},
                      QList<QPair<QByteArray, QByteArray>> headers = {}, QHostAddress peer = otherComputer)
    {
        HttpRequest request;
        request.method = method;
        const qsizetype question = target.indexOf('?');
        request.path = question < 0 ? target : target.left(question);
        request.query = question < 0 ? QByteArray() : target.mid(question + 1);
        request.headers = headers;
        request.body = body;
        request.peer = peer;
        return await(m_server->handle(request));
    }

    // The key as bytes for use in a header or query.
    QByteArray pairingKey() const { return m_settings->pairingKey().toLatin1(); }
    QPair<QByteArray, QByteArray> keyHeader() const { return { "X-Display-Key", pairingKey() }; }

private Q_SLOTS:
    void init()
    {
        QDir(m_dir.path()).removeRecursively();
        m_settings = await(SettingsService::load(m_dir.path()));
        m_payloads.clear();
        m_logos.clear();
        m_logoId.clear();
        m_focusCount = 0;
        // Each hook writes into the member fields that init has just cleared, so each test starts
        // with no records.
        DisplayServer::Hooks hooks {
            .onPayload = [this](const DisplayPayload &payload) { m_payloads.append(payload); },
            .onLogo = [this](QString id, QByteArray image) -> QCoro::Task<> {
                m_logos.append({ id, image });
                m_logoId = id;
                co_return;
            },
            .logoId = [this] { return m_logoId; },
            .onFocus = [this]() -> QCoro::Task<> {
                ++m_focusCount;
                co_return;
            },
        };
        // Port 0 lets the system pick a free port, read back through port(); the fake clock feeds
        // the throttle.
        m_server = std::make_unique<DisplayServer>(*m_settings, hooks, 0, [] { return fakeNow; });
        await(m_server->start());
        QVERIFY(m_server->isListening());
    }

    // Rows go over a real socket from this computer, so they get through without a key; only the
    // method, path and status vary.
    void routes_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("info") << QByteArray("GET") << QByteArray("/v1/info") << 200
                              << QByteArray("{\"app\":\"orbeck-lumaro\",\"version\":\"1.1.1\",\"protocol\":1,\"name\":\"\"}");
        QTest::newRow("state") << QByteArray("POST") << QByteArray("/v1/state") << 200
                               << QByteArray("{\"ok\":true,\"logo\":\"\"}");
        QTest::newRow("focus") << QByteArray("POST") << QByteArray("/v1/focus") << 200
                               << QByteArray("{\"app\":\"orbeck-lumaro\",\"ok\":true}");
        // OPTIONS is answered on any path, with no body.
        QTest::newRow("options anywhere") << QByteArray("OPTIONS") << QByteArray("/nowhere") << 204 << QByteArray();
        // Only exact method and path pairs match: the wrong method, HEAD or a trailing slash all
        // give not_found.
        QTest::newRow("GET state") << QByteArray("GET") << QByteArray("/v1/state") << 404
                                   << QByteArray("{\"error\":\"not_found\"}");
        QTest::newRow("POST info") << QByteArray("POST") << QByteArray("/v1/info") << 404
                                   << QByteArray("{\"error\":\"not_found\"}");
        QTest::newRow("HEAD info") << QByteArray("HEAD") << QByteArray("/v1/info") << 404
                                   << QByteArray("{\"error\":\"not_found\"}");
        QTest::newRow("trailing slash") << QByteArray("GET") << QByteArray("/v1/info/") << 404
                                        << QByteArray("{\"error\":\"not_found\"}");
        QTest::newRow("unknown") << QByteArray("GET") << QByteArray("/") << 404 << QByteArray("{\"error\":\"not_found\"}");
    }

    void routes()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        RawClient client(m_server->port());
        // The 16-byte body is a valid idle payload, sent with every method so the state row
        // succeeds and the other rows show that the body does not change routing.
        const QByteArray request = method + ' ' + path + " HTTP/1.1\r\nHost: t\r\nContent-Length: "
            + QByteArray::number(16) + "\r\n\r\n" + "{\"state\":\"idle\"}";
        client.send(request);
        // The second argument is set for HEAD, whose body is not compared below.
        const auto response = client.read(5000, method == "HEAD");
        QVERIFY(response);
        QCOMPARE(response->status, status);
        if (method != "HEAD")
            QCOMPARE(response->body, body);
        QCOMPARE(response->header("Access-Control-Allow-Origin"), QByteArray("*"));
        QCOMPARE(response->header("Access-Control-Allow-Headers"), QByteArray("Content-Type, X-Display-Key"));
        QCOMPARE(response->header("Access-Control-Allow-Methods"), QByteArray("GET, POST, OPTIONS"));
        QCOMPARE(response->header("Access-Control-Allow-Private-Network"), QByteArray("true"));
        // A 204 answer has no Content-Type; every other answer is JSON.
        QCOMPARE(response->header("Content-Type"),
                 status == 204 ? std::nullopt : std::optional(QByteArray("application/json; charset=utf-8")));
    }

    void refusalsCarryCors()
    {
        // No key from another computer gives 401.
        const HttpResponse unauthorized = call("GET", "/v1/info");
        QCOMPARE(unauthorized.status, 401);
        QCOMPARE(unauthorized.body, QByteArray("{\"error\":\"bad_key\"}"));
        // Focus from another computer is refused even with the right key, and the hook must not
        // run.
        const HttpResponse forbidden = call("POST", "/v1/focus", {}, { keyHeader() });
        QCOMPARE(forbidden.status, 403);
        QCOMPARE(forbidden.body, QByteArray("{\"error\":\"forbidden\"}"));
        QCOMPARE(m_focusCount, 0);
        // Both refusals must still carry the CORS origin header.
        for (const HttpResponse &response : { unauthorized, forbidden }) {
            bool cors = false;
            for (const auto &[name, value] : response.headers)
                cors |= name == "Access-Control-Allow-Origin" && value == "*";
            QVERIFY(cors);
        }
    }

    void bodyForms_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // Accepted shapes: a plain object, an object or JSON text under "payload", a JSON string
        // holding the object, a form field in percent-encoded or raw form, and a null payload that
        // falls back to the outer fields.
        QTest::newRow("object") << QByteArray("{\"state\":\"idle\",\"lang\":\"pl\"}") << 200;
        QTest::newRow("wrapped object") << QByteArray("{\"payload\":{\"state\":\"idle\",\"lang\":\"pl\"}}") << 200;
        QTest::newRow("wrapped text") << QByteArray("{\"payload\":\"{\\\"state\\\":\\\"idle\\\",\\\"lang\\\":\\\"pl\\\"}\"}") << 200;
        QTest::newRow("text body") << QByteArray("\"{\\\"state\\\":\\\"idle\\\",\\\"lang\\\":\\\"pl\\\"}\"") << 200;
        QTest::newRow("form field")
            << QByteArray("a=1&payload=%7B%22state%22%3A%22idle%22%2C%22lang%22%3A%22pl%22%7D") << 200;
        // In a form body '+' is read as a space, which here lands as whitespace inside the JSON.
        QTest::newRow("form with plus") << QByteArray("payload={\"state\":\"idle\",\"lang\":+\"pl\"}") << 200;
        QTest::newRow("null payload uses outer") << QByteArray("{\"payload\":null,\"state\":\"idle\",\"lang\":\"pl\"}") << 200;
        QTest::newRow("not JSON, no field") << QByteArray("hello") << 400;
        QTest::newRow("empty") << QByteArray() << 400;
        QTest::newRow("array") << QByteArray("[{\"state\":\"idle\"}]") << 400;
        QTest::newRow("number") << QByteArray("5") << 400;
        QTest::newRow("payload number") << QByteArray("{\"payload\":5}") << 400;
        QTest::newRow("payload text not JSON") << QByteArray("{\"payload\":\"nope\"}") << 400;
        // Only one level of JSON text is unwrapped, so a string holding another string is refused.
        QTest::newRow("text inside text") << QByteArray("\"\\\"{}\\\"\"") << 400;
        // Invalid UTF-8 is refused, whether it comes raw or percent-encoded in a form.
        QTest::newRow("malformed UTF-8") << QByteArray("{\"state\":\"idle\",\"lang\":\"\xff\"}") << 400;
        QTest::newRow("malformed UTF-8 in form")
            << QByteArray("payload=%7B%22state%22%3A%22idle%22%2C%22lang%22%3A%22%FF%22%7D") << 400;
        QTest::newRow("unknown state") << QByteArray("{\"state\":\"shop\"}") << 400;
        // A paid push must carry an order.
        QTest::newRow("order missing") << QByteArray("{\"state\":\"paid\"}") << 400;
        QTest::newRow("seconds not finite") << QByteArray("{\"state\":\"idle\",\"ads\":{\"seconds\":\"NaN\"}}") << 400;
        // 5000 levels of nested arrays must be refused as bad_payload.
        QTest::newRow("nesting too deep") << QByteArray("{\"state\":\"idle\",\"lang\":" + QByteArray(5000, '[')
                                                         + QByteArray(5000, ']') + "}") << 400;
    }

    void bodyForms()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // Sent from loopback so no key is needed and only the body decides the result.
        const HttpResponse response = call("POST", "/v1/state", body, {}, QHostAddress::LocalHost);
        QCOMPARE(response.status, status);
        // A refused body must neither reach the hook nor bind the server to a till.
        if (status == 400) {
            QCOMPARE(response.body, QByteArray("{\"error\":\"bad_payload\"}"));
            QVERIFY(m_payloads.isEmpty());
            QVERIFY(!m_settings->isBound());
        } else {
            QCOMPARE(m_payloads.size(), 1);
            QCOMPARE(m_payloads[0].lang, u"pl"_s);
        }
    }

    void key_data()
    {
        QTest::addColumn<QByteArray>("query");
        // The "-" and "KEY" markers are replaced in key() before the request is made.
        QTest::addColumn<QByteArray>("header"); // "-" for none; "KEY" stands for the right key
        QTest::addColumn<bool>("loopback");
        QTest::addColumn<int>("status");
        QTest::newRow("no key") << QByteArray() << QByteArray("-") << false << 401;
        QTest::newRow("key in query") << QByteArray("key=KEY") << QByteArray("-") << false << 200;
        QTest::newRow("key in header") << QByteArray() << QByteArray("KEY") << false << 200;
        // When a header is present it decides, even if the query holds the right key.
        QTest::newRow("header wins") << QByteArray("key=KEY") << QByteArray("000000") << false << 401;
        // An empty header counts as a wrong key from another computer, but is let through on
        // loopback.
        QTest::newRow("empty header") << QByteArray("key=KEY") << QByteArray("") << false << 401;
        QTest::newRow("empty header, loopback") << QByteArray() << QByteArray("") << true << 200;
        // The key value ends at the second '?', so the key still matches.
        QTest::newRow("key then question mark") << QByteArray("key=KEY?foo=1") << QByteArray("-") << false << 200;
        // The key must match exactly; a longer value fails.
        QTest::newRow("key with more digits") << QByteArray("key=KEY0") << QByteArray("-") << false << 401;
        QTest::newRow("loopback, no key") << QByteArray() << QByteArray("-") << true << 200;
    }

    void key()
    {
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, header);
        QFETCH(bool, loopback);
        QFETCH(int, status);
        // Put the real pairing key where the markers stand.
        query.replace("KEY", pairingKey());
        header.replace("KEY", pairingKey());
        QList<QPair<QByteArray, QByteArray>> headers;
        if (header != "-")
            headers.append({ "x-display-key", header });
        const HttpResponse response = call("GET", "/v1/info?" + query, {}, headers,
                                           loopback ? QHostAddress(u"127.5.6.7"_s) : otherComputer);
        QCOMPARE(response.status, status);
    }

    void binding_data()
    {
        QTest::addColumn<QByteArray>("caller");
        QTest::addColumn<int>("status");
        // Rows list the identity a later caller on this computer gives, after the server has been
        // bound to account 12, tablet 3.
        QTest::newRow("bound till") << QByteArray("account=12&tablet=3") << 200;
        QTest::newRow("other tablet") << QByteArray("account=12&tablet=4") << 409;
        QTest::newRow("no identity") << QByteArray() << 200;
        // An empty account with tablet 0 is accepted like no identity, while an empty account with
        // tablet 5 is refused.
        QTest::newRow("empty account, tablet 0") << QByteArray("account=&tablet=0") << 200;
        QTest::newRow("empty account, tablet 5") << QByteArray("tablet=5") << 409;
        QTest::newRow("other account") << QByteArray("account=13&tablet=3") << 409;
    }

    void binding()
    {
        QFETCH(QByteArray, caller);
        QFETCH(int, status);
        const QByteArray idle = "{\"state\":\"idle\"}";
        // The first keyed push with an identity binds the server to "account:tablet".
        QCOMPARE(call("POST", "/v1/state?account=12&tablet=3", idle, { keyHeader() }).status, 200);
        QCOMPARE(m_settings->boundSourceId(), u"12:3"_s);
        // Both state and info are checked, and both must refuse another till with 409 even without
        // a key check.
        for (const QByteArray &path : { QByteArray("/v1/state?"), QByteArray("/v1/info?") }) {
            const HttpResponse local = call(path == "/v1/info?" ? "GET" : "POST", path + caller, idle, {},
                                            QHostAddress::LocalHost);
            QCOMPARE(local.status, status);
            if (status == 409)
                QCOMPARE(local.body, QByteArray("{\"error\":\"bound_to_other_pos\"}"));
        }
        // Neither a refused nor an accepted later call may change the binding.
        QCOMPARE(m_settings->boundSourceId(), u"12:3"_s);
    }

    void firstPushWithoutIdentityBindsToColon()
    {
        const QByteArray idle = "{\"state\":\"idle\"}";
        QCOMPARE(call("POST", "/v1/state", idle, { keyHeader() }).status, 200);
        // With no identity, the empty account and tablet join as ":".
        QCOMPARE(m_settings->boundSourceId(), u":"_s);
        // Once bound to ":", a till that names itself is another till.
        QCOMPARE(call("POST", "/v1/state?account=1&tablet=1", idle, { keyHeader() }).status, 409);
        QCOMPARE(call("POST", "/v1/state", idle, { keyHeader() }).status, 200);
        // info and logo never bind
        await(m_settings->unbind());
        // After unbinding, an info call that names an account leaves the server unbound.
        QCOMPARE(call("GET", "/v1/info?account=9", {}, { keyHeader() }).status, 200);
        QVERIFY(!m_settings->isBound());
    }

    void wrongKeyBeatsBoundTill()
    {
        await(m_settings->bind(PosSource { u"12"_s, u"3"_s }));
        // The key is checked before the binding, so a wrong key gives 401, not 409.
        QCOMPARE(call("GET", "/v1/info?account=12&tablet=3&key=000000").status, 401);
    }

    void unpairInvalidatesTheOldKey()
    {
        const QByteArray oldKey = pairingKey();
        const QByteArray idle = "{\"state\":\"idle\"}";
        QCOMPARE(call("POST", "/v1/state?account=a&tablet=1", idle, { keyHeader() }).status, 200);
        await(m_settings->unbind());
        // Unbinding replaces the pairing key, so the key from before fails and only the current
        // one works.
        QCOMPARE(call("POST", "/v1/state?account=b&tablet=2", idle, { { "X-Display-Key", oldKey } }).status, 401);
        QCOMPARE(call("POST", "/v1/state?account=b&tablet=2", idle, { keyHeader() }).status, 200);
        // A new till can then bind.
        QCOMPARE(m_settings->boundSourceId(), u"b:2"_s);
    }

    void stateAnswersTheLogoInUse()
    {
        // The state answer reports whatever the logoId hook returns.
        m_logoId = u"abc"_s;
        const HttpResponse response = call("POST", "/v1/state", "{\"state\":\"idle\"}", { keyHeader() });
        QCOMPARE(response.body, QByteArray("{\"ok\":true,\"logo\":\"abc\"}"));
    }

    void infoNamesTheDisplay()
    {
        await(m_settings->update({ .displayName = u"Bar \"Nord\" ü"_s }));
        const HttpResponse response = call("GET", "/v1/info", {}, { keyHeader() });
        // Quotes in the name are escaped in the JSON, and non-ASCII letters stay as UTF-8.
        QCOMPARE(response.body, QByteArray("{\"app\":\"orbeck-lumaro\",\"version\":\"1.1.1\",\"protocol\":1,\"name\":\"Bar \\\"Nord\\\" ü\"}"));
    }

    void logo_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // 64 bytes are enough to pass the image check; the 8-byte row below is too short.
        const QByteArray image = png(64).toBase64();
        QTest::newRow("bare base64") << QByteArray("{\"id\":\"abc\",\"data\":\"" + image + "\"}") << 200;
        // The data may be plain base64 or carry a data-link prefix.
        QTest::newRow("data link") << QByteArray("{\"id\":\"abc\",\"data\":\"data:image/png;base64," + image + "\"}") << 200;
        // A numeric id is accepted; logo() compares the answer with the id the hook received.
        QTest::newRow("numeric id") << QByteArray("{\"id\":7,\"data\":\"" + image + "\"}") << 200;
        QTest::newRow("wrapped") << QByteArray("{\"payload\":{\"id\":\"abc\",\"data\":\"" + image + "\"}}") << 200;
        // Ids may be at most 32 characters; capitals, dashes and spaces are refused.
        QTest::newRow("32 characters") << QByteArray("{\"id\":\"" + QByteArray(32, 'a') + "\",\"data\":\"" + image + "\"}") << 200;
        QTest::newRow("capital") << QByteArray("{\"id\":\"Abc\",\"data\":\"" + image + "\"}") << 400;
        QTest::newRow("dash") << QByteArray("{\"id\":\"a-b\",\"data\":\"" + image + "\"}") << 400;
        QTest::newRow("space") << QByteArray("{\"id\":\"a b\",\"data\":\"" + image + "\"}") << 400;
        QTest::newRow("33 characters") << QByteArray("{\"id\":\"" + QByteArray(33, 'a') + "\",\"data\":\"" + image + "\"}") << 400;
        QTest::newRow("no id") << QByteArray("{\"data\":\"" + image + "\"}") << 400;
        // A line break inside the base64 text makes it invalid.
        QTest::newRow("line break") << QByteArray("{\"id\":\"abc\",\"data\":\"" + image.left(8) + "\\n" + image.mid(8) + "\"}") << 400;
        QTest::newRow("no data") << QByteArray("{\"id\":\"abc\"}") << 400;
        QTest::newRow("8-byte png") << QByteArray("{\"id\":\"abc\",\"data\":\"" + png(8).toBase64() + "\"}") << 400;
        // GIF, SVG and WAV data are refused; WEBP and JPEG headers are accepted.
        QTest::newRow("gif") << QByteArray("{\"id\":\"abc\",\"data\":\"" + QByteArray("GIF89a-----").toBase64() + "\"}") << 400;
        QTest::newRow("svg") << QByteArray("{\"id\":\"abc\",\"data\":\"" + QByteArray("<svg></svg>").toBase64() + "\"}") << 400;
        QTest::newRow("wav") << QByteArray("{\"id\":\"abc\",\"data\":\"" + QByteArray("RIFF....WAVEfmt ").toBase64() + "\"}") << 400;
        QTest::newRow("webp") << QByteArray("{\"id\":\"abc\",\"data\":\"" + QByteArray("RIFF....WEBPVP8 ").toBase64() + "\"}") << 200;
        QTest::newRow("jpeg") << QByteArray("{\"id\":\"abc\",\"data\":\"" + QByteArray("\xff\xd8\xff\xe0").toBase64() + "\"}") << 200;
        // 2 MiB of decoded image is the largest size allowed; one more byte is refused.
        QTest::newRow("2 MiB") << QByteArray("{\"id\":\"abc\",\"data\":\"" + png(2097152).toBase64() + "\"}") << 200;
        QTest::newRow("2 MiB and a byte") << QByteArray("{\"id\":\"abc\",\"data\":\"" + png(2097153).toBase64() + "\"}") << 400;
        QTest::newRow("not JSON") << QByteArray("nope") << 400;
    }

    void logo()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const HttpResponse response = call("POST", "/v1/logo", body, { keyHeader() });
        QCOMPARE(response.status, status);
        // The hook runs only on success, and the answer echoes the stored id.
        QCOMPARE(m_logos.size(), status == 200 ? 1 : 0);
        if (status == 200)
            QCOMPARE(response.body, "{\"ok\":true,\"logo\":\"" + m_logos[0].first.toUtf8() + "\"}");
        else
            QCOMPARE(response.body, QByteArray("{\"error\":\"bad_payload\"}"));
    }

    void logoFromAFormWithSpaces()
    {
        // A PNG whose base64 holds "+" signs, sent as a form field without escaping them.
        QByteArray image = png(64);
        // These bytes make the base64 text hold a plus sign, which the next check confirms.
        image[9] = char(0xfb);
        image[10] = char(0xef);
        image[11] = char(0xbe);
        QByteArray base64 = image.toBase64();
        QVERIFY(base64.contains('+'));
        const QByteArray json = "{\"id\":\"form\",\"data\":\"" + base64 + "\"}";
        // The JSON is percent-encoded except for the listed characters, so the pluses go out raw.
        const QByteArray form = "payload=" + json.toPercentEncoding("{}\":,+").replace("%2B", "+");
        QCOMPARE(call("POST", "/v1/logo", form, { keyHeader() }).status, 200);
        // The stored image must equal the original bytes, and a logo upload never binds the
        // server.
        QCOMPARE(m_logos.value(0).second, image);
        QVERIFY(!m_settings->isBound());
    }

    void logoNeedsTheKey()
    {
        const QByteArray body = "{\"id\":\"abc\",\"data\":\"" + png(64).toBase64() + "\"}";
        // From another computer without a key, the logo is refused and the hook does not run.
        QCOMPARE(call("POST", "/v1/logo", body).status, 401);
        QVERIFY(m_logos.isEmpty());
    }

    void focusFromThisComputer()
    {
        // Focus from loopback needs no key.
        QCOMPARE(call("POST", "/v1/focus", {}, {}, QHostAddress::LocalHost).status, 200);
        QCOMPARE(m_focusCount, 1);
        // A null peer address is not counted as this computer.
        QCOMPARE(call("POST", "/v1/focus", {}, {}, QHostAddress()).status, 403);
        QCOMPARE(m_focusCount, 1);
    }

    void guessingIsThrottled()
    {
        const QHostAddress guesser(u"192.0.2.66"_s);
        // Ten wrong keys in the same moment of the fake clock.
        for (int i = 0; i < 10; ++i)
            QCOMPARE(call("GET", "/v1/info?key=000000", {}, {}, guesser).status, 401);
        // Even the right key is now held back with 429.
        const HttpResponse held = call("GET", "/v1/info", {}, { keyHeader() }, guesser);
        QCOMPARE(held.status, 429);
        QCOMPARE(held.body, QByteArray("{\"error\":\"too_many_attempts\"}"));
        bool retryAfter = false;
        for (const auto &[name, value] : held.headers)
            retryAfter |= name == "Retry-After" && value.toInt() > 0 && value.toInt() <= 60;
        QVERIFY(retryAfter);

        // The till on another address and callers on this computer are not held back.
        QCOMPARE(call("GET", "/v1/info", {}, { keyHeader() }, otherComputer).status, 200);
        // The hold applies only to the guessing address, not to other peers or loopback.
        QCOMPARE(call("GET", "/v1/info", {}, {}, QHostAddress::LocalHost).status, 200);
        // focus does not take a key, so it is not held back either
        QCOMPARE(call("POST", "/v1/focus", {}, {}, guesser).status, 403);

        // 59 seconds later the address is still held.
        fakeNow += std::chrono::seconds(59);
        QCOMPARE(call("GET", "/v1/info", {}, { keyHeader() }, guesser).status, 429);
        fakeNow += std::chrono::seconds(60);
        // After 119 seconds in all the hold is over, and a keyless call gets the usual 401.
        QCOMPARE(call("GET", "/v1/info", {}, { keyHeader() }, guesser).status, 200);
        QCOMPARE(call("GET", "/v1/info", {}, {}, guesser).status, 401);
    }

    void slowGuessingIsNotThrottled()
    {
        const QHostAddress guesser(u"192.0.2.67"_s);
        // Twelve misses 7 seconds apart, 84 seconds in all, stay under the throttle.
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(call("GET", "/v1/info", {}, {}, guesser).status, 401);
            fakeNow += std::chrono::seconds(7);
        }
        QCOMPARE(call("GET", "/v1/info", {}, { keyHeader() }, guesser).status, 200);
    }

    void portTaken()
    {
        QTcpServer squatter;
        // Takes a free port on every IPv4 interface so the second server cannot use it.
        QVERIFY(squatter.listen(QHostAddress::AnyIPv4, 0));
        // Empty hooks and the default clock are enough, since this server never handles a request.
        DisplayServer second(*m_settings, {}, squatter.serverPort());
        await(second.start());
        QVERIFY(!second.isListening());
        // Failing to listen is reported through startError, not by throwing.
        QVERIFY(!second.startError().isEmpty());
    }

    void wakeRunningCopy()
    {
        // A running DisplayServer answers the wake call, and its focus hook runs afterwards.
        QVERIFY(await(DisplayServer::wakeRunningCopy(m_server->port())));
        QTRY_COMPARE(m_focusCount, 1);
    }

    void wakeSomethingElse()
    {
        // Another program on the port answers 200 without saying who it is.
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, 0));
        connect(&other, &QTcpServer::newConnection, &other, [&other] {
            QTcpSocket *socket = other.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                socket->disconnectFromHost();
            });
        });
        // A 200 that does not identify the display app does not count as a running copy.
        QVERIFY(!await(DisplayServer::wakeRunningCopy(other.serverPort())));

        // Nothing listens: a closed port.
        const quint16 closed = other.serverPort();
        other.close();
        // A port where nothing listens gives false.
        QVERIFY(!await(DisplayServer::wakeRunningCopy(closed)));
    }

    void wakeSilentServer()
    {
        // A program that accepts and never answers: given up after the time limit.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        QVERIFY(!await(DisplayServer::wakeRunningCopy(silent.serverPort())));
    }

    void localAddressesSkipLoopbackAndLinkLocal()
    {
        // Each address must be IPv4 and neither loopback nor link-local; an empty list also
        // passes.
        for (const QString &address : await(localAddresses())) {
            QVERIFY(!address.startsWith(u"127."_s));
            QVERIFY(!address.startsWith(u"169.254."_s));
            QCOMPARE(QHostAddress(address).protocol(), QAbstractSocket::IPv4Protocol);
        }
    }
};

// Runs on a core application without a GUI, whose event loop serves the sockets and awaited tasks.
QTEST_GUILESS_MAIN(TestDisplayServer)
#include "tst_displayserver.moc"
