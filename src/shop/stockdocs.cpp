/*
 * Turns stock documents into rows of six text cells and back. Rows come from productRow,
 * appendOrder, counterRows or importLines, and typeIntoCell edits them. recompute then fills in
 * the dependent cells and the total, and has to run again after each edit because a row's stock
 * can depend on the rows above it. The first row decides the sort of document: a product row means
 * typed lines, anything else means rows made from orders. Cells stay text throughout, so
 * half-typed or fractional input is kept and is judged only where a number is needed.
 */
#include "shop/stockdocs.h"

#include "storage/codecs.h"

#include <QHash>

#include <algorithm>

namespace stockdocs {

namespace {

// An empty text is refused as well, and so are signs and exponents.
bool isDecimalText(const QString &text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() || c == u'.'; });
}

// Empty text and fractions give nothing instead of zero, so callers can tell a missing number from
// a real 0.
std::optional<qint64> wholeNumber(const QString &text) {
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

double decimal(const QString &text) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : 0.0;
}

// Callers index cells 0 to 5 directly, which a shorter row would not survive. A longer row is left
// as it is.
Row padded(Row row) {
    while (row.size() < 6)
        row.append(QString());
    return row;
}

} // namespace

QString kindLabel(int kind) {
    switch (kind) {
    case Purchase:
        return QStringLiteral("进货单");
    case Sale:
        return QStringLiteral("销售单");
    case PurchaseReversed:
        return QStringLiteral("进货单[红字反冲]");
    case SaleReversed:
        return QStringLiteral("销售单[红字反冲]");
    default:
        return {};
    }
}

QStringList gridHeaders(int kind) {
    if (kind == NoKind)
        return {QStringLiteral("货号"),   QStringLiteral("商品名称"), QStringLiteral("价格"),
                QStringLiteral("前库存"), QStringLiteral("操作数量"), QStringLiteral("现库存")};
    const bool purchase = isPurchase(kind);
    return {QStringLiteral("货号"),
            purchase ? QStringLiteral("商品名称（进货单）") : QStringLiteral("商品名称（销售单）"),
            purchase ? QStringLiteral("进货单价") : QStringLiteral("销售单价"),
            QStringLiteral("前库存"),
            purchase ? QStringLiteral("进货数量") : QStringLiteral("销售数量"),
            QStringLiteral("现库存")};
}

QString amountCaption(int kind) {
    if (kind == NoKind)
        return QStringLiteral("实收实付：");
    return isPurchase(kind) ? QStringLiteral("实付总价：") : QStringLiteral("实收总价：");
}

Row emptyRow() {
    return Row(6);
}

QString Recomputed::text() const {
    return complete ? formatAmount(total) : QString();
}

// Works in place from top to bottom. When it returns early, the rows above are already filled in,
// the rows below are untouched and complete stays false.
Recomputed recompute(QList<Row> &rows, bool purchase) {
    Recomputed result;
    double total = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        Row &row = rows[i];
        row = padded(row);
        if (!isProductRow(row)) {
            // The price cell of an order row reads like "运费:12", and the part after the first
            // colon, 12, is added as freight. The order's subtotal is not added, since its product
            // rows are summed one by one further on.
            const QString freight = row[2].section(u':', 1);
            if (isDecimalText(freight))
                total += decimal(freight);
            continue;
        }
        QString &quantity = row[4];
        QString &newStock = row[5];
        // With 10 in stock, a typed new stock of 15 makes a purchase of 5, and 7 makes a sale of
        // 3. A change in the wrong direction leaves the quantity empty, so the walk stops just
        // below.
        if (quantity.isEmpty() && !newStock.isEmpty()) {
            const auto typed = wholeNumber(newStock);
            const auto before = wholeNumber(row[3]);
            if (typed && before) {
                const qint64 d = *typed - *before;
                if (purchase && d >= 0)
                    quantity = QString::number(d);
                else if (!purchase && d <= 0)
                    quantity = QString::number(-d);
            }
        }
        if (row[2].isEmpty() || quantity.isEmpty())
            return result;
        if (!isDecimalText(row[2]) || !isDecimalText(quantity))
            continue;
        // Stock moves in whole pieces: a quantity such as "2.5" leaves the document without a total,
        // so it cannot be posted until it is corrected.
        const auto pieces = wholeNumber(quantity);
        if (!pieces)
            return result;
        // The nearest earlier row of the same item supplies the previous stock, so the search runs
        // backwards. In a sale from 10 with quantities 3 and 2, the first row ends at 7 and the
        // second goes from 7 to 5.
        for (qsizetype j = i - 1; j >= 0; --j) {
            if (rows.at(j).value(0) == row[0]) {
                row[3] = rows.at(j).value(5);
                break;
            }
        }
        const auto before = wholeNumber(row[3]);
        if (!before)
            return result;
        newStock = QString::number(purchase ? *before + *pieces : *before - *pieces);
        total += double(*pieces) * decimal(row[2]);
    }
    result.complete = true;
    result.total = total;
    return result;
}

