/*
 * Formats times as fixed-width digit stamps, the shorter ones cut from the full one, and turns
 * dates into rough day numbers whose difference serves as an age.
 */
#include "storage/stamps.h"

QString fullStamp(const QDateTime &t) {
    return t.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString longStamp(const QDateTime &t) {
    return fullStamp(t).mid(2);
}

QString shortStamp(const QDateTime &t) {
    return fullStamp(t).mid(4);
}

namespace {

int twoDigits(const QString &text, int at) {
    int value = 0;
    for (int i = at; i < at + 2; ++i) {
        const QChar c = i < text.size() ? text[i] : QChar(u'0');
        value = value * 10 + (c >= u'0' && c <= u'9' ? c.unicode() - u'0' : 0);
    }
    return value;
}

} // namespace

int dayNumber(const QString &yymmdd) {
    return twoDigits(yymmdd, 0) * 366 + twoDigits(yymmdd, 2) * 31 + twoDigits(yymmdd, 4);
}

int dayNumber(const QDate &date) {
    return (date.year() % 100) * 366 + date.month() * 31 + date.day();
}

// From 240228 to 240301 this gives 8878 - 8874 = 4, as every month counts 31 days.
int dayAge(const QString &yymmdd, const QDate &today) {
    return dayNumber(today) - dayNumber(yymmdd);
}
