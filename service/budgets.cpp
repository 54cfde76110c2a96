/*
 * Keeps the service's limits in memory: token buckets, failure locks, live login addresses and the
 * log throttle built on a bucket. Callers pass the time in: milliseconds from nowMs() for buckets
 * and locks, but epoch seconds for LiveSources. Nothing here takes a lock, so one thread must make
 * all the calls.
 */
#include "budgets.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>

qint64 ServiceBudgets::nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool RateBucket::take(qint64 nowMs) {
    if (m_at == 0)
        m_at = nowMs;
    // At rate 5 and burst 10, 200 ms bring back one token, and a long pause never more than 10.
    m_tokens = std::min(m_burst, m_tokens + double(std::max<qint64>(0, nowMs - m_at)) * m_rate / 1000.0);
    m_at = nowMs;
    if (m_tokens < 1)
        return false;
    m_tokens -= 1;
    return true;
}

bool FailureCounter::fail(const QString &key, qint64 nowMs) {
    // Keys that have been quiet for longer than any lock need no entry; this bounds the table.
    if (m_entries.size() > 100000)
        m_entries.removeIf([&](const auto &it) {
            return it.value().lockedUntil < nowMs &&
                   (it.value().times.isEmpty() || nowMs - it.value().times.last() > m_window);
        });
    Entry &e = m_entries[key];
    // Old failures go before the new one is counted, so the window slides.
    e.times.removeIf([&](qint64 t) { return nowMs - t > m_window; });
    e.times.append(nowMs);
    if (e.times.size() < m_allowed)
        return false;
    // Starting at 60 s with a one-hour cap, locks last 60, 120, 240 s and so on up to 3600.
    e.lastLock = e.lastLock == 0 ? m_lock : std::min(m_maxLock, e.lastLock * 2);
    e.lockedUntil = nowMs + e.lastLock;
    e.times.clear();
    return true;
}

bool FailureCounter::locked(const QString &key, qint64 nowMs) const {
    const auto it = m_entries.constFind(key);
    return it != m_entries.constEnd() && it->lockedUntil > nowMs;
}

void LiveSources::add(const QHostAddress &from, qint64 merchant, qint64 expiresAt) {
    // Logins that have ended need no entry; this bounds the table.
    if (m_sources.size() > 100000) {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        for (auto &merchants : m_sources)
            merchants.removeIf([&](const auto &it) { return it.value() <= now; });
        m_sources.removeIf([](const auto &it) { return it.value().isEmpty(); });
    }
    auto &merchants = m_sources[from.toString()];
    // A login that expires earlier cannot shorten one already recorded for this merchant.
    merchants.insert(merchant, std::max(expiresAt, merchants.value(merchant)));
}

bool LiveSources::holdsAny(const QHostAddress &from, qint64 now) const {
    const auto it = m_sources.constFind(from.toString());
    if (it == m_sources.constEnd())
        return false;
    for (qint64 expires : *it)
        if (expires > now)
            return true;
    return false;
}

bool LiveSources::holds(const QHostAddress &from, qint64 merchant, qint64 now) const {
    const auto it = m_sources.constFind(from.toString());
    return it != m_sources.constEnd() && it->value(merchant) > now;
}

// Sets *held only when it returns true.
bool LogThrottle::allow(qint64 nowMs, qint64 *held) {
    if (!m_bucket.take(nowMs)) {
        ++m_held;
        return false;
    }
    *held = m_held;
    m_held = 0;
    return true;
}
