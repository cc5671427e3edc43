#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The backdrop behind a guest screen: a wash in the accent's light tone with two large
// blurred blobs (accent and companion tone). Children draw above it.
//
// The blurs are kept as images keyed by size and colour, so content changing above never
// repaints them. A second image, the backdrop blurred once more, is what the frosted cards
// (Glass) show through themselves.
class GlassBackground : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit GlassBackground(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

    // The backdrop blurred for the cards, covering this item exactly (at reduced resolution).
    // Brought up to date in the polish pass; cards read it when backdropChanged() tells them.
    QImage cardBackdrop() const { return m_cardBackdrop; }

    // How many times the backdrop images were computed; for tests.
    int renderCount() const { return m_renderCount; }

Q_SIGNALS:
    void colorChanged();
    void backdropChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;

private:
    bool refresh();

    QColor m_color = Qt::white;
    QImage m_backdrop;
    QImage m_cardBackdrop;
    QSizeF m_cachedSize;
    QColor m_cachedColor;
    int m_renderCount = 0;
};