// The rows are taken by value, so the caller's cells do not change.
QString computedTotal(QList<Row> rows, bool purchase) {
    return recompute(rows, purchase).text();
}

std::optional<Row> productRow(const Catalogue &catalogue, const StockFile &stock, const QString &typedItem,
                              int kind, const QList<Row> &rows) {
    // Reversed kinds take no new products, nor does NoKind.
    if ((kind != Purchase && kind != Sale) || typedItem.size() != 8)
        return std::nullopt;
    if (!rows.isEmpty() && !isProductRow(rows.first()))
        return std::nullopt;
    for (const Row &row : rows)
        if (row.value(0) == typedItem)
            return std::nullopt;
    const QString item = typedItem.toUpper();
    const Catalogue::Position at = catalogue.find(item);
    if (catalogue.isEmpty() || !at.found)
        return std::nullopt;
    const ProductFields f = parseProduct(catalogue.record(at.index));
    // Quantity and new stock start empty, so a recompute finds no total until one of them is
    // typed.
    return Row{item,      f.name,   kind == Purchase ? f.purchasePrice : f.salePrice, stock.stock(item),
               QString(), QString()};
}

int counterKind(int reversedKind) {
    return isPurchase(reversedKind) ? Sale : Purchase;
}

QList<Row> counterRows(const QList<Row> &reversed, const StockFile &stock) {
    QList<Row> out;
    for (const Row &row : reversed) {
        if (!isProductRow(row))
            continue;
        // A row without a whole quantity has nothing to move and is left out.
        const auto pieces = wholeNumber(row.value(4));
        if (!pieces)
            continue;
        // Quantities of 3 and 4 for one item become a single row of 7, which keeps the name and
        // price of the first.
        const auto same = std::find_if(out.begin(), out.end(), [&](const Row &r) { return r[0] == row[0]; });
        if (same != out.end()) {
            (*same)[4] = QString::number(same->at(4).toLongLong() + *pieces);
            continue;
        }
        out.append(Row{row[0], row.value(1), row.value(2), stock.stock(row[0]), QString::number(*pieces),
                       QString()});
    }
    return out;
}

QString reversedQuestion(bool purchase) {
    return QStringLiteral("反冲完成。\n红字反冲只标记这张单据，库存没有改变。\n如果货物确实已") +
           (purchase ? QStringLiteral("退给供货商，可新建一张销售单")
                     : QStringLiteral("退回店里，可新建一张进货单")) +
           QStringLiteral("（已填好相同的商品和数量），核对后过账即可") +
           (purchase ? QStringLiteral("扣减库存") : QStringLiteral("加回库存")) +
           QStringLiteral("。\n现在新建吗？");
}

