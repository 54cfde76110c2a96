/*
 * Tests the grid of a purchase or sale document: how stock and totals follow from typed cells, how
 * orders and products become rows, what holds up posting, and how a document travels to .odr lines
 * and back. A product row is six text cells: item number, name, price, previous stock, quantity,
 * new stock; an order row starts with "导入:" and packs its own data into the same six. recompute
 * and typeIntoCell change the rows passed in, so cells are compared after the call. Qt Test runs a
 * slot once for each row of the _data slot that shares its name.
 */
#include "shop/stockdocs.h"

#include <QHash>
#include <QTest>

using namespace stockdocs;

class TestStockDocs : public QObject {
    Q_OBJECT
private slots:
    void recompute_data();
    void recompute();
    void sameItemTwice();
    void ordersIntoSale();
    void counterDocumentOfAReversal();
    void typing_data();
    void typing();
    void notWholeRows();
    void shortOfStock();
    void addingRows_data();
    void addingRows();
    void odrRoundTrip();
    void odrOtherRowsAsWritten();
    void odrNames();
    void odrRefusesBadItemNumbers_data();
    void odrRefusesBadItemNumbers();
    void headers();
};

using Rows = QList<Row>;

// Fields are split by "}". The third holds two prices, purchase before sale: from "5/12.5"
// addingRows expects 5 for kind 1 and 12.5 for kind 2.
static const QStringList kProducts{"0|0A1B2C3D}钢笔}5/12.5}http://a}7/供货商}正常",
                                   "0|1234ABCD}本子}2/3}http://b}7/供货商}正常"};

// Quantity and new stock are two ways to enter one movement, and the filled one gives the other
// from the previous stock. A sale subtracts and a purchase adds; the total is price times
// quantity. A sale that leaves 7 of 10 has moved 3 and totals 2 * 3 = 6.
void TestStockDocs::recompute_data() {
    QTest::addColumn<bool>("purchase");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("newStock");
    QTest::addColumn<QString>("wantQuantity");
    QTest::addColumn<QString>("wantNewStock");
    QTest::addColumn<QString>("total");
    // One row: price 2, previous stock 10.
    QTest::newRow("sale, new stock typed") << false << ""
                                           << "7"
                                           << "3"
                                           << "7"
                                           << "6";
    QTest::newRow("sale, quantity typed") << false << "3"
                                          << ""
                                          << "3"
                                          << "7"
                                          << "6";
    // A sale cannot raise the stock: 12 over 10 would mean a quantity of -2, so quantity and total
    // stay empty while the typed 12 is kept.
    QTest::newRow("sale, new stock above") << false << ""
                                           << "12"
                                           << ""
                                           << "12"
                                           << "";
    // Selling more than is there is still computed, 10 - 12 = -2, with the full total 2 * 12 = 24.
    // Shortage is reported separately, by shortOfStock.
    QTest::newRow("sale below zero") << false << "12"
                                     << ""
                                     << "12"
                                     << "-2"
                                     << "24";
    // The mirror case: 7 lies under the previous 10, so no purchase quantity can be derived.
    QTest::newRow("purchase, new stock below") << true << ""
                                               << "7"
                                               << ""
                                               << "7"
                                               << "";
    QTest::newRow("purchase, new stock typed") << true << ""
                                               << "15"
                                               << "5"
                                               << "15"
                                               << "10";
    QTest::newRow("purchase, quantity typed") << true << "4"
                                              << ""
                                              << "4"
                                              << "14"
                                              << "8";
    // No input gives an empty total, which is not the same as "0".
    QTest::newRow("nothing typed") << true << ""
                                   << ""
                                   << ""
                                   << ""
                                   << "";
    // 2.5 stays as typed but yields neither a new stock nor a total, because a quantity has to be
    // a whole number.
    QTest::newRow("fractional quantity") << true << "2.5"
                                         << ""
                                         << "2.5"
                                         << ""
                                         << "";
}

void TestStockDocs::recompute() {
    QFETCH(bool, purchase);
    QFETCH(QString, quantity);
    QFETCH(QString, newStock);
    QFETCH(QString, wantQuantity);
    QFETCH(QString, wantNewStock);
    QFETCH(QString, total);
    Rows rows{{"0A1B2C3D", "钢笔", "2", "10", quantity, newStock}};
    // The namespace is spelled out because the test slot of the same name hides the function
    // inside this class.
    const Recomputed r = stockdocs::recompute(rows, purchase);
    QCOMPARE(r.text(), total);
    QCOMPARE(rows.first().at(4), wantQuantity);
    QCOMPARE(rows.first().at(5), wantNewStock);
}

