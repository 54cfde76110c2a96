#pragma once
// Stock documents (purchases and sales) as rows of six cells: kinds with their headers, adding
// product lines, cell editing, the recompute walk, rows from orders, and the .odr document files.

#include "shop/catalogue.h"
#include "shop/orders.h"
#include "shop/stockfile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace stockdocs {

enum Kind { NoKind = 0, Purchase = 1, Sale = 2, PurchaseReversed = 3, SaleReversed = 4 };

// "进货单", "销售单" and their reversed forms; "" for anything else.
QString kindLabel(int kind);
// Purchase and reversed purchase count as purchases.
inline bool isPurchase(int kind) {
    return kind == Purchase || kind == PurchaseReversed;
}
// The six grid headers of a kind; NoKind gives the headers shown before any document.
QStringList gridHeaders(int kind);
QString amountCaption(int kind);
inline constexpr int kColumnWidths[6] = {68, 119, 67, 65, 64, 68};
inline constexpr char16_t kOrderRowMark[] = u"导入:";

// A document row: item number, name, price, previous stock, quantity, new stock.
using Row = QStringList;
Row emptyRow();
// A product row carries an 8-character item number; every other row comes from an order.
inline bool isProductRow(const Row &row) {
    return row.value(0).size() == 8;
}

// The walk over the rows after every edit: fills a missing quantity from a typed new stock, carries
// stock from earlier rows of the same item, computes new stock and sums the money. It stops at the
// first product row without a price or a whole quantity; the document then has no total.
struct Recomputed {
    bool complete = false;
    double total = 0;
    // The total as amount text, "" when the walk stopped.
    QString text() const;
};
Recomputed recompute(QList<Row> &rows, bool purchase);
// The same walk on a copy: the computed total that colours the amount and is printed.
QString computedTotal(QList<Row> rows, bool purchase);

// The row that adding typedItem makes, or nothing when it is refused: not exactly 8 characters, a
// document built from orders, the item already listed (as typed), or unknown to the catalogue.
std::optional<Row> productRow(const Catalogue &catalogue, const StockFile &stock, const QString &typedItem,
                              int kind, const QList<Row> &rows);

// A reversal only marks its document; the stock stays. When the goods really went back, a document of
// the other kind moves them: the kind, and its rows (the reversed document's products with their
// price, one row per item with the quantities added up, the current stock as previous stock; the new
// stock is left to the recompute).
int counterKind(int reversedKind);
QList<Row> counterRows(const QList<Row> &reversed, const StockFile &stock);
// What the seller is told after a reversal of a purchase (or a sale) and asked about the counter
// document.
QString reversedQuestion(bool purchase);

// Orders may be turned into a sale only while the document is empty or made from orders.
bool acceptsOrders(const QList<Row> &rows);
// The order row followed by one product row per order line.
void appendOrder(QList<Row> &rows, const OrderFields &order, const StockFile &stock);

// Whether typing into the cells is allowed at all: not posted and not made from orders.
bool cellsEditable(const QList<Row> &rows, bool posted);
// A key typed into a cell: a digit, '.' or backspace (QChar('\b')); one '.' per cell, never first.
// Returns true when the rows changed (the caller then recomputes).
bool typeIntoCell(QList<Row> &rows, int row, int column, QChar key);
// An empty cell or a whole number.
bool isWholeCell(const QString &text);
// The first product row whose quantity or new stock is not a whole number (stock moves in whole
// pieces), or -1.
int firstNotWholeRow(const QList<Row> &rows);
// What posting says of that row (counted from 0 among the rows).
QString notWholeMessage(int row);

// The products a sale would take below zero, each once as "name（库存 s，销售 q）", in row order.
// stockOf gives an item's stock now (empty text: none recorded).
QStringList shortOfStock(const QList<Row> &rows, const std::function<QString(const QString &)> &stockOf);
// The question asked before such a sale is posted.
QString shortOfStockQuestion(const QStringList &shortages);

// The lines of an .odr file.
QStringList exportLines(bool sale, const QString &amount, const QString &remark, const QList<Row> &rows);
struct Imported {
    int kind = Purchase;
    QString amount;
    QString remark;
    QList<Row> rows;
    // Line number (from 1) of the first row whose first field is neither an item number nor an order
    // row's "导入:"; the file is then refused and rows is empty. 0 when every row is sound.
    int badLine = 0;
};
// Rows from an .odr file; "*" stocks of product rows are worked out from earlier rows and the current
// stock.
Imported importLines(const QStringList &lines, const StockFile &stock);
// The file name chosen for an export: every ".odr" removed, then ".odr" appended.
QString odrFileName(const QString &chosen);
// What the user is told when an .odr file is refused for its badLine.
QString badImportMessage(int line);

} // namespace stockdocs
