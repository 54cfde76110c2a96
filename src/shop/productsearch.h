#pragma once
// Finding products: the text match (whole record, then pinyin initials), the category filter and the
// grid rows made from records.

#include "shop/catalogue.h"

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

class ProductSearch {
public:
    explicit ProductSearch(const Catalogue &catalogue) : m_catalogue(catalogue) {}

    // Plain letters, digits and spaces (after lower-casing), and not empty.
    static bool isPinyinable(const QString &upperQuery);

    // Indices of the matching records, in catalogue order. An empty query matches nothing.
    QList<qsizetype> search(const QString &query) const;
    QList<qsizetype> search(const QString &query, const CategoryFilter &filter) const;

    // The match of one record, straight from its text; the reference the search must agree with.
    static bool recordMatches(const QString &record, const QString &query);

private:
    struct Text {
        QByteArray bytes;              // every record's text followed by '\n'
        std::vector<qsizetype> starts; // where each record begins in bytes
    };
    void refresh() const;
    void scan(const Text &text, const QByteArray &needle, std::vector<char> &hit) const;

    const Catalogue &m_catalogue;
    mutable quint64 m_builtRevision = ~quint64(0);
    mutable Text m_plain;
    mutable Text m_initials;
    mutable std::vector<qsizetype> m_inexact; // records held outside the byte text
};

// One grid row from a record (or a line of the packed product list): item number, name, sale price,
// web address, stock, remark and row number.
QStringList gridRow(const QString &record, const QString &stock, int rowNumber, bool withCategory = true);
