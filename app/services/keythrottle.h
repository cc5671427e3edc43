#pragma once

#include <QHash>
#include <QHostAddress>

#include <chrono>
#include <deque>
#include <functional>

// Slows down guessing of the six-digit pairing code: an address that sent ten
// wrong keys within a minute is refused until a minute passes without one.
class KeyThrottle
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int maxFailures = 10;
    static constexpr std::chrono::seconds window { 60 };

    explicit KeyThrottle(Clock clock = &std::chrono::steady_clock::now);

    // Seconds until the address may try again; 0 when it is not held back.
    int retryAfter(const QHostAddress &peer);
    void recordFailure(const QHostAddress &peer);

private:
    struct Failures
    {
        std::deque<std::chrono::steady_clock::time_point> times;
        bool blocked = false;
    };

    void forgetOld(std::chrono::steady_clock::time_point now);

    Clock m_clock;
    QHash<QString, Failures> m_failures;
};
