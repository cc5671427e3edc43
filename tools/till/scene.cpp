/*
 * Builds the sample café order in one of five languages and turns it, stage by stage, into the
 * order and state-push JSON sent to the display. sceneFor picks the names, prices and guest for
 * the language. orderJson prices as many lines as a stage has reached and adds the discount and
 * service charge, and statePush wraps an order and an ad list with the language and currency.
 */
#include "scene.h"

#include <QHash>

#include <algorithm>
#include <cmath>

using nlohmann::json;
using namespace Qt::StringLiterals;

namespace {

constexpr double discountPercent = 10;
constexpr double servicePercent = 5;

// Rounds to two decimals, halves away from zero: 0.125 gives 12.5 cents, rounded to 13, so 0.13.
double cents(double amount)
{
    return std::round(amount * 100) / 100;
}

struct Language
{
    QString lang;
    QString code;
    QString client;
    QString kilogram;
    // names and prices are parallel lists; the last entry is the one sold by weight.
    QStringList names;   // cappuccino, croissant, cheesecake, orange juice, coffee beans
    QList<double> prices; // the same, per piece (per kilogram for the beans)
};

const QList<Language> &languages()
{
    static const QList<Language> all {
        { u"en"_s, u"USD"_s, u"Anna K."_s, u"kg"_s,
          { u"Cappuccino"_s, u"Croissant"_s, u"Cheesecake"_s, u"Orange juice"_s, u"Coffee beans"_s },
          { 3.80, 2.50, 4.90, 4.20, 28.00 } },
        { u"ru"_s, u"RUB"_s, u"Анна К."_s, u"кг"_s,
          { u"Капучино"_s, u"Круассан"_s, u"Чизкейк"_s, u"Апельсиновый сок"_s, u"Кофе в зёрнах"_s },
          { 220, 150, 290, 250, 1800 } },
        { u"uk"_s, u"UAH"_s, u"Олена К."_s, u"кг"_s,
          { u"Капучино"_s, u"Круасан"_s, u"Чізкейк"_s, u"Апельсиновий сік"_s, u"Кава в зернах"_s },
          { 75, 45, 95, 80, 560 } },
        { u"pl"_s, u"PLN"_s, u"Anna K."_s, u"kg"_s,
          { u"Cappuccino"_s, u"Rogalik"_s, u"Sernik"_s, u"Sok pomarańczowy"_s, u"Kawa ziarnista"_s },
          { 14.00, 8.50, 16.00, 13.00, 95.00 } },
        { u"et"_s, u"EUR"_s, u"Kadri K."_s, u"kg"_s,
          { u"Cappuccino"_s, u"Sarvesai"_s, u"Juustukook"_s, u"Apelsinimahl"_s, u"Kohvioad"_s },
          { 3.50, 2.30, 4.50, 3.90, 26.00 } },
    };
    return all;
}

QString symbolOf(const QString &code)
{
    static const QHash<QString, QString> symbols {
        { u"USD"_s, u"$"_s }, { u"EUR"_s, u"€"_s }, { u"GBP"_s, u"£"_s }, { u"UAH"_s, u"₴"_s },
        { u"RUB"_s, u"₽"_s }, { u"PLN"_s, u"zł"_s },
    };
    return symbols.value(code);
}

} // namespace

Scene sceneFor(const QString &lang, const QString &currencyCode)
{
    const auto &all = languages();
    const auto found = std::find_if(all.begin(), all.end(), [&](const Language &l) { return l.lang == lang; });
    // An unknown language falls back to the first entry, English.
    const Language &language = found == all.end() ? all.first() : *found;

    Scene scene;
    scene.lang = language.lang;
    // A --currency override changes only the code and symbol; the prices stay the language's, and
    // a code missing from symbolOf gets an empty symbol.
    scene.code = currencyCode.isEmpty() ? language.code : currencyCode;
    scene.symbol = symbolOf(scene.code);
    scene.number = u"17"_s;
    scene.client = language.client;
    // Parallel to names; the last quantity, 0.25, is a weight, so that line alone gets the
    // kilogram unit.
    const QList<double> quantities { 2, 1, 1, 1, 0.25 };
    for (int i = 0; i < language.names.size(); ++i) {
        const bool byWeight = i == language.names.size() - 1;
        scene.items.append({ language.names[i], quantities[i], language.prices[i], byWeight ? language.kilogram : QString() });
    }
    return scene;
}

OrderStage fullOrder(const Scene &scene)
{
    return { int(scene.items.size()), true, true, true };
}

json orderJson(const Scene &scene, const OrderStage &stage)
{
    json items = json::array();
    double subtotal = 0;
    // Lines past the end of the items are ignored, so a stage's count may exceed them; keys are
    // numbered from 1.
    for (int i = 0; i < stage.lines && i < scene.items.size(); ++i) {
        const SceneItem &item = scene.items[i];
        const double sum = cents(item.qty * item.unitPrice);
        subtotal += sum;
        items.push_back({ { "key", i + 1 },
                          { "name", item.name.toStdString() },
                          { "qty", item.qty },
                          { "unitPrice", item.unitPrice },
                          { "unit", item.unit.toStdString() },
                          { "sum", sum } });
    }
    subtotal = cents(subtotal);
    const double discountSum = stage.discount ? cents(subtotal * discountPercent / 100) : 0;
    const double tip = stage.service ? cents((subtotal - discountSum) * servicePercent / 100) : 0;

    json order { { "number", scene.number.toStdString() },
                 { "items", items },
                 { "subtotal", subtotal },
                 { "discountPercent", stage.discount ? discountPercent : 0 },
                 { "discountSum", discountSum },
                 { "tip", tip },
                 { "total", cents(subtotal - discountSum + tip) } };
    // The loyalty card carries the 10 % discount as soon as the client stage is reached, even
    // before the discount itself is applied.
    if (stage.client) {
        order["client"] = { { "name", scene.client.toStdString() },
                            { "loyalty", "discount" },
                            { "percent", discountPercent },
                            { "bonus", 0 } };
    }
    return order;
}

double totalOf(const json &order)
{
    const auto total = order.find("total");
    // A missing or non-numeric total reads as 0 rather than throwing.
    return total != order.end() && total->is_number() ? total->get<double>() : 0;
}

json statePush(const char *state, const Scene &scene, const std::optional<json> &order,
               const std::optional<QStringList> &ads, int seconds)
{
    json push { { "state", state },
                { "lang", scene.lang.toStdString() },
                { "currency", { { "symbol", scene.symbol.toStdString() }, { "code", scene.code.toStdString() } } } };
    if (order)
        push["order"] = *order;
    // An empty list still sends an ads object with no links, while no list at all leaves the key
    // out.
    if (ads) {
        json urls = json::array();
        for (const QString &url : *ads)
            urls.push_back(url.toStdString());
        push["ads"] = { { "urls", urls }, { "seconds", seconds } };
    }
    return push;
}
