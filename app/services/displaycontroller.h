#pragma once

#include "models/displaypayload.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QTimer>
#include <QVariant>

#include <chrono>
#include <functional>
#include <optional>

class AdsService;
class SettingsService;

// What the guest screen shows now: idle, an order, or the thank-you screen for
// its set time. Tells its listeners after every push and every five seconds,
// so that a lost till shows without any other event.
class DisplayController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once at start-up")
    Q_PROPERTY(QString stateName READ stateName NOTIFY changed)
    Q_PROPERTY(QVariant order READ orderValue NOTIFY changed)
    Q_PROPERTY(QString currency READ currency NOTIFY changed)
    Q_PROPERTY(QString lang READ lang NOTIFY changed)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY changed)

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::seconds contactLimit { 45 };
    static constexpr std::chrono::seconds tickInterval { 5 };

    DisplayController(SettingsService &settings, AdsService &ads,
                      Clock clock = &std::chrono::steady_clock::now, QObject *parent = nullptr);

    void apply(const DisplayPayload &payload);

    DisplayState state() const;
    const std::optional<DisplayOrder> &order() const;
    // "idle", "order" or "paid"; and the order as a value for the screens (invalid when none).
    QString stateName() const;
    QVariant orderValue() const;
    QString currency() const;
    QString lang() const;
    bool isConnected() const;

Q_SIGNALS:
    void changed();

private:
    void showPaid(const DisplayOrder &order);
    void paidEnded();

    SettingsService &m_settings;
    AdsService &m_ads;
    Clock m_clock;
    DisplayState m_state = DisplayState::idle;
    std::optional<DisplayOrder> m_order;
    QString m_currency;
    QString m_lang;
    std::optional<std::chrono::steady_clock::time_point> m_lastContact;
    QTimer m_paidTimer;
    QTimer m_ticker;
};
