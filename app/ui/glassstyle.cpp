/*
 * Exposes the free size and colour functions to QML as one singleton; each method forwards
 * unchanged, and the :: prefix calls the global function rather than the member itself.
 */
#include "glassstyle.h"

#include "glasscolors.h"
#include "screenscale.h"

GlassStyle::GlassStyle(QObject *parent)
    : QObject(parent)
{
}

qreal GlassStyle::screenScale(qreal width, qreal height) const
{
    return ::screenScale(QSizeF(width, height));
}

QColor GlassStyle::lightTone(const QColor &accent) const
{
    return ::lightTone(accent);
}

QColor GlassStyle::companionTone(const QColor &accent) const
{
    return ::companionTone(accent);
}

QColor GlassStyle::textOnAccent(const QColor &accent) const
{
    return ::textOnAccent(accent);
}

QColor GlassStyle::accentFromArgb(quint32 argb) const
{
    return ::accentFromArgb(argb);
}
