#pragma once
// Time stamps of the current local time and the day-number arithmetic used for ages.

#include <QDate>
#include <QDateTime>
#include <QString>

// "YYYYMMDDHHMMSS"
QString fullStamp(const QDateTime &t = QDateTime::currentDateTime());
// YYMMDDhhmmss (12 characters)
QString longStamp(const QDateTime &t = QDateTime::currentDateTime());
// MMDDhhmmss (10 characters)
QString shortStamp(const QDateTime &t = QDateTime::currentDateTime());

// YY*366 + MM*31 + DD of a six-character YYMMDD text (non-digits count as 0).
int dayNumber(const QString &yymmdd);
int dayNumber(const QDate &date);
// Today's day number minus that of the YYMMDD text; overstates across month ends on purpose.
int dayAge(const QString &yymmdd, const QDate &today = QDate::currentDate());
