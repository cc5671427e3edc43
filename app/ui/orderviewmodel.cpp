/*
 * Turns the order, the language strings and the currency into the texts and line model that the
 * order screen binds to. The order, strings and currency setters rebuild the lines through refresh
 * and emit the single changed signal, so QML rereads every derived property.
 */
#include "orderviewmodel.h"

#include "i18n/format.h"
#include "ordertexts.h"

OrderViewModel::OrderViewModel(QObject *parent)
    : QObject(parent)
{
}

QVariant OrderViewModel::order() const
{
    return QVariant::fromValue(m_order);
}

void OrderViewModel::setOrder(const QVariant &order)
{
    // The row count is taken before the rebuild, so linesAdded fires only when the new order has
    // more lines, not on edits or on shrinking.
    const qsizetype before = m_lines.rowCount();
    m_order = order.value<DisplayOrder>();
    refresh();
    if (m_lines.rowCount() > before)
        Q_EMIT linesAdded();
}

Strings OrderViewModel::strings() const
{
    return m_strings;
}

void OrderViewModel::setStrings(const Strings &strings)
{
    m_strings = strings;
    refresh();
}

QString OrderViewModel::currency() const
{
    return m_currency;
}

void OrderViewModel::setCurrency(const QString &currency)
{
    if (currency == m_currency)
        return;
    m_currency = currency;
    refresh();
}

QSizeF OrderViewModel::areaSize() const
{
    return m_areaSize;
}

void OrderViewModel::setAreaSize(const QSizeF &size)
{
    if (size == m_areaSize)
        return;
    m_areaSize = size;
    // No rebuild is needed, since only wide depends on the area.
    Q_EMIT changed();
}

void OrderViewModel::refresh()
{
    QList<OrderLinesModel::Line> lines;
    lines.reserve(m_order.items.size());
    for (const DisplayItem &item : std::as_const(m_order.items))
        lines.append({ item.name, ordertexts::lineDetail(item, m_strings, m_currency), formatMoney(m_currency, item.sum) });
    m_lines.setLines(lines);
    Q_EMIT changed();
}

bool OrderViewModel::wide() const
{
    // A 1200x1000 area is wide (1200 > 1100); a square area is not.
    return m_areaSize.width() > 1.1 * m_areaSize.height();
}

QString OrderViewModel::title() const
{
    return ordertexts::title(m_order, m_strings);
}

QString OrderViewModel::number() const
{
    return ordertexts::number(m_order, m_strings);
}

QString OrderViewModel::clientBadge() const
{
    return ordertexts::clientBadge(m_order, m_strings, m_currency);
}

OrderLinesModel *OrderViewModel::lines()
{
    return &m_lines;
}

QVariantList OrderViewModel::totalsRows() const
{
    QVariantList rows;
    // Each row becomes a map with the keys label and amount, which QML delegates read by name.
    for (const auto &row : ordertexts::totalsRows(m_order, m_strings, m_currency))
        rows.append(QVariantMap { { QStringLiteral("label"), row.label }, { QStringLiteral("amount"), row.amount } });
    return rows;
}

bool OrderViewModel::extrasGap() const
{
    // This is the same test totalsRows uses to show the subtotal, so the gap appears exactly when
    // those rows do.
    return m_order.discountSum > 0 || m_order.tip > 0;
}

QString OrderViewModel::totalLabel() const
{
    return m_strings.total;
}

QString OrderViewModel::totalAmount() const
{
    return formatMoney(m_currency, m_order.total);
}
