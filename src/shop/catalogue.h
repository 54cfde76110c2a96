#pragma once
// Product records and the product list with its lookups used across the shop.

#include "templates/productlookup.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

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
// The category list as the windows show it: "0|未分类商品" first, then the shop's categories.
QStringList categoryEntries(const QStringList &shopCategories);

inline constexpr char kNoItemNumber[] = "00000000";
inline constexpr int kMaxNameBytes = 60;

// A view of the product list (the main window owns the list itself): records kept sorted ascending by
// the 8 characters after their first "|", compared as 16-bit code units, one record per item number.
class Catalogue : public ProductLookup {
public:
    struct Position {
        bool found = false;
        qsizetype index = 0; // lower bound
    };

    explicit Catalogue(QStringList &records) : m_records(records) {}

    // The 8 characters after the first "|" of a record.
    static QString itemNoOf(const QString &record);

    qsizetype size() const { return m_records.size(); }
    bool isEmpty() const { return m_records.isEmpty(); }
    const QString &record(qsizetype index) const { return m_records.at(index); }
    const QStringList &records() const { return m_records; }

    Position find(const QString &itemNo) const;
    // The same search over records no one may change.
    static Position findIn(const QStringList &records, const QString &itemNo);
    // Inserts at the lower bound of its item number; false (nothing changed) when the number exists.
    bool insert(const QString &record);
    void replace(qsizetype index, const QString &record) { m_records[index] = record; }
    void remove(qsizetype index) { m_records.removeAt(index); }
    // Replaces the whole list (the sync rebuild); the records are sorted and duplicates dropped.
    void setRecords(const QStringList &records);

    // Whether text occurs anywhere in any record (the duplicate test of a new item number).
    bool textOccurs(const QString &text) const;
    // A link attribute href="XXXXXXXX" naming a product becomes href="<its web address>".
    QString resolveLink(const QString &attribute) const;

    std::optional<ProductFacts> findProduct(const QString &itemNo) const override;

private:
    QStringList &m_records;
};
