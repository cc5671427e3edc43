#include "download.h"

#include <QCoroSignal>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <utility>

namespace {

// The part of the content type before "/", lower case; empty when there is none.
QByteArray mainType(const QByteArray &contentType)
{
    QByteArray main = contentType;
    const qsizetype slash = main.indexOf('/');
    if (slash >= 0)
        main.truncate(slash);
    const qsizetype semicolon = main.indexOf(';');
    if (semicolon >= 0)
        main.truncate(semicolon);
    return main.trimmed().toLower();
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One GET streamed into a ".part" file. Plain signal handling: the reply's signals
// may nest (abort() emits finished() inside the caller), so the outcome is only
// announced once the handlers have all returned.
class Transfer : public QObject
{
    Q_OBJECT

public:
    Transfer(QNetworkAccessManager &network, const QUrl &url, const QString &target,
             DownloadLimits limits)
        : m_target(target)
        , m_part(target + QStringLiteral(".part"))
        , m_limits(limits)
    {
        QNetworkRequest request(url);
        // A browser's rule: at most five hops, never from https down to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(5);
        m_reply = network.get(request);
        m_reply->setParent(this);
        // Bounded buffering: what arrives goes to disk, not to memory.
        m_reply->setReadBufferSize(1 << 20);
        connect(m_reply, &QNetworkReply::metaDataChanged, this, &Transfer::onHeaders);
        connect(m_reply, &QNetworkReply::readyRead, this, &Transfer::onData);
        connect(m_reply, &QNetworkReply::finished, this, &Transfer::onFinished);

        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, m_reply, &QNetworkReply::abort);
        m_timer.start(m_limits.headers);
    }

Q_SIGNALS:
    void ended();

private:
    void reject()
    {
        m_rejected = true;
        m_reply->abort();
    }

    void onHeaders()
    {
        if (m_accepted || m_rejected)
            return;
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (isRedirect(status))
            return; // followed by the reply itself; the limit keeps running
        // An error status ends the reply by itself (aborting it too makes it
        // report twice); its body is dropped and the header limit still runs.
        if (status >= 400) {
            m_rejected = true;
            return;
        }
        const QByteArray type = mainType(m_reply->rawHeader("Content-Type"));
        if (status != 200 || type == "text")
            return reject();
        m_video = type == "video";
        if (!m_part.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return reject();
        m_accepted = true;
        restartSilence();
    }

    void restartSilence()
    {
        if (m_limits.silence.count() > 0)
            m_timer.start(m_limits.silence);
        else
            m_timer.stop();
    }

    void onData()
    {
        // Bodies of refused and redirect responses are not ours to keep.
        if (m_rejected || !m_accepted) {
            m_reply->readAll();
            return;
        }
        const QByteArray chunk = m_reply->readAll();
        if (m_part.write(chunk) != chunk.size())
            return reject();
        restartSilence();
    }

    void onFinished()
    {
        m_timer.stop();
        bool done = false;
        if (m_accepted && !m_rejected && m_reply->error() == QNetworkReply::NoError) {
            onData();
            done = !m_rejected && commit();
        }
        // Nothing resumes a broken download, and on a full disk its part would
        // keep the room that the settings and the other downloads need.
        if (m_accepted && !done)
            m_part.remove();
        else if (m_part.isOpen())
            m_part.close();
        QMetaObject::invokeMethod(this, &Transfer::ended, Qt::QueuedConnection);
    }

    bool commit()
    {
        if (!m_part.flush())
            return false;
        m_part.close();
        if (m_part.error() != QFileDevice::NoError)
            return false;
        // The marker is settled before the file moves into place, so a file in
        // place is never without the marker it needs, whenever the program stops.
        const QString marker = m_target + QStringLiteral(".video");
        if (m_video) {
            QFile file(marker);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return false;
            file.close();
        } else if (QFile::exists(marker) && !QFile::remove(marker)) {
            return false;
        }
        std::error_code error;
        std::filesystem::rename(m_part.fileName().toStdU16String(), m_target.toStdU16String(), error);
        return !error;
    }

    QString m_target;
    QFile m_part;
    DownloadLimits m_limits;
    QNetworkReply *m_reply = nullptr;
    QTimer m_timer;
    bool m_accepted = false;
    bool m_rejected = false;
    bool m_video = false;
};

struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

} // namespace

Downloader::Downloader(DownloadLimits limits, QObject *parent)
    : QObject(parent)
    , m_limits(limits)
{
}

QCoro::Task<> Downloader::fetch(QString link, QString target)
{
    while (m_targets.contains(target)) {
        Turn turn;
        m_waiting.append(&turn);
        co_await qCoro(&turn, &Turn::come);
    }

    const QUrl url(link);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")))
        co_return;

    m_targets.insert(target);
    std::unique_ptr<Transfer, DeleteLater> transfer(new Transfer(m_network, url, target, m_limits));
    co_await qCoro(transfer.get(), &Transfer::ended);
    m_targets.remove(target);
    // Each waiter is told once and looks again; the one whose target is free goes on.
    for (Turn *turn : std::exchange(m_waiting, {}))
        Q_EMIT turn->come();
}

#include "download.moc"
