/*
 * Groups the positions of the product list by category key and answers a filter by testing one key
 * per bucket instead of each record. The first call of members builds the buckets; after that
 * inserted, changed and removed adjust them. Each bucket's positions stay ascending, which the
 * binary searches depend on.
 */
#include "shop/categoryindex.h"

#include <algorithm>

namespace {

QStringView keyOf(const QString &record) {
    // The bar is part of the key, so "1|" and "12|" stay distinct; a record without a bar gets the
    // empty key.
    return QStringView(record).left(record.indexOf(u'|') + 1);
}

} // namespace

CategoryIndex::Bucket &CategoryIndex::bucketOf(const QString &record) {
    const QStringView key = keyOf(record);
    for (Bucket &bucket : m_buckets)
        if (bucket.key == key)
            return bucket;
    // Adding a bucket may move the others in memory, so a reference from an earlier call must not
    // be used after this one.
    m_buckets.push_back({key.toString(), {}});
    return m_buckets.back();
}

void CategoryIndex::build() {
    m_buckets.clear();
    Bucket *last = nullptr;
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        const QString &record = m_records.at(i);
        // Neighbours of the same category reuse the last bucket and skip the search.
        if (!last || last->key != keyOf(record))
            last = &bucketOf(record);
        last->indices.push_back(i);
    }
    m_size = m_records.size();
    m_built = true;
}

QList<qsizetype> CategoryIndex::members(const CategoryFilter &filter) {
    if (!m_built || m_size != m_records.size())
        build();
    QList<qsizetype> out;
    int taken = 0;
    for (const Bucket &bucket : m_buckets) {
        // Whether a category accepts a record depends only on this key, so the key stands for them.
        if (!filter.accepts(bucket.key))
            continue;
        out.append(QList<qsizetype>(bucket.indices.begin(), bucket.indices.end()));
        ++taken;
    }
    // One bucket is already in list order; several joined end to end are not.
    if (taken > 1)
        std::sort(out.begin(), out.end());
    return out;
}

// Takes i out of its bucket, wherever the record's old category put it.
void CategoryIndex::take(qsizetype i) {
    for (Bucket &bucket : m_buckets) {
        const auto at = std::lower_bound(bucket.indices.begin(), bucket.indices.end(), i);
        if (at != bucket.indices.end() && *at == i) {
            bucket.indices.erase(at);
            return;
        }
    }
}

void CategoryIndex::inserted(qsizetype i) {
    if (!m_built)
        return;
    // The list already holds the new record, so positions from i on move up before i is entered:
    // inserting at 4 turns {1,4,7} into {1,5,8}.
    for (Bucket &bucket : m_buckets)
        for (auto at = std::lower_bound(bucket.indices.begin(), bucket.indices.end(), i);
             at != bucket.indices.end(); ++at)
            ++*at;
    std::vector<qsizetype> &into = bucketOf(m_records.at(i)).indices;
    into.insert(std::lower_bound(into.begin(), into.end(), i), i);
    // Counting up, rather than copying the list's size, leaves an earlier untold edit visible to
    // members as a mismatch.
    ++m_size;
}

void CategoryIndex::changed(qsizetype i) {
    if (!m_built)
        return;
    take(i);
    std::vector<qsizetype> &into = bucketOf(m_records.at(i)).indices;
    into.insert(std::lower_bound(into.begin(), into.end(), i), i);
}

void CategoryIndex::removed(qsizetype i) {
    if (!m_built)
        return;
    take(i);
    // Runs after take, so i itself is gone and just the later positions move down: removing 5
    // turns {1,5,8} into {1,7}.
    for (Bucket &bucket : m_buckets)
        for (auto at = std::upper_bound(bucket.indices.begin(), bucket.indices.end(), i);
             at != bucket.indices.end(); ++at)
            --*at;
    --m_size;
}
