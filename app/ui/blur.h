#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

// Gaussian blur approximated by three box blurs per direction, which is close enough for the
// large, soft blurs of the glass look. Edges repeat their outermost pixels. Sigmas are in
// pixels of `image`; the image is made premultiplied ARGB32 if it is not.
void gaussianBlur(QImage &image, qreal sigmaX, qreal sigmaY);

// A filled rounded rectangle blurred by `sigma`: a transparent image reaching 3 sigma beyond
// the rectangle, drawn at a resolution the blur allows. `area` is where the image belongs,
// in the rectangle's coordinates (so it starts at -3 sigma).
struct SoftShape
{
    QImage image;
    QRectF area;
};
SoftShape softRoundedRect(QSizeF size, qreal radius, qreal sigma, const QColor &colour);