// Looking at the first row is enough, because appendOrder puts the order row ahead of its product
// rows.
bool acceptsOrders(const QList<Row> &rows) {
    return rows.isEmpty() || !isProductRow(rows.first());
}

// The mark in the first cell is shorter than 8 characters, which keeps this row from counting as a
// product row. recompute reads the freight back from behind the colon in the third cell, so that
// prefix must keep its single colon.
void appendOrder(QList<Row> &rows, const OrderFields &o, const StockFile &stock) {
    rows.append(Row{QString::fromUtf16(kOrderRowMark),
                    o.created + u':' + o.number + QStringLiteral(" 建单:") + o.creator +
                        QStringLiteral(" 经手:") + o.handler,
                    QStringLiteral("运费:") + o.freight, QStringLiteral("小结:") + o.total,
                    QStringLiteral("快递:") + o.courier + u'-' + o.waybill,
                    QStringLiteral("买家:") + o.buyer});
    for (const QString &text : o.lines) {
        const OrderLine line = parseOrderLine(text);
        rows.append(
            Row{line.itemNo, line.name, line.price, stock.stock(line.itemNo), line.quantity, QString()});
    }
}

bool cellsEditable(const QList<Row> &rows, bool posted) {
    return !posted && (rows.isEmpty() || isProductRow(rows.first()));
}

bool typeIntoCell(QList<Row> &rows, int row, int column, QChar key) {
    if (row < 0 || row >= rows.size())
        return false;
    const bool backspace = key == u'\b';
    if (!backspace && !key.isDigit() && key != u'.')
        return false;
    Row &r = rows[row];
    r = padded(r);
    switch (column) {
    case 4:
    case 5:
        // Kept as typed: a quantity of "8.5" must not silently become 85. Posting refuses it.
        if (key == u'.' && (r[column].isEmpty() || r[column].contains(u'.')))
            return false;
        // Quantity and new stock determine each other, so typing into one empties the other and
        // the recompute derives it again. For a purchase from 10, typing "1" as new stock gives no
        // quantity yet, and "15" gives 5.
        r[column == 4 ? 5 : 4].clear();
        break;
    case 2:
        if (key == u'.' && (r[2].isEmpty() || r[2].contains(u'.')))
            return false;
        break;
    default:
        return false;
    }
    // Backspace empties the whole cell, not just its last character.
    if (backspace)
        r[column].clear();
    else
        r[column].append(key);
    return true;
}

bool isWholeCell(const QString &text) {
    return text.isEmpty() || wholeNumber(text).has_value();
}

int firstNotWholeRow(const QList<Row> &rows) {
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &row = rows.at(i);
        // Empty cells pass here, because a missing quantity already leaves the document without a
        // total.
        if (isProductRow(row) && (!isWholeCell(row.value(4)) || !isWholeCell(row.value(5))))
            return int(i);
    }
    return -1;
}

QString notWholeMessage(int row) {
    return QStringLiteral("第%1行的数量或库存不是整数，请改正后再过账！").arg(row + 1);
}

QStringList exportLines(bool sale, const QString &amount, const QString &remark, const QList<Row> &rows) {
    // The head line holds kind, amount and remark. The remark comes last so that a "}" inside it
    // can be read back.
    QStringList lines{(sale ? QStringLiteral("1}") : QStringLiteral("0}")) + amount + u'}' + remark};
    for (const Row &r : rows) {
        const Row row = padded(r);
        if (isProductRow(row))
            lines << row[0] + u'}' + row[1] + u'}' + row[2] + QStringLiteral("}*}") + row[4] +
                         QStringLiteral("}*");
        else
            lines << row.mid(0, 6).join(u'}');
    }
    return lines;
}

