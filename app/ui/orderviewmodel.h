/*
 * Declares the order screen's view model: four input properties the screen sets, and read-only
 * properties derived from them, all announced through the one changed signal. The line model is a
 * member handed out by pointer, so its identity never changes and the list keeps its delegates
 * from one order to the next.
 */
#pragma once

#include "i18n/languagestrings.h"
#include "models/displaypayload.h"
#include "orderlinesmodel.h"

#include <QObject>
#include <QSizeF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// Everything the order screen says, worked out from the order of the moment;
// the screen only lays it out.
class OrderViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant order READ order WRITE setOrder NOTIFY changed)
    Q_PROPERTY(Strings strings READ strings WRITE setStrings NOTIFY changed)
    Q_PROPERTY(QString currency READ currency WRITE setCurrency NOTIFY changed)
    Q_PROPERTY(QSizeF areaSize READ areaSize WRITE setAreaSize NOTIFY changed)

    Q_PROPERTY(bool wide READ wide NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString number READ number NOTIFY changed)
    Q_PROPERTY(QString clientBadge READ clientBadge NOTIFY changed)
    Q_PROPERTY(OrderLinesModel *lines READ lines CONSTANT)
    Q_PROPERTY(QVariantList totalsRows READ totalsRows NOTIFY changed)
    Q_PROPERTY(bool extrasGap READ extrasGap NOTIFY changed)
    Q_PROPERTY(QString totalLabel READ totalLabel NOTIFY changed)
    Q_PROPERTY(QString totalAmount READ totalAmount NOTIFY changed)

public:
    explicit OrderViewModel(QObject *parent = nullptr);

    QVariant order() const;
    // Expects a QVariant holding a DisplayOrder; any other content yields a default-constructed
    // order with no lines.
    void setOrder(const QVariant &order);
    Strings strings() const;
    void setStrings(const Strings &strings);
    QString currency() const;
    void setCurrency(const QString &currency);
    QSizeF areaSize() const;
    // Only the wide property depends on this.
    void setAreaSize(const QSizeF &size);

    bool wide() const;
    QString title() const;
    QString number() const;
    QString clientBadge() const;
    // The model lives and dies with this object.
    OrderLinesModel *lines();
    QVariantList totalsRows() const;
    bool extrasGap() const;
    QString totalLabel() const;
    QString totalAmount() const;

Q_SIGNALS:
    // Emitted after any input change; bindings on every property reevaluate, even those whose
    // value stayed the same.
    void changed();
    // The new order has more lines than the one before: the list goes to its end.
    void linesAdded();

private:
    void refresh();

    DisplayOrder m_order;
    // English until the screen sets the language strings.
    Strings m_strings = Strings::english();
    QString m_currency;
    QSizeF m_areaSize;
    OrderLinesModel m_lines;
};
