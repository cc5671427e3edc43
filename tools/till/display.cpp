/*
 * Speaks the display's HTTP API: each public call chooses method, path and body and hands them to
 * send. send adds the account and tablet query items and the key header when set, awaits the reply
 * with a 15 s transfer timeout, and gathers status, body, failure text and Retry-After into an
 * Answer. Every call prints its request line and result; any status other than 200 also prints
 * advice from explain. Options is held by reference and read on each call, so it must outlive the
 * Display.
 */
#include "display.h"

#include "console.h"
#include "explain.h"

#include <QCoroNetworkReply>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QUrlQuery>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Picks the MIME type from the image's leading signature bytes; WebP needs "RIFF" at the start and
// "WEBP" at offset 8, and anything unrecognised goes as application/octet-stream.
QByteArray imageType(const QByteArray &image)
{
    if (image.startsWith("\x89PNG"))
        return "image/png";
    if (image.startsWith("\xFF\xD8"))
        return "image/jpeg";
    if (image.startsWith("RIFF") && image.mid(8, 4) == "WEBP")
        return "image/webp";
    return "application/octet-stream";
}

} // namespace

Display::Display(const Options &options)
    : m_options(options)
{
    // The display is on the local network; a proxy from the environment would only be in the way.
    m_network.setProxy(QNetworkProxy::NoProxy);
}

QString Display::address() const
{
    return u"%1:%2"_s.arg(m_options.host).arg(m_options.port);
}

QCoro::Task<Answer> Display::info()
{
    return send("GET", u"/v1/info"_s, {});
}

QCoro::Task<Answer> Display::pushState(const nlohmann::json &state)
{
    return send("POST", u"/v1/state"_s, QByteArray::fromStdString(state.dump()));
}

QCoro::Task<Answer> Display::uploadLogo(const QString &id, const QByteArray &image)
{
    // The data-link form, as a browser-based till would send it; the display drops the prefix.
    const QByteArray data = "data:" + imageType(image) + ";base64," + image.toBase64();
    const nlohmann::json body { { "id", id.toStdString() }, { "data", data.toStdString() } };
    return send("POST", u"/v1/logo"_s, QByteArray::fromStdString(body.dump()));
}

QCoro::Task<Answer> Display::send(QByteArray method, QString path, QByteArray body)
{
    QUrlQuery query;
    if (!m_options.account.isEmpty())
        query.addQueryItem(u"account"_s, m_options.account);
    if (!m_options.tablet.isEmpty())
        query.addQueryItem(u"tablet"_s, m_options.tablet);
    QUrl url;
    url.setScheme(u"http"_s);
    url.setHost(m_options.host);
    url.setPort(m_options.port);
    url.setPath(path);
    url.setQuery(query);
    // Only path and query, for the printed line, e.g. /v1/state?account=a&tablet=t.
    const QString target = url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority);

    QNetworkRequest request(url);
    // When no data moves for 15000 ms the request is aborted, and the answer below then has status
    // 0.
    request.setTransferTimeout(15000);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    if (!m_options.key.isEmpty())
        request.setRawHeader("X-Display-Key", m_options.key.toUtf8());
    // The reply is deleted when send ends; co_await resumes once it has finished.
    std::unique_ptr<QNetworkReply> reply(method == "GET" ? m_network.get(request) : m_network.post(request, body));
    co_await reply.get();

    Answer answer;
    // A missing status attribute converts to 0, so a refused connection or a timeout reads as no
    // answer, with the network error kept in failure.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    // Read as whole seconds; an absent or non-numeric header gives 0, which explain replaces with
    // 60.
    answer.retryAfter = reply->rawHeader("Retry-After").toInt();
    if (answer.status == 0)
        answer.failure = reply->errorString();

    if (answer.status == 0)
        say(u"%1 %2 -> no answer"_s.arg(QString::fromLatin1(method), target));
    else
        say(u"%1 %2 -> %3 %4"_s.arg(QString::fromLatin1(method), target).arg(answer.status).arg(QString::fromUtf8(answer.body)));
    if (!answer.ok())
        warn(explain(answer, path, !m_options.key.isEmpty(), address()));
    co_return answer;
}