Imported importLines(const QStringList &lines, const StockFile &stock) {
    Imported doc;
    if (lines.isEmpty())
        return doc;
    const QString &head = lines.first();
    // Any first field other than "0" is read as a sale.
    doc.kind = head.section(u'}', 0, 0) == QLatin1String("0") ? Purchase : Sale;
    doc.amount = head.section(u'}', 1, 1);
    doc.remark = head.section(u'}', 2);
    const bool purchase = doc.kind == Purchase;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        if (lines.at(n).isEmpty())
            continue;
        const QStringList parts = lines.at(n).split(u'}');
        Row row = emptyRow();
        for (int c = 0; c < 5 && c < parts.size(); ++c)
            row[c] = parts.at(c);
        // Everything from the sixth field on is joined again, so an order row whose last cell
        // contains "}" comes back whole.
        row[5] = parts.size() > 5 ? parts.mid(5).join(u'}') : QString();
        // The file comes from outside, and an item number later names a folder of its own.
        if (!isItemNumber(row[0]) && row[0] != QStringView(kOrderRowMark)) {
            doc.rows.clear();
            doc.badLine = int(n) + 1;
            return doc;
        }
        // Only product rows are written with "*" stocks; other rows come back as they were written.
        if (!isProductRow(row)) {
            doc.rows.append(row);
            continue;
        }
        if (row[3] == QLatin1String("*")) {
            row[3] = stock.stock(row[0]);
            // An earlier row of the same item overrides the current stock, provided its new stock
            // is known. With 10 in stock, purchases of 4 and 6 read as 10 to 14 and then 14 to 20.
            for (qsizetype j = doc.rows.size() - 1; j >= 0; --j) {
                if (doc.rows.at(j).at(0) == row[0]) {
                    if (!doc.rows.at(j).at(5).isEmpty())
                        row[3] = doc.rows.at(j).at(5);
                    break;
                }
            }
        }
        if (row[5] == QLatin1String("*")) {
            // Without two whole numbers the new stock stays empty, for a later recompute to fill.
            const auto before = wholeNumber(row[3]);
            const auto pieces = wholeNumber(row[4]);
            row[5] = before && pieces ? QString::number(purchase ? *before + *pieces : *before - *pieces)
                                      : QString();
        }
        doc.rows.append(row);
    }
    return doc;
}

QString badImportMessage(int line) {
    return QStringLiteral("单据文件第 %1 行的货号无效（应为 8 位 0-9、A-F），未导入。").arg(line);
}

QString odrFileName(const QString &chosen) {
    QString name = chosen;
    name.remove(QStringLiteral(".odr"));
    return name + QStringLiteral(".odr");
}

// Quantities are added up per item before they are compared: two rows of 6 against a stock of 10
// are short together, though neither is alone. The separate order list is needed because QHash
// keeps no row order.
QStringList shortOfStock(const QList<Row> &rows, const std::function<QString(const QString &)> &stockOf) {
    QStringList order;
    QHash<QString, qint64> sold;
    QHash<QString, QString> names;
    for (const Row &row : rows) {
        if (!isProductRow(row) || row.size() < 5)
            continue;
        const auto quantity = wholeNumber(row.at(4));
        if (!quantity)
            continue;
        if (!sold.contains(row.at(0))) {
            order << row.at(0);
            names.insert(row.at(0), row.at(1));
        }
        sold[row.at(0)] += *quantity;
    }
    QStringList out;
    for (const QString &item : order) {
        // Missing or unreadable stock counts as 0. Selling exactly what is there leaves 0 and is
        // not reported.
        const qint64 stock = wholeNumber(stockOf(item)).value_or(0);
        if (stock - sold.value(item) < 0)
            out << QStringLiteral("%1（库存 %2，销售 %3）")
                       .arg(names.value(item))
                       .arg(stock)
                       .arg(sold.value(item));
    }
    return out;
}

QString shortOfStockQuestion(const QStringList &shortages) {
    return QStringLiteral("以下商品库存不足：") + shortages.join(QStringLiteral("、")) +
           QStringLiteral("，仍要过账吗？");
}

} // namespace stockdocs
