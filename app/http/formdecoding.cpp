/*
 * Decodes application/x-www-form-urlencoded text. formField walks the "&"-separated pairs, decodes
 * each key and returns the decoded value of the first key equal to the name. queryParam builds on
 * it, reading that value as UTF-8 and cutting it at the first "?".
 */
#include "formdecoding.h"

namespace {

QByteArray decodeComponent(QByteArrayView text)
{
    QByteArray spaced = text.toByteArray();
    spaced.replace('+', ' ');
    return QByteArray::fromPercentEncoding(spaced);
}

} // namespace

std::optional<QByteArray> formField(QByteArrayView form, QByteArrayView name)
{
    qsizetype start = 0;
    // The loop runs while start <= size, so an empty form still yields one empty pair. That pair
    // is skipped. A key without "=" matches with an empty value: in "a&b=1", "a" gives "".
    while (start <= form.size()) {
        qsizetype end = form.indexOf('&', start);
        if (end < 0)
            end = form.size();
        const QByteArrayView pair = form.sliced(start, end - start);
        const qsizetype equals = pair.indexOf('=');
        const QByteArrayView key = equals < 0 ? pair : pair.first(equals);
        if (!pair.isEmpty() && decodeComponent(key) == name)
            return equals < 0 ? QByteArray() : decodeComponent(pair.sliced(equals + 1));
        start = end + 1;
    }
    return std::nullopt;
}

QString queryParam(QByteArrayView query, QByteArrayView name)
{
    const QString value = QString::fromUtf8(formField(query, name).value_or(QByteArray()));
    const qsizetype question = value.indexOf(u'?');
    return question < 0 ? value : value.left(question);
}
