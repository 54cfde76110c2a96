#pragma once
// The product list: every product record, kept sorted by item number, with lookups used across the
// shop, and a per-record cache of the texts the search scans.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// The fields of one product record, in record order.
struct ProductFields {
    QString categoryId;
    QString itemNo;
    QString name;
    QString purchasePrice;
    QString salePrice;
    QString webAddress;
    QString scanCode; // the 8 characters inside "[...]", empty when the product has none
    QString creator;
    QString supplier;
    QString remark;
};

// Splits a record by searching for each next separator from the left; missing fields stay empty.
// withCategory is false for lines of the packed product list, which carry no category id.
ProductFields parseProduct(const QString &record, bool withCategory = true);
// Joins the fields into a record; the scan code is written as "[code]" only when it is valid.
QString buildProduct(const ProductFields &fields);

// Item number of a new product: CRC text of the GBK bytes of name followed by the category entry.
QString ItemNumber(const QString &name, const QString &categoryEntry);
// Exactly 8 characters, each 0-9 or A-F.
bool isScanCode(const QString &text);
// What Enter in the scan-code field makes of its text: a valid code or empty text stays, anything
// else becomes the CRC text of its GBK bytes.
QString normalizeScanCode(const QString &text);
// The id of a category entry (text before "|").
QString categoryIdOf(const QString &categoryEntry);

inline constexpr char kNoItemNumber[] = "00000000";
inline constexpr int kMaxNameBytes = 60;

class Catalogue {
public:
    struct Position {
        bool found = false;
        qsizetype index = 0; // lower bound
    };

    // The 8 characters after the first "|" of a record.
    static QString itemNoOf(const QString &record);

    qsizetype size() const { return m_records.size(); }
    bool isEmpty() const { return m_records.isEmpty(); }
    const QString &record(qsizetype index) const { return m_records.at(index); }
    const QStringList &records() const { return m_records; }

    Position find(const QString &itemNo) const;
    // Inserts at the lower bound of its item number; false (nothing changed) when the number exists.
    bool insert(const QString &record);
    void replace(qsizetype index, const QString &record);
    void remove(qsizetype index);
    // Replaces the whole list (the sync rebuild); the records are sorted and duplicates dropped.
    void setRecords(const QStringList &records);
    void clear();

    // Whether text occurs anywhere in any record (the duplicate test of a new item number).
    bool textOccurs(const QString &text) const;
    // A link attribute href="XXXXXXXX" naming a product becomes href="<its web address>".
    QString resolveLink(const QString &attribute) const;

    // Changes on every edit, so derived caches know when to rebuild.
    quint64 revision() const { return m_revision; }
    // Upper-case record as UTF-8, and the upper-case initials text as UTF-8, kept until the record
    // changes.
    const QByteArray &upperText(qsizetype index) const;
    const QByteArray &upperInitials(qsizetype index) const;
    // False when a record holds a lone surrogate, which UTF-8 cannot carry exactly.
    bool cacheExact(qsizetype index) const;

private:
    struct Cached {
        QByteArray upper;
        QByteArray initials;
        bool hasUpper = false;
        bool hasInitials = false;
        bool exact = true;
    };
    void fillUpper(qsizetype index) const;

    QStringList m_records;
    mutable std::vector<Cached> m_cache;
    quint64 m_revision = 0;
};
