#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QQmlListProperty>
#include <QQuickPaintedItem>
#include <QTransform>
#include <QtQml/qqmlregistration.h>

#include "blur.h"

class GlassBackground;

namespace glassdetail {

// The card's soft shadow: a blurred copy of its outline, lying 12 lower, under the card.
class Shadow : public QQuickPaintedItem
{
    Q_OBJECT

public:
    explicit Shadow(QQuickItem *parent);
    void setShape(QSizeF cardSize, qreal radius);
    void paint(QPainter *painter) override;

private:
    QSizeF m_cardSize;
    qreal m_radius = 0;
    SoftShape m_shape;
};

// Holds the card's content and reports when its children's implicit sizes change.
class Content : public QQuickItem
{
    Q_OBJECT

public:
    explicit Content(QQuickItem *parent);
    QSizeF implicitContentSize() const;

Q_SIGNALS:
    void implicitContentSizeChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
};

} // namespace glassdetail

// A frosted-glass card: soft shadow, the backdrop behind it blurred, a tint gradient and a
// thin light border, all with rounded corners. Children declared in QML go into contentItem,
// which sits inside the insets. The blurred backdrop comes from the nearest GlassBackground
// ancestor, which holds it ready; the card only shows the part of it lying underneath.
class Glass : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY tintChanged)
    Q_PROPERTY(qreal tintOpacity READ tintOpacity WRITE setTintOpacity NOTIFY tintOpacityChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(qreal horizontalInset READ horizontalInset WRITE setHorizontalInset NOTIFY insetsChanged)
    Q_PROPERTY(qreal verticalInset READ verticalInset WRITE setVerticalInset NOTIFY insetsChanged)
    Q_PROPERTY(QQuickItem *contentItem READ contentItem CONSTANT)
    Q_PROPERTY(QQmlListProperty<QObject> contentData READ contentData)
    Q_CLASSINFO("DefaultProperty", "contentData")

public:
    explicit Glass(QQuickItem *parent = nullptr);

    QColor tint() const { return m_tint; }
    void setTint(const QColor &tint);
    qreal tintOpacity() const { return m_tintOpacity; }
    void setTintOpacity(qreal opacity);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    qreal horizontalInset() const { return m_horizontalInset; }
    void setHorizontalInset(qreal inset);
    qreal verticalInset() const { return m_verticalInset; }
    void setVerticalInset(qreal inset);

    QQuickItem *contentItem() const;
    QQmlListProperty<QObject> contentData();

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void tintChanged();
    void tintOpacityChanged();
    void radiusChanged();
    void insetsChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void updatePolish() override;

private:
    void findBackground();
    void layoutChildren();
    void updateImplicitSize();
    qreal cornerRadius() const;

    static void appendContent(QQmlListProperty<QObject> *list, QObject *object);
    static qsizetype contentCount(QQmlListProperty<QObject> *list);
    static QObject *contentAt(QQmlListProperty<QObject> *list, qsizetype index);
    static void clearContent(QQmlListProperty<QObject> *list);

    QColor m_tint = Qt::white;
    qreal m_tintOpacity = 0.55;
    qreal m_radius = 32;
    qreal m_horizontalInset = 0;
    qreal m_verticalInset = 0;

    glassdetail::Shadow *m_shadow;
    glassdetail::Content *m_content;

    QPointer<GlassBackground> m_background;
    QList<QMetaObject::Connection> m_watched;
    // What the last paint showed of the background, so that a move redraws and nothing else does.
    QImage m_backdrop;
    QSizeF m_backgroundSize;
    QTransform m_toBackground;
    // The shadow as seen through the card: it lies behind the card, so the card's blur takes it in.
    SoftShape m_innerShadow;
    QSizeF m_innerShadowSize;
    qreal m_innerShadowRadius = -1;
};
