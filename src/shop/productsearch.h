#pragma once
// Finding products: the text match (whole record, then pinyin initials), the category filter and the
// grid rows made from records.

#include "shop/catalogue.h"
#include "shop/searchindex.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class CategoryFilter {
public:
    // entries: the category list in order; selected: the index of the chosen entry.
    CategoryFilter(const QStringList &entries, qsizetype selected);
    bool accepts(const QString &record) const;

private:
    bool m_uncategorised = false;
    QString m_prefix; // entry text up to and including the first "|"
    QString m_known;  // "|" + every other entry's id-and-bar part
};

// The search scans an index of every record's upper-case text and initials text (see SearchIndex). The
// index can be built up front in slices (buildSome) and kept current by telling it each edit; edits it
// was not told of, by whichever code, are still noticed by the next search, which converts again only the
// records that changed. A search never gives other results than recordMatches record by record.
class ProductSearch {
public:
    explicit ProductSearch(const QStringList &records) : m_records(records), m_index(records) {}
    explicit ProductSearch(const Catalogue &catalogue) : ProductSearch(catalogue.records()) {}

    // Plain letters, digits and spaces (after lower-casing), and not empty.
    static bool isPinyinable(const QString &upperQuery);

    // Indices of the matching records, in list order. An empty query matches nothing.
    QList<qsizetype> search(const QString &query) const;
    QList<qsizetype> search(const QString &query, const CategoryFilter &filter) const;

    // The match of one record, straight from its text; the reference the search must agree with.
    static bool recordMatches(const QString &record, const QString &query);

    // Indexes up to count more records; true once the whole list is indexed (a search completes the
    // index itself when it is not).
    bool buildSome(qsizetype count) { return m_index.buildSome(count); }
    // Whether every record is indexed, as far as the edits were told.
    bool isIndexComplete() const { return m_index.indexedCount() >= m_records.size(); }
    // Edits of the list, told right after they happen.
    void recordInserted(qsizetype i) { m_index.recordInserted(i); }
    void recordChanged(qsizetype i) { m_index.recordChanged(i); }
    void recordRemoved(qsizetype i) { m_index.recordRemoved(i); }
    void reset() { m_index.reset(); }

    // For a builder on other threads: the list, how far it is indexed, and blocks it built for the
    // records right after those.
    const QStringList &records() const { return m_records; }
    qsizetype indexedCount() const { return m_index.indexedCount(); }
    qsizetype blockSize() const { return m_index.blockSize(); }
    void appendBuilt(std::vector<SearchIndex::Block> &&blocks) { m_index.append(std::move(blocks)); }
    // Brings an index built for a list much like this one (this list before a replacement, or blocks
    // built as it loaded) in step, re-joining only the blocks where they differ. False, and nothing
    // changed, when nothing is indexed or the two differ too much for that to beat a fresh build.
    bool catchUp();
    // Indexes whatever is not indexed yet, now, on every thread.
    void completeIndex() { m_index.sync(); }
    // How many index blocks have postings, of how many.
    std::pair<size_t, size_t> blocksWithPostings() const { return m_index.blocksWithPostings(); }
    // Run at the start of every search while set (the builder takes in what it has).
    void setBeforeSearch(std::function<void()> hook) { m_beforeSearch = std::move(hook); }

private:
    const QStringList &m_records;
    mutable SearchIndex m_index;
    std::function<void()> m_beforeSearch;
};

// One grid row from a record (or a line of the packed product list): item number, name, sale price,
// web address, stock, remark and row number.
QStringList gridRow(const QString &record, const QString &stock, int rowNumber, bool withCategory = true);
