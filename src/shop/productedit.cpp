/*
 * Turns what the product panel holds into changes of the catalogue and puts a matching change line
 * into the pending list for each. add and modify run their permission tests first, build one
 * record from the input, check the fields and that record, and then give the same record to both
 * the catalogue and the change line. They refuse by returning before either is touched, so the two
 * stay in step. remove needs only the item number and the creator. The field checks are static and
 * keep no state, so the product import shares some of them.
 */
#include "shop/productedit.h"

#include "shop/changelines.h"
#include "shop/numberfields.h"
#include "shop/textlimits.h"
#include "storage/ansi.h"

QString productMessage(ProductOutcome outcome) {
    switch (outcome) {
    case ProductOutcome::NameTooLong:
        return QStringLiteral("标题过长！");
    case ProductOutcome::Uploading:
        return QString::fromUtf16(kUploadingMessage);
    case ProductOutcome::Duplicate:
        return QStringLiteral("同名商品已存在！");
    case ProductOutcome::MissingFields:
        return QString::fromUtf16(kMissingFieldsMessage);
    case ProductOutcome::NoRight:
        return QString::fromUtf16(kNoProductRightMessage);
    case ProductOutcome::LineBreak:
        return QString::fromUtf16(changelines::kLineBreakMessage);
    case ProductOutcome::BadPurchasePrice:
        return numberfields::priceMessage(QStringLiteral("单件进价"));
    case ProductOutcome::BadSalePrice:
        return numberfields::priceMessage(QStringLiteral("售价"));
    case ProductOutcome::WebAddressTooLong:
        return textlimits::tooLongMessage(QStringLiteral("网页地址"), textlimits::kWebAddressBytes);
    case ProductOutcome::SupplierTooLong:
        return textlimits::tooLongMessage(QStringLiteral("供货"), textlimits::kShortTextBytes);
    case ProductOutcome::RemarkTooLong:
        return textlimits::tooLongMessage(QStringLiteral("备注"), textlimits::kRemarkBytes);
    default:
        return {};
    }
}

// The creator is a parameter because the callers differ: add passes the working account, while
// modify passes the creator the panel already holds. Only the category's id goes into the record,
// not the whole entry.
QString ProductEditor::recordFor(const ProductInput &in, const QString &creator) {
    ProductFields f;
    f.categoryId = categoryIdOf(in.categoryEntry);
    f.itemNo = in.itemNo;
    f.name = in.name;
    f.purchasePrice = in.purchasePrice;
    f.salePrice = in.salePrice;
    f.webAddress = in.webAddress;
    f.scanCode = in.scanCode;
    f.creator = creator;
    f.supplier = in.supplier;
    f.remark = in.remark;
    return buildProduct(f);
}

// Category, item number and scan code are not required here. Only truly empty text counts as
// missing, so a field holding just a space passes.
bool ProductEditor::missingRequired(const ProductInput &in) {
    return in.name.isEmpty() || in.purchasePrice.isEmpty() || in.salePrice.isEmpty() ||
           in.webAddress.isEmpty() || in.supplier.isEmpty() || in.remark.isEmpty();
}

// Expects the record built from the same input. The fields are tested one by one first, so a bad
// price or an overlong text is named before the general line-break refusal.
ProductOutcome ProductEditor::checkFields(const ProductInput &in, const QString &record) {
    if (!numberfields::isPrice(in.purchasePrice))
        return ProductOutcome::BadPurchasePrice;
    if (!numberfields::isPrice(in.salePrice))
        return ProductOutcome::BadSalePrice;
    if (const ProductOutcome longer = checkLengths(in); longer != ProductOutcome::Done)
        return longer;
    // Testing the finished record covers the fields without a check of their own, such as the name
    // and the scan code.
    if (changelines::holdsLineBreak(record))
        return ProductOutcome::LineBreak;
    return ProductOutcome::Done;
}

