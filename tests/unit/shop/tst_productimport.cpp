// Products from spreadsheet files: the file kinds sellers bring, the column guess, the row checks and
// the one-step write through the shop model.

#include "shop/catalogue.h"
#include "shop/productimport.h"
#include "shop/productsearch.h"
#include "shop/shopmodel.h"
#include "storage/ansi.h"
#include "storage/textfile.h"
#include "templates/engine.h"

#include <QDir>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An entry is the category id, a bar and the name. This one is both the target category in the
// options and the input to ItemNumber, so a test can work out the number an imported product will
// get, as long as it passes the same entry.
const QString kEntry = QStringLiteral("3|文具");

// QStringEncoder writes no byte order mark unless asked to, so FF FE is put in front by hand. With
// bom false the data starts straight with the text, and the reader has to recognise UTF-16 from
// the bytes alone.
QByteArray utf16le(const QString &text, bool bom = true) {
    return (bom ? QByteArray("\xFF\xFE") : QByteArray()) + QStringEncoder(QStringEncoder::Utf16LE)(text);
}

// The platform's export: version row, field keys, titles, then products (a description with a break).
QString platformExport() {
    // The product spans two physical lines because the break sits inside the quoted description,
    // yet it must come out as one row. Its last cell is a quoted empty string, so the item number
    // column exists but holds nothing.
    return QStringLiteral("version 1.00\n"
                          "title\tprice\tnum\tdescription\touter_id\n"
                          "宝贝名称\t宝贝价格\t宝贝数量\t宝贝描述\t商家编码\n"
                          "\"羊毛围巾\"\t88\t5\t\"<p>柔软\n保暖</p>\"\t\"\"\n");
}

// Takes the list by pointer, so the caller's list has to live until planImport has returned. The
// callers each pass a local of their own test.
ImportContext context(const QStringList *products) {
    ImportContext c;
    c.products = products;
    // The trailing plus marks an entry that takes no products: the "closed category" row names it
    // and expects a refusal.
    c.categories = {QStringLiteral("0|未分类商品"), kEntry, QStringLiteral("5|批发+")};
    c.rights = {3, 3, QStringLiteral("0"), false};
    c.shopName = QStringLiteral("本店");
    return c;
}

ImportOptions options(const ImportTable &table) {
    ImportOptions o;
    o.columns = guessColumns(table.titles);
    o.targetCategory = kEntry;
    o.defaultPurchasePrice = QStringLiteral("0");
    o.defaultWebAddress = QStringLiteral("http://shop.example/");
    return o;
}

} // namespace

// Qt Test runs a slot once for each row its _data partner adds, and a slot without a partner once.
// The tests that write files each make their own temporary folder, so no test depends on what
// another left behind or on the order of the slots.
class TestProductImport : public QObject {
    Q_OBJECT
private slots:
    void readsEveryFileKind_data();
    void readsEveryFileKind();
    void guessesColumnsFromTitles_data();
    void guessesColumnsFromTitles();
    void refusesRowsWithReasons_data();
    void refusesRowsWithReasons();
    void refusesOverlongText();
    void writesProductsLinesAndStockTogether();
    void failedStockWriteLeavesShopAsItWas();
    void importedCatalogueFoundAtOnce();
    void updatesExistingProductsByItemNumber();
    void descriptionBecomesFreeCodeSection();
};

