/*
 * Checks how DisplayPayload::fromJson turns parsed JSON into a payload: each slot feeds a JSON
 * text through decode and compares the resulting fields, or, for refused bodies, expects a
 * FormatError and, where the row gives one, its message. Data-driven slots pair a _data table with
 * a slot that fetches its columns, so every row runs through the same checks. Most rows wrap a
 * single member in a minimal idle or order body, so one member's reading is tested without the
 * others interfering. The rows pin down lenient rules: wrong types mostly fall back to empty or
 * zero, while an unknown state, a missing order for the order and paid states, or non-finite ad
 * seconds are refused.
 */
#include "models/displaypayload.h"
#include "models/formaterror.h"

#include <QTest>

#include <cmath>
#include <limits>

using nlohmann::json;
using namespace Qt::StringLiterals;

// Registers std::string with Qt's meta-type system, so the _data tables can hold raw JSON text in
// a std::string column and QFETCH can read it back.
Q_DECLARE_METATYPE(std::string)

namespace {

// The text is parsed before fromJson sees it, so malformed JSON would raise the library's parse
// error and not FormatError; refused() catches only the latter.
DisplayPayload decode(const std::string &text)
{
    return DisplayPayload::fromJson(json::parse(text));
}

// The first line of an order whose only line carries `member` = `value`.
DisplayItem lineWith(const char *member, const std::string &value)
{
    // The body is built by plain concatenation, so value must already be a JSON literal: member
    // qty with value "\"1.5\"" gives {"state":"order","order":{"items":[{"qty":"1.5"}]}}.
    // items.at(0) throws if the single line was dropped.
    const DisplayPayload payload =
        decode(R"({"state":"order","order":{"items":[{")" + std::string(member) + R"(":)" + value + "}]}}");
    return payload.order->items.at(0);
}

} // namespace

