#include "qrcodeitem.h"

#include <QPainter>
#include <QtMath>

#include <qrcodegen.hpp>

namespace {

constexpr qreal quietZone = 10;

} // namespace

QrCodeItem::QrCodeItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

void QrCodeItem::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_size = 0;
    m_modules.clear();
    if (!text.isEmpty()) {
        try {
            const QByteArray utf8 = text.toUtf8();
            // No raising of the error correction level: level L keeps the modules as large as possible.
            const qrcodegen::QrCode code = qrcodegen::QrCode::encodeSegments(
                qrcodegen::QrSegment::makeSegments(utf8.constData()), qrcodegen::QrCode::Ecc::LOW, 1, 40, -1, false);
            m_size = code.getSize();
            m_modules.reserve(size_t(m_size * m_size));
            for (int y = 0; y < m_size; ++y)
                for (int x = 0; x < m_size; ++x)
                    m_modules.push_back(code.getModule(x, y));
        } catch (const qrcodegen::data_too_long &) {
            m_size = 0;
        }
    }
    update();
    emit textChanged();
}

void QrCodeItem::paint(QPainter *painter)
{
    const qreal side = std::min(width(), height());
    if (m_size == 0 || side <= 2 * quietZone)
        return;
    const qreal dpr = painter->device()->devicePixelRatioF();
    const QPointF origin((width() - side) / 2 + quietZone, (height() - side) / 2 + quietZone);
    const qreal module = (side - 2 * quietZone) / m_size;
    // Each module's edges are rounded to whole device pixels from the same grid, so modules
    // tile without gaps or overlaps and stay sharp.
    const auto edge = [&](qreal start, int index) { return qRound((start + index * module) * dpr) / dpr; };

    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
    for (int y = 0; y < m_size; ++y) {
        const qreal top = edge(origin.y(), y);
        const qreal bottom = edge(origin.y(), y + 1);
        for (int x = 0; x < m_size; ++x) {
            // Runs of dark modules are drawn as one rectangle.
            if (!m_modules[size_t(y * m_size + x)])
                continue;
            int end = x + 1;
            while (end < m_size && m_modules[size_t(y * m_size + end)])
                ++end;
            const qreal left = edge(origin.x(), x);
            painter->drawRect(QRectF(left, top, edge(origin.x(), end) - left, bottom - top));
            x = end;
        }
    }
}