void TestProductImport::readsEveryFileKind_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");  // first row's name cell
    QTest::addColumn<QString>("price"); // its sale price
    QTest::addColumn<bool>("platform");
    // The name is quoted because it contains the separator. Splitting at each comma would cut it
    // in two and put the second half of the name where the price is expected.
    const QString csv = QStringLiteral("名称,售价\r\n\"钢笔, 黑色\",12.5\r\n");
    QTest::newRow("utf-8 with bom, comma") << QByteArray("\xEF\xBB\xBF") + csv.toUtf8() << "钢笔, 黑色"
                                           << "12.5" << false;
    QTest::newRow("utf-8, tab") << QStringLiteral("名称\t售价\n铅笔\t2\n").toUtf8() << "铅笔"
                                << "2" << false;
    // Neither the encoding nor the separator is announced here: the text is in the ANSI encoding
    // without a mark, and the separator is a semicolon.
    QTest::newRow("gbk, semicolon") << ansi::fromUnicode(QStringLiteral("名称;售价\r\n橡皮;1\r\n")) << "橡皮"
                                    << "1" << false;
    QTest::newRow("utf-16 with bom") << utf16le(QStringLiteral("名称\t售价\r\n尺子\t3\r\n")) << "尺子"
                                     << "3" << false;
    QTest::newRow("utf-16 without bom")
        << utf16le(QStringLiteral("名称\t售价\r\n尺子\t3\r\n"), false) << "尺子"
        << "3" << false;
    // Inside quotes a doubled quote stands for one, and the CR LF pair is expected back as a
    // single LF. The first data row therefore runs over two lines and still gives one name and the
    // price 4.
    QTest::newRow("quoted break and quote")
        << QStringLiteral("名称,售价\n\"大号\r\n\"\"特价\"\"本\",4\n").toUtf8() << "大号\n\"特价\"本"
        << "4" << false;
    // The only kind with the platform flag set. Its version row and field keys must not be counted
    // as products, or the row count of 1 would fail.
    QTest::newRow("platform export") << utf16le(platformExport()) << "羊毛围巾"
                                     << "88" << true;
}

void TestProductImport::readsEveryFileKind() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, price);
    QFETCH(bool, platform);
    const ImportTable table = importTable(bytes);
    QCOMPARE(table.platformExport, platform);
    // Has to come before rows[0] is read: a failed QCOMPARE leaves the test function, so an empty
    // table is reported and not indexed.
    QCOMPARE(table.rows.size(), 1);
    const QList<ImportField> columns = guessColumns(table.titles);
    // Cells are looked up through the guessed columns, which ties the reader and the guess
    // together. If the guess misses a field, indexOf gives -1 and value() returns an empty cell,
    // so the test fails on the comparison.
    QCOMPARE(table.rows[0].value(columns.indexOf(ImportField::Name)), name);
    QCOMPARE(table.rows[0].value(columns.indexOf(ImportField::SalePrice)), price);
}

void TestProductImport::guessesColumnsFromTitles_data() {
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<ImportField>>("fields");
    using F = ImportField;
    // The result has one field per title, in the order of the titles. The two price titles must be
    // kept apart: 单件进价 is the purchase price and 售价 the sale price.
    QTest::newRow("our export") << QStringList{"货号",     "商品名称", "单件进价", "售价", "分类",
                                               "网页地址", "供货",     "备注",     "库存", "扫描码"}
                                << QList<F>{F::ItemNo,   F::Name,       F::PurchasePrice, F::SalePrice,
                                            F::Category, F::WebAddress, F::Supplier,      F::Remark,
                                            F::Stock,    F::ScanCode};
    QTest::newRow("platform titles") << QStringList{"宝贝名称", "宝贝类目", "宝贝价格",
                                                    "宝贝数量", "宝贝描述", "商家编码"}
                                     << QList<F>{F::Name,  F::Ignore,      F::SalePrice,
                                                 F::Stock, F::Description, F::ItemNo};
    // An exact title wins over a title that only contains the word; a field is taken once.
    QTest::newRow("exact first") << QStringList{"名称备注", "名称", "价格", "价格2", " Price "}
                                 << QList<F>{F::Remark, F::Name, F::SalePrice, F::Ignore, F::Ignore};
}

void TestProductImport::guessesColumnsFromTitles() {
    QFETCH(QStringList, titles);
    QFETCH(QList<ImportField>, fields);
    QCOMPARE(guessColumns(titles), fields);
}

