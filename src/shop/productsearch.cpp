/*
 * Finds the records a typed query matches and can narrow them to one category. A search brings the
 * index in step with the list, scans it for the upper-case query and, when the query could be
 * pinyin initials, scans the initials too. Records the index calls inexact are tested one by one
 * with recordMatches. Both scans and that test set flags in one array with an entry per record, so
 * the result comes out in list order without duplicates.
 */
#include "shop/productsearch.h"

#include "pages/pyindex.h"

#include <algorithm>

// The selected index must lie within entries. For "3|Toys" the prefix is "3|"; the bar keeps
// category 3 from also taking records of category 31.
CategoryFilter::CategoryFilter(const QStringList &entries, qsizetype selected) {
    const QString &entry = entries.at(selected);
    m_prefix = entry.left(entry.indexOf(u'|') + 1);
    m_uncategorised = selected == 0;
    if (m_uncategorised) {
        m_known = QStringLiteral("|");
        for (qsizetype i = 1; i < entries.size(); ++i)
            m_known += entries.at(i).left(entries.at(i).indexOf(u'|') + 1);
    }
}

bool CategoryFilter::accepts(const QString &record) const {
    if (!m_uncategorised)
        return record.startsWith(m_prefix);
    // With known ids "|1|12|", a record starting "2|" gives "|2|", which is not found, so it
    // counts as uncategorised. The leading bar stops "2|" from matching inside "12|". A record
    // naming a category that is not in the entries is accepted here too.
    const QString own = u'|' + record.left(record.indexOf(u'|') + 1);
    return !m_known.contains(own);
}

bool ProductSearch::isPinyinable(const QString &upperQuery) {
    // all_of is true for an empty range, so an empty query is refused first.
    if (upperQuery.isEmpty())
        return false;
    const QString lower = upperQuery.toLower();
    return std::all_of(lower.begin(), lower.end(), [](QChar c) {
        return c == u' ' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z');
    });
}

bool ProductSearch::recordMatches(const QString &record, const QString &query) {
    const QString upper = query.toUpper();
    if (upper.isEmpty())
        return false;
    if (record.toUpper().contains(upper))
        return true;
    return isPinyinable(upper) && pyindex::initialsText(record).toUpper().contains(upper);
}

bool ProductSearch::catchUp() {
    // Past a quarter of the list inserted or removed, the lists are too unlike to be worth comparing.
    const qsizetype n = m_records.size();
    // The block size is the lower limit, since a quarter of a short list would allow hardly any
    // difference.
    return m_index.indexedCount() > 0 && m_index.catchUp(std::max(n / 4, m_index.blockSize()));
}

QList<qsizetype> ProductSearch::search(const QString &query) const {
    QList<qsizetype> found;
    const QString upper = query.toUpper();
    if (upper.isEmpty())
        return found;
    const qsizetype n = m_records.size();
    if (!upper.isValidUtf16() || upper.contains(u'\n') || upper.contains(u'\r')) {
        // Cannot be matched on bytes exactly: match record by record.
        for (qsizetype i = 0; i < n; ++i)
            if (recordMatches(m_records.at(i), query))
                found.append(i);
        return found;
    }
    // The hook runs before sync, so sync has only to index what the hook did not supply.
    if (m_beforeSearch)
        m_beforeSearch();
    m_index.sync();
    std::vector<char> hit(size_t(n), 0);
    const QByteArray needle = upper.toUtf8();
    m_index.scan(needle, false, hit);
    if (isPinyinable(upper))
        m_index.scan(needle, true, hit);
    // Flags are only ever added here; a record already hit is not tested again.
    for (qsizetype i : m_index.inexact())
        if (!hit[size_t(i)] && recordMatches(m_records.at(i), query))
            hit[size_t(i)] = 1;
    for (qsizetype i = 0; i < n; ++i)
        if (hit[size_t(i)])
            found.append(i);
    return found;
}

QList<qsizetype> ProductSearch::search(const QString &query, const CategoryFilter &filter) const {
    QList<qsizetype> found = search(query);
    found.removeIf([&](qsizetype i) { return !filter.accepts(m_records.at(i)); });
    return found;
}

QStringList gridRow(const QString &record, const QString &stock, int rowNumber, bool withCategory) {
    const ProductFields f = parseProduct(record, withCategory);
    return {f.itemNo, f.name, f.salePrice, f.webAddress, stock, f.remark, QString::number(rowNumber)};
}
