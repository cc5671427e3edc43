/*
 * Draws frosted-glass cards in Qt Quick. Glass paints, within a rounded outline, the part of the
 * nearest GlassBackground ancestor's backdrop that lies under the card, then a soft inner shadow,
 * a diagonal tint gradient and a thin white border. A child Shadow item paints the outer drop
 * shadow beneath the card, and a Content item holds the QML children inside the insets and reports
 * their largest implicit size. Moving, scaling or re-parenting the card or any ancestor up to the
 * background schedules a polish; updatePolish stores the backdrop image and the card-to-background
 * transform, and paint maps the backdrop back into card coordinates.
 */
#include "glass.h"

#include "glassbackground.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>

namespace {

// Moves both the outer and the inner shadow 12 units down.
constexpr qreal shadowOffset = 12;
// A blur radius of 30, read as twice the Gaussian's sigma.
constexpr qreal shadowSigma = 15;
// Used only for the inner shadow, where it combines with shadowSigma into a single blur.
constexpr qreal backdropSigma = 24;
constexpr qreal shadowAlpha = 0.08;
constexpr qreal borderWidth = 1.2;

QColor shadowColour()
{
    return QColor::fromRgbF(0, 0, 0, float(shadowAlpha));
}

// Maps the pixels of `shape.image` onto its area.
QTransform imageToArea(const SoftShape &shape)
{
    // Scales image pixels up to the area's size, then moves them to the area's origin; a
    // 74-pixel-wide image over a 148-wide area starting at −24 is doubled, then shifted left by
    // 24.
    return QTransform::fromScale(shape.area.width() / shape.image.width(), shape.area.height() / shape.image.height())
        * QTransform::fromTranslate(shape.area.x(), shape.area.y());
}

} // namespace

namespace glassdetail {

Shadow::Shadow(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setZ(-1); // under the card's own painting
}

void Shadow::setShape(QSizeF cardSize, qreal radius)
{
    // Matches the 3 sigma margin that softRoundedRect adds, moved down by the offset; a 200×100
    // card gives (−45, −33, 290, 190).
    const QRectF area(-3 * shadowSigma, shadowOffset - 3 * shadowSigma, cardSize.width() + 6 * shadowSigma,
                      cardSize.height() + 6 * shadowSigma);
    // Position and size are set on every call, while the cached image is rebuilt only when the
    // card size or radius change.
    setPosition(area.topLeft());
    setSize(area.size());
    if (cardSize == m_cardSize && radius == m_radius)
        return;
    m_cardSize = cardSize;
    m_radius = radius;
    // Clearing the image makes paint rebuild the blurred shape lazily, on the next frame that
    // needs it.
    m_shape = {};
    update();
}

void Shadow::paint(QPainter *painter)
{
    if (m_shape.image.isNull())
        m_shape = softRoundedRect(m_cardSize, m_radius, shadowSigma, shadowColour());
    if (m_shape.image.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The coarse image is stretched over the item, whose size equals the shape's area, so the
    // smooth transform keeps the upscaling soft.
    painter->drawImage(QRectF(QPointF(0, 0), size()), m_shape.image);
}

Content::Content(QQuickItem *parent)
    : QQuickItem(parent)
{
}

QSizeF Content::implicitContentSize() const
{
    // Takes the largest width and height among the children rather than their sum, as children
    // share the same content area.
    QSizeF size;
    for (const QQuickItem *child : childItems())
        size = size.expandedTo(QSizeF(child->implicitWidth(), child->implicitHeight()));
    return size;
}

void Content::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemChildAddedChange) {
        // Each child added is watched for implicit size changes. On removal, every connection from
        // that child to this item is cut, so a removed child stops affecting the card's size.
        connect(value.item, &QQuickItem::implicitWidthChanged, this, &Content::implicitContentSizeChanged);
        connect(value.item, &QQuickItem::implicitHeightChanged, this, &Content::implicitContentSizeChanged);
        emit implicitContentSizeChanged();
    } else if (change == ItemChildRemovedChange) {
        disconnect(value.item, nullptr, this, nullptr);
        emit implicitContentSizeChanged();
    }
}

} // namespace glassdetail

Glass::Glass(QQuickItem *parent)
    : QQuickPaintedItem(parent)
    , m_shadow(new glassdetail::Shadow(this))
    , m_content(new glassdetail::Content(this))
{
    // Scale and rotation change the card's mapping onto the background, so they schedule a polish
    // just as movement does.
    connect(m_content, &glassdetail::Content::implicitContentSizeChanged, this, &Glass::updateImplicitSize);
    connect(this, &QQuickItem::scaleChanged, this, &QQuickItem::polish);
    connect(this, &QQuickItem::rotationChanged, this, &QQuickItem::polish);
}