// A later row of an item starts from the new stock of its earlier row, not from the figure it came
// with. Row 0 leaves 10 - 3 = 7, so the 10 in row 2 is replaced by 7, and 7 - 2 = 5 remains. The
// total is 2*3 + 0.5*1 + 2*2 = 10.5.
void TestStockDocs::sameItemTwice() {
    Rows rows{{"0A1B2C3D", "钢笔", "2", "10", "3", ""},
              {"1234ABCD", "本子", "0.5", "4", "1", ""},
              {"0A1B2C3D", "钢笔", "2", "10", "2", ""}};
    const Recomputed sale = stockdocs::recompute(rows, false);
    QVERIFY(sale.complete);
    QCOMPARE(rows.at(2).at(3), QString("7"));
    QCOMPARE(rows.at(2).at(5), QString("5"));
    QCOMPARE(sale.text(), QString("10.5"));

    // A missing price stops the walk: no total, later rows untouched.
    Rows broken{{"0A1B2C3D", "钢笔", "", "10", "3", ""}, {"1234ABCD", "本子", "1", "4", "1", ""}};
    QCOMPARE(computedTotal(broken, true), QString());
    QVERIFY(stockdocs::recompute(broken, true).text().isEmpty());
    // Row 1 has a price, a stock and a quantity of its own, yet its new stock is still empty
    // because row 0 ended the walk.
    QCOMPARE(broken.at(1).at(5), QString());
}

void TestStockDocs::ordersIntoSale() {
    // After the header line, a stock line is the eight-character item number followed directly by
    // the stock: 10 for 钢笔 and 4 for 本子.
    QStringList stockLines{"000000000000000000", "0A1B2C3D10", "1234ABCD4"};
    StockFile stock(stockLines);
    OrderFields a;
    a.number = "202405061230451";
    a.created = "20240506";
    a.creator = "7";
    a.handler = "张三";
    a.buyer = "甲";
    a.courier = "顺丰";
    a.waybill = "SF1";
    a.freight = "8";
    a.total = "33";
    // An order line gives item number, price*quantity and name; 12.5 and 2 land in the price and
    // quantity cells.
    a.lines = {"0A1B2C3D 12.5*2 钢笔~0"};
    OrderFields b = a;
    b.number = "202405061230452";
    b.freight = "5.5";
    b.lines = {"0A1B2C3D 12.5*1 钢笔~0", "1234ABCD 3*2 本子~0"};

    Rows rows;
    QVERIFY(acceptsOrders(rows));
    appendOrder(rows, a, stock);
    QVERIFY(acceptsOrders(rows));
    appendOrder(rows, b, stock);
    // An order adds one row for itself and one for each of its lines: two rows from the first,
    // three from the second.
    QCOMPARE(rows.size(), 5);
    // The freight has to stay readable in cell 2, because recompute receives nothing but the rows
    // and takes it from there.
    QCOMPARE(rows.at(0), (Row{"导入:", "20240506:202405061230451 建单:7 经手:张三", "运费:8", "小结:33",
                              "快递:顺丰-SF1", "买家:甲"}));
    // Previous stock comes from the stock file; new stock stays empty until recompute runs.
    QCOMPARE(rows.at(1), (Row{"0A1B2C3D", "钢笔", "12.5", "10", "2", ""}));
    QCOMPARE(rows.at(2).at(0), QString("导入:"));
    // Both freights and every line; the second order's pen continues from the first order's stock.
    QCOMPARE(stockdocs::recompute(rows, false).text(), QString("57"));
    // The first order comes to 8 + 12.5*2 = 33, the second to 5.5 + 12.5*1 + 3*2 = 24, together
    // 57. The subtotal cells are not what is added: b still carries the 33 copied from a. For the
    // stock, 10 - 2 = 8 and then 8 - 1 = 7.
    QCOMPARE(rows.at(3).at(3), QString("8"));
    QCOMPARE(rows.at(3).at(5), QString("7"));
    QVERIFY(!cellsEditable(rows, false));

    // A document with product rows takes no orders.
    Rows products{{"0A1B2C3D", "钢笔", "2", "10", "1", ""}};
    QVERIFY(!acceptsOrders(products));
}

