#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

// The sample café order that `order`, `paid` and `demo` show, in the till's
// language, and the state pushes built from it.
struct SceneItem
{
    QString name;
    double qty;
    double unitPrice;
    QString unit;
};

struct Scene
{
    QString lang;
    QString symbol;
    QString code;
    QString number;
    QList<SceneItem> items;
    QString client;
};

// How far the order has got: the first `lines` lines, then the guest's loyalty
// card, its discount and the service charge.
struct OrderStage
{
    int lines = 0;
    bool client = false;
    bool discount = false;
    bool service = false;
};

Scene sceneFor(const QString &lang, const QString &currencyCode);
OrderStage fullOrder(const Scene &scene);
nlohmann::json orderJson(const Scene &scene, const OrderStage &stage);
double totalOf(const nlohmann::json &order);

// A whole state push: the state, the language, the currency, and the order and
// the ad playlist when given.
nlohmann::json statePush(const char *state, const Scene &scene, const std::optional<nlohmann::json> &order = {},
                         const std::optional<QStringList> &ads = {}, int seconds = 8);
