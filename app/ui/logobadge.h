#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

// Measures of a logo badge for a logo image of `imageSize` shown at height `logoHeight`:
// the plate, where the image goes on it, and the plate's corner radius.
struct BadgeMeasures
{
    QSizeF plate;
    QRectF image;
    qreal radius = 0;
};
BadgeMeasures logoBadgeMeasures(QSizeF imageSize, qreal logoHeight);

// The venue's logo on a white rounded plate. The image is decoded at the size it is shown
// at, never at full resolution. An unreadable or missing image shows nothing and takes no room.
class LogoBadge : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal size READ logoHeight WRITE setLogoHeight NOTIFY sizeChanged)

public:
    explicit LogoBadge(QQuickItem *parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString &source);
    qreal logoHeight() const { return m_logoHeight; }
    void setLogoHeight(qreal height);

    // The pixel size the image was decoded at; for tests.
    QSize decodedSize() const { return m_image.size(); }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sourceChanged();
    void sizeChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void reload();

    QString m_source;
    qreal m_logoHeight = 0;
    QSizeF m_imageSize; // the file's own pixel size, read from its header
    QImage m_image;     // decoded at display size
};
