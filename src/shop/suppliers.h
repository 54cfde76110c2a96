#pragma once
// The supplier directory: supplier records (eight fields joined by "}") in the order they were added,
// the supplier choices of a category, and the save and delete commands with their change lines.

#include "shop/editrights.h"

#include <QString>
#include <QStringList>

struct SupplierFields {
    QString id;
    QString creator;
    QString name;
    QString number;
    QString categories; // category ids separated by spaces
    QString webAddress;
    QString contact;
    QString remark;
};

SupplierFields parseSupplier(const QString &record);
QString buildSupplier(const SupplierFields &fields);

inline constexpr int kMaxSuppliers = 500;

// The number is digits; the category numbers are digits and spaces. Both may be empty.
bool isSupplierNumber(const QString &text);
bool isCategoryNumbers(const QString &text);

enum class SupplierOutcome {
    Done,
    Uploading,     // kUploadingMessage
    TooMany,       // the supplier-count message
    LineBreak,     // a field holds a line break: changelines::kLineBreakMessage
    NoRight,       // no products right: kNoProductRightMessage
    BadNumber,     // the number is not all digits
    BadCategories, // the category numbers are not digits and spaces
    NameTooLong,   // over textlimits::kShortTextBytes, as are number and contact
    NumberTooLong,
    CategoriesTooLong, // over textlimits::kRemarkBytes
    AddressTooLong,    // over textlimits::kWebAddressBytes
    ContactTooLong,
    RemarkTooLong, // over textlimits::kRemarkBytes
    Ignored,       // refused without a message
};

QString supplierMessage(SupplierOutcome outcome);

// A view of the supplier list the main window owns.
class SupplierList {
public:
    explicit SupplierList(QStringList &records) : m_records(records) {}
    const QStringList &records() const { return m_records; }
    qsizetype size() const { return m_records.size(); }
    bool isEmpty() const { return m_records.isEmpty(); }

    // The selection list: "新增供货商", then every supplier's name.
    QStringList selectionEntries() const;
    // The supplier choices of the product panel for a category: the shop name, then the name of every
    // supplier whose category numbers hold the id as a whole word.
    QStringList choicesFor(const QString &categoryId, const QString &shopName) const;

    // Save with the selection entry (0 = new supplier, i = record i - 1) and the typed fields.
    // Numbers and byte limits of the typed fields; Done when all hold.
    static SupplierOutcome checkFields(const SupplierFields &typed);
    SupplierOutcome save(qsizetype entry, const SupplierFields &typed, const EditRights &rights,
                         QStringList &pending);
    // Before the confirmation: upload, selection and rights.
    SupplierOutcome checkDelete(qsizetype entry, const EditRights &rights) const;
    // After the confirmation.
    SupplierOutcome remove(qsizetype entry, const EditRights &rights, QStringList &pending);

private:
    QStringList &m_records;
};
