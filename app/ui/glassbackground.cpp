/*
 * Builds and paints the screen's backdrop from two images cached at about one eighth of the
 * logical resolution: the wash with its blurred blobs, and that result blurred again for the Glass
 * cards. Size and colour changes only schedule a polish. updatePolish rebuilds through refresh,
 * and it repaints and emits backdropChanged only when something was actually rebuilt.
 */
#include "glassbackground.h"

#include "blur.h"
#include "glasscolors.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace {

// Blur radii are in logical pixels; refresh scales them to cache pixels, so 80 becomes 10 at a
// scale of 1/8.
constexpr qreal blobSigma = 80;
constexpr qreal cardSigma = 24;
// Logical pixels per pixel of the cached images: everything in them is a gradient or a wide
// blur, which scaled up smoothly looks the same as drawn at full resolution.
constexpr qreal cacheUnit = 8;

} // namespace

GlassBackground::GlassBackground(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setOpaquePainting(true);
}

void GlassBackground::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    // A translucent accent gives a translucent wash; only then can something behind show.
    setOpaquePainting(color.alpha() == 255);
    polish();
    emit colorChanged();
}

void GlassBackground::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        polish();
}

void GlassBackground::updatePolish()
{
    if (refresh()) {
        update();
        emit backdropChanged();
    }
}

bool GlassBackground::refresh()
{
    const QSizeF area = size();
    // The cached colour starts invalid, so the first call never matches and always builds.
    if (area == m_cachedSize && m_color == m_cachedColor)
        return false;
    m_cachedSize = area;
    m_cachedColor = m_color;
    // An empty area drops both images but still reports a change, so the cards let go of the old
    // backdrop; no render is counted.
    if (area.isEmpty()) {
        m_backdrop = m_cardBackdrop = QImage();
        return true;
    }
    ++m_renderCount;

    // Each side is rounded up to at least one pixel. 1920x1080 gives 240x135, but a width of 100.5
    // gives 13, so sx is the real ratio (about 0.129) rather than 1/8.
    const QSize pixels(std::max(1, qCeil(area.width() / cacheUnit)), std::max(1, qCeil(area.height() / cacheUnit)));
    const qreal sx = pixels.width() / area.width();
    const qreal sy = pixels.height() / area.height();
    const qreal w = area.width();
    const qreal h = area.height();
    const qreal s = std::min(w, h);

    QImage blobs(pixels, QImage::Format_ARGB32_Premultiplied);
    blobs.fill(Qt::transparent);
    {
        QPainter painter(&blobs);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(sx, sy);
        painter.setPen(Qt::NoPen);
        QColor first = m_color;
        first.setAlphaF(float(first.alphaF() * 0.35));
        painter.setBrush(first);
        // Both blobs hang partly off the item: at 1920x1080, s is 1080 and this circle spans x
        // from -216 to 648.
        painter.drawEllipse(QRectF(-0.2 * s, -0.15 * s, 0.8 * s, 0.8 * s));
        QColor second = companionTone(m_color);
        second.setAlphaF(float(second.alphaF() * 0.35));
        painter.setBrush(second);
        const qreal d = 0.9 * s;
        painter.drawEllipse(QRectF(w + 0.25 * s - d, h + 0.2 * s - d, d, d));
    }
    gaussianBlur(blobs, blobSigma * sx, blobSigma * sy);

    m_backdrop = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&m_backdrop);
        painter.scale(sx, sy);
        const QColor light = lightTone(m_color);
        QLinearGradient wash(0, 0, w, h);
        wash.setColorAt(0, light);
        wash.setColorAt(0.5, Qt::white);
        wash.setColorAt(1, light);
        painter.fillRect(QRectF(0, 0, w, h), wash);
        // The blobs image is already in cache pixels, so it is drawn without the scale.
        painter.resetTransform();
        painter.drawImage(0, 0, blobs);
    }

    m_cardBackdrop = m_backdrop;
    gaussianBlur(m_cardBackdrop, cardSigma * sx, cardSigma * sy);
    return true;
}

void GlassBackground::paint(QPainter *painter)
{
    // Normally done by the polish pass already; this covers a paint that comes first.
    refresh();
    if (m_backdrop.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), height()), m_backdrop);
}
