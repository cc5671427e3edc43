#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Shows its first child at its natural size, or scaled down evenly when that does not fit.
// The child is offered at most this item's width, so wrapping text wraps first; only what is
// still too wide or too tall after that is scaled (never up), then placed at `alignment`.
// The item's own implicit size is the child's natural size.
class ShrinkToFit : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)

public:
    explicit ShrinkToFit(QQuickItem *parent = nullptr);

    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

Q_SIGNALS:
    void alignmentChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void updatePolish() override;

private:
    void watchChild();
    void childResized();

    Qt::Alignment m_alignment = Qt::AlignCenter;
    QPointer<QQuickItem> m_child;
    // True while this item sets the child's size, so that its own echo is not taken as news.
    bool m_laying = false;
};