// Slots run one after another under QtTest, and the class holds no members, so no slot depends on
// another.
class TestDisplayPayload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A bare idle body leaves every optional part empty, and adSeconds falls back to 8 only when
    // ads is absent altogether; an ads object without seconds gives 0 instead (see
    // adSeconds_data).
    void idleAloneHasDefaults()
    {
        const DisplayPayload payload = decode(R"({"state":"idle"})");
        QCOMPARE(payload.state, DisplayState::idle);
        QCOMPARE(payload.lang, QString());
        QCOMPARE(payload.currency, QString());
        QVERIFY(!payload.order);
        QVERIFY(!payload.adUrls);
        QCOMPARE(payload.adSeconds, 8);
        QVERIFY(!payload.logo);
    }

    // Rows with an empty message check only that FormatError is thrown. The seconds rows show that
    // text reading as NaN or infinite, including 1e400, which overflows, is refused, while a
    // finite but huge number such as 1e300 is clamped in adSeconds_data.
    void refused_data()
    {
        QTest::addColumn<std::string>("body");
        QTest::addColumn<QString>("message");
        // State matching is case-sensitive, so ORDER counts as unknown.
        QTest::newRow("state in capitals") << std::string(R"({"state":"ORDER","order":{}})") << u"unknown state"_s;
        QTest::newRow("state missing") << std::string(R"({"order":{}})") << u"unknown state"_s;
        QTest::newRow("state a number") << std::string(R"({"state":1})") << u"unknown state"_s;
        // A top level that is not an object is reported as an unknown state, with no error of its
        // own.
        QTest::newRow("not an object") << std::string(R"(["idle"])") << u"unknown state"_s;
        QTest::newRow("order state, no order") << std::string(R"({"state":"order"})") << u"order is missing"_s;
        QTest::newRow("paid state, null order") << std::string(R"({"state":"paid","order":null})") << u"order is missing"_s;
        QTest::newRow("order is an array") << std::string(R"({"state":"order","order":[]})") << u"order is missing"_s;
        QTest::newRow("order is a text") << std::string(R"({"state":"paid","order":"{}"})") << u"order is missing"_s;
        // With an unknown state and no order the state error wins, so state is checked before the
        // order's presence.
        QTest::newRow("state wins over order") << std::string(R"({"state":"x"})") << u"unknown state"_s;
        QTest::newRow("seconds NaN") << std::string(R"({"state":"idle","ads":{"seconds":"NaN"}})") << QString();
        QTest::newRow("seconds Infinity") << std::string(R"({"state":"idle","ads":{"seconds":"Infinity"}})") << QString();
        // Spaces around numeric text are accepted, so this still reads as -Infinity and is refused
        // like the others.
        QTest::newRow("seconds -Infinity") << std::string(R"({"state":"idle","ads":{"seconds":" -Infinity "}})") << QString();
        QTest::newRow("seconds overflow text") << std::string(R"({"state":"idle","ads":{"seconds":"1e400"}})") << QString();
    }

    // decode must throw; reaching QFAIL means the body was accepted. Any exception other than
    // FormatError escapes the slot and fails it through QtTest.
    void refused()
    {
        QFETCH(std::string, body);
        QFETCH(QString, message);
        try {
            decode(body);
            QFAIL("accepted");
        } catch (const FormatError &error) {
            if (!message.isEmpty())
                QCOMPARE(QString::fromUtf8(error.what()), message);
        }
    }

    // Under the idle state an order of any type is ignored rather than refused, unlike the order
    // and paid rows in refused_data.
    void idleTakesAnyOrder_data()
    {
        QTest::addColumn<std::string>("order");
        QTest::newRow("null") << std::string("null");
        QTest::newRow("array") << std::string("[]");
        QTest::newRow("text") << std::string(R"("x")");
    }

    void idleTakesAnyOrder()
    {
        QFETCH(std::string, order);
        QVERIFY(!decode(R"({"state":"idle","order":)" + order + "}").order);
    }

    // A non-empty text symbol wins; an empty or null symbol falls back to code, a numeric code
    // turns to text (980 becomes "980"), and a currency that is not an object yields an empty
    // string.
    void currency_data()
    {
        QTest::addColumn<std::string>("currency");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty symbol, code") << std::string(R"({"symbol":"","code":"UAH"})") << u"UAH"_s;
        QTest::newRow("symbol and code") << std::string(R"({"symbol":"₴","code":"UAH"})") << u"₴"_s;
        QTest::newRow("a text, not an object") << std::string(R"("UAH")") << QString();
        QTest::newRow("numeric code") << std::string(R"({"code":980})") << u"980"_s;
        QTest::newRow("null symbol") << std::string(R"({"symbol":null,"code":"EUR"})") << u"EUR"_s;
    }

    void currency()
    {
        QFETCH(std::string, currency);
        QFETCH(QString, expected);
        QCOMPARE(decode(R"({"state":"idle","currency":)" + currency + "}").currency, expected);
    }

    // lang is copied as sent, without trimming or case folding, and any non-string leaves it
    // empty.
    void lang_data()
    {
        QTest::addColumn<std::string>("lang");
        QTest::addColumn<QString>("expected");
        QTest::newRow("code") << std::string(R"("uk")") << u"uk"_s;
        QTest::newRow("kept as sent") << std::string(R"(" RU-ru")") << u" RU-ru"_s;
        QTest::newRow("null") << std::string("null") << QString();
        QTest::newRow("number") << std::string("5") << QString();
    }

    void lang()
    {
        QFETCH(std::string, lang);
        QFETCH(QString, expected);
        QCOMPARE(decode(R"({"state":"idle","lang":)" + lang + "}").lang, expected);
    }

    // Seconds round half away from zero (7.5 to 8, 7.4 to 7, -2.5 to -3), text with spaces around
    // a number is read, unreadable text gives 0, and finite values beyond qint64 clamp to its
    // ends.
    void adSeconds_data()
    {
        QTest::addColumn<std::string>("ads");
        QTest::addColumn<qint64>("expected");
        // ads is present but has no seconds, so the result is 0, not the default 8 used when ads
        // is missing.
        QTest::newRow("empty ads") << std::string("{}") << qint64(0);
        QTest::newRow("7.5 rounds up") << std::string(R"({"seconds":7.5})") << qint64(8);
        QTest::newRow("7.4 rounds down") << std::string(R"({"seconds":7.4})") << qint64(7);
        QTest::newRow("-2.5 away from zero") << std::string(R"({"seconds":-2.5})") << qint64(-3);
        QTest::newRow("text number") << std::string(R"({"seconds":" 12 "})") << qint64(12);
        QTest::newRow("bad text") << std::string(R"({"seconds":"12s"})") << qint64(0);
        QTest::newRow("beyond 64 bits") << std::string(R"({"seconds":1e300})") << std::numeric_limits<qint64>::max();
        QTest::newRow("below 64 bits") << std::string(R"({"seconds":-1e300})") << std::numeric_limits<qint64>::min();
        // 9223372036854775808 is one past qint64's maximum, so it clamps to the maximum instead of
        // wrapping to the minimum.
        QTest::newRow("2^63 exactly") << std::string(R"({"seconds":9223372036854775808})") << std::numeric_limits<qint64>::max();
    }

    void adSeconds()
    {
        QFETCH(std::string, ads);
        QFETCH(qint64, expected);
        const DisplayPayload payload = decode(R"({"state":"idle","ads":)" + ads + "}");
        QCOMPARE(payload.adSeconds, expected);
        // Every row has an ads object, and each yields a present url list even when it holds no
        // urls member.
        QVERIFY(payload.adUrls);
    }

    // Only strings starting with lowercase http are kept, in their order and with duplicates: the
    // number, null, ftp and upper-case HTTP entries go, while "httpx" stays because only the
    // prefix is compared.
    void adUrlsKeepOnlyHttp()
    {
        const DisplayPayload payload = decode(
            R"({"state":"idle","ads":{"urls":)"
            "[\"https://a/1.jpg\", 5, \"ftp://b/2.jpg\", \"HTTP://c/3.jpg\", \"http://d/4.mp4\", null,"
            " \"https://a/1.jpg\", \"httpx\"]}}");
        QCOMPARE(*payload.adUrls,
                 QStringList({u"https://a/1.jpg"_s, u"http://d/4.mp4"_s, u"https://a/1.jpg"_s, u"httpx"_s}));
        // A urls value that is not an array still gives a present but empty list.
        const DisplayPayload notAList = decode("{\"state\":\"idle\",\"ads\":{\"urls\":\"http://x\"}}");
        QVERIFY(notAList.adUrls->isEmpty());
        // ads that is not an object is treated as absent, so no list exists at all.
        QVERIFY(!decode(R"({"state":"idle","ads":[]})").adUrls);
    }

    void logo_data()
    {
        QTest::addColumn<std::string>("member");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("expected");
        // Each row holds a fragment with its leading comma, spliced after the state member; the
        // empty fragment leaves the body as {"state":"idle"}.
        QTest::newRow("absent") << std::string() << false << QString();
        QTest::newRow("empty") << std::string(R"(,"logo":"")") << true << QString();
        // Null and empty text both make logo present with an empty string, so only presence sets
        // them apart from an absent logo.
        QTest::newRow("null") << std::string(R"(,"logo":null)") << true << QString();
        QTest::newRow("link") << std::string(",\"logo\":\"https://x/l.png\"") << true << u"https://x/l.png"_s;
    }

    void logo()
    {
        QFETCH(std::string, member);
        QFETCH(bool, present);
        QFETCH(QString, expected);
        const DisplayPayload payload = decode(R"({"state":"idle")" + member + "}");
        QCOMPARE(payload.logo.has_value(), present);
        if (present)
            QCOMPARE(*payload.logo, expected);
    }

    // Text fields take any scalar in text form: doubles in shortest form that keeps a point (12.50
    // to 12.5, 57.0 stays 57.0), integers across the full unsigned 64-bit range, booleans as
    // words, null as empty, and strings untouched, spaces included.
    void textForm_data()
    {
        QTest::addColumn<std::string>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("integer") << std::string("57") << u"57"_s;
        QTest::newRow("integral double") << std::string("57.0") << u"57.0"_s;
        QTest::newRow("shortest double") << std::string("12.50") << u"12.5"_s;
        QTest::newRow("negative") << std::string("-3") << u"-3"_s;
        QTest::newRow("huge unsigned") << std::string("18446744073709551615") << u"18446744073709551615"_s;
        QTest::newRow("true") << std::string("true") << u"true"_s;
        QTest::newRow("false") << std::string("false") << u"false"_s;
        QTest::newRow("null") << std::string("null") << QString();
        QTest::newRow("text") << std::string(R"(" A-17 ")") << u" A-17 "_s;
        QTest::newRow("unicode") << std::string(R"("Чай 🍵")") << u"Чай 🍵"_s;
    }

    void textForm()
    {
        QFETCH(std::string, value);
        QFETCH(QString, expected);
        const DisplayPayload payload = decode(R"({"state":"order","order":{"number":)" + value + "}}");
        QCOMPARE(payload.order->number, expected);
        // The same conversion is checked for the order's number and for a line's name.
        QCOMPARE(lineWith("name", value).name, expected);
    }

    // Numeric fields take numbers, or decimal text with optional spaces, sign, exponent and a
    // point at either end; anything else gives 0. The words Infinity and -Infinity are read but
    // inf is not, 1e400 overflows to infinity and 1e-400 underflows to 0.
    void numberForm_data()
    {
        QTest::addColumn<std::string>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("number") << std::string("2.25") << 2.25;
        QTest::newRow("text") << std::string(R"("1.5")") << 1.5;
        QTest::newRow("spaces around") << std::string(R"(" 2 ")") << 2.0;
        QTest::newRow("sign and exponent") << std::string(R"("-1.5e2")") << -150.0;
        QTest::newRow("plus sign") << std::string(R"("+3")") << 3.0;
        QTest::newRow("leading point") << std::string(R"(".5")") << 0.5;
        QTest::newRow("trailing point") << std::string(R"("5.")") << 5.0;
        QTest::newRow("decimal comma") << std::string(R"("1,5")") << 0.0;
        QTest::newRow("true") << std::string("true") << 0.0;
        QTest::newRow("object") << std::string(R"({"a":1})") << 0.0;
        QTest::newRow("null") << std::string("null") << 0.0;
        QTest::newRow("empty text") << std::string(R"("")") << 0.0;
        QTest::newRow("hex") << std::string(R"("0x10")") << 0.0;
        QTest::newRow("inf is not a word we read") << std::string(R"("inf")") << 0.0;
        QTest::newRow("trailing garbage") << std::string(R"("12abc")") << 0.0;
        QTest::newRow("Infinity") << std::string(R"("Infinity")") << std::numeric_limits<double>::infinity();
        QTest::newRow("-Infinity") << std::string(R"("-Infinity")") << -std::numeric_limits<double>::infinity();
        QTest::newRow("overflow") << std::string(R"("1e400")") << std::numeric_limits<double>::infinity();
        QTest::newRow("underflow") << std::string(R"("1e-400")") << 0.0;
    }

    void numberForm()
    {
        QFETCH(std::string, value);
        QFETCH(double, expected);
        // qty and sum go through the same reading, so both must give the row's value.
        QCOMPARE(lineWith("qty", value).qty, expected);
        QCOMPARE(lineWith("sum", value).sum, expected);
    }

    void numberFormNaN()
    {
        // The text " NaN", with a leading space, reads as NaN, so the check is isnan rather than a
        // comparison with a fixed value.
        QVERIFY(std::isnan(lineWith("unitPrice", R"(" NaN")").unitPrice));
    }

    void itemsSkipNonObjects()
    {
        // The number and the text entry in items are dropped; the remaining object has only a
        // name, so every numeric member reads as 0 and unit as empty.
        const DisplayPayload payload = decode(R"({"state":"order","order":{"items":[1,"x",{"name":"Tea"}]}})");
        QCOMPARE(payload.order->items.size(), 1);
        const DisplayItem &item = payload.order->items.at(0);
        QCOMPARE(item.name, u"Tea"_s);
        QCOMPARE(item.qty, 0.0);
        QCOMPARE(item.unitPrice, 0.0);
        QCOMPARE(item.sum, 0.0);
        QCOMPARE(item.unit, QString());
    }

    void fullOrder()
    {
        // Every part filled: tip sent as the text "5" reads as 5, paid.total and paid.method are
        // flattened into paidTotal and paidMethod, the non-empty symbol wins over code, and the
        // client name is trimmed.
        const DisplayPayload payload = decode(
            R"({"state":"paid","lang":"pl","currency":{"symbol":"zł","code":"PLN"},)"
            R"("order":{"id":"x","number":"A-12","subtotal":100,"discountPercent":12.5,"discountSum":12.5,)"
            R"("tip":"5","total":92.5,"paid":{"total":92.5,"method":"card"},)"
            R"("items":[{"key":"k","name":"Coffee","qty":2,"unitPrice":4.5,"unit":"pcs","sum":9}],)"
            R"("client":{"name":"  Anna ","loyalty":"discount","percent":5,"bonus":"12.5"}}})");
        QCOMPARE(payload.state, DisplayState::paid);
        QCOMPARE(payload.lang, u"pl"_s);
        QCOMPARE(payload.currency, u"zł"_s);
        const DisplayOrder &order = *payload.order;
        QCOMPARE(order.number, u"A-12"_s);
        QCOMPARE(order.subtotal, 100.0);
        QCOMPARE(order.discountPercent, 12.5);
        QCOMPARE(order.discountSum, 12.5);
        QCOMPARE(order.tip, 5.0);
        QCOMPARE(order.total, 92.5);
        QCOMPARE(order.paidTotal, 92.5);
        QCOMPARE(order.paidMethod, u"card"_s);
        QCOMPARE(order.items.size(), 1);
        QCOMPARE(order.items[0].unit, u"pcs"_s);
        QCOMPARE(order.items[0].unitPrice, 4.5);
        QVERIFY(order.client);
        QCOMPARE(order.client->name, u"Anna"_s);
        QVERIFY(order.client->isDiscount);
        QCOMPARE(order.client->percent, 5.0);
        QCOMPARE(order.client->bonus, 12.5);
    }

    // A client exists only when it is an object whose name is non-blank after trimming; a numeric
    // name counts, as 42 turns to text. isDiscount holds only for the exact lowercase word
    // discount.
    void client_data()
    {
        QTest::addColumn<std::string>("client");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("isDiscount");
        QTest::newRow("blank name") << std::string(R"({"name":"   ","loyalty":"discount"})") << false << false;
        QTest::newRow("no name") << std::string(R"({"loyalty":"discount"})") << false << false;
        QTest::newRow("not an object") << std::string(R"("Anna")") << false << false;
        QTest::newRow("Discount in capitals") << std::string(R"({"name":"Anna","loyalty":"Discount"})") << true << false;
        QTest::newRow("bonus") << std::string(R"({"name":"Anna","loyalty":"bonus"})") << true << false;
        QTest::newRow("discount") << std::string(R"({"name":"Anna","loyalty":"discount"})") << true << true;
        QTest::newRow("numeric name") << std::string(R"({"name":42})") << true << false;
    }

    void client()
    {
        QFETCH(std::string, client);
        QFETCH(bool, present);
        QFETCH(bool, isDiscount);
        const auto order = decode(R"({"state":"order","order":{"client":)" + client + "}}").order;
        QCOMPARE(order->client.has_value(), present);
        if (present)
            QCOMPARE(order->client->isDiscount, isDiscount);
    }
};

// Runs the slots under a QCoreApplication, with no GUI application created.
QTEST_GUILESS_MAIN(TestDisplayPayload)
#include "tst_displaypayload.moc"
