#pragma once

#include "i18n/languagestrings.h"
#include "models/displaypayload.h"

#include <QList>
#include <QString>

// The texts of the order and thank-you screens, worked out from one order.
namespace ordertexts {

QString title(const DisplayOrder &order, const Strings &strings);
QString number(const DisplayOrder &order, const Strings &strings);
QString lineDetail(const DisplayItem &item, const Strings &strings, const QString &currency);
QString clientBadge(const DisplayOrder &order, const Strings &strings, const QString &currency);

struct TotalsRow
{
    QString label;
    QString amount;
};

// The rows above the total; the extras gap follows them when there are any.
QList<TotalsRow> totalsRows(const DisplayOrder &order, const Strings &strings, const QString &currency);

QString paidHeadline(const DisplayOrder &order, const Strings &strings);
QString paidMethodLine(const DisplayOrder &order, const Strings &strings, const QString &currency);

} // namespace ordertexts
