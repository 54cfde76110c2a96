#pragma once
// What the kill test and its child agree on: the session, the products, the posting clock and the
// service's side of a sync.

#include "shell/synccontroller.h"
#include "shop/shopmodel.h"
#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/textfile.h"

#include <QDateTime>

namespace crash {

inline constexpr char kCategory[] = "0|未分类商品";
inline constexpr int kProducts = 24;
inline constexpr char kDataKey[] = "0123456789ABCDEF0123456789ABCDEF";

inline QString productName(int n) {
    return QStringLiteral("商品%1").arg(n, 2, 10, QLatin1Char('0'));
}

inline void setUpSession(Session &s) {
    s.merchant = QStringLiteral("10001");
    s.workAccount = QStringLiteral("alice");
    s.workerName = QStringLiteral("alice");
    s.rights = {3, 3, 3, 1};
    s.dataKey = QString::fromLatin1(kDataKey);
    s.cloudFileNames = QStringLiteral("a,b,c,d,");
}

inline QString snapshotPath(const QString &folder) {
    return folder + QStringLiteral("cloud/10001_d.dt");
}

// One second after the newest document (or yesterday for the first).
inline QDateTime nextPostingTime(const QStringList &index) {
    QDateTime next = QDateTime::currentDateTime().addDays(-1);
    // Drops the milliseconds, because the document dates parsed below have whole seconds only.
    next.setTime(QTime(next.time().hour(), next.time().minute(), next.time().second()));
    for (const QString &line : index) {
        // The third field holds a two-digit year, so "240506123045" is read as 2024-05-06 12:30:45
        // and yields 12:30:46 if it is the newest.
        const QDateTime at = QDateTime::fromString(QStringLiteral("20") + line.section(u'|', 2, 2),
                                                   QStringLiteral("yyyyMMddHHmmss"));
        if (at.isValid() && at >= next)
            next = at.addSecs(1);
    }
    return next;
}

inline QString nextStamp(const QString &folder) {
    // With no first line to read the value is 0, and the lower bound makes the stamp 1000000000,
    // which keeps it at ten digits.
    const qint64 last = readTextLines(snapshotPath(folder)).value(0).toLongLong();
    return QString::number(std::max<qint64>(last + 1, 1000000000));
}

// A set as the service serves it; the 8 characters before each record are skipped by the client.
inline QByteArray snapshotBody(const QStringList &records, const QString &stamp) {
    QStringList lines{stamp};
    for (const QString &record : records)
        lines << QStringLiteral("00000000") +
                     QString::fromLatin1(SealData(QByteArray(kDataKey), ansi::fromUnicode(record)));
    return encodeLines(lines);
}

// The service's stock, kept beside the workspace's files as the service's database would keep it.
inline QString serviceStockPath(const QString &folder) {
    return folder + QStringLiteral("service.stock");
}
inline QByteArray serviceStockBody(const QString &folder) {
    QByteArray body;
    for (const QString &entry : readTextLines(serviceStockPath(folder)))
        body += ansi::fromUnicode(entry) + '|';
    return body;
}

// Orders and suppliers another workstation adds: their keys are not hexadecimal, so they never clash
// with the child's own.
inline bool isForeign(const QString &record) {
    return record.startsWith(u'Z');
}

inline QString orderNumber(int n) {
    return QStringLiteral("2027010100%1").arg(n, 4, 10, QLatin1Char('0'));
}
inline QString supplierName(int n) {
    return QStringLiteral("供货商%1").arg(n);
}

} // namespace crash
