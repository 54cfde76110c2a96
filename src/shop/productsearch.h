#pragma once
// Finding products: the text match (whole record, then pinyin initials), the category filter and the
// grid rows made from records.

#include "shop/catalogue.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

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

// The search keeps, for every record, its upper-case text and upper-case initials text (as UTF-8), and
// scans them joined into one text per kind. A record's cached texts are found again by the identity of
// its string data, which cannot change while the cache holds a reference to it; so any edit of the list,
// by whichever code, is noticed and only the records that changed are converted again.
class ProductSearch {
public:
    explicit ProductSearch(const QStringList &records) : m_records(records) {}
    explicit ProductSearch(const Catalogue &catalogue) : m_records(catalogue.records()) {}

    // Plain letters, digits and spaces (after lower-casing), and not empty.
    static bool isPinyinable(const QString &upperQuery);

    // Indices of the matching records, in list order. An empty query matches nothing.
    QList<qsizetype> search(const QString &query) const;
    QList<qsizetype> search(const QString &query, const CategoryFilter &filter) const;

    // The match of one record, straight from its text; the reference the search must agree with.
    static bool recordMatches(const QString &record, const QString &query);

private:
    struct Cached {
        QString source; // holds the record's data, so its address identifies it
        QByteArray upper;
        QByteArray initials;
        bool exact = true; // false when the record holds a lone surrogate, which UTF-8 cannot carry
        quint32 seen = 0;
    };
    struct Text {
        QByteArray bytes;              // every record's text followed by '\n'
        std::vector<qsizetype> starts; // where each record begins in bytes
    };
    bool upToDate() const;
    void refresh() const;
    static void scan(const Text &text, const QByteArray &needle, std::vector<char> &hit);

    const QStringList &m_records;
    mutable QHash<const void *, Cached> m_cache;
    mutable quint32 m_generation = 0;
    mutable std::vector<const void *> m_builtFrom; // record data addresses the texts were built from
    mutable Text m_plain;
    mutable Text m_initials;
    mutable std::vector<qsizetype> m_inexact; // records matched as text instead
};

// One grid row from a record (or a line of the packed product list): item number, name, sale price,
// web address, stock, remark and row number.
QStringList gridRow(const QString &record, const QString &stock, int rowNumber, bool withCategory = true);
