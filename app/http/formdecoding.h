#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The value of the first field `name` in an application/x-www-form-urlencoded
// text (a query string or a form body): "+" reads as a space and percent-escapes
// are decoded to bytes. None when there is no such field.
std::optional<QByteArray> formField(QByteArrayView form, QByteArrayView name);

// A query parameter as text, "" when absent, cut at its first "?": a link with a
// second "?" after the value still yields the value alone.
QString queryParam(QByteArrayView query, QByteArrayView name);
