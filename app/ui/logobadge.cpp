/*
 * Shows a logo on a rounded white plate whose size comes from the logo height and the file's
 * aspect ratio, through logoBadgeMeasures. reload reads the file's header size and works out the
 * plate. It then decodes the image at its on-screen pixel size, using a small cache shared by all
 * badges. reload runs after component completion and again whenever the source, the height, the
 * window or the pixel ratio changes. paint draws the plate and the image into the rectangles the
 * same measures give.
 */
#include "logobadge.h"

#include <QCache>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QUrl>
#include <QtMath>

namespace {

// A file URL becomes a path and qrc:/x becomes the resource path :/x; anything else is taken as a
// path already.
QString localPath(const QString &source)
{
    const QUrl url(source);
    if (url.isLocalFile())
        return url.toLocalFile();
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    return source;
}

// Screens are rebuilt at every switch, each with a new badge; decoding the same logo again
// each time would cost a frame or more at the cross-fade's start. Keyed by the file's identity
// and the decoded size, so a replaced file or another size decodes afresh.
QCache<QString, QImage> &decodedLogos()
{
    // Each insert counts at QCache's default cost of one, so at most eight decoded logos are kept.
    static QCache<QString, QImage> cache(8);
    return cache;
}

QString cacheKey(const QString &path, QSize decoded)
{
    const QFileInfo file(path);
    return QStringLiteral("%1|%2|%3|%4x%5")
        .arg(file.absoluteFilePath())
        .arg(file.lastModified().toMSecsSinceEpoch())
        .arg(file.size())
        .arg(decoded.width())
        .arg(decoded.height());
}

} // namespace

BadgeMeasures logoBadgeMeasures(QSizeF imageSize, qreal logoHeight)
{
    // Empty measures are what reload and paint read as "no badge".
    if (imageSize.isEmpty() || logoHeight <= 0)
        return {};
    // For a 400x200 image at height 40: w is 80, the plate is 100x52, the image sits at (10, 6)
    // sized 80x40, and the corner radius is 14.
    const qreal w = logoHeight * imageSize.width() / imageSize.height();
    return {
        .plate = QSizeF(w + 0.5 * logoHeight, 1.3 * logoHeight),
        .image = QRectF(0.25 * logoHeight, 0.15 * logoHeight, w, logoHeight),
        .radius = 0.35 * logoHeight,
    };
}

LogoBadge::LogoBadge(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

void LogoBadge::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    reload();
    emit sourceChanged();
}

void LogoBadge::setLogoHeight(qreal height)
{
    if (height == m_logoHeight)
        return;
    m_logoHeight = height;
    reload();
    emit sizeChanged();
}

void LogoBadge::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    reload();
}

void LogoBadge::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    // The decoded size depends on the screen's pixel density.
    if ((change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange) && isComponentComplete())
        reload();
}

void LogoBadge::reload()
{
    // QML sets the properties one by one; the file is read once they are all in.
    if (!isComponentComplete())
        return;
    m_image = QImage();
    m_imageSize = QSizeF();
    if (!m_source.isEmpty() && m_logoHeight > 0) {
        const QString path = localPath(m_source);
        QImageReader reader(path);
        reader.setAutoTransform(true);
        // With auto-transform on, a 90-degree turn swaps the shown width and height, so the header
        // size is transposed to match.
        QSize full = reader.size();
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            full.transpose();
        const BadgeMeasures measures = logoBadgeMeasures(full, m_logoHeight);
        if (!measures.plate.isEmpty()) {
            const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
            // An image 80 logical pixels wide decodes 160 pixels wide at a pixel ratio of 2.
            QSize decoded(qMax(1, qCeil(measures.image.width() * dpr)), qMax(1, qCeil(measures.image.height() * dpr)));
            if (reader.transformation() & QImageIOHandler::TransformationRotate90)
                decoded.transpose();
            const QString key = cacheKey(path, decoded);
            if (const QImage *cached = decodedLogos().object(key)) {
                m_image = *cached;
            } else {
                reader.setScaledSize(decoded);
                m_image = reader.read();
                // Failed reads are not cached, so a later reload tries the file again; the cache
                // takes ownership of the copy it is given.
                if (!m_image.isNull())
                    decodedLogos().insert(key, new QImage(m_image));
            }
            // The header size is kept only after a successful decode, so an unreadable file leaves
            // it empty and the badge gets a 0x0 implicit size below.
            if (!m_image.isNull())
                m_imageSize = full;
        }
    }
    const BadgeMeasures measures = logoBadgeMeasures(m_imageSize, m_logoHeight);
    if (measures.plate.isEmpty())
        setImplicitSize(0, 0);
    else
        setImplicitSize(measures.plate.width(), measures.plate.height());
    update();
}

void LogoBadge::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    const BadgeMeasures measures = logoBadgeMeasures(m_imageSize, m_logoHeight);
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(QPointF(0, 0), measures.plate), measures.radius, measures.radius);
    painter->fillPath(plate, QColor::fromRgbF(1, 1, 1, 0.9f));
    painter->drawImage(measures.image, m_image);
}
