/*
 * Drives the ad slideshow with a single-shot timer and at most one QMediaPlayer. show starts every
 * slide: it stops the timer and disposes of the old player. It then either opens a video or arms
 * the timer for seconds, and rebuild emits changed. The timer, a video's end and a skipped video
 * all lead to next, which advances position modulo the entry count. While QML builds the object,
 * m_building defers starting until componentComplete.
 */
#include "slideshow.h"

#include <QAudioOutput>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMediaPlayer>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcAds, "lumaro.ads", QtWarningMsg)

AdItem toItem(const QVariant &value)
{
    // A typed AdItem is taken as is; anything else is read as a map, where missing keys give empty
    // texts and false.
    if (value.metaType() == QMetaType::fromType<AdItem>())
        return value.value<AdItem>();
    const QVariantMap map = value.toMap();
    return AdItem { map.value(u"url"_s).toString(), map.value(u"file"_s).toString(),
                    map.value(u"isVideo"_s).toBool() };
}

} // namespace

Slideshow::Slideshow(QObject *parent) : QObject(parent)
{
    m_step.setSingleShot(true);
    connect(&m_step, &QTimer::timeout, this, &Slideshow::next);
}

Slideshow::~Slideshow()
{
    m_step.stop();
    disposePlayer();
}

QVariant Slideshow::itemsVariant() const
{
    return QVariant::fromValue(m_items);
}

void Slideshow::setItemsVariant(const QVariant &items)
{
    if (items.metaType() == QMetaType::fromType<QList<AdItem>>()) {
        setItems(items.value<QList<AdItem>>());
        return;
    }
    QList<AdItem> list;
    // A variant that is neither a typed list nor convertible to a list becomes an empty list,
    // which empties the show.
    if (items.canConvert<QVariantList>()) {
        for (const QVariant &entry : items.value<QVariantList>())
            list.append(toItem(entry));
    }
    setItems(list);
}

void Slideshow::setItems(const QList<AdItem> &items)
{
    if (items == m_items)
        return;
    const bool restart = items.size() != m_items.size();
    m_items = items;
    if (restart)
        m_position = 0;
    Q_EMIT itemsChanged();
    if (m_building || !m_active)
        return;
    if (restart) {
        show();
    } else {
        // The running step carries on; only what is drawn follows the new list.
        rebuild();
    }
}

void Slideshow::setSeconds(int seconds)
{
    if (seconds == m_seconds)
        return;
    m_seconds = seconds;
    Q_EMIT secondsChanged();
}

void Slideshow::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    if (m_building)
        return;
    if (active) {
        show();
    } else {
        // The position is kept, so becoming active again shows the same entry anew.
        m_step.stop();
        disposePlayer();
        rebuild();
    }
}

void Slideshow::classBegin()
{
    m_building = true;
}

void Slideshow::componentComplete()
{
    m_building = false;
    if (m_active)
        show();
}

const AdItem *Slideshow::current() const
{
    if (m_items.isEmpty())
        return nullptr;
    const qsizetype n = m_items.size();
    // Wraps any position into range, even a negative one: position 5 with 3 entries gives entry 2.
    return &m_items[((m_position % n) + n) % n];
}

QString Slideshow::slideKey() const
{
    const AdItem *item = current();
    return item ? item->url + u'#' + QString::number(m_position) : QString();
}

bool Slideshow::isVideo() const
{
    const AdItem *item = current();
    return item && item->isVideo;
}

QUrl Slideshow::imageSource() const
{
    const AdItem *item = current();
    return item && !item->isVideo ? QUrl::fromLocalFile(item->file) : QUrl();
}

void Slideshow::next()
{
    if (!m_active || m_items.isEmpty())
        return;
    // Wraps from the last entry back to 0.
    m_position = int((m_position + 1) % m_items.size());
    show();
}

void Slideshow::show()
{
    m_step.stop();
    disposePlayer();
    if (m_active && !m_items.isEmpty()) {
        const AdItem item = *current();
        if (item.isVideo)
            playVideo(item);
        else
            stepAfter(m_seconds);
    }
    rebuild();
}

void Slideshow::playVideo(const AdItem &item)
{
    auto *player = new QMediaPlayer(this);
    // Ads never make a sound, whatever the file carries.
    auto *audio = new QAudioOutput(player);
    audio->setVolume(0);
    audio->setMuted(true);
    player->setAudioOutput(audio);
    m_player = player;
    m_videoReady = false;

    // Every listener names its own player: once replaced, a player's events are ignored.
    connect(player, &QMediaPlayer::errorOccurred, this, [this, player] { skipSoon(player); });
    connect(player, &QMediaPlayer::mediaStatusChanged, this, [this, player] { onPlayerEvent(player); });
    connect(player, &QMediaPlayer::playbackStateChanged, this, [this, player] { onPlayerEvent(player); });
    player->setSource(QUrl::fromLocalFile(item.file));
}

void Slideshow::onPlayerEvent(QMediaPlayer *player)
{
    if (!m_active || player != m_player)
        return;
    const QMediaPlayer::MediaStatus status = player->mediaStatus();
    if (status == QMediaPlayer::InvalidMedia) {
        skipSoon(player);
        return;
    }
    if (!m_videoReady) {
        // Until the file is opened, only a loaded or buffering status counts; any other status
        // waits for the next event.
        if (status != QMediaPlayer::LoadedMedia && status != QMediaPlayer::BufferedMedia
            && status != QMediaPlayer::BufferingMedia)
            return;
        // Opened: show the surface, then play once.
        m_videoReady = true;
        rebuild();
        // Listeners of changed may have stepped on and replaced the player meanwhile; only the
        // still-current player is started.
        if (player != m_player)
            return;
        player->play();
        return;
    }
    // The end is taken from EndOfMedia or from position reaching a known duration, and acted on
    // only once playback has stopped.
    const bool ended = status == QMediaPlayer::EndOfMedia
        || (player->duration() > 0 && player->position() >= player->duration());
    if (ended && player->playbackState() != QMediaPlayer::PlayingState) {
        qCDebug(lcAds) << "video ended" << player->source();
        next();
    }
}

void Slideshow::skipSoon(QMediaPlayer *player)
{
    // A pending step wins, so repeated errors from one player arm the one-second timer only once.
    if (!m_active || player != m_player || m_step.isActive())
        return;
    qCDebug(lcAds) << "skipping video" << player->source() << player->errorString();
    stepAfter(1);
}

void Slideshow::disposePlayer()
{
    QMediaPlayer *player = m_player;
    m_player = nullptr;
    m_videoReady = false;
    if (!player)
        return;
    // Disconnecting first keeps the stop below from feeding state changes back into onPlayerEvent.
    player->disconnect(this);
    player->stop();
    // It may be the sender of the event that brought us here.
    player->deleteLater();
}

void Slideshow::rebuild()
{
    const QString file = imageSource().toLocalFile();
    if (file != m_imageFile) {
        m_imageFile = file;
        // The header is read only when the file differs, so emitting changed again for the same
        // picture reads nothing.
        m_imageSize = file.isEmpty() ? QSize() : QImageReader(file).size();
    }
    Q_EMIT changed();
}

void Slideshow::stepAfter(int seconds)
{
    // Negative seconds count as 0; m_second sets how long one second is.
    m_step.start(std::chrono::milliseconds(m_second * std::max(seconds, 0)));
}