// The row starts with price 2, quantity 3 and new stock 7. A key is appended to the cell's text,
// and a change to quantity or new stock empties the other one, which leaves recompute a single
// source to work from.
void TestStockDocs::typing_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("keys");      // '<' stands for backspace
    QTest::addColumn<QStringList>("cells"); // price, quantity, new stock afterwards
    QTest::newRow("quantity clears new stock") << 4 << "12" << QStringList{"2", "312", ""};
    QTest::newRow("new stock clears quantity") << 5 << "9" << QStringList{"2", "", "79"};
    QTest::newRow("backspace empties the cell") << 4 << "<" << QStringList{"2", "", ""};
    // Kept as typed (posting refuses it) rather than silently turned into another number.
    QTest::newRow("dot kept in a quantity") << 4 << ".5" << QStringList{"2", "3.5", ""};
    // The second dot is dropped, so "7" grows to "7." and "7.5" and stays there.
    QTest::newRow("one dot in a new stock") << 5 << ".5." << QStringList{"2", "", "7.5"};
    // Backspace empties the cell, the dot is refused because nothing precedes it, and the 5 is
    // then accepted.
    QTest::newRow("no leading dot in a quantity") << 4 << "<.5" << QStringList{"2", "5", ""};
    // The text goes "2.", "2.5", refuses the second dot and ends as "2.55". A new price leaves
    // quantity and new stock alone.
    QTest::newRow("one dot in a price") << 2 << ".5.5" << QStringList{"2.55", "3", "7"};
    QTest::newRow("no leading dot in a price") << 2 << "<.5" << QStringList{"5", "3", "7"};
    // A refused key must not clear the neighbouring cell either: new stock 7 survives.
    QTest::newRow("letters refused") << 4 << "a" << QStringList{"2", "3", "7"};
    QTest::newRow("name column fixed") << 1 << "1" << QStringList{"2", "3", "7"};
}

void TestStockDocs::typing() {
    QFETCH(int, column);
    QFETCH(QString, keys);
    QFETCH(QStringList, cells);
    Rows rows{{"0A1B2C3D", "钢笔", "2", "10", "3", "7"}};
    for (QChar k : keys)
        typeIntoCell(rows, 0, column, k == u'<' ? QChar(u'\b') : k);
    QCOMPARE((QStringList{rows[0][2], rows[0][4], rows[0][5]}), cells);
    // Row 1 is outside this one-row document, so the call answers false and touches nothing.
    QVERIFY(!typeIntoCell(rows, 1, 4, u'1')); // past the document rows
}

// Only product rows count; a freight row's text and empty cells never block posting.
void TestStockDocs::notWholeRows() {
    const Rows rows{{"0A1B2C3D", "钢笔", "2", "10", "3", ""},
                    {"导入:", "", "运费:8.5", "", "", ""},
                    {"1234ABCD", "本子", "3", "4", "", "7.5"}};
    // Row 0 passes although its new stock is empty. Row 2 is caught by its new stock 7.5, even
    // with no quantity entered.
    QCOMPARE(firstNotWholeRow(rows), 2);
    QCOMPARE(firstNotWholeRow(rows.mid(0, 2)), -1);
    // The index counts from zero and the message from one, so 2 is shown as row 3.
    QCOMPARE(notWholeMessage(2), QString("第3行的数量或库存不是整数，请改正后再过账！"));
}

void TestStockDocs::shortOfStock() {
    // The same item twice counts once with both quantities; an order row and an empty quantity are skipped.
    const QList<Row> rows{
        {"K1111111", "订单", "", "", "", ""},      {"AAAAAAAA", "牛仔裤", "99", "0", "1", "-1"},
        {"BBBBBBBB", "帽子", "10", "5", "3", "2"}, {"BBBBBBBB", "帽子", "10", "2", "3", "-1"},
        {"CCCCCCCC", "围巾", "8", "4", "", ""},    {"DDDDDDDD", "手套", "8", "", "2", ""}};
    // DDDDDDDD has no entry, so the lookup returns empty text, which counts as a stock of 0.
    const QHash<QString, QString> stock{{"AAAAAAAA", "0"}, {"BBBBBBBB", "5"}, {"CCCCCCCC", "0"}};
    // Quantities are summed by item before comparing: 帽子 needs 3 + 3 = 6 of 5, though neither row
    // alone exceeds the stock. The 5 comes from the lookup, not from the previous stock of 2 in
    // the item's second row.
    const QStringList shortages =
        stockdocs::shortOfStock(rows, [&](const QString &i) { return stock.value(i); });
    QCOMPARE(shortages,
             (QStringList{"牛仔裤（库存 0，销售 1）", "帽子（库存 5，销售 6）", "手套（库存 0，销售 2）"}));
    QCOMPARE(stockdocs::shortOfStockQuestion({"牛仔裤（库存 0，销售 1）"}),
             QString("以下商品库存不足：牛仔裤（库存 0，销售 1），仍要过账吗？"));
    QVERIFY(
        stockdocs::shortOfStock(rows.mid(2, 1), [&](const QString &i) { return stock.value(i); }).isEmpty());
}

