#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

enum class DisplayState { idle, order, paid };

struct DisplayItem
{
    QString name;
    double qty = 0;
    double unitPrice = 0;
    QString unit;
    double sum = 0;

    static DisplayItem fromJson(const nlohmann::json &object);
};

struct DisplayClient
{
    QString name;
    bool isDiscount = false;
    double percent = 0;
    double bonus = 0;

    // Any JSON value; no client unless it is an object with a non-blank name.
    static std::optional<DisplayClient> fromJson(const nlohmann::json &value);
};

struct DisplayOrder
{
    QString number;
    QList<DisplayItem> items;
    double subtotal = 0;
    double discountPercent = 0;
    double discountSum = 0;
    double tip = 0;
    double total = 0;
    double paidTotal = 0;
    QString paidMethod;
    std::optional<DisplayClient> client;

    static DisplayOrder fromJson(const nlohmann::json &object);
};

// One decoded state push of the till.
struct DisplayPayload
{
    DisplayState state = DisplayState::idle;
    QString lang;
    QString currency;
    std::optional<DisplayOrder> order;
    std::optional<QStringList> adUrls; // none: the push says nothing about ads
    std::int64_t adSeconds = 8;
    std::optional<QString> logo;       // none: the push says nothing about the logo

    // Throws FormatError for an unknown state or a missing order.
    static DisplayPayload fromJson(const nlohmann::json &object);

private:
    friend struct DisplayItem;
    friend struct DisplayClient;
    friend struct DisplayOrder;

    // Lenient readers: a missing member or one of another type never fails.
    static QString str(const nlohmann::json &value);
    static double num(const nlohmann::json &value);
    static const nlohmann::json &member(const nlohmann::json &object, const char *name);
};

Q_DECLARE_METATYPE(DisplayOrder)
