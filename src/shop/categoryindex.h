#pragma once
// Which products are in which category: the product list's indices per category id, built with the
// first listing and kept current by the list's edits, so a category listing costs its own rows rather
// than a pass over every product.

#include "shop/productsearch.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

class CategoryIndex {
public:
    // records: the owner's list, which must outlive the index.
    explicit CategoryIndex(const QStringList &records) : m_records(records) {}

    // Indices of the records the filter accepts, in list order.
    QList<qsizetype> members(const CategoryFilter &filter);

    // Edits of the list, told right after they happen; reset when it was replaced.
    void inserted(qsizetype i);
    void changed(qsizetype i);
    void removed(qsizetype i);
    void reset() { m_built = false; }

private:
    struct Bucket {
        QString key; // the records' text up to and including the first "|"
        std::vector<qsizetype> indices;
    };
    void build();
    Bucket &bucketOf(const QString &record);
    void take(qsizetype i);

    const QStringList &m_records;
    bool m_built = false;
    qsizetype m_size = 0; // records covered, to notice a list changed untold
    std::vector<Bucket> m_buckets;
};
