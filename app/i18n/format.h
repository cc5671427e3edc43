#pragma once

#include <QString>

// Fixed-point text of an exact double: "." separator, no grouping, rounded to
// `decimals` places with exact halves away from zero.
QString formatFixed(double value, int decimals);

// Money with two decimals; "$" and "£" stand before the number, any other
// currency after one space.
QString formatMoney(const QString &currency, double amount);

// Whole quantities without a point; others with up to three decimals.
QString formatQty(double qty);
