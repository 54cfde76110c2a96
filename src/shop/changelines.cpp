/*
 * Folds each edit of a product or supplier into the list of pending change lines. Each function
 * first looks up the newest line for the key among the codes of its own kind, then rewrites, drops
 * or appends. productAdded is the exception and appends without looking.
 */
#include "shop/changelines.h"

#include "storage/changeline.h"

namespace changelines {

qsizetype findKeyed(const QStringList &pending, const QString &key, QStringView codes) {
    for (qsizetype i = pending.size() - 1; i >= 0; --i) {
        const QString &line = pending.at(i);
        // The empty test comes first because at(0) needs a character.
        if (!line.isEmpty() && codes.contains(line.at(0)) && QStringView(line).mid(1, key.size()) == key)
            return i;
    }
    return -1;
}

void productAdded(QStringList &pending, const QString &itemNo, const QString &account,
                  const QString &record) {
    pending.append(ChangeLine{u'0', itemNo, account, record}.text());
}

void productChanged(QStringList &pending, const QString &itemNo, const QString &creator,
                    const QString &record) {
    const qsizetype at = findKeyed(pending, itemNo, kProductCodes);
    // A pending delete is not rewritten, since that would lose the deletion; the change follows it
    // as a new line.
    if (at >= 0 && pending.at(at).at(0) != u'2')
        pending[at] = ChangeLine{pending.at(at).at(0), itemNo, creator, record}.text();
    else
        pending.append(ChangeLine{u'1', itemNo, creator, record}.text());
}

void productDeleted(QStringList &pending, const QString &itemNo, const QString &creator) {
    const qsizetype at = findKeyed(pending, itemNo, kProductCodes);
    const QString deleted = ChangeLine{u'2', itemNo, creator, {}}.text();
    if (at < 0) {
        pending.append(deleted);
        return;
    }
    // At most one of the two tests acts, because a line rewritten here starts with 2 and fails the
    // next one. If the newest line is already a delete, neither matches and nothing is added.
    // After delete, add, delete, the add is dropped and the first delete remains.
    if (pending.at(at).startsWith(u'1' + itemNo))
        pending[at] = deleted;
    if (pending.at(at).startsWith(u'0' + itemNo))
        pending.removeAt(at);
}

void supplierSaved(QStringList &pending, QChar modeCode, const QString &id, const QString &record) {
    const qsizetype at = findKeyed(pending, id, kSupplierCodes);
    // modeCode counts only for an appended line: a pending 6 stays a 6 even when the caller passes
    // 7.
    if (at >= 0 && pending.at(at).at(0) != u'8')
        pending[at] = ChangeLine{pending.at(at).at(0), id, {}, record}.text();
    else
        pending.append(ChangeLine{modeCode, id, {}, record}.text());
}

void supplierDeleted(QStringList &pending, const QString &id) {
    const qsizetype at = findKeyed(pending, id, kSupplierCodes);
    const QString deleted = ChangeLine{u'8', id, {}, {}}.text();
    if (at < 0) {
        pending.append(deleted);
        return;
    }
    if (pending.at(at).startsWith(u'7' + id))
        pending[at] = deleted;
    if (pending.at(at).startsWith(u'6' + id))
        pending.removeAt(at);
}

} // namespace changelines