void Glass::setTint(const QColor &tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
    emit tintChanged();
}

void Glass::setTintOpacity(qreal opacity)
{
    if (opacity == m_tintOpacity)
        return;
    m_tintOpacity = opacity;
    update();
    emit tintOpacityChanged();
}

void Glass::setRadius(qreal radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    // The radius also shapes the outer shadow, so the layout is redone alongside the repaint.
    layoutChildren();
    update();
    emit radiusChanged();
}

void Glass::setHorizontalInset(qreal inset)
{
    if (inset == m_horizontalInset)
        return;
    m_horizontalInset = inset;
    layoutChildren();
    updateImplicitSize();
    emit insetsChanged();
}

void Glass::setVerticalInset(qreal inset)
{
    if (inset == m_verticalInset)
        return;
    m_verticalInset = inset;
    layoutChildren();
    updateImplicitSize();
    emit insetsChanged();
}

QQuickItem *Glass::contentItem() const
{
    return m_content;
}

QQmlListProperty<QObject> Glass::contentData()
{
    // This list receives the QML children declared inside a Glass, so they land in the content
    // item rather than on the card itself.
    return QQmlListProperty<QObject>(this, nullptr, &Glass::appendContent, &Glass::contentCount, &Glass::contentAt,
                                     &Glass::clearContent);
}

void Glass::appendContent(QQmlListProperty<QObject> *list, QObject *object)
{
    auto *glass = static_cast<Glass *>(list->object);
    // Items get a visual parent; any other object only gets a QObject parent, which ties its
    // lifetime to the content item.
    if (auto *item = qobject_cast<QQuickItem *>(object))
        item->setParentItem(glass->m_content);
    else
        object->setParent(glass->m_content);
}

qsizetype Glass::contentCount(QQmlListProperty<QObject> *list)
{
    // Counting and indexing use the visual children, so non-item objects added above are not
    // listed.
    return static_cast<Glass *>(list->object)->m_content->childItems().size();
}

QObject *Glass::contentAt(QQmlListProperty<QObject> *list, qsizetype index)
{
    return static_cast<Glass *>(list->object)->m_content->childItems().value(index);
}

void Glass::clearContent(QQmlListProperty<QObject> *list)
{
    // Clearing only detaches visual children; the objects themselves are not deleted here.
    for (QQuickItem *child : static_cast<Glass *>(list->object)->m_content->childItems())
        child->setParentItem(nullptr);
}

void Glass::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    // The background search runs once the component is complete and runs again on any parent or
    // scene change below.
    findBackground();
}

void Glass::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A size change redoes the layout and repaints. Any geometry change, including a pure move,
    // alters what lies underneath, so a polish is scheduled every time.
    if (newGeometry.size() != oldGeometry.size()) {
        layoutChildren();
        update();
    }
    polish();
}

void Glass::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemParentHasChanged || change == ItemSceneChange)
        findBackground();
}

// The backdrop under the card moves whenever the card or any item between it and the
// background moves, scales or is re-parented, so all of those are watched.
void Glass::findBackground()
{
    // Connections from an earlier search are dropped first, so a re-parented card stops listening
    // to its old ancestors.
    for (const QMetaObject::Connection &connection : std::as_const(m_watched))
        disconnect(connection);
    m_watched.clear();
    m_background = nullptr;
    for (QQuickItem *item = parentItem(); item; item = item->parentItem()) {
        if (auto *background = qobject_cast<GlassBackground *>(item)) {
            m_background = background;
            m_watched << connect(background, &GlassBackground::backdropChanged, this, &QQuickItem::polish);
            break;
        }
        // Every ancestor below the background is watched. A change in any ancestor's parent reruns
        // the whole search, because the path to the background may have changed.
        m_watched << connect(item, &QQuickItem::xChanged, this, &QQuickItem::polish)
                  << connect(item, &QQuickItem::yChanged, this, &QQuickItem::polish)
                  << connect(item, &QQuickItem::scaleChanged, this, &QQuickItem::polish)
                  << connect(item, &QQuickItem::rotationChanged, this, &QQuickItem::polish)
                  << connect(item, &QQuickItem::parentChanged, this, &Glass::findBackground);
    }
    polish();
}

