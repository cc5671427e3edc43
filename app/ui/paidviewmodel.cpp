/*
 * Stores the order, strings and currency set from QML and computes both thank-you texts on each
 * read through ordertexts, so the setters only store and emit changed.
 */
#include "paidviewmodel.h"

#include "ordertexts.h"

void PaidViewModel::setOrder(const QVariant &order)
{
    m_order = order.value<DisplayOrder>();
    Q_EMIT changed();
}

void PaidViewModel::setStrings(const Strings &strings)
{
    m_strings = strings;
    Q_EMIT changed();
}

void PaidViewModel::setCurrency(const QString &currency)
{
    m_currency = currency;
    Q_EMIT changed();
}

QString PaidViewModel::headline() const
{
    return ordertexts::paidHeadline(m_order, m_strings);
}

QString PaidViewModel::methodLine() const
{
    return ordertexts::paidMethodLine(m_order, m_strings, m_currency);
}
