/*
 * Lays out its first child in updatePolish: the child gets at most this item's width, is then
 * scaled down evenly if it is still too big, and is placed by alignment. Resizing this item,
 * changing alignment and changes to the child's implicit size all request a polish, so several
 * changes collapse into one layout pass.
 */
#include "shrinktofit.h"

#include <algorithm>

ShrinkToFit::ShrinkToFit(QQuickItem *parent)
    : QQuickItem(parent)
{
}

void ShrinkToFit::setAlignment(Qt::Alignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    polish();
    emit alignmentChanged();
}

void ShrinkToFit::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        polish();
}

void ShrinkToFit::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // Only adding or removing children can change which item comes first, so the first child is
    // checked again then.
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange)
        watchChild();
}

void ShrinkToFit::watchChild()
{
    const QList<QQuickItem *> children = childItems();
    QQuickItem *first = children.isEmpty() ? nullptr : children.first();
    if (first == m_child)
        return;
    if (m_child) {
        disconnect(m_child, nullptr, this, nullptr);
        m_child->setScale(1);
    }
    m_child = first;
    if (m_child) {
        connect(m_child, &QQuickItem::implicitWidthChanged, this, &ShrinkToFit::childResized);
        connect(m_child, &QQuickItem::implicitHeightChanged, this, &ShrinkToFit::childResized);
        // Scaling about the top-left corner makes the position set in updatePolish the top-left of
        // the scaled child.
        m_child->setTransformOrigin(QQuickItem::TopLeft);
    }
    childResized();
}

void ShrinkToFit::childResized()
{
    if (m_child)
        setImplicitSize(m_child->implicitWidth(), m_child->implicitHeight());
    else
        setImplicitSize(0, 0);
    if (!m_laying)
        polish();
}

void ShrinkToFit::updatePolish()
{
    if (!m_child)
        return;
    const qreal availableWidth = width();
    const qreal availableHeight = height();

    m_laying = true;
    m_child->setWidth(std::min(m_child->implicitWidth(), availableWidth));
    // Wrapping text is taller once narrower, so the height is read after the width is set.
    m_child->setHeight(m_child->implicitHeight());
    m_laying = false;

    const qreal childWidth = m_child->width();
    const qreal childHeight = m_child->height();
    qreal factor = 1;
    // Example: an area of 300x100 and a child settled at 300x250 give factor 0.4, shown as
    // 120x100; centred, x is (300 - 120) / 2 = 90 and y is 0.
    if (childWidth > availableWidth && childWidth > 0)
        factor = std::min(factor, availableWidth / childWidth);
    if (childHeight > availableHeight && childHeight > 0)
        factor = std::min(factor, availableHeight / childHeight);
    const qreal shownWidth = childWidth * factor;
    const qreal shownHeight = childHeight * factor;

    qreal x = 0;
    if (m_alignment & Qt::AlignRight)
        x = availableWidth - shownWidth;
    else if (m_alignment & Qt::AlignHCenter)
        x = (availableWidth - shownWidth) / 2;
    qreal y = 0;
    if (m_alignment & Qt::AlignBottom)
        y = availableHeight - shownHeight;
    else if (m_alignment & Qt::AlignVCenter)
        y = (availableHeight - shownHeight) / 2;

    // The child keeps its laid-out size and only its scale changes, so its own layout stays at the
    // wrapped width.
    m_child->setScale(factor);
    m_child->setPosition(QPointF(x, y));
}