void TestProductImport::refusesRowsWithReasons_data() {
    // Each row is one line of a file under the titles name, price, category and stock. An empty
    // reason means the row must be accepted; otherwise the text must occur in the reason given.
    QTest::addColumn<QString>("row"); // name,price,category,stock
    QTest::addColumn<QString>("reason");
    QTest::newRow("accepted") << "台灯,30,,7"
                              << "";
    // The closing brace separates the fields of a stored record, so a name holding one would shift
    // the fields behind it.
    QTest::newRow("reserved brace") << "台}灯,30,,"
                                    << "保留字符";
    // The slash divides purchase price and sale price within a record, as in 1/2, which is why it
    // is reserved as well.
    QTest::newRow("reserved slash in price") << "台灯,3/0,,"
                                             << "保留字符";
    // Titles are measured in bytes with 2 for a Chinese character: 30 × 2 + 1 = 61 is one too
    // many, while the 60 bytes of the next row still pass.
    QTest::newRow("61 bytes") << QString(30, QChar(u'灯')) + "x,30,,"
                              << "标题过长";
    QTest::newRow("60 bytes") << QString(30, QChar(u'灯')) + ",30,,"
                              << "";
    // The second character is a capital letter O, not a zero.
    QTest::newRow("letters in price") << "台灯,3O,,"
                                      << "售价不是数字";
    QTest::newRow("two dots") << "台灯,3.0.1,,"
                              << "售价不是数字";
    QTest::newRow("stock not a number") << "台灯,30,,七"
                                        << "库存不是整数";
    // Stock has to be a whole number but may be below zero.
    QTest::newRow("negative stock") << "台灯,30,,-2"
                                    << "";
    QTest::newRow("unknown category") << "台灯,30,家具,"
                                      << "没有这个分类";
    // The cell holds the bare name, without the id and bar of the entry 3|文具, and must still find
    // it.
    QTest::newRow("category by name") << "台灯,30,文具,"
                                      << "";
    QTest::newRow("closed category") << "台灯,30,批发+,"
                                     << "此分类不能添加";
    QTest::newRow("no price") << "台灯,,,"
                              << "缺少售价";
    QTest::newRow("existing product") << "钢笔,30,,"
                                      << "同名商品已存在";
    // The quotes make the break part of the name, so the row is read as one product and is refused
    // for its content.
    QTest::newRow("line break") << "\"台\n灯\",30,,"
                                << "换行";
    QTest::newRow("emoji, quotes and dollar") << "\"😀 \"\"台灯\"\" $5\",30,,"
                                              << "";
}

void TestProductImport::refusesRowsWithReasons() {
    QFETCH(QString, row);
    QFETCH(QString, reason);
    // A record is category id, item number, name, purchase/sale price, address, owner part and
    // remark. The number is worked out from the same name and category an imported 钢笔 would get,
    // so the "existing product" row meets a real duplicate.
    const QStringList products{QStringLiteral("3|") + ItemNumber(QStringLiteral("钢笔"), kEntry) +
                               QStringLiteral("}钢笔}1/2}http://x}0/s}正常")};
    const ImportTable table = importTable(("名称,售价,分类,库存\n" + row + "\n").toUtf8());
    const ImportPlan plan = planImport(table, options(table), context(&products));
    if (reason.isEmpty()) {
        QCOMPARE(plan.refused.size(), 0);
        QCOMPARE(plan.products.size(), 1);
    } else {
        QCOMPARE(plan.products.size(), 0);
        QCOMPARE(plan.refused.size(), 1);
        // Rows are counted as in the spreadsheet, with the titles as row 1, so the first product
        // is row 2.
        QCOMPARE(plan.refused[0].row, 2);
        QVERIFY2(plan.refused[0].reason.contains(reason), qPrintable(plan.refused[0].reason));
    }
}

// The same byte limits as the product panel: an imported product must be one an upload can carry.
void TestProductImport::refusesOverlongText() {
    const QString fire = QStringLiteral("🔥");
    const QString rows = "台灯1,3," + fire.repeated(250) + ",http://x/" + QString(2039, u'a') + "\n" +
                         "台灯2,3," + fire.repeated(250) + "a,http://x\n" + "台灯3,3,正常,http://x/" +
                         QString(2040, u'a') + "\n";
    const QStringList products;
    const ImportTable table = importTable(("名称,售价,备注,网页地址\n" + rows).toUtf8());
    const ImportPlan plan = planImport(table, options(table), context(&products));
    QCOMPARE(plan.products.size(), 1);
    QCOMPARE(plan.refused.size(), 2);
    // Refusals are listed in the order of the file: the remark of row 3 first, then the address of
    // row 4.
    QCOMPARE(plan.refused[0].reason,
             QStringLiteral("“备注”过长：最多 1000 字节（汉字占 2 字节，表情等特殊字符占 4 字节）"));
    QVERIFY2(plan.refused[1].reason.startsWith(QStringLiteral("“网页地址”过长：最多 2048 字节")),
             qPrintable(plan.refused[1].reason));
}

