/*
 * Counts wrong keys per peer address, keyed by its text form, in a hash of bounded size.
 * recordFailure adds a time and may set the block flag; retryAfter reads it. A record is dropped
 * once a full window passes after its last failure, and a block ends only when its record is
 * dropped.
 */
#include "keythrottle.h"

namespace {

// Enough for a busy network; beyond it the oldest records go, so a flood of
// spoofed-looking addresses cannot grow memory without bound.
constexpr qsizetype maxAddresses = 4096;

} // namespace

KeyThrottle::KeyThrottle(Clock clock)
    : m_clock(std::move(clock))
{
}

void KeyThrottle::forgetOld(std::chrono::steady_clock::time_point now)
{
    for (auto it = m_failures.begin(); it != m_failures.end();) {
        if (now - it->times.back() >= window)
            it = m_failures.erase(it);
        else
            ++it;
    }
}

int KeyThrottle::retryAfter(const QHostAddress &peer)
{
    const auto now = m_clock();
    const auto it = m_failures.find(peer.toString());
    if (it == m_failures.end())
        return 0;
    const auto quiet = now - it->times.back();
    if (quiet >= window) {
        m_failures.erase(it);
        return 0;
    }
    if (!it->blocked)
        return 0;
    // Rounded up to whole seconds: a last failure 59.2 s ago leaves 0.8 s, reported as 1.
    const auto left = std::chrono::ceil<std::chrono::seconds>(window - quiet);
    return int(std::max<qint64>(1, left.count()));
}

void KeyThrottle::recordFailure(const QHostAddress &peer)
{
    const auto now = m_clock();
    if (m_failures.size() >= maxAddresses)
        forgetOld(now);
    // Still full with only recent records: one goes, the first in the hash's own order.
    if (m_failures.size() >= maxAddresses)
        m_failures.erase(m_failures.begin());

    Failures &failures = m_failures[peer.toString()];
    failures.times.push_back(now);
    while (failures.times.size() > size_t(maxFailures))
        failures.times.pop_front();
    // Ten times kept with the oldest under a minute old means ten failures within one window.
    if (failures.times.size() == size_t(maxFailures) && now - failures.times.front() < window)
        failures.blocked = true;
}
