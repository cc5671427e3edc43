/*
 * Serves a fixed list of pictures and videos over HTTP by their bare file names, and finds which
 * local address the display can reach. The constructor maps names to paths. listen starts an
 * HttpServer that hands each request to serve and each error to plain, and links builds URLs from
 * that server's port, so links needs a successful listen first. serve counts each GET per name,
 * and allFetched reads those counts.
 */
#include "mediaserver.h"

#include "console.h"
#include "http/httpserver.h"

#include <QCoroAbstractSocket>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The display shows these; the extension also tells it what is a video.
const QHash<QString, QByteArray> &mediaTypes()
{
    static const QHash<QString, QByteArray> types {
        { u"png"_s, "image/png" },   { u"jpg"_s, "image/jpeg" },       { u"jpeg"_s, "image/jpeg" },
        { u"webp"_s, "image/webp" }, { u"gif"_s, "image/gif" },        { u"bmp"_s, "image/bmp" },
        { u"mp4"_s, "video/mp4" },   { u"m4v"_s, "video/mp4" },        { u"mov"_s, "video/quicktime" },
        { u"webm"_s, "video/webm" }, { u"mkv"_s, "video/x-matroska" },
    };
    return types;
}

QByteArray typeOf(const QString &name)
{
    // The suffix is lower-cased before lookup, so "Clip.MP4" gets video/mp4; an unknown suffix
    // falls back to application/octet-stream.
    return mediaTypes().value(QFileInfo(name).suffix().toLower(), "application/octet-stream");
}

HttpResponse plain(int status, const QByteArray &text)
{
    HttpResponse response;
    response.status = status;
    response.setHeader("Content-Type", "text/plain; charset=utf-8");
    response.body = text + '\n';
    return response;
}

} // namespace

MediaServer::MediaServer(const QStringList &files)
{
    for (const QString &path : files) {
        const QString name = QFileInfo(path).fileName();
        // Two paths with the same file name share one key, so the later path is the one served,
        // while the name still appears twice in m_names and so in links.
        m_files.insert(name, path);
        m_names.append(name);
    }
}

MediaServer::~MediaServer() = default;

bool MediaServer::listen(const QHostAddress &address)
{
    m_server = std::make_unique<HttpServer>([this](HttpRequest request) { return serve(std::move(request)); },
                                            [](int status, const QByteArray &code) { return plain(status, code); });
    m_address = address;
    return m_server->listen(address, 0);
}

QString MediaServer::errorString() const
{
    return m_server ? m_server->errorString() : QString();
}

QStringList MediaServer::links() const
{
    QStringList links;
    for (const QString &name : m_names) {
        QUrl url;
        url.setScheme(u"http"_s);
        url.setHost(m_address.toString());
        url.setPort(m_server->port());
        url.setPath(u"/"_s + name);
        links.append(url.toString(QUrl::FullyEncoded));
    }
    return links;
}

bool MediaServer::allFetched() const
{
    return std::all_of(m_names.begin(), m_names.end(), [this](const QString &name) { return m_fetched.value(name) > 0; });
}

QCoro::Task<HttpResponse> MediaServer::serve(HttpRequest request)
{
    // Drops the leading slash and decodes the rest, so a request for /a%20b.png looks up "a
    // b.png".
    const QString name = QUrl::fromPercentEncoding(request.path.mid(1));
    if (request.method != "GET" && request.method != "HEAD")
        co_return plain(405, "method not allowed");
    const auto path = m_files.constFind(name);
    if (path == m_files.constEnd())
        co_return plain(404, "not found");
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        co_return plain(404, "cannot read the file");

    HttpResponse response;
    response.setHeader("Content-Type", typeOf(name));
    response.body = file.readAll();
    // HEAD gets the same headers and body here but is not counted, so only real downloads satisfy
    // allFetched.
    if (request.method == "GET") {
        ++m_fetched[name];
        // The size is rounded up to whole KiB: 1500 bytes gives (1500 + 1023) / 1024 = 2.
        say(u"Served %1 (%2 KiB) to %3"_s.arg(name).arg((response.body.size() + 1023) / 1024).arg(request.peer.toString()));
    }
    co_return response;
}

QStringList MediaServer::mediaIn(const QString &folder)
{
    QStringList files;
    // Only readable plain files, sorted by name; the suffix check below keeps those whose type is
    // in the media table.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (mediaTypes().contains(entry.suffix().toLower()))
            files.append(entry.absoluteFilePath());
    }
    return files;
}

QCoro::Task<std::optional<QHostAddress>> addressFacing(const QString &host, quint16 port)
{
    QTcpSocket socket;
    if (!co_await qCoro(socket).connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol, std::chrono::seconds(5)))
        co_return std::nullopt;
    // The local end of a real connection to the display is the address the display can reach this
    // computer on. The connection is then dropped at once; a failed or five-second-late connect
    // gives no address.
    QHostAddress address = socket.localAddress();
    socket.abort();
    // A mapped IPv4 address reads better, and the display listens on IPv4.
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    co_return isV4 ? QHostAddress(v4) : address;
}
