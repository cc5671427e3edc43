/*
 * Decodes a till's JSON state push into a DisplayPayload with its nested order, items and client.
 * Three lenient readers do all field access: member finds a key or yields a shared null, str turns
 * any scalar into text, and num turns a number or numeric string into a double, falling back to 0.
 * Top-level fromJson throws FormatError only for an unknown state, a non-idle push without an
 * order object, or an ads object whose seconds is not finite; any other malformed field just reads
 * as empty or zero.
 */
#include "displaypayload.h"

#include "formaterror.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

using nlohmann::json;

const json &DisplayPayload::member(const json &object, const char *name)
{
    // A static null, so a reference can be returned for any absent key or non-object and stays
    // valid for the whole run.
    static const json missing;
    if (!object.is_object())
        return missing;
    const auto it = object.find(name);
    return it == object.end() ? missing : *it;
}

QString DisplayPayload::str(const json &value)
{
    switch (value.type()) {
    case json::value_t::null:
    case json::value_t::discarded:
        return {};
    case json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string &>());
    default:
        // Integers print without a fraction, doubles in their shortest
        // round-trip form (57.0 stays "57.0"), booleans as true/false.
        return QString::fromStdString(value.dump());
    }
}

double DisplayPayload::num(const json &value)
{
    if (value.is_number())
        return value.get<double>();

    // Accepts an optional sign followed by NaN, Infinity or a plain decimal with an optional
    // exponent, such as "12.", ".5" or "-3e2"; text like "0x10", "inf", "true" or an empty string
    // fails the match and reads as 0.
    static const QRegularExpression decimal(
        QStringLiteral(R"(^[+-]?(NaN|Infinity|(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)$)"));
    const QString text = str(value).trimmed();
    if (!decimal.match(text).hasMatch())
        return 0;

    // The sign is stripped and reapplied by hand so the bare words can be compared; "-Infinity"
    // gives negative infinity, while "-NaN" still gives a quiet NaN.
    const bool negative = text.startsWith(u'-');
    QStringView body(text);
    if (text.startsWith(u'-') || text.startsWith(u'+'))
        body = body.mid(1);
    if (body == u"NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (body == u"Infinity")
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();

    // The pattern above has ruled out everything but plain decimals here; an
    // overflow reads as infinity and an underflow as zero, as the text says.
    const double result = body.toDouble();
    return negative ? -result : result;
}

DisplayItem DisplayItem::fromJson(const json &object)
{
    using P = DisplayPayload;
    DisplayItem item;
    item.name = P::str(P::member(object, "name"));
    item.qty = P::num(P::member(object, "qty"));
    item.unitPrice = P::num(P::member(object, "unitPrice"));
    item.unit = P::str(P::member(object, "unit"));
    item.sum = P::num(P::member(object, "sum"));
    return item;
}

std::optional<DisplayClient> DisplayClient::fromJson(const json &value)
{
    using P = DisplayPayload;
    if (!value.is_object())
        return std::nullopt;
    DisplayClient client;
    // A name made only of whitespace counts as blank and yields no client.
    client.name = P::str(P::member(value, "name")).trimmed();
    if (client.name.isEmpty())
        return std::nullopt;
    const json &loyalty = P::member(value, "loyalty");
    // True only for the exact string "discount"; any other text or type reads as false.
    client.isDiscount = loyalty.is_string() && loyalty.get_ref<const std::string &>() == "discount";
    client.percent = P::num(P::member(value, "percent"));
    client.bonus = P::num(P::member(value, "bonus"));
    return client;
}

DisplayOrder DisplayOrder::fromJson(const json &object)
{
    using P = DisplayPayload;
    DisplayOrder order;
    order.number = P::str(P::member(object, "number"));
    const json &items = P::member(object, "items");
    if (items.is_array()) {
        for (const json &element : items) {
            // Non-object elements are skipped rather than read as empty items, so the list can be
            // shorter than the array.
            if (element.is_object())
                order.items.append(DisplayItem::fromJson(element));
        }
    }
    order.subtotal = P::num(P::member(object, "subtotal"));
    order.discountPercent = P::num(P::member(object, "discountPercent"));
    order.discountSum = P::num(P::member(object, "discountSum"));
    order.tip = P::num(P::member(object, "tip"));
    order.total = P::num(P::member(object, "total"));
    const json &paid = P::member(object, "paid");
    if (paid.is_object()) {
        order.paidTotal = P::num(P::member(paid, "total"));
        order.paidMethod = P::str(P::member(paid, "method"));
    }
    // An absent, non-object or nameless client leaves order.client empty.
    order.client = DisplayClient::fromJson(P::member(object, "client"));
    return order;
}

namespace {

// Halves go away from zero; values past the 64-bit range saturate, and a
// value that is no number at all is the till's bad input, not our failure.
std::int64_t roundedSeconds(double seconds)
{
    if (!std::isfinite(seconds))
        throw FormatError("ads seconds is not a finite number");
    const double rounded = std::round(seconds);
    constexpr double limit = 9223372036854775808.0; // 2^63
    // 2^63 is exactly representable as a double, so this catches every value the cast could not
    // hold; 1e19 gives the int64 maximum.
    if (rounded >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (rounded < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}

} // namespace

DisplayPayload DisplayPayload::fromJson(const json &object)
{
    DisplayPayload payload;

    const json &state = member(object, "state");
    // A non-string state reads as empty text and so ends in the unknown-state error.
    const std::string stateText = state.is_string() ? state.get<std::string>() : std::string();
    if (stateText == "idle")
        payload.state = DisplayState::idle;
    else if (stateText == "order")
        payload.state = DisplayState::order;
    else if (stateText == "paid")
        payload.state = DisplayState::paid;
    else
        throw FormatError("unknown state");

    const json &currency = member(object, "currency");
    const json &order = member(object, "order");
    if (order.is_object())
        payload.order = DisplayOrder::fromJson(order);
    // An order object is decoded even for idle; only the order and paid states require one.
    if (payload.state != DisplayState::idle && !payload.order)
        throw FormatError("order is missing");

    const json &ads = member(object, "ads");
    const json &lang = member(object, "lang");
    // Unlike other fields, a non-string lang is not turned into text but read as empty.
    payload.lang = lang.is_string() ? str(lang) : QString();

    const QString symbol = str(member(currency, "symbol"));
    // The symbol wins; with an empty or absent symbol, {"code":"EUR"} gives "EUR", and with
    // neither the currency is empty.
    payload.currency = symbol.isEmpty() ? str(member(currency, "code")) : symbol;

    // Without an ads object adUrls stays unset and adSeconds keeps 8; an object with no seconds
    // reads 0 and sets adSeconds to 0, and 2.5 becomes 3.
    if (ads.is_object()) {
        QStringList urls;
        const json &list = member(ads, "urls");
        if (list.is_array()) {
            for (const json &element : list) {
                const QString url = str(element);
                // A plain prefix test: both http and https links pass, and anything else,
                // including non-strings, is silently dropped.
                if (url.startsWith(QLatin1String("http")))
                    urls.append(url);
            }
        }
        payload.adUrls = urls;
        payload.adSeconds = roundedSeconds(num(member(ads, "seconds")));
    }

    // A present key sets logo even when its value is null, which then gives an empty string,
    // telling a cleared logo apart from an absent one.
    if (object.is_object() && object.contains("logo"))
        payload.logo = str(object.at("logo"));
    return payload;
}
