/*
 * Declares a QML element whose three writable inputs and two computed texts share one changed
 * signal, so setting any input makes QML re-read headline and methodLine.
 */
#pragma once

#include "i18n/languagestrings.h"
#include "models/displaypayload.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The thank-you screen's two lines, from the paid order.
class PaidViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant order READ order WRITE setOrder NOTIFY changed)
    Q_PROPERTY(Strings strings READ strings WRITE setStrings NOTIFY changed)
    Q_PROPERTY(QString currency READ currency WRITE setCurrency NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QString methodLine READ methodLine NOTIFY changed)

public:
    using QObject::QObject;

    // The order is exchanged as a QVariant wrapping a DisplayOrder; setOrder unpacks it with
    // value<DisplayOrder>().
    QVariant order() const { return QVariant::fromValue(m_order); }
    void setOrder(const QVariant &order);
    Strings strings() const { return m_strings; }
    void setStrings(const Strings &strings);
    QString currency() const { return m_currency; }
    void setCurrency(const QString &currency);

    QString headline() const;
    QString methodLine() const;

Q_SIGNALS:
    void changed();

private:
    DisplayOrder m_order;
    // English until QML sets strings, so both texts have words from the start.
    Strings m_strings = Strings::english();
    QString m_currency;
};
