#pragma once

#include "services/adsservice.h"

#include <QList>
#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QQmlParserStatus>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <chrono>

// The ad slideshow's clock and player: which entry shows now, when to step to
// the next one, and the one video player of the current entry. QML draws what
// it says; it never decides when to move on.
//
// Images stay for `seconds`; a video plays once, muted, and its end moves on;
// a video that cannot be opened or started is skipped after one second. Every
// step cancels the timer and disposes of the previous player first, so at most
// one of each exists, and a player that has been replaced can never advance
// the show.
class Slideshow : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The entries as AdsService.items gives them: a QList<AdItem>, or a list of
    // AdItem values or of objects with url, file and isVideo.
    Q_PROPERTY(QVariant items READ itemsVariant WRITE setItemsVariant NOTIFY itemsChanged)
    Q_PROPERTY(int seconds READ seconds WRITE setSeconds NOTIFY secondsChanged)
    // True while the view is on screen; the show runs only then.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(int position READ position NOTIFY changed)
    // Link "#" position: a new key is a new slide, and the view cross-fades to it.
    Q_PROPERTY(QString slideKey READ slideKey NOTIFY changed)
    Q_PROPERTY(bool isVideo READ isVideo NOTIFY changed)
    // The current still image, or empty for a video.
    Q_PROPERTY(QUrl imageSource READ imageSource NOTIFY changed)
    // The current still image's pixel size, read from its header (empty if unreadable):
    // lets the view decode the picture at exactly the size it shows it.
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY changed)
    // The current video's player (for a VideoOutput), or null.
    Q_PROPERTY(QObject *player READ player NOTIFY changed)
    // The current player has opened its file; until then the slide stays black.
    Q_PROPERTY(bool videoReady READ videoReady NOTIFY changed)

public:
    explicit Slideshow(QObject *parent = nullptr);
    ~Slideshow() override;

    QList<AdItem> items() const { return m_items; }
    QVariant itemsVariant() const;
    // A list with another number of entries starts again at the first entry;
    // the same number keeps the running step and uses the new list from the next one.
    void setItems(const QList<AdItem> &items);
    void setItemsVariant(const QVariant &items);

    int seconds() const { return m_seconds; }
    void setSeconds(int seconds);

    bool active() const { return m_active; }
    void setActive(bool active);

    // Length of one "second" of the show; tests shorten it.
    void setSecondLength(std::chrono::milliseconds length) { m_second = length; }

    int count() const { return int(m_items.size()); }
    int position() const { return m_position; }
    QString slideKey() const;
    bool isVideo() const;
    QUrl imageSource() const;
    QSize imageSize() const { return m_imageSize; }
    QMediaPlayer *player() const { return m_player; }
    bool videoReady() const { return m_videoReady; }

    // Whether a step is waiting on the timer (an image, or a video being skipped).
    bool stepPending() const { return m_step.isActive(); }

    void classBegin() override;
    void componentComplete() override;

public Q_SLOTS:
    void next();

Q_SIGNALS:
    void itemsChanged();
    void secondsChanged();
    void activeChanged();
    // The slide, its player or the player's readiness changed.
    void changed();

private:
    const AdItem *current() const;
    void show();
    void playVideo(const AdItem &item);
    void onPlayerEvent(QMediaPlayer *player);
    void skipSoon(QMediaPlayer *player);
    void disposePlayer();
    void stepAfter(int seconds);
    void rebuild();

    QList<AdItem> m_items;
    int m_seconds = 8;
    bool m_active = false;
    bool m_building = false;
    int m_position = 0;
    QTimer m_step;
    QPointer<QMediaPlayer> m_player;
    bool m_videoReady = false;
    QString m_imageFile;
    QSize m_imageSize;
    std::chrono::milliseconds m_second { 1000 };
};
