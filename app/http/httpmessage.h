#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>

#include <optional>

// One parsed HTTP/1.1 request, body included.
struct HttpRequest
{
    QByteArray method;
    QByteArray path;  // as sent, without the query
    QByteArray query; // as sent, without the "?"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QHostAddress peer;

    // Header names compare without regard to case; the first one wins.
    std::optional<QByteArray> header(QByteArrayView name) const;
};

struct HttpResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    void setHeader(const QByteArray &name, const QByteArray &value);
};
