#pragma once
// The change lines the catalogue and the supplier directory add to the pending change list (up.upd).
// A line is its code character, an 8-character key and the rest; a change to something that already
// has a pending line rewrites that line instead of adding one, so the upload sends one line per key.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace changelines {

// A record holding a line break would split its change line in two; writers refuse it.
inline bool holdsLineBreak(const QString &record) {
    return record.contains(u'\n') || record.contains(u'\r');
}
inline constexpr char16_t kLineBreakMessage[] = u"填写的内容中含有换行，无法保存，请删除换行后再试！";

// Index of the last pending line of one of the given codes whose key (characters 2-9) is key, or -1.
// The last one is the record's latest state: a record deleted and added again has two lines.
// Only the codes of the record's own kind are looked at: a stock line ("9") begins with an item
// number, and an order or supplier key may equal an item number.
qsizetype findKeyed(const QStringList &pending, const QString &key, QStringView codes);

inline constexpr char16_t kProductCodes[] = u"012";
inline constexpr char16_t kSupplierCodes[] = u"678";

// "0" + item + account + "&" + record.
void productAdded(QStringList &pending, const QString &itemNo, const QString &account, const QString &record);
// A pending line for the item becomes its own code + item + creator + "&" + record (a pending add
// stays an add); otherwise "1" + item + creator + "&" + record is appended.
void productChanged(QStringList &pending, const QString &itemNo, const QString &creator,
                    const QString &record);
// A pending change becomes a delete, a pending add is dropped (nothing was uploaded); otherwise
// "2" + item + creator + "&" is appended.
void productDeleted(QStringList &pending, const QString &itemNo, const QString &creator);

// modeCode is '6' (add) or '7' (change); the record begins with the id.
void supplierSaved(QStringList &pending, QChar modeCode, const QString &id, const QString &record);
void supplierDeleted(QStringList &pending, const QString &id);

} // namespace changelines
