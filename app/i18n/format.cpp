/*
 * Renders doubles as fixed-point text from their exact binary value. formatFixed rounds with
 * integer arithmetic on the mantissa, not on decimal text. formatMoney places the currency around
 * its two-decimal result, and formatQty trims the three-decimal form of fractional quantities.
 */
#include "format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

QString nonFinite(double value)
{
    // Non-finite values get fixed names: NaN has no sign, and infinity carries one.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
}

// The whole digits of an integral double, exactly ("%.0f" is exact for them).
QString integerDigits(double whole)
{
    // The largest finite double has 309 whole digits, so the buffer holds any of them.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", whole);
    return QString::fromLatin1(buffer);
}

} // namespace

QString formatFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return nonFinite(value);

    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);

    QString digits;
    if (magnitude >= 4503599627370496.0) { // 2^52: no fraction left to round
        digits = integerDigits(magnitude);
        if (decimals > 0)
            digits += u'.' + QString(decimals, u'0');
    } else {
        // magnitude = mantissa / 2^shift exactly; scaled by 10^decimals the
        // rounding is done on integers, so only a true half rounds up.
        int exponent = 0;
        // frexp gives a fraction in [0.5, 1). Times 2^53 that is an exact integer below 2^53.
        // Example: 0.125 gives fraction 0.5 and exponent -2, so the mantissa is 2^52 and the shift
        // is 55.
        const double fraction = std::frexp(magnitude, &exponent);
        const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
        const int shift = 53 - exponent;
        // 2^53 times 10^decimals stays within 128 bits while decimals is at most 22.
        unsigned __int128 scaled = mantissa;
        for (int i = 0; i < decimals; ++i)
            scaled *= 10;
        std::uint64_t rounded = 0;
        // Keeps the 128-bit shift in range; smaller magnitudes round to 0.
        if (shift < 120) {
            const unsigned __int128 one = static_cast<unsigned __int128>(1) << shift;
            const unsigned __int128 remainder = scaled & (one - 1);
            rounded = static_cast<std::uint64_t>(scaled >> shift);
            // 0.125 to 2 places: scaled is 12.5 times 2^55, so the remainder is exactly half and
            // the result is 13, "0.13". 2.675 is stored slightly below, so it gives "2.67".
            if (remainder * 2 >= one)
                ++rounded;
        }
        digits = QString::number(rounded);
        if (decimals > 0) {
            // Pads so a leading "0." exists: rounded 5 with 2 decimals becomes "005", then "0.05".
            if (digits.size() <= decimals)
                digits = QString(decimals + 1 - digits.size(), u'0') + digits;
            digits.insert(digits.size() - decimals, u'.');
        }
    }

    // A tiny negative amount that rounds to zero is shown as plain zero.
    const bool allZero = std::all_of(digits.cbegin(), digits.cend(),
                                     [](QChar c) { return c == u'0' || c == u'.'; });
    return negative && !allZero ? u'-' + digits : digits;
}

QString formatMoney(const QString &currency, double amount)
{
    const QString number = formatFixed(amount, 2);
    if (currency.isEmpty())
        return number;
    if (currency == u"$" || currency == u"£")
        return currency + number;
    return number + u' ' + currency;
}

QString formatQty(double qty)
{
    if (std::isfinite(qty) && std::trunc(qty) == qty)
        return formatFixed(qty, 0);
    QString text = formatFixed(qty, 3);
    if (!std::isfinite(qty))
        return text;
    // 2.5 gives "2.500", which becomes "2.5". A tiny -0.0001 gives "0.000", already unsigned,
    // which becomes "0".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == u"-0" ? QStringLiteral("0") : text;
}
