#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The glass look's size rule and colour rules, callable from the screens' QML.
class GlassStyle : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Style)
    QML_SINGLETON

public:
    explicit GlassStyle(QObject *parent = nullptr);

    Q_INVOKABLE qreal screenScale(qreal width, qreal height) const;
    Q_INVOKABLE QColor lightTone(const QColor &accent) const;
    Q_INVOKABLE QColor companionTone(const QColor &accent) const;
    Q_INVOKABLE QColor textOnAccent(const QColor &accent) const;
    Q_INVOKABLE QColor accentFromArgb(quint32 argb) const;
};
