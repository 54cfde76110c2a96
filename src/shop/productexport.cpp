/*
 * Builds the catalogue as CSV text in memory and returns its bytes. Each record is parsed into
 * fields, its category id is turned back into the full entry, the stock is asked from the caller,
 * and each cell is quoted where needed.
 */
#include "shop/productexport.h"

#include "shop/catalogue.h"

#include <QHash>

namespace productexport {

QStringList titles() {
    return {QStringLiteral("货号"),   QStringLiteral("商品名称"), QStringLiteral("单件进价"),
            QStringLiteral("售价"),   QStringLiteral("分类"),     QStringLiteral("网页地址"),
            QStringLiteral("供货"),   QStringLiteral("备注"),     QStringLiteral("库存"),
            QStringLiteral("扫描码"), QStringLiteral("创建人")};
}

// Inner quotes are doubled before the outer ones are added: 5" pipe becomes "5"" pipe".
static QString cell(const QString &text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QByteArray catalogueCsv(const QStringList &products, const QStringList &categories,
                        const std::function<QString(const QString &itemNo)> &stockOf) {
    // If two categories share an id, the later entry wins.
    QHash<QString, QString> entryOf;
    for (const QString &entry : categories)
        entryOf.insert(categoryIdOf(entry), entry);
    QString text = titles().join(u',') + QStringLiteral("\r\n");
    // 120 characters per product is only an estimate that saves reallocations; longer rows still
    // fit.
    text.reserve(products.size() * 120);
    for (const QString &record : products) {
        const ProductFields f = parseProduct(record);
        // The order must match titles(), since nothing else ties a value to its column.
        const QStringList row{f.itemNo,
                              f.name,
                              f.purchasePrice,
                              f.salePrice,
                              entryOf.value(f.categoryId, f.categoryId),
                              f.webAddress,
                              f.supplier,
                              f.remark,
                              stockOf(f.itemNo),
                              f.scanCode,
                              f.creator};
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                text += u',';
            text += cell(row.at(i));
        }
        text += QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace productexport
