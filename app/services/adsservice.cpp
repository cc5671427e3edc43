#include "adsservice.h"

#include "medianames.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace {

const QString kAdUrls = QStringLiteral("adUrls");
const QString kAdSeconds = QStringLiteral("adSeconds");
const QString kLogoUrl = QStringLiteral("logoUrl");
const QString kLocalPrefix = QStringLiteral("local:");
const QString kLogoPrefix = QStringLiteral("logo_");
const QString kPart = QStringLiteral(".part");
const QString kVideo = QStringLiteral(".video");

constexpr qint64 kMinSeconds = 3;
constexpr qint64 kMaxSeconds = 120;
constexpr qint64 kDefaultSeconds = 8;

QString nameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

bool isFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QStringList storedList(const QVariant &value)
{
    // An INI file gives a one-element list back as plain text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() == QMetaType::QString)
        return {value.toString()};
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList list;
        for (const QVariant &item : value.toList()) {
            if (item.typeId() != QMetaType::QString)
                return {};
            list.append(item.toString());
        }
        return list;
    }
    return {};
}

qint64 storedSeconds(const QVariant &value)
{
    bool ok = false;
    const qint64 number = value.toString().toLongLong(&ok);
    // Only clamped values are written; anything else was edited by hand or damaged.
    return ok && number >= kMinSeconds && number <= kMaxSeconds ? number : kDefaultSeconds;
}

} // namespace

// Keeps file names away from both clean-ups while some work still needs them.
class AdsService::Hold
{
public:
    Hold(AdsService &service, QStringList names)
        : m_service(service)
        , m_names(std::move(names))
    {
        for (const QString &name : m_names)
            ++m_service.m_holds[name];
    }
    ~Hold()
    {
        for (const QString &name : m_names) {
            if (--m_service.m_holds[name] <= 0)
                m_service.m_holds.remove(name);
        }
    }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;

private:
    AdsService &m_service;
    QStringList m_names;
};

QString AdsService::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/ads");
}

AdsService::AdsService(Preferences &store, const QString &folder, DownloadLimits limits)
    : m_store(store)
    , m_folder(folder)
    , m_downloader(limits)
{
}

QCoro::Task<std::unique_ptr<AdsService>> AdsService::load(Preferences &store, const QString &folder,
                                                          DownloadLimits limits)
{
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
    if (!QDir().mkpath(absolute))
        throw MediaError("cannot create the ads folder " + absolute.toStdString());
    std::unique_ptr<AdsService> service(new AdsService(store, absolute, limits));
    service->restore();
    co_return service;
}

QString AdsService::folder() const { return m_folder; }
QList<AdItem> AdsService::items() const { return m_items; }
qint64 AdsService::seconds() const { return m_seconds; }
QString AdsService::logoFile() const { return m_logoFile; }

QString AdsService::localLogoId() const
{
    if (m_logoUrl.startsWith(kLocalPrefix) && !m_logoFile.isEmpty())
        return m_logoUrl.mid(kLocalPrefix.size());
    return {};
}

void AdsService::restore()
{
    const QVariant logo = m_store.value(kLogoUrl);
    m_logoUrl = logo.typeId() == QMetaType::QString ? logo.toString() : QString();
    const QString logoFile = logoFileFor(m_logoUrl);
    m_logoFile = isFile(logoFile) ? logoFile : QString();

    m_urls = storedList(m_store.value(kAdUrls));
    m_seconds = storedSeconds(m_store.value(kAdSeconds));
    m_shownSeconds = m_seconds;
    m_items = readyItems();
}

QString AdsService::cachedFile(const QString &link) const
{
    const QString name = cacheFileName(link);
    return name.isEmpty() ? QString() : m_folder + u'/' + name;
}

bool AdsService::isVideo(const QString &link) const
{
    static const QSet<QString> videoExtensions = {
        QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
        QStringLiteral("webm"), QStringLiteral("mkv"),
    };
    return videoExtensions.contains(linkExtension(link)) || isFile(cachedFile(link) + kVideo);
}

QList<AdItem> AdsService::readyItems() const
{
    QList<AdItem> items;
    for (const QString &link : m_urls) {
        const QString file = cachedFile(link);
        if (isFile(file))
            items.append(AdItem{link, file, isVideo(link)});
    }
    return items;
}

QCoro::Task<> AdsService::update(QStringList urls, qint64 seconds)
{
    // Compared after clamping, so a till that sends 1 does not resync at every push.
    const qint64 clamped = std::clamp(seconds, kMinSeconds, kMaxSeconds);
    const bool changed = urls != m_urls || clamped != m_seconds;
    if (changed) {
        // Memory follows the store only once both values are on disk, so a
        // failed write is tried again at the next push.
        m_store.write(kAdUrls, urls);
        m_store.write(kAdSeconds, clamped);
        m_urls = urls;
        m_seconds = clamped;
    }
    // The items are what the last restore or synchronisation found in the folder,
    // which only this service writes: a push of the same, fully cached playlist
    // touches no file at all, and an entry that failed to download is still missing.
    const auto cacheable = std::count_if(urls.cbegin(), urls.cend(),
                                         [this](const QString &link) { return !cachedFile(link).isEmpty(); });
    const bool missing = m_items.size() < cacheable;
    if (changed || missing)
        co_await sync();
}

