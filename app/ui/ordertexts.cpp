/*
 * Works out each text of the order and thank-you screens from a DisplayOrder and the current
 * language's strings. Amounts and quantities go through the shared formatters, and nothing here
 * keeps state.
 */
#include "ordertexts.h"

#include "i18n/format.h"

namespace ordertexts {

namespace {

// A spaced multiplication sign goes between quantity and price, and a true minus sign marks
// discounts.
const QString times = QStringLiteral(" \u00D7 ");
const QString minus = QStringLiteral("\u2212");

} // namespace

QString title(const DisplayOrder &order, const Strings &strings)
{
    return order.client ? strings.hello + order.client->name + u'!' : strings.yourOrder;
}

QString number(const DisplayOrder &order, const Strings &strings)
{
    // An order with no number gives an empty string, not the bare prefix.
    return order.number.isEmpty() ? QString() : strings.orderNo + order.number;
}

QString lineDetail(const DisplayItem &item, const Strings &strings, const QString &currency)
{
    const QString price = formatMoney(currency, item.unitPrice);
    // Only the exact unit "kg" is weighed; anything else is a count.
    if (item.unit == u"kg")
        return formatFixed(item.qty, 3) + u' ' + strings.kg + times + price + u'/' + strings.kg;
    return formatQty(item.qty) + times + price;
}

QString clientBadge(const DisplayOrder &order, const Strings &strings, const QString &currency)
{
    if (!order.client)
        return {};
    const DisplayClient &client = *order.client;
    QStringList parts;
    // A discount client shows only its percent, and nothing when that percent is zero. Any other
    // client always shows its bonus balance, plus cashback when its percent is above zero.
    if (client.isDiscount) {
        if (client.percent > 0)
            parts.append(strings.discount + u' ' + formatQty(client.percent) + u'%');
    } else {
        parts.append(strings.bonusPoints + QStringLiteral(": ") + formatMoney(currency, client.bonus));
        if (client.percent > 0)
            parts.append(strings.cashback + u' ' + formatQty(client.percent) + u'%');
    }
    // Parts are joined with a spaced middle dot; with no parts the result is empty.
    return parts.join(QStringLiteral(" \u00B7 "));
}

QList<TotalsRow> totalsRows(const DisplayOrder &order, const Strings &strings, const QString &currency)
{
    QList<TotalsRow> rows;
    // The subtotal appears only when a discount or a tip changes it, so a plain order gets no rows
    // and the total stands alone.
    const bool extras = order.discountSum > 0 || order.tip > 0;
    if (extras)
        rows.append({ strings.subtotal, formatMoney(currency, order.subtotal) });
    if (order.discountSum > 0) {
        // The percent is added only when it is above zero; a fixed discount keeps the bare label.
        const QString label = order.discountPercent > 0
            ? strings.discount + u' ' + formatQty(order.discountPercent) + u'%'
            : strings.discount;
        rows.append({ label, minus + formatMoney(currency, order.discountSum) });
    }
    if (order.tip > 0)
        rows.append({ strings.service, formatMoney(currency, order.tip) });
    return rows;
}

QString paidHeadline(const DisplayOrder &order, const Strings &strings)
{
    if (!order.client)
        return strings.thankYou;
    QString words = strings.thankYou;
    // Every exclamation mark is removed from the thank-you words, so the name can follow a comma
    // and end the line with one.
    words.remove(u'!');
    return words + QStringLiteral(", ") + order.client->name + u'!';
}

QString paidMethodLine(const DisplayOrder &order, const Strings &strings, const QString &currency)
{
    // A paid total of zero or less falls back to the order total.
    const double amount = order.paidTotal > 0 ? order.paidTotal : order.total;
    QString label = strings.paid;
    // Any other method keeps the generic paid label.
    if (order.paidMethod == u"cash")
        label = strings.paidCash;
    else if (order.paidMethod == u"card")
        label = strings.paidCard;
    else if (order.paidMethod == u"bonus")
        label = strings.paidBonus;
    return label + QStringLiteral(": ") + formatMoney(currency, amount);
}

} // namespace ordertexts
