#include "shop/productsearch.h"

#include "pages/pyindex.h"

#include <algorithm>
#include <cstring>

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
    const QString own = u'|' + record.left(record.indexOf(u'|') + 1);
    return !m_known.contains(own);
}

bool ProductSearch::isPinyinable(const QString &upperQuery) {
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

void ProductSearch::refresh() const {
    if (m_builtRevision == m_catalogue.revision())
        return;
    const qsizetype n = m_catalogue.size();
    for (Text *t : {&m_plain, &m_initials}) {
        t->bytes.clear();
        t->starts.clear();
        t->starts.reserve(size_t(n) + 1);
    }
    m_inexact.clear();
    qsizetype plainSize = 0, initialsSize = 0;
    for (qsizetype i = 0; i < n; ++i) {
        plainSize += m_catalogue.upperText(i).size() + 1;
        initialsSize += m_catalogue.upperInitials(i).size() + 1;
    }
    m_plain.bytes.reserve(plainSize);
    m_initials.bytes.reserve(initialsSize);
    for (qsizetype i = 0; i < n; ++i) {
        m_plain.starts.push_back(m_plain.bytes.size());
        m_initials.starts.push_back(m_initials.bytes.size());
        // A record the byte text cannot carry exactly leaves an empty slot and is matched as text.
        if (m_catalogue.cacheExact(i))
            m_plain.bytes += m_catalogue.upperText(i);
        else
            m_inexact.push_back(i);
        m_plain.bytes += '\n';
        m_initials.bytes += m_catalogue.upperInitials(i);
        m_initials.bytes += '\n';
    }
    m_plain.starts.push_back(m_plain.bytes.size());
    m_initials.starts.push_back(m_initials.bytes.size());
    m_builtRevision = m_catalogue.revision();
}

// Marks every record whose slot holds needle. Records never contain a line break, so a hit never
// spans two records.
void ProductSearch::scan(const Text &text, const QByteArray &needle, std::vector<char> &hit) const {
    const char *base = text.bytes.constData();
    const size_t total = size_t(text.bytes.size());
    size_t from = 0;
    while (from < total) {
        const void *at = memmem(base + from, total - from, needle.constData(), size_t(needle.size()));
        if (!at)
            break;
        const auto pos = qsizetype(static_cast<const char *>(at) - base);
        const auto next = std::upper_bound(text.starts.begin(), text.starts.end(), pos);
        const auto record = size_t(next - text.starts.begin()) - 1;
        hit[record] = 1;
        from = size_t(*next);
    }
}

QList<qsizetype> ProductSearch::search(const QString &query) const {
    QList<qsizetype> found;
    const QString upper = query.toUpper();
    if (upper.isEmpty())
        return found;
    const qsizetype n = m_catalogue.size();
    if (!upper.isValidUtf16() || upper.contains(u'\n') || upper.contains(u'\r')) {
        // Cannot be matched on bytes exactly: match record by record.
        for (qsizetype i = 0; i < n; ++i)
            if (recordMatches(m_catalogue.record(i), query))
                found.append(i);
        return found;
    }
    refresh();
    std::vector<char> hit(size_t(n), 0);
    const QByteArray needle = upper.toUtf8();
    scan(m_plain, needle, hit);
    if (isPinyinable(upper))
        scan(m_initials, needle, hit);
    for (qsizetype i : m_inexact)
        if (!hit[size_t(i)] && recordMatches(m_catalogue.record(i), query))
            hit[size_t(i)] = 1;
    for (qsizetype i = 0; i < n; ++i)
        if (hit[size_t(i)])
            found.append(i);
    return found;
}

QList<qsizetype> ProductSearch::search(const QString &query, const CategoryFilter &filter) const {
    QList<qsizetype> found = search(query);
    found.removeIf([&](qsizetype i) { return !filter.accepts(m_catalogue.record(i)); });
    return found;
}

QStringList gridRow(const QString &record, const QString &stock, int rowNumber, bool withCategory) {
    const ProductFields f = parseProduct(record, withCategory);
    return {f.itemNo, f.name, f.salePrice, f.webAddress, stock, f.remark, QString::number(rowNumber)};
}
