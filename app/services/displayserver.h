#pragma once

#include "http/httpmessage.h"
#include "keythrottle.h"
#include "models/displaypayload.h"
#include "possource.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

class HttpServer;
class SettingsService;

// The till's way in: the JSON-over-HTTP API on port 7428.
class DisplayServer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once at start-up")
    Q_PROPERTY(QString startError READ startError NOTIFY started)

public:
    static constexpr quint16 defaultPort = 7428;

    // What the server hands on; the display controller, the media store and the window.
    struct Hooks
    {
        std::function<void(const DisplayPayload &)> onPayload;
        std::function<QCoro::Task<>(QString id, QByteArray image)> onLogo;
        std::function<QString()> logoId;
        std::function<QCoro::Task<>()> onFocus;
    };

    DisplayServer(SettingsService &settings, Hooks hooks, quint16 port = defaultPort,
                  KeyThrottle::Clock clock = &std::chrono::steady_clock::now, QObject *parent = nullptr);
    ~DisplayServer() override;

    // Opens the port; a port that is taken or not allowed leaves startError set.
    QCoro::Task<> start();
    bool isListening() const;
    QString startError() const;
    quint16 port() const;

    // Asks a copy that already listens on the port to come to the front.
    static QCoro::Task<bool> wakeRunningCopy(quint16 port = defaultPort);

Q_SIGNALS:
    void started();

private:
    friend class TestDisplayServer;

    struct Refusal
    {
        int status;
        const char *code;
        int retryAfter = 0;
    };

    QCoro::Task<HttpResponse> handle(HttpRequest request);
    static HttpResponse send(int status, const std::optional<nlohmann::ordered_json> &body = std::nullopt);
    static HttpResponse refuse(const Refusal &refusal);

    QCoro::Task<HttpResponse> info(HttpRequest request);
    QCoro::Task<HttpResponse> state(HttpRequest request);
    QCoro::Task<HttpResponse> logo(HttpRequest request);
    HttpResponse focus(const HttpRequest &request);

    std::optional<Refusal> authorize(const HttpRequest &request);
    static PosSource source(const HttpRequest &request);
    static QString param(const HttpRequest &request, QByteArrayView name);

    SettingsService &m_settings;
    Hooks m_hooks;
    quint16 m_port;
    KeyThrottle m_throttle;
    std::unique_ptr<HttpServer> m_server;
    QString m_startError;
};

// This computer's IPv4 addresses that another computer could reach.
QCoro::Task<QStringList> localAddresses();