void TestStockDocs::addingRows_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("price"); // "" when refused
    // This row does not hinder adding 钢笔, but it makes 1234ABCD a duplicate.
    const Rows one{{"1234ABCD", "本子", "3", "4", "", ""}};
    const Rows fromOrder{{"导入:", "x", "运费:0", "小结:0", "快递:-", "买家:-"}};
    QTest::newRow("purchase price") << 1 << Rows() << "0A1B2C3D"
                                    << "5";
    QTest::newRow("sale price") << 2 << one << "0A1B2C3D"
                                << "12.5";
    // A typed number is matched in capitals, and the new row gets 0A1B2C3D.
    QTest::newRow("lower case") << 2 << Rows() << "0a1b2c3d"
                                << "12.5";
    QTest::newRow("no document") << 0 << Rows() << "0A1B2C3D"
                                 << "";
    QTest::newRow("not 8 characters") << 1 << Rows() << "0A1B2C3"
                                      << "";
    // The catalogue does hold 1234ABCD, so this refusal comes from the row that already lists it.
    QTest::newRow("already listed") << 1 << one << "1234ABCD"
                                    << "";
    QTest::newRow("unknown") << 1 << Rows() << "FFFFFFFF"
                             << "";
    QTest::newRow("made from orders") << 2 << fromOrder << "0A1B2C3D"
                                      << "";
}

void TestStockDocs::addingRows() {
    QFETCH(int, kind);
    QFETCH(Rows, rows);
    QFETCH(QString, typed);
    QFETCH(QString, price);
    QStringList products = kProducts;
    Catalogue catalogue(products);
    // The text after the item number may be negative; -3 goes into the row unchanged.
    QStringList stockLines{"000000000000000000", "0A1B2C3D-3"};
    StockFile stock(stockLines);
    const auto row = productRow(catalogue, stock, typed, kind, rows);
    QCOMPARE(row.has_value(), !price.isEmpty());
    if (row)
        QCOMPARE(*row, (Row{"0A1B2C3D", "钢笔", price, "-3", "", ""}));
}

// Stock figures are not exported: both cells go out as "*", and importLines fills them from the
// stock file it is given.
void TestStockDocs::odrRoundTrip() {
    const Rows posted{{"0A1B2C3D", "钢笔", "5", "10", "3", "13"},
                      {"1234ABCD", "本子", "2", "0", "4", "4"},
                      {"0A1B2C3D", "钢笔", "5", "13", "2", "15"}};
    const QStringList lines = exportLines(false, "33", "月初进货", posted);
    QCOMPARE(lines.first(), QString("0}33}月初进货"));
    QCOMPARE(lines.at(1), QString("0A1B2C3D}钢笔}5}*}3}*"));

    // Stock has moved since: previous and new stock follow the current stock file.
    QStringList stockLines{"000000000000000000", "0A1B2C3D20"};
    StockFile stock(stockLines);
    const Imported doc = importLines(lines, stock);
    QCOMPARE(doc.kind, int(Purchase));
    QCOMPARE(doc.amount, QString("33"));
    QCOMPARE(doc.remark, QString("月初进货"));
    // 钢笔 goes 20 + 3 = 23, and its second row picks up at 23 to reach 25. 本子 has no stock line and
    // starts from 0.
    QCOMPARE(doc.rows, (Rows{{"0A1B2C3D", "钢笔", "5", "20", "3", "23"},
                             {"1234ABCD", "本子", "2", "0", "4", "4"},
                             {"0A1B2C3D", "钢笔", "5", "23", "2", "25"}}));

    // A sale counts down; order rows come back cell for cell.
    const Rows sale{{"导入:", "20240506:1 建单:7 经手:0", "运费:8", "小结:33", "快递:顺丰-0", "买家:-"},
                    {"0A1B2C3D", "钢笔", "12.5", "10", "2", "8"}};
    const Imported back = importLines(exportLines(true, "33", "", sale), stock);
    QCOMPARE(back.kind, int(Sale));
    QCOMPARE(back.rows.at(0), sale.at(0));
    // The new stock is 20 - 2 = 18, not the 8 that was exported.
    QCOMPARE(back.rows.at(1), (Row{"0A1B2C3D", "钢笔", "12.5", "20", "2", "18"}));

    // A quantity that is no whole number leaves the new stock open.
    const Imported odd = importLines({"0}1}", "0A1B2C3D}钢笔}5}*}1.5}*"}, stock);
    QCOMPARE(odd.rows.first().at(5), QString());
}

