// The shop model's bulk import: kept apart from the single-product edits it mirrors.
#include "shop/changelines.h"
#include "shop/shopmodel.h"
#include "shop/stockfile.h"
#include "storage/textfile.h"

ImportContext ShopModel::importContext() const {
    ImportContext context;
    context.products = &m_products;
    context.categories = QStringList{QStringLiteral("0|未分类商品")} + m_categories;
    context.rights = rights();
    context.shopName = shopName().isEmpty() ? QStringLiteral("供货商") : shopName();
    context.stockOf = [this](const QString &itemNo) { return stockOf(itemNo); };
    return context;
}

ImportOutcome ShopModel::importProducts(const ImportPlan &plan) {
    const EditRights r = rights();
    if (r.uploading)
        return ImportOutcome::Uploading;
    if (!r.mayWrite())
        return ImportOutcome::NoRight;

    // Everything is worked out on copies; the lists change only once both files are written.
    QStringList products = m_products, pending = m_pending, stock = m_stock, added;
    Catalogue catalogue(products);
    StockFile stockFile(stock);
    bool stockTouched = false;
    for (const ImportedProduct &p : plan.products) {
        const Catalogue::Position at = catalogue.find(p.itemNo);
        if (at.found != p.update)
            return ImportOutcome::Changed;
        if (p.update) {
            catalogue.replace(at.index, p.record);
            changelines::productChanged(pending, p.itemNo, p.creator, p.record);
        } else {
            added << p.record;
            changelines::productAdded(pending, p.itemNo, r.workAccount, p.record);
        }
        if (p.hasStock) {
            stockFile.set(p.itemNo, p.stock);
            stockTouched = true;
        }
    }
    if (!added.isEmpty())
        catalogue.setRecords(products + added);
    // As a posting does: the stock content goes up with the next upload.
    if (stockTouched && r.workAccount == QLatin1String("1"))
        pending.append(QStringLiteral("9"));

    if (!saveTextFile(workspace().pendingFile(), pending)) {
        emit saveFailed(workspace().pendingFile());
        return ImportOutcome::SaveFailed;
    }
    if (stockTouched && !stockFile.save(workspace().stockFile())) {
        // Put the old change lines back, so that the files still agree with the lists.
        saveTextFile(workspace().pendingFile(), m_pending);
        emit saveFailed(workspace().stockFile());
        return ImportOutcome::SaveFailed;
    }
    m_products = products;
    m_pending = pending;
    productsReplaced({}, true); // the import was waited for: its products are found at once
    if (stockTouched) {
        m_stock = stock;
        emit stockChanged();
    }
    emit pendingChanged(m_pending.size());
    return ImportOutcome::Done;
}
