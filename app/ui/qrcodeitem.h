#pragma once

#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

// A QR code of `text` (error correction L, the smallest version that holds it): square black
// modules on a transparent ground, with a 10-pixel quiet zone inside the item's square.
// Module edges fall on device pixels, so no module is smeared into its neighbour.
class QrCodeItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(QrCode)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    explicit QrCodeItem(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);

    // Modules per side of the current code, 0 when there is none (empty or too long a text).
    int moduleCount() const { return m_size; }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void textChanged();

private:
    QString m_text;
    int m_size = 0;
    std::vector<bool> m_modules; // row by row
};