QCoro::Task<> AdsService::sync()
{
    // A call that arrives meanwhile is dropped: the next push repeats it.
    if (m_syncing)
        co_return;
    m_syncing = true;
    auto clear = qScopeGuard([this] { m_syncing = false; });

    const QStringList playlist = m_urls;
    for (const QString &link : playlist) {
        const QString file = cachedFile(link);
        if (!file.isEmpty() && !isFile(file))
            co_await download(link, file);
    }

    // Whatever arrived meanwhile is already in m_urls: clean up and list for that.
    cleanUp();
    QList<AdItem> items = readyItems();
    const bool differs = items != m_items || m_seconds != m_shownSeconds;
    m_items = std::move(items);
    m_shownSeconds = m_seconds;
    clear.dismiss();
    m_syncing = false;
    if (differs)
        Q_EMIT changed();
}

QCoro::Task<> AdsService::download(QString link, QString target)
{
    const QString name = nameOf(target);
    Hold hold(*this, {name, name + kPart});
    co_await m_downloader.fetch(link, target);
}

void AdsService::cleanUp()
{
    QSet<QString> keep;
    if (!m_logoFile.isEmpty())
        keep.insert(nameOf(m_logoFile));
    for (const QString &link : std::as_const(m_urls)) {
        const QString file = cachedFile(link);
        if (file.isEmpty())
            continue;
        keep.insert(nameOf(file));
        keep.insert(nameOf(file) + kVideo);
    }

    const QFileInfoList entries = QDir(m_folder).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (!entry.isFile() || keep.contains(name) || m_holds.contains(name) || name.endsWith(kPart))
            continue;
        // A file still open elsewhere (a video playing on Windows) cannot go yet;
        // it goes at the next clean-up instead of stopping this one.
        QFile::remove(entry.filePath());
    }
}

QString AdsService::logoFileFor(const QString &source) const
{
    const QString name = logoFileName(source);
    return name.isEmpty() ? QString() : m_folder + u'/' + name;
}

QCoro::Task<> AdsService::updateLogo(QString source)
{
    // The latest update is already fetching this link.
    if (m_logoPending && *m_logoPending == source)
        co_return;
    // From here on this push decides, even when it changes nothing: an older
    // download still running must not replace what it asks for.
    const quint64 ticket = ++m_logoTicket;
    m_logoPending.reset();

    if (source == m_logoUrl && (source.isEmpty() || !m_logoFile.isEmpty()))
        co_return;

    if (source.isEmpty()) {
        useLogo(source, {});
        co_return;
    }

    const QString file = logoFileFor(source);
    if (source.startsWith(kLocalPrefix)) {
        // An upload that is not here (yet) changes nothing.
        if (isFile(file))
            useLogo(source, file);
        co_return;
    }

    m_logoPending = source;
    Hold hold(*this, {nameOf(file)});
    co_await download(source, file);
    if (ticket != m_logoTicket) {
        // A newer update decided; what this one fetched is of no use unless
        // someone else still needs the file.
        if (file != m_logoFile && m_holds.value(nameOf(file)) == 1)
            QFile::remove(file);
        co_return;
    }
    m_logoPending.reset();
    useLogo(source, isFile(file) ? file : QString());
}

QCoro::Task<> AdsService::saveLocalLogo(QString id, QByteArray bytes)
{
    const QString source = kLocalPrefix + id;
    const QString file = logoFileFor(source);
    if (file.isEmpty())
        throw MediaError("not a logo id: " + id.toStdString());

    // Written beside and moved into place, so a reader never sees half a picture.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw MediaError("cannot write the logo " + file.toStdString() + ": "
                         + out.errorString().toStdString());

    ++m_logoTicket;
    m_logoPending.reset();
    useLogo(source, file);
    co_return;
}

void AdsService::useLogo(const QString &source, const QString &file)
{
    // The source changes in memory only once it is stored, so a failed write
    // is tried again at the next push.
    m_store.write(kLogoUrl, source);
    m_logoUrl = source;

    const QString keep = file.isEmpty() ? QString() : nameOf(file);
    const QFileInfoList entries = QDir(m_folder).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        // Files of a logo download still running belong to it.
        if (!entry.isFile() || !name.startsWith(kLogoPrefix) || name == keep || m_holds.contains(name))
            continue;
        QFile::remove(entry.filePath());
    }

    m_logoFile = file;
    Q_EMIT changed();
}
