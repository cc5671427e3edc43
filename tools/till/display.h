#pragma once

#include "options.h"

#include <QCoroTask>
#include <QNetworkAccessManager>

#include <nlohmann/json.hpp>

// One answer of the display; status 0 when none came (see `failure`).
struct Answer
{
    int status = 0;
    QByteArray body;
    QString failure;
    int retryAfter = 0;

    bool ok() const { return status == 200; }
};

// The display as a till sees it: one method per API call. Each call prints its
// request line and the answer, and a refusal with what to do about it.
class Display
{
public:
    explicit Display(const Options &options);

    QCoro::Task<Answer> info();
    QCoro::Task<Answer> pushState(const nlohmann::json &state);
    QCoro::Task<Answer> uploadLogo(const QString &id, const QByteArray &image);

    // host:port, for messages.
    QString address() const;

private:
    // By value: the callers return this task while their temporaries go.
    QCoro::Task<Answer> send(QByteArray method, QString path, QByteArray body);

    const Options &m_options;
    QNetworkAccessManager m_network;
};