// Reports the first field that is too long, in the order web address, supplier, remark. The name
// is not measured here; add tests it against kMaxNameBytes itself.
ProductOutcome ProductEditor::checkLengths(const ProductInput &in) {
    if (!textlimits::fits(in.webAddress, textlimits::kWebAddressBytes))
        return ProductOutcome::WebAddressTooLong;
    if (!textlimits::fits(in.supplier, textlimits::kShortTextBytes))
        return ProductOutcome::SupplierTooLong;
    if (!textlimits::fits(in.remark, textlimits::kRemarkBytes))
        return ProductOutcome::RemarkTooLong;
    return ProductOutcome::Done;
}

ProductOutcome ProductEditor::add(const ProductInput &in, const EditRights &rights) {
    if (ansi::byteLength(in.name) > kMaxNameBytes)
        return ProductOutcome::NameTooLong;
    if (rights.uploading)
        return ProductOutcome::Uploading;
    // The item number is looked for as text in the catalogue, so the test does not depend on the
    // name typed now.
    if (m_catalogue.textOccurs(in.itemNo))
        return ProductOutcome::Duplicate;
    if (!rights.mayWrite())
        return ProductOutcome::NoRight;
    if (missingRequired(in))
        return ProductOutcome::MissingFields;
    // The label shows "--------" until a name is typed; only a real item number may be stored.
    if (in.itemNo == QLatin1String(kNoItemNumber) || !isScanCode(in.itemNo))
        return ProductOutcome::Ignored;
    const QString record = recordFor(in, rights.workAccount);
    if (const ProductOutcome bad = checkFields(in, record); bad != ProductOutcome::Done)
        return bad;
    m_catalogue.insert(record);
    changelines::productAdded(m_pending, in.itemNo, rights.workAccount, record);
    return ProductOutcome::Done;
}

// A change keeps the item number even when the name or category differs, since the product is
// found and queued by the number in the panel.
ProductOutcome ProductEditor::modify(const ProductInput &in, const EditRights &rights) {
    if (rights.uploading)
        return ProductOutcome::Uploading;
    if (!rights.mayWrite())
        return ProductOutcome::NoRight;
    if (!rights.mayChange(in.creator))
        return ProductOutcome::Ignored;
    if (missingRequired(in))
        return ProductOutcome::MissingFields;
    const Catalogue::Position at = m_catalogue.find(in.itemNo);
    // A product deleted meanwhile (by a refresh) is not brought back by a change.
    if (!at.found)
        return ProductOutcome::Ignored;
    // The record keeps the creator from the panel, so a change made under another account does not
    // take the product over.
    const QString record = recordFor(in, in.creator);
    if (const ProductOutcome bad = checkFields(in, record); bad != ProductOutcome::Done)
        return bad;
    changelines::productChanged(m_pending, in.itemNo, in.creator, record);
    m_catalogue.replace(at.index, record);
    return ProductOutcome::Done;
}

ProductOutcome ProductEditor::checkDelete(const EditRights &rights) {
    if (rights.uploading)
        return ProductOutcome::Uploading;
    return rights.mayWrite() ? ProductOutcome::Done : ProductOutcome::NoRight;
}

// The upload and rights tests of checkDelete are repeated because either may have changed while
// the confirmation was open.
ProductOutcome ProductEditor::remove(const ProductInput &in, const EditRights &rights) {
    if (rights.uploading)
        return ProductOutcome::Uploading;
    if (!rights.mayWrite())
        return ProductOutcome::NoRight;
    if (!rights.mayChange(in.creator))
        return ProductOutcome::Ignored;
    // The deletion is queued even when the product has already gone from the catalogue; only the
    // local removal depends on finding it.
    changelines::productDeleted(m_pending, in.itemNo, in.creator);
    const Catalogue::Position at = m_catalogue.find(in.itemNo);
    if (at.found)
        m_catalogue.remove(at.index);
    return ProductOutcome::Done;
}