void TestProductImport::writesProductsLinesAndStockTogether() {
    QTemporaryDir dir;
    ShopModel shop(dir.path() + u'/');
    shop.session().rights = {3, 3, 3, 1};
    shop.session().workAccount = QStringLiteral("1");
    shop.setStock({QStringLiteral("000000000000000000")});
    // The ruler stands on rows 2 and 3, so the file contradicts the one-product-per-name rule by
    // itself, with no stored product involved. The compass has an empty stock cell, which is no
    // reason to refuse it.
    const ImportTable table =
        importTable(QStringLiteral("名称,售价,库存\n尺子,3,4\n尺子,3,4\n圆规,9,\n").toUtf8());
    const ImportPlan plan = planImport(table, options(table), shop.importContext());
    // The message uses value(0) because the refused list may be empty; it then gives a default
    // entry where an index would be out of range.
    QVERIFY2(plan.products.size() == 2, qPrintable(plan.refused.value(0).reason));
    QCOMPARE(plan.refused.size(), 1);
    // The reason has to name the row the second ruler collides with, which is row 2, not its own
    // row 3.
    QVERIFY(plan.refused[0].reason.contains(QStringLiteral("第2行")));
    QCOMPARE(shop.importProducts(plan), ImportOutcome::Done);

    const QString ruler = ItemNumber(QStringLiteral("尺子"), kEntry);
    QCOMPARE(shop.products().size(), 2);
    QVERIFY(shop.productIndex(ruler) >= 0);
    QCOMPARE(shop.stockOf(ruler), QStringLiteral("4"));
    const QStringList pending = readTextLines(shop.workspace().pendingFile());
    QCOMPARE(pending.size(), 3); // two adds and the stock line
    // An add is logged as 0, the item number, the work account, an ampersand and the full record.
    // The 1 before the ampersand is the account set above.
    QVERIFY(pending.contains(u'0' + ruler + u'1' + u'&' + shop.products().at(shop.productIndex(ruler))));
    QCOMPARE(pending.last(), QStringLiteral("9"));
    // A line of the stock file is the item number directly followed by the amount.
    QVERIFY(readTextLines(shop.workspace().stockFile()).contains(ruler + u'4'));
}

// A catalogue taken in is searched through a finished index the moment the import returns, as a
// search typed right after it would otherwise wait for the index to be built.
void TestProductImport::importedCatalogueFoundAtOnce() {
    QTemporaryDir dir;
    ShopModel shop(dir.path() + u'/');
    shop.session().rights = {3, 3, 3, 1};
    QString rows = QStringLiteral("名称,售价\n");
    // Each name carries its own number, so no two rows collide and all 3000 are accepted. The
    // price runs from 1 to 90 and is never zero.
    for (int i = 0; i < 3000; ++i)
        rows += QStringLiteral("钢笔%1号,%2\n").arg(i).arg(i % 90 + 1);
    const ImportTable table = importTable(rows.toUtf8());
    const ImportPlan plan = planImport(table, options(table), shop.importContext());
    QCOMPARE(plan.products.size(), 3000);
    QCOMPARE(shop.importProducts(plan), ImportOutcome::Done);
    // Checked before the first search, since a search could itself complete the index and hide
    // that the import had not.
    QVERIFY(!shop.searchIndexBuilding());
    QVERIFY(shop.productSearch().isIndexComplete());
    // One query for plain text with digits, one for the pinyin initials of 钢笔 and one for a single
    // character that is in each name.
    for (const QString &query : {QStringLiteral("钢笔12"), QStringLiteral("GB"), QStringLiteral("号")}) {
        QList<qsizetype> expected;
        for (qsizetype i = 0; i < shop.products().size(); ++i)
            if (ProductSearch::recordMatches(shop.products().at(i), query))
                expected << i;
        // Without this, a search that finds nothing would agree with an empty expectation and
        // prove nothing.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(shop.productSearch().search(query), expected);
    }
}

