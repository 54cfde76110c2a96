/*
 * Converts between the text forms of the sync and the lists in memory: snapshots, change lines,
 * stock pieces, upload texts and the check reply. The functions keep no state and work on what
 * they are handed. Product lists must stay sorted by item number, since lookups are binary
 * searches; orders and suppliers are appended to instead. A rebuild merges the product snapshots
 * with insertAllSorted and then lays the change lines over all lists with applyChangeLines. On the
 * download side planDownloads builds the addresses, and nameOfAddress and stampFor lead from an
 * address back to its set and stamp.
 */
#include "shell/syncformat.h"

#include "storage/ansi.h"
#include "storage/changeline.h"
#include "storage/codecs.h"
#include "storage/stocktext.h"
#include "storage/workspacefiles.h"

#include <algorithm>
#include <span>
#include <vector>

namespace cloudsync {

namespace {

// Takes the eight characters after the first bar: "x|00A1B2C3|y" gives 00A1B2C3. The view points
// into the record and must not outlive it. A record without a bar gives an empty view, which sorts
// before any item number.
QStringView itemNoOf(const QString &record) {
    const qsizetype bar = record.indexOf(u'|');
    return bar < 0 ? QStringView() : QStringView(record).mid(bar + 1, 8);
}

// Needs products sorted by item number. In 10, 20, 20, 30 the key 20 gives index 1, so findProduct
// hits the first of equals, and 25 gives 3.
qsizetype lowerBound(const QStringList &products, QStringView itemNo) {
    const auto it = std::lower_bound(products.begin(), products.end(), itemNo,
                                     [](const QString &r, QStringView key) { return itemNoOf(r) < key; });
    return it - products.begin();
}

qsizetype findProduct(const QStringList &products, QStringView itemNo) {
    const qsizetype at = lowerBound(products, itemNo);
    return at < products.size() && itemNoOf(products.at(at)) == itemNo ? at : -1;
}

qsizetype firstContaining(const QStringList &list, const QString &key) {
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).contains(key))
            return i;
    return -1;
}

// One character stands for one sealed byte, which snapshotRecords turns back with toLatin1 before
// opening.
QString seal(const QString &plain, const QByteArray &key) {
    return QString::fromLatin1(SealData(key, ansi::fromUnicode(plain)));
}

} // namespace

SetKind kindOf(const QString &name) {
    if (name == u"a")
        return SetKind::Orders;
    if (name == u"b")
        return SetKind::Suppliers;
    if (name == u"c")
        return SetKind::Stock;
    return SetKind::Products;
}

bool visible(const QString &name, const Session &session) {
    switch (kindOf(name)) {
    case SetKind::Orders:
        return session.right(Session::Orders) != 0;
    case SetKind::Suppliers:
        return session.right(Session::Suppliers) != 0;
    // Stock falls under the products right: a session without it sees neither the product sets nor
    // the stock set.
    default:
        return session.right(Session::Products) != 0;
    }
}

QStringList setNames(const QString &cloudFileNames) {
    QStringList out;
    for (const QString &n : cloudFileNames.split(u','))
        if (!n.isEmpty())
            out << n;
    return out;
}

QString snapshotPath(const QString &folder, const QString &merchant, const QString &name) {
    return Workspace(folder).cloudFile(merchant, name);
}

QStringList snapshotRecords(const QStringList &lines, const QByteArray &dataKey) {
    QStringList out;
    out.reserve(lines.size());
    for (const QString &line : lines) {
        // A stamp line of ten characters drops out here as well. In longer lines the first eight
        // characters are not part of the sealed text.
        if (line.size() <= 18)
            continue;
        try {
            out << ansi::toUnicode(OpenData(dataKey, QStringView(line).mid(8).toLatin1()));
        } catch (const ConversionError &) {
            // A damaged line loses only its own record.
        }
    }
    return out;
}

bool isProductRecord(const QString &record) {
    return isItemNumber(itemNoOf(record));
}

QStringList productRecords(QStringList records) {
    records.removeIf([](const QString &r) { return !isProductRecord(r); });
    return records;
}

// A delete has no record to compare, so a valid item number is enough for it.
bool isProductChangeLine(const QString &line) {
    const std::optional<ChangeLine> c = ChangeLine::parse(line);
    if (!c || c->kind() != ChangeLine::Kind::Product || !isItemNumber(c->key))
        return false;
    // The record must carry the same item number, or it would land in another product's place.
    return c->isDelete() || itemNoOf(c->record) == c->key;
}

void insertSorted(QStringList &products, const QString &record) {
    products.insert(lowerBound(products, itemNoOf(record)), record);
}

