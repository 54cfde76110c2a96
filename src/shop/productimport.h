#pragma once
// Products from a spreadsheet: the file read into a table, its columns matched to product fields,
// and every row checked as the product panel checks a typed product. The result is a plan that the
// shop model writes in one step (ShopModel::importProducts).

#include "shop/editrights.h"
#include "shop/tabletext.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

enum class ImportField {
    Ignore,
    ItemNo,
    Name,
    PurchasePrice,
    SalePrice,
    Category,
    WebAddress,
    Supplier,
    Remark,
    Stock,
    ScanCode,
    Description,
};
inline constexpr int kImportFieldCount = int(ImportField::Description) + 1;
// The name the import dialog shows for a field ("不导入" for Ignore).
QString importFieldTitle(ImportField field);

struct ImportTable {
    QStringList titles;
    QList<QStringList> rows; // the rows under the titles
    int firstRow = 2;        // row number in the file of rows[0], counted from 1
    bool platformExport = false;
    tabletext::Encoding encoding = tabletext::Encoding::Utf8;
    QChar separator = u',';
};

// The platform's own export has two header rows above its column titles; any other file has its
// titles in the first row.
ImportTable importTable(const QByteArray &bytes);
// False with a message when the file cannot be read or holds no rows below its titles.
bool readImportTable(const QString &path, ImportTable &table, QString *error);

// The field of each column, guessed from its title; a field goes to the first column that names it.
QList<ImportField> guessColumns(const QStringList &titles);

struct ImportOptions {
    QList<ImportField> columns;
    QString targetCategory;      // the entry for rows that name no category
    bool updateExisting = false; // a row whose item number is in the catalogue changes that product
    // Used for rows that leave the field empty; an empty default refuses such rows.
    QString defaultPurchasePrice;
    QString defaultWebAddress;
};

// What the shop gives the planner.
struct ImportContext {
    const QStringList *products = nullptr; // the sorted product list
    QStringList categories;                // entries "id|name", "0|未分类商品" first
    EditRights rights;
    QString shopName;                                      // the first supplier choice of the panel
    std::function<QString(const QString &itemNo)> stockOf; // "0" when the item has no stock line
};

struct ImportedProduct {
    int row = 0;
    QString itemNo;
    QString record;
    QString creator;
    bool update = false;
    bool hasStock = false;
    qint64 stock = 0;
    QString description; // the platform export's description, for the page's free-code section
};

struct ImportRefusal {
    int row = 0;
    QString reason;
};

struct ImportPlan {
    QList<ImportedProduct> products;
    QList<ImportRefusal> refused;
    int unchanged = 0; // rows that would change nothing of an existing product
    bool cancelled = false;
    int updates() const;
};

// Checks every row. progress(rows done) is called every few hundred rows; returning false cancels.
ImportPlan planImport(const ImportTable &table, const ImportOptions &options, const ImportContext &context,
                      const std::function<bool(qsizetype)> &progress = {});

// Each new product with a description gets a page (data/<item>/0.txt) holding it as a free-code
// section, unless it has a page already. Returns how many pages could not be written. progress(products
// done) is called every few hundred products.
int writeDescriptionPages(const QString &workspace, const ImportPlan &plan, const QString &stamp,
                          const std::function<void(qsizetype)> &progress = {});

enum class ImportOutcome {
    Done,
    Uploading,  // kUploadingMessage
    NoRight,    // the products right does not allow changes
    Changed,    // the catalogue changed after the rows were checked
    SaveFailed, // up.upd or stock.data could not be written; nothing changed
};
QString importMessage(ImportOutcome outcome);