void TestProductImport::failedStockWriteLeavesShopAsItWas() {
    QTemporaryDir dir;
    ShopModel shop(dir.path() + u'/');
    shop.session().rights = {3, 3, 3, 1};
    // The old line is put both in the file and in memory, so the checks at the end can tell
    // whether either was touched by the import that failed.
    QVERIFY(saveTextFile(shop.workspace().pendingFile(), {QStringLiteral("old")}));
    shop.setPending({QStringLiteral("old")});
    QVERIFY(
        QDir().mkpath(shop.workspace().stockFile())); // a folder where the file should be: the write fails
    const ImportTable table = importTable(QStringLiteral("名称,售价,库存\n尺子,3,4\n").toUtf8());
    const ImportPlan plan = planImport(table, options(table), shop.importContext());
    // The plan itself must be good, so that SaveFailed can come only from the write and not from a
    // refused row.
    QCOMPARE(plan.products.size(), 1);
    QCOMPARE(shop.importProducts(plan), ImportOutcome::SaveFailed);
    QVERIFY(shop.products().isEmpty());
    QCOMPARE(shop.pending(), QStringList{"old"});
    QCOMPARE(readTextLines(shop.workspace().pendingFile()), QStringList{"old"});
}

void TestProductImport::updatesExistingProductsByItemNumber() {
    QTemporaryDir dir;
    ShopModel shop(dir.path() + u'/');
    shop.session().rights = {3, 3, 2, 1};
    // The pen's record names anna as its owner and the ink's names bob, so only the pen belongs to
    // this account.
    shop.session().workAccount = QStringLiteral("anna");
    const QString pen = ItemNumber(QStringLiteral("钢笔"), kEntry);
    const QString ink = ItemNumber(QStringLiteral("墨水"), kEntry);
    QStringList records{QStringLiteral("3|") + pen +
                            QStringLiteral("}钢笔}1/2}http://x}[0A0B0C0D]anna/s}正常"),
                        QStringLiteral("3|") + ink + QStringLiteral("}墨水}1/2}http://x}bob/s}正常")};
    Catalogue(records).setRecords(records);
    shop.setProducts(records);
    // The file has no name column: products are found by item number alone. The pen's number is
    // given in lower case and must still match, while the record keeps it as stored.
    const ImportTable table =
        importTable(QStringLiteral("货号,售价,库存\n%1,25,6\n%2,9,\n").arg(pen.toLower(), ink).toUtf8());
    ImportOptions o = options(table);
    // With the options left as they are, a row for a product that is already there is refused, as
    // the "existing product" row shows.
    o.updateExisting = true;
    const ImportPlan plan = planImport(table, o, shop.importContext());
    QVERIFY2(plan.updates() == 1, qPrintable(plan.refused.value(0).reason));
    QCOMPARE(plan.refused.size(), 1); // bob's product, under the own-records restriction
    QVERIFY(plan.refused[0].reason.contains(QStringLiteral("自己")));
    QCOMPARE(shop.importProducts(plan), ImportOutcome::Done);
    // Only the sale price moves, from 2 to 25. The purchase price, address, scan code, owner and
    // remark have no column in the file and must survive.
    const QString record =
        QStringLiteral("3|") + pen + QStringLiteral("}钢笔}1/25}http://x}[0A0B0C0D]anna/s}正常");
    QCOMPARE(shop.products().at(shop.productIndex(pen)), record);
    // A change is logged like an add but starts with 1 instead of 0, and carries the whole new
    // record.
    QCOMPARE(shop.pending(), QStringList{u'1' + pen + QStringLiteral("anna&") + record});
    QCOMPARE(shop.stockOf(pen), QStringLiteral("6"));
}

void TestProductImport::descriptionBecomesFreeCodeSection() {
    QTemporaryDir dir;
    const QString ws = dir.path() + u'/';
    const ImportTable table = importTable(utf16le(platformExport()));
    const QStringList none;
    const ImportPlan plan = planImport(table, options(table), context(&none));
    QCOMPARE(plan.products.size(), 1);
    // The pages must be written before the engine below is asked, as it reads them from the same
    // workspace folder.
    QCOMPARE(writeDescriptionPages(ws, plan, QStringLiteral("0102030405")), 0);
    // The export's item number cell is empty, so the number is taken from the plan.
    const QString item = plan.products[0].itemNo;
    // The line break within the description is gone from the page, while its markup comes through
    // unescaped.
    QCOMPARE(TemplateEngine(ws).RenderDescription(item, false), QStringLiteral("<p>柔软保暖</p>"));
    QCOMPARE(plan.products[0].stock, 5);
}

// Runs on QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestProductImport)
#include "tst_productimport.moc"
