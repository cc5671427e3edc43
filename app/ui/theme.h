#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The light colour scheme of the controls, badge and default text, made by
// Material 3's tonal-spot rules from the seed colour #1F6FEB. Qt 6.4 cannot
// derive it, so the colours were computed once with the npm package
// @material/material-color-utilities 0.3.0:
//   new SchemeTonalSpot(Hct.fromInt(0xFF1F6FEB), false, 0.0)
// and MaterialDynamicColors.<role>.getArgb(scheme) for each role below.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor primary MEMBER m_primary CONSTANT)
    Q_PROPERTY(QColor onPrimary MEMBER m_onPrimary CONSTANT)
    Q_PROPERTY(QColor primaryContainer MEMBER m_primaryContainer CONSTANT)
    Q_PROPERTY(QColor onPrimaryContainer MEMBER m_onPrimaryContainer CONSTANT)
    Q_PROPERTY(QColor secondaryContainer MEMBER m_secondaryContainer CONSTANT)
    Q_PROPERTY(QColor onSecondaryContainer MEMBER m_onSecondaryContainer CONSTANT)
    Q_PROPERTY(QColor error MEMBER m_error CONSTANT)
    Q_PROPERTY(QColor surface MEMBER m_surface CONSTANT)
    Q_PROPERTY(QColor onSurface MEMBER m_onSurface CONSTANT)
    Q_PROPERTY(QColor onSurfaceVariant MEMBER m_onSurfaceVariant CONSTANT)
    Q_PROPERTY(QColor outline MEMBER m_outline CONSTANT)
    Q_PROPERTY(QColor outlineVariant MEMBER m_outlineVariant CONSTANT)
    Q_PROPERTY(QColor surfaceContainer MEMBER m_surfaceContainer CONSTANT)
    Q_PROPERTY(QColor surfaceContainerHigh MEMBER m_surfaceContainerHigh CONSTANT)

public:
    using QObject::QObject;

private:
    QColor m_primary { 0x46, 0x5d, 0x91 };
    QColor m_onPrimary { 0xff, 0xff, 0xff };
    QColor m_primaryContainer { 0xd9, 0xe2, 0xff };
    QColor m_onPrimaryContainer { 0x2d, 0x45, 0x78 };
    QColor m_secondaryContainer { 0xdb, 0xe2, 0xf9 };
    QColor m_onSecondaryContainer { 0x40, 0x47, 0x59 };
    QColor m_error { 0xba, 0x1a, 0x1a };
    QColor m_surface { 0xfa, 0xf8, 0xff };
    QColor m_onSurface { 0x1a, 0x1b, 0x20 };
    QColor m_onSurfaceVariant { 0x44, 0x46, 0x4f };
    QColor m_outline { 0x75, 0x77, 0x80 };
    QColor m_outlineVariant { 0xc5, 0xc6, 0xd0 };
    QColor m_surfaceContainer { 0xee, 0xed, 0xf4 };
    QColor m_surfaceContainerHigh { 0xe8, 0xe7, 0xef };
};
