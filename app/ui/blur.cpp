/*
 * Blurs images with three box blurs per axis and builds soft rounded-rectangle images from that
 * blur. boxWidths turns a sigma into three odd box widths. gaussianBlur runs boxLine over every
 * row once per horizontal width, then over every column once per vertical width. softRoundedRect
 * paints the shape into a coarse image with a 3 sigma margin and blurs it with the sigma scaled to
 * that image's pixels.
 */
#include "blur.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Widths of three successive boxes whose combined variance matches sigma^2.
std::array<int, 3> boxWidths(qreal sigma)
{
    constexpr int n = 3;
    // A box of width w has variance (w²−1)/12, so three equal boxes match sigma² at w =
    // sqrt(12σ²/3 + 1); for sigma 15 that is sqrt(901) ≈ 30.02, giving lower 29 and upper 31.
    const qreal ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    // m is how many of the three passes take the lower width so the summed variance comes nearest
    // sigma²; for sigma 15 and lower 29 it is −180 / −120 = 1.5, which rounds to 2, so the widths
    // are 29, 29, 31.
    const qreal m = (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4.0);
    const int smaller = std::clamp(int(std::round(m)), 0, n);
    std::array<int, 3> widths {};
    for (int i = 0; i < n; ++i)
        widths[size_t(i)] = i < smaller ? lower : upper;
    return widths;
}

// One box pass over a line of `count` pixels, from the contiguous `in` into `out`, whose
// pixels lie `stride` apart.
void boxLine(const QRgb *in, QRgb *out, int count, int stride, int radius)
{
    const int width = 2 * radius + 1;
    // Clamping the index repeats the first and last pixel, so the window can reach past either end
    // of the line.
    const auto at = [&](int i) { return in[std::clamp(i, 0, count - 1)]; };
    int a = 0, r = 0, g = 0, b = 0;
    // Seeds the sums with the window centred on pixel 0, so the loop below can write first and
    // then slide.
    for (int i = -radius; i <= radius; ++i) {
        const QRgb p = at(i);
        a += qAlpha(p), r += qRed(p), g += qGreen(p), b += qBlue(p);
    }
    const int half = width / 2;
    for (int x = 0; x < count; ++x) {
        // Adding half before dividing rounds each channel to the nearest value. Afterwards the
        // window slides one pixel: pixel x − radius leaves and pixel x + radius + 1 enters.
        out[x * stride] = qRgba((r + half) / width, (g + half) / width, (b + half) / width, (a + half) / width);
        const QRgb leaving = at(x - radius);
        const QRgb entering = at(x + radius + 1);
        a += qAlpha(entering) - qAlpha(leaving);
        r += qRed(entering) - qRed(leaving);
        g += qGreen(entering) - qGreen(leaving);
        b += qBlue(entering) - qBlue(leaving);
    }
}

} // namespace

void gaussianBlur(QImage &image, qreal sigmaX, qreal sigmaY)
{
    if (image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);

    const int w = image.width();
    const int h = image.height();
    // The stride is counted in pixels rather than bytes because rows can carry padding beyond the
    // image width.
    const int stride = int(image.bytesPerLine() / sizeof(QRgb));
    QRgb *pixels = reinterpret_cast<QRgb *>(image.bits());

    if (sigmaX > 0) {
        std::vector<QRgb> line(size_t(w), 0);
        for (int boxWidth : boxWidths(sigmaX)) {
            // A width of 1 would leave the line unchanged, so it is skipped; small sigmas give one
            // such width, e.g. sigma 0.5 gives 1, 3, 3.
            if (boxWidth <= 1)
                continue;
            for (int y = 0; y < h; ++y) {
                QRgb *row = pixels + y * stride;
                // The row is copied out first because boxLine reads from one buffer while writing
                // into the other; reading back from the row itself would pick up pixels that are
                // already blurred.
                std::copy(row, row + w, line.begin());
                boxLine(line.data(), row, w, 1, boxWidth / 2);
            }
        }
    }
    if (sigmaY > 0) {
        std::vector<QRgb> column(size_t(h), 0);
        for (int boxWidth : boxWidths(sigmaY)) {
            if (boxWidth <= 1)
                continue;
            for (int x = 0; x < w; ++x) {
                for (int y = 0; y < h; ++y)
                    column[size_t(y)] = pixels[y * stride + x];
                boxLine(column.data(), pixels + x, h, stride, boxWidth / 2);
            }
        }
    }
}

SoftShape softRoundedRect(QSizeF size, qreal radius, qreal sigma, const QColor &colour)
{
    const qreal margin = 3 * sigma;
    const QRectF area(-margin, -margin, size.width() + 2 * margin, size.height() + 2 * margin);
    // An empty size still returns the full area, with a null image that callers check before
    // drawing.
    if (size.isEmpty())
        return {QImage(), area};

    // The blur leaves no detail finer than a fraction of sigma, so a coarse image suffices.
    const qreal unit = std::max(1.0, sigma / 4);
    // For a 100×50 rectangle with sigma 8: margin 24, area 148×98, unit 2, image 74×49, so sx is
    // 0.5.
    const QSize pixels(std::max(1, qCeil(area.width() / unit)), std::max(1, qCeil(area.height() / unit)));
    const qreal sx = pixels.width() / area.width();
    const qreal sy = pixels.height() / area.height();

    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(sx, sy);
        painter.translate(margin, margin);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
        painter.fillPath(path, colour);
    }
    // The blur runs in image pixels, so sigma is scaled by the same factors; sigma 8 at sx 0.5
    // blurs by 4 pixels.
    gaussianBlur(image, sigma * sx, sigma * sy);
    return {image, area};
}
