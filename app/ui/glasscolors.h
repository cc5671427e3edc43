#pragma once

#include <QColor>

// Colours the glass look derives from the venue's accent colour.

// The accent with its HSL lightness raised by 0.38 (at most 0.97): the backdrop's wash.
QColor lightTone(const QColor &accent);

// The accent's hue turned by 40 degrees and its lightness raised by 0.25 (at most 0.90):
// the second backdrop blob.
QColor companionTone(const QColor &accent);

// WCAG 2 relative luminance of the colour's RGB (alpha ignored), 0 to 1.
qreal relativeLuminance(const QColor &colour);

// White on a dark accent, black on a light one; light means (L + 0.05)^2 > 0.15.
QColor textOnAccent(const QColor &accent);

// The accent as stored in the settings: 0xAARRGGBB.
QColor accentFromArgb(quint32 argb);
