#pragma once

#include <QSizeF>

// Factor for every nominal size on the guest screens, from the area a screen is laid out in.
// Orientation does not matter: the shorter side is measured against 600 and the longer
// against 1000, the smaller ratio wins, kept within [0.6, 2.0].
qreal screenScale(QSizeF area);