void insertAllSorted(QStringList &products, QStringList records) {
    // The same order as inserting one by one at the lower bound (each record before its equals), in
    // one merge: a snapshot of 100,000 records must not move the list 100,000 times.
    const auto before = [](const QString &a, const QString &b) { return itemNoOf(a) < itemNoOf(b); };
    // Served snapshots come sorted by item number, each once: then that is already the order.
    const bool ascending =
        std::adjacent_find(records.cbegin(), records.cend(), [&](const QString &a, const QString &b) {
            return !before(a, b);
        }) == records.cend();
    if (!ascending) {
        // Reversing before a stable sort puts the later of two equals first: r1, r2 of one item
        // number become r2, r1, just as inserting them one by one would.
        std::reverse(records.begin(), records.end());
        std::stable_sort(records.begin(), records.end(), before);
    }
    if (products.isEmpty()) {
        products = std::move(records);
        return;
    }
    QStringList merged;
    merged.reserve(products.size() + records.size());
    qsizetype i = 0, j = 0;
    // On a tie the new record goes first: products 10, 20 and records 20', 30 merge into 10, 20',
    // 20, 30.
    while (i < records.size() || j < products.size()) {
        if (j == products.size() ||
            (i < records.size() && !(itemNoOf(products.at(j)) < itemNoOf(records.at(i)))))
            merged << std::move(records[i++]);
        else
            merged << products.at(j++);
    }
    products = std::move(merged);
}

// Returns false for a refused product line only. Lines that are too short, or unreadable under
// another code, are passed over and count as done.
bool applyChangeLine(const QString &line, QStringList &products, QStringList &orders,
                     QStringList &suppliers) {
    if (line.size() < 9)
        return true;
    const std::optional<ChangeLine> c = ChangeLine::parse(line);
    // A product line without its "&" is refused like any other malformed product line.
    if (!c)
        return line.at(0) < u'0' || line.at(0) > u'2';
    if (c->kind() == ChangeLine::Kind::Stock)
        return true;
    if (c->kind() == ChangeLine::Kind::Product) {
        if (!isProductChangeLine(line))
            return false;
        const qsizetype at = findProduct(products, c->key);
        // An add or a change overwrites the record it finds. When there is none only the add
        // inserts, so a change does not bring back a deleted product.
        if (c->code == u'2') {
            if (at >= 0)
                products.removeAt(at);
        } else if (at >= 0) {
            products[at] = c->record;
        } else if (c->code == u'0') {
            insertSorted(products, c->record);
        }
        return true;
    }
    QStringList &list = c->kind() == ChangeLine::Kind::Order ? orders : suppliers;
    // Code 7, for example, gives 4 % 3 = 1, a change.
    const int op = (c->code.unicode() - u'3') % 3; // 0 add, 1 change, 2 delete
    if (op == 0) {
        list.append(c->record);
        return true;
    }
    const qsizetype at = firstContaining(list, c->key);
    if (at >= 0 && op == 1)
        list[at] = c->record;
    else if (at >= 0)
        list.removeAt(at);
    return true;
}

namespace {

// The product lines of one item number, applied in their order to the records holding it (a snapshot
// may hold several; each line acts on the first, as the binary search finds it).
void applyToRun(QStringList &run, const QStringList &lines, std::span<const qsizetype> which) {
    for (const qsizetype i : which) {
        const QString &line = lines.at(i);
        const QChar code = line.at(0);
        if (code == u'2') {
            if (!run.isEmpty())
                run.removeFirst();
            continue;
        }
        const QString record = line.mid(line.indexOf(u'&', ChangeLine::kPrefix) + 1);
        // With one record held, a delete followed by a change leaves nothing, while a delete
        // followed by an add leaves the new record.
        if (!run.isEmpty())
            run.first() = record;
        else if (code == u'0')
            run.prepend(record);
    }
}

// The sorted list with the product lines (indices into lines, all accepted) applied: the lines sorted
// by item number, stable so that each item's keep their order, and one pass over both.
void mergeProductLines(QStringList &products, const QStringList &lines, std::vector<qsizetype> &at) {
    const auto keyOf = [&](qsizetype i) { return QStringView(lines.at(i)).mid(1, 8); };
    std::stable_sort(at.begin(), at.end(), [&](qsizetype a, qsizetype b) { return keyOf(a) < keyOf(b); });
    QStringList merged;
    merged.reserve(products.size() + qsizetype(at.size()));
    qsizetype p = 0;
    const qsizetype n = products.size();
    // Take products 10, 20, 30 with a delete of 20 and an add of 25: 10 is passed on, the run of
    // 20 becomes empty, 25 is added to an empty run, and 30 follows in the last loop.
    for (auto group = at.begin(); group != at.end();) {
        const QStringView key = keyOf(*group);
        const auto end = std::find_if(group, at.end(), [&](qsizetype i) { return keyOf(i) != key; });
        while (p < n && itemNoOf(products.at(p)) < key)
            merged << std::move(products[p++]);
        QStringList run;
        while (p < n && itemNoOf(products.at(p)) == key)
            run << std::move(products[p++]);
        applyToRun(run, lines, std::span<const qsizetype>(group, end));
        merged << run;
        group = end;
    }
    while (p < n)
        merged << std::move(products[p++]);
    products = std::move(merged);
}

} // namespace

