/*
 * Turns each till push into what the guest screen shows and keeps it there. apply records the time
 * of contact, hands ad and logo changes to the media store without waiting, keeps the language and
 * currency, and then moves between idle, order and paid. A paid push starts a one-shot timer;
 * while it runs, idle pushes are ignored, and when it fires paidEnded falls back to idle. A
 * repeating ticker re-emits changed so that isConnected, which compares the last contact with the
 * injected clock, is read again even when no push arrives.
 */
#include "displaycontroller.h"

#include "adsservice.h"
#include "settingsservice.h"

#include <algorithm>
#include <climits>

DisplayController::DisplayController(SettingsService &settings, AdsService &ads, Clock clock, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_ads(ads)
    , m_clock(std::move(clock))
{
    m_paidTimer.setSingleShot(true);
    // Queued order pushes stop this timer, so paidEnded only runs after a paid screen that nothing
    // has replaced.
    connect(&m_paidTimer, &QTimer::timeout, this, &DisplayController::paidEnded);
    connect(&m_ticker, &QTimer::timeout, this, &DisplayController::changed);
    m_ticker.start(tickInterval);
}

void DisplayController::apply(const DisplayPayload &payload)
{
    m_lastContact = m_clock();
    // The media and the language memory run on their own; their results
    // arrive through their own notifications.
    if (payload.adUrls)
        m_ads.update(*payload.adUrls, payload.adSeconds);
    if (payload.logo)
        m_ads.updateLogo(*payload.logo);
    // An empty language or currency keeps the previous value, so a push may leave them out.
    if (!payload.lang.isEmpty()) {
        m_lang = payload.lang;
        m_settings.rememberLang(payload.lang);
    }
    if (!payload.currency.isEmpty())
        m_currency = payload.currency;

    switch (payload.state) {
    case DisplayState::paid:
        showPaid(*payload.order);
        break;
    case DisplayState::order:
        // A new order cuts the thank-you screen short, unlike an idle push.
        m_paidTimer.stop();
        m_state = DisplayState::order;
        m_order = payload.order;
        break;
    case DisplayState::idle:
        // The thank-you screen stays for its full time.
        if (!m_paidTimer.isActive()) {
            m_state = DisplayState::idle;
            m_order.reset();
        }
        break;
    }
    Q_EMIT changed();
}

void DisplayController::showPaid(const DisplayOrder &order)
{
    m_state = DisplayState::paid;
    m_order = order;
    // Read at every paid push, so a changed setting applies from the next payment on.
    const qint64 ms = std::clamp(qint64(m_settings.paidSeconds()) * 1000, qint64(0), qint64(INT_MAX));
    m_paidTimer.start(int(ms));
}

void DisplayController::paidEnded()
{
    if (m_state != DisplayState::paid)
        return;
    m_state = DisplayState::idle;
    m_order.reset();
    Q_EMIT changed();
}

DisplayState DisplayController::state() const
{
    return m_state;
}

const std::optional<DisplayOrder> &DisplayController::order() const
{
    return m_order;
}

QString DisplayController::stateName() const
{
    switch (m_state) {
    case DisplayState::order:
        return QStringLiteral("order");
    case DisplayState::paid:
        return QStringLiteral("paid");
    case DisplayState::idle:
        break;
    }
    return QStringLiteral("idle");
}

QVariant DisplayController::orderValue() const
{
    return m_order ? QVariant::fromValue(*m_order) : QVariant();
}

QString DisplayController::currency() const
{
    return m_currency;
}

QString DisplayController::lang() const
{
    return m_lang;
}

bool DisplayController::isConnected() const
{
    // False until the first push; with the 45 s limit, contact 44 s ago is connected and 45 s ago
    // is not.
    return m_lastContact && m_clock() - *m_lastContact < contactLimit;
}
