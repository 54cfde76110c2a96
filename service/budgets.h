#pragma once
// What the service lets outsiders spend: failures per key in a sliding window (wrong passwords per
// account, refused upload starts per merchant), one budget for every request that costs queries or
// decryption, and the addresses that hold a live login, which go ahead of everyone else.

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>

// A token bucket: rate a second, holding at most burst.
class RateBucket {
public:
    RateBucket(double rate, double burst) : m_rate(rate), m_burst(burst), m_tokens(burst) {}
    bool take(qint64 nowMs);

private:
    double m_rate;
    double m_burst;
    double m_tokens;
    qint64 m_at = 0;
};

// Keys that failed allowed times within a window are locked until lockMs after the last of them; each
// further lock of the same key lasts twice as long as the one before (up to maxLockMs).
class FailureCounter {
public:
    FailureCounter(int allowed, qint64 windowMs, qint64 lockMs, qint64 maxLockMs)
        : m_allowed(allowed), m_window(windowMs), m_lock(lockMs), m_maxLock(maxLockMs) {}

    // True when this failure locked the key.
    bool fail(const QString &key, qint64 nowMs);
    bool locked(const QString &key, qint64 nowMs) const;

private:
    struct Entry {
        QList<qint64> times;
        qint64 lockedUntil = 0;
        qint64 lastLock = 0;
    };
    int m_allowed;
    qint64 m_window;
    qint64 m_lock;
    qint64 m_maxLock;
    QHash<QString, Entry> m_entries;
};

// Addresses (without port) of live logins and their merchants, kept in memory so that deciding
// precedence costs no query.
class LiveSources {
public:
    void add(const QHostAddress &from, qint64 merchant, qint64 expiresAt);
    bool holdsAny(const QHostAddress &from, qint64 now) const;
    bool holds(const QHostAddress &from, qint64 merchant, qint64 now) const;

private:
    QHash<QString, QHash<qint64, qint64>> m_sources;
};

// At most a few warnings a second reach the log, so a flood cannot fill the disk with them; what was
// held back is counted in the next one let through.
class LogThrottle {
public:
    // True when a warning may be written now; *held gets how many were held back before it.
    bool allow(qint64 nowMs, qint64 *held);

private:
    RateBucket m_bucket{5, 10};
    qint64 m_held = 0;
};

struct ServiceBudgets {
    // Milliseconds of a steady clock, for every budget of the service.
    static qint64 nowMs();

    // Every request that costs queries or decryption from sources without a live login, together.
    static constexpr double kCostlyPerSecond = 1000;
    // Wrong passwords one account may get checked in a minute.
    static constexpr int kFailedLoginsPerMinute = 5;
    // Refused upload starts one merchant may get in a minute before starts from elsewhere go unanswered.
    static constexpr int kRefusedStartsPerMinute = 5;

    RateBucket costly{kCostlyPerSecond, kCostlyPerSecond};
    FailureCounter failedLogins{kFailedLoginsPerMinute, 60'000, 60'000, 3'600'000};
    FailureCounter refusedStarts{kRefusedStartsPerMinute, 60'000, 600'000, 3'600'000};
    LiveSources live;
    LogThrottle log;
};
