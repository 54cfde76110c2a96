#pragma once
// The texts of cloud sync: snapshots, change lines and how they apply to the lists, the stock text,
// the local version list, the cloud check reply and the upload payloads.

#include "shop/session.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace cloudsync {

// A "9" line carries at most this many characters of the stock text.
inline constexpr int kStockPieceSize = 512;
inline constexpr char kNoStamp[] = "0000000000";

enum class SetKind { Orders, Suppliers, Stock, Products };

// "a" orders, "b" suppliers, "c" stock, anything else a product set.
SetKind kindOf(const QString &name);
// Whether the session's rights show the set: orders right for "a", suppliers right for "b", products
// right for all others ("c" included).
bool visible(const QString &name, const Session &session);
// The names of "a,b,c,d," (empty names skipped).
QStringList setNames(const QString &cloudFileNames);

// cloud/<merchant>_<name>.dt under the program folder (ending in "/").
QString snapshotPath(const QString &folder, const QString &merchant, const QString &name);

// The records of a snapshot's lines: the first 8 characters of each line are skipped and a rest longer
// than 10 characters is opened with the data key. Line 1 (the stamp) is too short to count and a line
// that does not open is skipped.
QStringList snapshotRecords(const QStringList &lines, const QByteArray &dataKey);

// A product record whose item number (the 8 characters after its first "|") has the item-number form.
bool isProductRecord(const QString &record);
// The records that are product records; the others could not be kept in order or given a folder.
QStringList productRecords(QStringList records);
// A product change line ("0"-"2") with its "&", whose key has the item-number form and, for "0" and
// "1", whose record carries that same item number. Other product lines are not applied.
bool isProductChangeLine(const QString &line);

// Inserts a product record at its sorted place by item number; an equal item number goes before.
void insertSorted(QStringList &products, const QString &record);
// The same as insertSorted for each record in turn.
void insertAllSorted(QStringList &products, QStringList records);

// Applies one change line (9 or more characters) to the lists; codes other than 0-8 change nothing.
// False for a product line refused by isProductChangeLine.
bool applyChangeLine(const QString &line, QStringList &products, QStringList &orders, QStringList &suppliers);

// Applies the lines (those of 9 or more characters) in order, as applyChangeLine one by one would, with
// the product lines merged into the sorted list in one pass. Returns how many product lines were refused.
qsizetype applyChangeLines(const QStringList &lines, QStringList &products, QStringList &orders,
                           QStringList &suppliers);

// Every line of stock.data but the first, each followed by "|".
QString stockText(const QStringList &stockLines);
// The stock text as "9" lines of at most 512 characters; a single "9" when it is empty.
QStringList stockChangeLines(const QString &text);
// Removes every "9" line; when one was removed and the user has a stock right, appends the base line
// naming baseId and the current stock text as "9" lines. Returns whether the list changed.
bool refreshStockLines(QStringList &pending, const QStringList &stockLines, bool stockRight,
                       const QString &baseId);

// The line as it goes on the wire: the tail after "&" (codes 0-2) or after the 9-character prefix
// (codes 3-8) is sealed with the data key; other lines go as they are.
QString sealedLine(const QString &line, const QByteArray &dataKey);
// Upload start: merchant + session secret + transfer token + line total.
QString uploadStartText(const Session &session, const QString &token, qsizetype total);
// Upload line: merchant + token (+ session secret for the last line) + sealed line.
QString uploadLineText(const Session &session, const QString &token, const QString &sealed, bool last);

// What a cloud check reply asks to fetch.
struct CheckPlan {
    QString prefix;
    // The reply's entries without those equal to a local one; the downloads read their stamps here.
    QString list;
    QStringList queue;
};
CheckPlan planDownloads(const QString &reply, const QString &localVersions, const QString &merchant);
// The set name of a download address: between its first "_" and the next ".".
QString nameOfAddress(const QString &address);
// The 10 characters after the first name + "-" in the check list; empty when it is missing.
QString stampFor(const QString &name, const QString &checkList);

// The new stock.data from a downloaded stock body: "00000000" + stamp, then the pieces of the joined
// body before each "|" (text after the last "|" is dropped).
QStringList stockFromBody(const QStringList &bodyLines, const QString &stamp);
// A downloaded snapshot with its first line replaced by the stamp.
QStringList snapshotFromBody(QStringList bodyLines, const QString &stamp);

} // namespace cloudsync
