#pragma once
// The add, modify and delete commands of the product panel, after the reserved-character check:
// limits, rights, the record, the catalogue and the change line.

#include "shop/catalogue.h"
#include "shop/editrights.h"

#include <QString>
#include <QStringList>

// What the panel holds when a command runs.
struct ProductInput {
    QString categoryEntry; // the entry selected in the panel
    QString itemNo;        // the item-number label
    QString name;
    QString purchasePrice;
    QString salePrice;
    QString webAddress;
    QString scanCode; // the scan-code field as typed
    QString creator;  // the panel's creator account (modify)
    QString supplier;
    QString remark;
};

enum class ProductOutcome {
    Done,
    NameTooLong,       // "标题过长！"
    Uploading,         // kUploadingMessage
    Duplicate,         // "同名商品已存在！"
    MissingFields,     // a required field left empty: kMissingFieldsMessage
    LineBreak,         // a field holds a line break: changelines::kLineBreakMessage
    NoRight,           // no products right: kNoProductRightMessage
    BadPurchasePrice,  // not a price: numberfields::priceMessage("单件进价")
    BadSalePrice,      // not a price: numberfields::priceMessage("售价")
    WebAddressTooLong, // over textlimits::kWebAddressBytes
    SupplierTooLong,   // over textlimits::kShortTextBytes
    RemarkTooLong,     // over textlimits::kRemarkBytes
    Ignored,           // refused without a message
};

// Refusing a product with an empty required field silently left the seller guessing why nothing happened.
inline constexpr char16_t kMissingFieldsMessage[] = u"名称、进价、售价、网页地址、供货和备注都要填写！";

// The message a refusal shows; empty for Done and Ignored.
QString productMessage(ProductOutcome outcome);

class ProductEditor {
public:
    ProductEditor(Catalogue &catalogue, QStringList &pending) : m_catalogue(catalogue), m_pending(pending) {}

    // The record the panel would store, with the given creator.
    static QString recordFor(const ProductInput &input, const QString &creator);

    ProductOutcome add(const ProductInput &input, const EditRights &rights);
    ProductOutcome modify(const ProductInput &input, const EditRights &rights);
    // Before the confirmation: refuses while an upload runs.
    static ProductOutcome checkDelete(const EditRights &rights);
    // After the confirmation.
    ProductOutcome remove(const ProductInput &input, const EditRights &rights);

    // A field every product needs is empty.
    static bool missingRequired(const ProductInput &input);
    static ProductOutcome checkFields(const ProductInput &input, const QString &record);
    // A free-text field over the byte limit an upload line can carry; Done when all fit.
    static ProductOutcome checkLengths(const ProductInput &input);

private:
    Catalogue &m_catalogue;
    QStringList &m_pending;
};