qsizetype applyChangeLines(const QStringList &lines, QStringList &products, QStringList &orders,
                           QStringList &suppliers) {
    qsizetype refused = 0;
    // Product lines are only collected in the loop and merged together at the end. Their order
    // relative to the other lines does not matter, since those touch orders and suppliers only.
    std::vector<qsizetype> productLines;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.size() < ChangeLine::kPrefix)
            continue;
        const QChar code = line.at(0);
        if (code < u'0' || code > u'2') {
            if (!applyChangeLine(line, products, orders, suppliers))
                ++refused;
        } else if (isProductChangeLine(line)) {
            productLines.push_back(i);
        } else {
            ++refused;
        }
    }
    if (!productLines.empty())
        mergeProductLines(products, lines, productLines);
    return refused;
}

QString stockText(const QStringList &stockLines) {
    QString text;
    for (qsizetype i = 1; i < stockLines.size(); ++i)
        text += stockLines.at(i) + u'|';
    return text;
}

// An emptied stock still produces one line to send, the bare "9". Pieces are cut by length and may
// split an entry, so their order must be kept.
QStringList stockChangeLines(const QString &text) {
    if (text.isEmpty())
        return {QStringLiteral("9")};
    QStringList out;
    for (qsizetype at = 0; at < text.size(); at += kStockPieceSize)
        out << u'9' + text.mid(at, kStockPieceSize);
    return out;
}

// Stock lines are written anew only when some were pending. Without the stock right they are just
// removed, and the result is still true because pending has changed.
bool refreshStockLines(QStringList &pending, const QStringList &stockLines, bool stockRight,
                       const QString &baseId) {
    const qsizetype removed = pending.removeIf([](const QString &l) { return l.startsWith(u'9'); });
    if (removed == 0)
        return false;
    if (stockRight)
        pending << stocktext::baseLine(baseId) << stockChangeLines(stockText(stockLines));
    return true;
}

// Only the record is sealed, while code and key stay readable. Stock lines, lines without a record
// and lines that do not parse are returned unchanged.
QString sealedLine(const QString &line, const QByteArray &dataKey) {
    std::optional<ChangeLine> c = ChangeLine::parse(line);
    if (!c || c->kind() == ChangeLine::Kind::Stock || c->record.isEmpty())
        return line;
    c->record = seal(c->record, dataKey);
    return c->text();
}

QString uploadStartText(const Session &session, const QString &token, qsizetype total) {
    return session.merchant + session.sessionSecret + token + QString::number(total);
}

// The session secret goes with the last line only. The parts follow one another without
// separators, so their order is part of the format.
QString uploadLineText(const Session &session, const QString &token, const QString &sealed, bool last) {
    return session.merchant + token + (last ? session.sessionSecret : QString()) + sealed;
}

// Reply "P|a-1,d-2," with local "a-1," leaves the list "d-2," and one address: P, the merchant and
// "_d.txt?new". Without a bar the whole reply is the list. stampFor later looks up the stamps in
// what remains of it.
CheckPlan planDownloads(const QString &reply, const QString &localVersions, const QString &merchant) {
    CheckPlan plan;
    const qsizetype bar = reply.indexOf(u'|');
    plan.prefix = bar < 0 ? QString() : reply.left(bar);
    plan.list = bar < 0 ? reply : reply.mid(bar + 1);
    for (const QString &entry : localVersions.split(u',')) {
        if (!entry.isEmpty())
            plan.list.remove(entry + u',');
    }
    for (const QString &entry : plan.list.split(u',')) {
        const qsizetype dash = entry.indexOf(u'-');
        if (dash <= 0)
            continue;
        plan.queue << plan.prefix + merchant + u'_' + entry.left(dash) + QStringLiteral(".txt?new");
    }
    return plan;
}

// Undoes the address built by planDownloads: the name runs from the first "_" to the next dot, so
// a name like x_1 comes back whole. Prefix and merchant must hold no "_" of their own.
QString nameOfAddress(const QString &address) {
    const qsizetype under = address.indexOf(u'_');
    if (under < 0)
        return {};
    const qsizetype dot = address.indexOf(u'.', under + 1);
    return dot < 0 ? address.mid(under + 1) : address.mid(under + 1, dot - under - 1);
}

// The result is shorter than ten characters when the entry is missing or the list ends early, and
// requestDone then fails the download.
QString stampFor(const QString &name, const QString &checkList) {
    const qsizetype at = checkList.indexOf(name + u'-');
    return at < 0 ? QString() : checkList.mid(at + name.size() + 1, 10);
}

// Joining the lines first makes an entry split between two of them whole again: "A|B" and "C|"
// give A and BC.
QStringList stockFromBody(const QStringList &bodyLines, const QString &stamp) {
    QStringList out{QStringLiteral("00000000") + stamp};
    const QString text = bodyLines.join(QString());
    const QStringList pieces = text.split(u'|');
    // The last piece follows the last "|" (or is the whole text when there is none): dropped.
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
        out << pieces.at(i);
    return out;
}

// The stamp from the check list takes the place of the body's first line, so the stored set
// carries the version that the check named.
QStringList snapshotFromBody(QStringList bodyLines, const QString &stamp) {
    if (bodyLines.isEmpty())
        bodyLines << stamp;
    else
        bodyLines[0] = stamp;
    return bodyLines;
}

} // namespace cloudsync
