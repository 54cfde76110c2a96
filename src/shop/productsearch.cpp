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

bool ProductSearch::upToDate() const {
    if (m_builtFrom.size() != size_t(m_records.size()))
        return false;
    for (qsizetype i = 0; i < m_records.size(); ++i)
        if (m_builtFrom[size_t(i)] != m_records.at(i).constData())
            return false;
    return true;
}

void ProductSearch::refresh() const {
    if (upToDate())
        return;
    ++m_generation;
    const qsizetype n = m_records.size();
    // Records not seen before (or no longer the same text) are converted together.
    QStringList fresh;
    for (const QString &record : m_records) {
        Cached &c = m_cache[record.constData()];
        // The same address with the same length is the same immutable text (the cache holds a reference).
        if (c.source.constData() != record.constData() || c.source.size() != record.size()) {
            c.source = record;
            c.initials.clear();
            fresh.append(record);
        }
        c.seen = m_generation;
    }
    const QStringList initials = pyindex::initialsTexts(fresh);
    for (qsizetype i = 0; i < fresh.size(); ++i) {
        Cached &c = m_cache[fresh.at(i).constData()];
        const QString upper = fresh.at(i).toUpper();
        c.upper = upper.toUtf8();
        c.exact = upper.isValidUtf16();
        c.initials = initials.at(i).toUpper().toUtf8();
    }
    // Forget records that left the list.
    m_cache.removeIf([&](const auto &entry) { return entry.value().seen != m_generation; });

    qsizetype plainSize = 0, initialsSize = 0;
    for (const Cached &c : std::as_const(m_cache)) {
        plainSize += c.upper.size() + 1;
        initialsSize += c.initials.size() + 1;
    }
    for (Text *t : {&m_plain, &m_initials}) {
        t->bytes.clear();
        t->starts.clear();
        t->starts.reserve(size_t(n) + 1);
    }
    m_plain.bytes.reserve(plainSize);
    m_initials.bytes.reserve(initialsSize);
    m_inexact.clear();
    m_builtFrom.clear();
    for (qsizetype i = 0; i < n; ++i) {
        const Cached &c = *m_cache.constFind(m_records.at(i).constData());
        m_builtFrom.push_back(m_records.at(i).constData());
        m_plain.starts.push_back(m_plain.bytes.size());
        m_initials.starts.push_back(m_initials.bytes.size());
        // A record the byte text cannot carry exactly leaves an empty slot and is matched as text.
        if (c.exact)
            m_plain.bytes += c.upper;
        else
            m_inexact.push_back(i);
        m_plain.bytes += '\n';
        m_initials.bytes += c.initials;
        m_initials.bytes += '\n';
    }
    m_plain.starts.push_back(m_plain.bytes.size());
    m_initials.starts.push_back(m_initials.bytes.size());
}

// Marks every record whose slot holds needle. Records never contain a line break, so a hit never
// spans two records.
void ProductSearch::scan(const Text &text, const QByteArray &needle, std::vector<char> &hit) {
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
    const qsizetype n = m_records.size();
    if (!upper.isValidUtf16() || upper.contains(u'\n') || upper.contains(u'\r')) {
        // Cannot be matched on bytes exactly: match record by record.
        for (qsizetype i = 0; i < n; ++i)
            if (recordMatches(m_records.at(i), query))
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
