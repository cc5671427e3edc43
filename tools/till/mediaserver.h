#pragma once

#include <QCoroTask>
#include <QHash>
#include <QHostAddress>
#include <QStringList>

#include <memory>
#include <optional>

class HttpServer;

// Serves a fixed set of pictures and videos over HTTP so that the display can
// download them as ads. Only the listed files are served, by their plain names.
class MediaServer
{
public:
    // `files` are paths on disk or in the resources; each is served under its file name.
    explicit MediaServer(const QStringList &files);
    ~MediaServer();

    // Listens on `address`, on a port the system picks.
    bool listen(const QHostAddress &address);
    QString errorString() const;
    // The download links, in the order of the files.
    QStringList links() const;
    // True once every file has been downloaded at least once.
    bool allFetched() const;

    // The files in `folder` that the display can show, by name.
    static QStringList mediaIn(const QString &folder);

private:
    QCoro::Task<struct HttpResponse> serve(struct HttpRequest request);

    QHash<QString, QString> m_files; // name -> path
    QStringList m_names;
    QHash<QString, int> m_fetched;
    QHostAddress m_address;
    std::unique_ptr<HttpServer> m_server;
};

// The address of this computer that faces the display at host:port (loopback
// when the display is on this computer), or none when the display cannot be reached.
QCoro::Task<std::optional<QHostAddress>> addressFacing(const QString &host, quint16 port);