void TestStockDocs::odrOtherRowsAsWritten() {
    // Stocks are worked out for product rows only: an order row's "*" stays, and does not take in a
    // cell of the row before it that holds "}" (the file it went to would read back different rows).
    QStringList stockLines{"000000000000000000"};
    const StockFile stock(stockLines);
    // The first row has seven parts for six cells; splitting stops at the sixth, which keeps "e}f"
    // whole.
    const Imported doc = importLines({"1}0}", "导入:}a}b}c}d}e}f", "导入:}x}y}*}1}*"}, stock);
    QCOMPARE(doc.rows, (Rows{{"导入:", "a", "b", "c", "d", "e}f"}, {"导入:", "x", "y", "*", "1", "*"}}));
    QCOMPARE(importLines(exportLines(true, doc.amount, doc.remark, doc.rows), stock).rows, doc.rows);
}

void TestStockDocs::odrNames() {
    QCOMPARE(odrFileName("/tmp/a"), QString("/tmp/a.odr"));
    QCOMPARE(odrFileName("/tmp/a.odr"), QString("/tmp/a.odr"));
    QCOMPARE(odrFileName("/tmp/a.odr.odr"), QString("/tmp/a.odr"));
}

// A reversed document is worded like the kind it reverses, and without a kind neutral captions
// appear.
void TestStockDocs::headers() {
    QCOMPARE(gridHeaders(Sale).mid(1, 1), QStringList{"商品名称（销售单）"});
    QCOMPARE(gridHeaders(PurchaseReversed).at(4), QString("进货数量"));
    QCOMPARE(gridHeaders(NoKind).at(4), QString("操作数量"));
    QCOMPARE(amountCaption(Purchase), QString("实付总价："));
    QCOMPARE(amountCaption(SaleReversed), QString("实收总价："));
    QCOMPARE(amountCaption(NoKind), QString("实收实付："));
}

// badLine 0 means accepted. Otherwise it counts lines from one: the header is 1, the good 本子 row 2
// and the tested row 3.
void TestStockDocs::odrRefusesBadItemNumbers_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("badLine");
    QTest::newRow("item number") << "0A1B2C3D}钢笔}5}*}1}*" << 0;
    QTest::newRow("order row") << "导入:}x}运费:0}小结:0}快递:-}买家:-" << 0;
    // This has exactly eight characters, so a length check would let it through; the characters
    // themselves have to be checked.
    QTest::newRow("a path") << "../../ab}钢笔}5}*}1}*" << 3;
    // A number typed by hand is raised to capitals, but one in a file is refused as it stands.
    QTest::newRow("lower case") << "0a1b2c3d}钢笔}5}*}1}*" << 3;
    QTest::newRow("seven characters") << "0A1B2C3}钢笔}5}*}1}*" << 3;
}

void TestStockDocs::odrRefusesBadItemNumbers() {
    QFETCH(QString, row);
    QFETCH(int, badLine);
    QStringList stockLines{"000000000000000000"};
    const Imported doc = importLines({"0}1}", "1234ABCD}本子}2}*}1}*", row}, StockFile(stockLines));
    QCOMPARE(doc.badLine, badLine);
    // One bad row empties the result, the valid 本子 row included, so half a document is never
    // imported here.
    QCOMPARE(doc.rows.size(), badLine ? 0 : 2);
}

void TestStockDocs::counterDocumentOfAReversal() {
    // A sale made from an order, with the same item on two lines: one purchase row per item.
    const QList<Row> reversed{{"导入:", "20270101:1 建单:1 经手:1", "运费:0", "小结:9", "快递:-", "买家:x"},
                              {"0A1B2C3D", "钢笔", "2", "10", "3", "7"},
                              {"1234ABCD", "本子", "1", "0", "1", "-1"},
                              {"0A1B2C3D", "钢笔", "2", "7", "2", "5"}};
    QStringList lines{"000000000000000000", "0A1B2C3D5", "1234ABCD-1"};
    // The order row is dropped and the 钢笔 rows merge to 3 + 2 = 5. Previous stock is the current 5
    // and -1 from the stock file, not the figures in the reversed rows, and new stock is left for
    // recompute.
    const QList<Row> rows = counterRows(reversed, StockFile(lines));
    QCOMPARE(rows,
             (QList<Row>{{"0A1B2C3D", "钢笔", "2", "5", "5", ""}, {"1234ABCD", "本子", "1", "-1", "1", ""}}));
    // Undoing a sale brings goods back in, hence a purchase, and the other way round.
    QCOMPARE(counterKind(SaleReversed), int(Purchase));
    QCOMPARE(counterKind(PurchaseReversed), int(Sale));
}

// Runs the slots under a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestStockDocs)
#include "tst_stockdocs.moc"