void Glass::updatePolish()
{
    QImage backdrop;
    QSizeF backgroundSize;
    QTransform toBackground;
    if (m_background) {
        backdrop = m_background->cardBackdrop();
        backgroundSize = m_background->size();
        bool ok = false;
        // If the card cannot be mapped onto the background, the backdrop is cleared and paint
        // draws only the tint and border.
        toBackground = itemTransform(m_background, &ok);
        if (!ok)
            backdrop = QImage();
    }
    // cacheKey identifies the shared image, so an unchanged backdrop, size and mapping skip the
    // repaint.
    if (backdrop.cacheKey() == m_backdrop.cacheKey() && backgroundSize == m_backgroundSize
        && toBackground == m_toBackground)
        return;
    m_backdrop = backdrop;
    m_backgroundSize = backgroundSize;
    m_toBackground = toBackground;
    update();
}

void Glass::layoutChildren()
{
    m_content->setPosition(QPointF(m_horizontalInset, m_verticalInset));
    // Insets larger than half the card clamp the content to zero size instead of a negative one.
    m_content->setSize(QSizeF(std::max(0.0, width() - 2 * m_horizontalInset),
                              std::max(0.0, height() - 2 * m_verticalInset)));
    m_shadow->setShape(size(), cornerRadius());
}

void Glass::updateImplicitSize()
{
    const QSizeF content = m_content->implicitContentSize();
    setImplicitSize(content.width() + 2 * m_horizontalInset, content.height() + 2 * m_verticalInset);
}

qreal Glass::cornerRadius() const
{
    // The radius is capped at half the shorter side; a 200×100 card with radius 80 gets 50.
    return std::clamp(m_radius, 0.0, std::min(width(), height()) / 2);
}

void Glass::paint(QPainter *painter)
{
    const QRectF card(0, 0, width(), height());
    if (card.isEmpty())
        return;
    const qreal radius = cornerRadius();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath outline;
    outline.addRoundedRect(card, radius, radius);

    // Filling the outline with image brushes keeps the rounded corners smooth, which a clip
    // on the raster engine would not.
    if (!m_backdrop.isNull() && !m_backgroundSize.isEmpty()) {
        QBrush backdrop(m_backdrop);
        bool invertible = false;
        const QTransform fromBackground = m_toBackground.inverted(&invertible);
        if (invertible) {
            // The brush maps backdrop pixels onto the background item's size, then into card
            // coordinates through the inverse of the card-to-background transform.
            backdrop.setTransform(QTransform::fromScale(m_backgroundSize.width() / m_backdrop.width(),
                                                        m_backgroundSize.height() / m_backdrop.height())
                                  * fromBackground);
            painter->fillPath(outline, backdrop);
        }

        if (m_innerShadowSize != card.size() || m_innerShadowRadius != radius) {
            // The inner shadow is blurred by sqrt(15² + 24²) ≈ 28.3 and cached until the card size
            // or radius change.
            m_innerShadow = softRoundedRect(card.size(), radius, std::hypot(shadowSigma, backdropSigma), shadowColour());
            m_innerShadowSize = card.size();
            m_innerShadowRadius = radius;
        }
        if (!m_innerShadow.image.isNull()) {
            QBrush shadow(m_innerShadow.image);
            shadow.setTransform(imageToArea(m_innerShadow) * QTransform::fromTranslate(0, shadowOffset));
            painter->fillPath(outline, shadow);
        }
    }

    QColor from = m_tint;
    // The tint fades diagonally from opacity + 0.15 at the top left to the plain opacity at the
    // bottom right; 0.3 gives 0.45 down to 0.3, each clamped to 0–1.
    from.setAlphaF(float(std::clamp(m_tintOpacity + 0.15, 0.0, 1.0)));
    QColor to = m_tint;
    to.setAlphaF(float(std::clamp(m_tintOpacity, 0.0, 1.0)));
    QLinearGradient fill(card.topLeft(), card.bottomRight());
    fill.setColorAt(0, from);
    fill.setColorAt(1, to);
    painter->fillPath(outline, fill);

    const qreal half = borderWidth / 2;
    QPainterPath border;
    // The border is inset by half its width so the stroke stays inside the card, and its radius
    // shrinks by the same amount so both curves stay concentric.
    border.addRoundedRect(card.adjusted(half, half, -half, -half), std::max(0.0, radius - half),
                          std::max(0.0, radius - half));
    painter->strokePath(border, QPen(QColor::fromRgbF(1, 1, 1, 0.6f), borderWidth));
}
