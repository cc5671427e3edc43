#include "screenscale.h"

#include <QtGlobal>

#include <algorithm>

qreal screenScale(QSizeF area)
{
    const qreal shortest = std::min(area.width(), area.height());
    const qreal longest = std::max(area.width(), area.height());
    const qreal factor = std::min(shortest / 600.0, longest / 1000.0);
    // A NaN side would slip through std::clamp; an unmeasured area takes the smallest factor.
    if (qIsNaN(factor))
        return 0.6;
    return std::clamp(factor, 0.6, 2.0);
}
