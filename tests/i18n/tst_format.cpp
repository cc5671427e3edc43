/*
 * Table-driven checks of three number formatters: formatMoney, formatQty and formatFixed. The rows
 * pin down currency placement, rounding of values on or near a half, negative zero, very large and
 * very small values, NaN and infinity. Rounding follows the exact binary value of the double, so
 * decimal literals that look like halves may round down.
 */
#include "i18n/format.h"

#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

class TestFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void money_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        // Only $ and £ go in front, with no space. Everything else, including US$ and a code like
        // UAH, follows after a space, and a negative dollar amount puts the minus after the
        // symbol.
        QTest::newRow("dollar in front") << u"$"_s << 12.5 << u"$12.50"_s;
        QTest::newRow("pound in front") << u"£"_s << 3.0 << u"£3.00"_s;
        QTest::newRow("negative dollar") << u"$"_s << -4.2 << u"$-4.20"_s;
        QTest::newRow("other after a space") << u"₴"_s << 1234567.891 << u"1234567.89 ₴"_s;
        QTest::newRow("negative code") << u"UAH"_s << -0.5 << u"-0.50 UAH"_s;
        QTest::newRow("no currency") << QString() << 7.0 << u"7.00"_s;
        QTest::newRow("dollar sign only exact") << u"US$"_s << 1.0 << u"1.00 US$"_s;
        // 0.125 and 0.375 are exact in binary, so they are true halves and round away from zero.
        QTest::newRow("exact half up") << QString() << 0.125 << u"0.13"_s;
        QTest::newRow("exact half, negative") << QString() << -0.125 << u"-0.13"_s;
        // 2.675 is stored just below 2.675 and 1.005 just below 1.005, so both round down.
        // 1.005000000000001 lies above the half and rounds up.
        QTest::newRow("binary below half") << QString() << 2.675 << u"2.67"_s;
        QTest::newRow("binary above half") << QString() << 1.005000000000001 << u"1.01"_s;
        QTest::newRow("1.005 lies below") << QString() << 1.005 << u"1.00"_s;
        QTest::newRow("0.375 half") << QString() << 0.375 << u"0.38"_s;
        // A result that rounds to zero prints without a minus sign, as does negative zero.
        QTest::newRow("tiny negative") << QString() << -0.001 << u"0.00"_s;
        QTest::newRow("negative zero") << QString() << -0.0 << u"0.00"_s;
        // No thousands separators and no exponent, even at 1e20.
        QTest::newRow("no grouping") << QString() << 1e15 << u"1000000000000000.00"_s;
        QTest::newRow("huge") << QString() << 1e20 << u"100000000000000000000.00"_s;
        QTest::newRow("smallest") << QString() << 5e-324 << u"0.00"_s;
        // NaN and infinity keep their word forms, and the currency is still applied.
        QTest::newRow("NaN") << QString() << std::numeric_limits<double>::quiet_NaN() << u"NaN"_s;
        QTest::newRow("infinity") << u"$"_s << std::numeric_limits<double>::infinity() << u"$Infinity"_s;
    }

    void money()
    {
        QFETCH(QString, currency);
        QFETCH(double, amount);
        QFETCH(QString, expected);
        QCOMPARE(formatMoney(currency, amount), expected);
    }

    void qty_data()
    {
        QTest::addColumn<double>("qty");
        QTest::addColumn<QString>("expected");
        // Up to three decimals with trailing zeros dropped: 0.3333 gives 0.333, and 2.0004 gives
        // 2.
        QTest::newRow("whole") << 2.0 << u"2"_s;
        QTest::newRow("half") << 1.5 << u"1.5"_s;
        QTest::newRow("quarter") << 0.25 << u"0.25"_s;
        QTest::newRow("third") << 0.3333 << u"0.333"_s;
        QTest::newRow("almost whole") << 2.0004 << u"2"_s;
        // 0.0625 is exact in binary, so this half of a thousandth rounds up to 0.063.
        QTest::newRow("exact half of a thousandth") << 0.0625 << u"0.063"_s;
        QTest::newRow("negative") << -1.25 << u"-1.25"_s;
        QTest::newRow("tiny negative") << -0.0004 << u"0"_s;
        QTest::newRow("zero") << 0.0 << u"0"_s;
        QTest::newRow("large whole") << 1e16 << u"10000000000000000"_s;
        QTest::newRow("percent") << 12.5 << u"12.5"_s;
    }

    void qty()
    {
        QFETCH(double, qty);
        QFETCH(QString, expected);
        QCOMPARE(formatQty(qty), expected);
    }

    void fixedThreeDecimals()
    {
        QCOMPARE(formatFixed(0.5, 3), u"0.500"_s);
        QCOMPARE(formatFixed(1.2345, 3), u"1.234"_s); // 1.2345 lies just below the half
        QCOMPARE(formatFixed(12.0, 0), u"12"_s);
    }
};

QTEST_GUILESS_MAIN(TestFormat)
#include "tst_format.moc"
