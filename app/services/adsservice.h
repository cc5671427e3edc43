#pragma once

#include "download.h"
#include "preferences.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

// The ads folder could not be made, or an uploaded logo could not be written.
class MediaError : public std::runtime_error
{
public:
    explicit MediaError(const std::string &message) : std::runtime_error(message) { }
};

// One downloaded ad, ready to show.
struct AdItem
{
    Q_GADGET
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(QString file MEMBER file)
    Q_PROPERTY(bool isVideo MEMBER isVideo)

public:
    QString url;
    QString file;
    bool isVideo = false;

    friend bool operator==(const AdItem &, const AdItem &) = default;
};

// The media store: the till's ad playlist, cached file by file in one flat
// folder, and the one current logo in the same folder. A cache file is named
// from its link, so the folder itself is the index and survives restarts.
// Downloads run one at a time per playlist sync; a logo download may run beside
// them. Nothing outside the folder is ever written or deleted.
class AdsService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once at start-up")
    Q_PROPERTY(QList<AdItem> items READ items NOTIFY changed)
    Q_PROPERTY(qint64 seconds READ seconds NOTIFY changed)
    Q_PROPERTY(QString logoFile READ logoFile NOTIFY changed)

public:
    static QString defaultFolder();
    // Creates the folder (with its parents) and restores the last playlist and
    // logo from the store and the files present; downloads nothing.
    static QCoro::Task<std::unique_ptr<AdsService>> load(Preferences &store,
                                                         const QString &folder = defaultFolder(),
                                                         DownloadLimits limits = {});

    QString folder() const;
    QList<AdItem> items() const;
    qint64 seconds() const;
    // Absolute path of the logo shown now, or empty.
    QString logoFile() const;
    // The id of the uploaded logo shown now, or empty.
    QString localLogoId() const;

    // Every push calls these; unchanged input with all files present does nothing
    // (for the playlist, without touching the disk), and whatever failed to
    // download is tried again.
    QCoro::Task<> update(QStringList urls, qint64 seconds);
    QCoro::Task<> updateLogo(QString source);
    // Throws MediaError when the file cannot be written.
    QCoro::Task<> saveLocalLogo(QString id, QByteArray bytes);

Q_SIGNALS:
    void changed();

private:
    class Hold;

    AdsService(Preferences &store, const QString &folder, DownloadLimits limits);

    void restore();
    QCoro::Task<> sync();
    QCoro::Task<> download(QString link, QString target);
    void cleanUp();
    QList<AdItem> readyItems() const;
    QString cachedFile(const QString &link) const;
    bool isVideo(const QString &link) const;
    QString logoFileFor(const QString &source) const;
    void useLogo(const QString &source, const QString &file);

    Preferences &m_store;
    QString m_folder;
    Downloader m_downloader;

    QStringList m_urls;
    qint64 m_seconds = 8;
    qint64 m_shownSeconds = 8;
    QList<AdItem> m_items;
    bool m_syncing = false;

    QString m_logoUrl;
    QString m_logoFile;
    // Every logo update takes a ticket; only the latest may make its logo current.
    quint64 m_logoTicket = 0;
    // The link the latest logo update is fetching, if it still runs.
    std::optional<QString> m_logoPending;
    // Names of files that running work still needs; no clean-up deletes them.
    QHash<QString, int> m_holds;
};
