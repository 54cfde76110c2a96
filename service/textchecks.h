#pragma once
// Checks on fields the service receives, shared by its handlers so that each rule reads the same.

#include <QString>
#include <QStringView>

namespace textchecks {

// A non-empty run of ASCII digits.
inline bool isDigits(QStringView t) {
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

inline bool isDigits(QStringView t, qsizetype minLen, qsizetype maxLen) {
    return t.size() >= minLen && t.size() <= maxLen && isDigits(t);
}

// Compares without an early exit so timing says nothing about how much of a proof was right.
inline bool sameText(const QString &a, const QString &b) {
    if (a.size() != b.size())
        return false;
    ushort diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= a[i].unicode() ^ b[i].unicode();
    return diff == 0;
}

} // namespace textchecks
