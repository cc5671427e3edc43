/*
 * Derives the backdrop's tones from the accent in HSL, and picks black or white text from the
 * accent's relative luminance.
 */
#include "glasscolors.h"

#include <QtMath>

#include <algorithm>

namespace {

QColor withLightness(const QColor &accent, qreal hueTurn, qreal lift, qreal ceiling)
{
    const QColor hsl = accent.toHsl();
    float hue = hsl.hslHueF();
    // Greys have no hue (-1); turning it would give them one.
    if (hue >= 0)
        hue = float(std::fmod(hue * 360.0 + hueTurn, 360.0) / 360.0);
    // Lightness 0.5 lifted by 0.38 gives 0.88; 0.7 would give 1.08, which is clamped to the
    // ceiling of 0.97.
    const qreal lightness = std::clamp(qreal(hsl.lightnessF()) + lift, 0.0, ceiling);
    return QColor::fromHslF(hue, hsl.hslSaturationF(), float(lightness), hsl.alphaF());
}

qreal linearChannel(qreal c)
{
    return c <= 0.03928 ? c / 12.92 : qPow((c + 0.055) / 1.055, 2.4);
}

} // namespace

QColor lightTone(const QColor &accent)
{
    return withLightness(accent, 0, 0.38, 0.97);
}

QColor companionTone(const QColor &accent)
{
    return withLightness(accent, 40, 0.25, 0.90);
}

qreal relativeLuminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linearChannel(rgb.redF()) + 0.7152 * linearChannel(rgb.greenF())
        + 0.0722 * linearChannel(rgb.blueF());
}

QColor textOnAccent(const QColor &accent)
{
    const qreal l = relativeLuminance(accent) + 0.05;
    // White has L = 1, and 1.05 squared is well over 0.15, so white gets black text.
    return l * l > 0.15 ? QColor(Qt::black) : QColor(Qt::white);
}

QColor accentFromArgb(quint32 argb)
{
    return QColor::fromRgba(argb);
}
