/*
 * Checks the text that the shop's print jobs are made of: receipts, sale and purchase documents,
 * and stock lists. Receipt and document tests build lines from fixed input, pass them through
 * writeJob and compare the bytes read back with the expected text in GBK, so line order, line ends
 * and encoding are all covered. Discount, colour and stock list tests compare the returned strings
 * directly. The receipt tests start from one shared order and change the fields under test.
 */
#include "shop/printjobs.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace printjobs;

// Qt Test runs a slot named like receiptBytes_data first, then calls receiptBytes once for each
// row it added. The column names and types in the _data slot must match the QFETCH calls in its
// partner.
class TestPrintJobs : public QObject {
    Q_OBJECT
private slots:
    void receiptBytes_data();
    void receiptBytes();
    void receiptDiscount_data();
    void receiptDiscount();
    void colours_data();
    void colours();
    void saleDocumentBytes();
    void stockListFilter_data();
    void stockListFilter();
};

// Expected texts are written as Unicode literals, so they have to be encoded before they can be
// compared with the raw bytes of a job file.
static QByteArray gbk(const QString &text) {
    QStringEncoder enc("GBK");
    return enc.encode(text);
}

// Returns the raw bytes of the job file. A failed write gives a text that matches no expected job,
// so the caller's comparison fails and shows the reason. The directory is declared before the
// file, so the file is closed before the directory is removed.
static QByteArray written(const QStringList &lines) {
    QTemporaryDir dir;
    const QString path = dir.filePath("job");
    if (!writeJob(path, lines))
        return "write failed";
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Goods and freight add up to the total: 12.5*2 + 3*1 + 10 = 38. Total and computedTotal therefore
// agree and the discount line reads 0 unless a test changes one of them. In each goods line the
// text after ~ is the note.
static ReceiptInput order() {
    ReceiptInput in;
    in.order.number = "202405061230451";
    in.order.created = "20240506";
    in.order.buyer = "买家甲";
    in.order.lines = {"0A1B2C3D 12.5*2 钢笔~红色", "1234ABCD 3*1 本子~0"};
    in.order.recipient = "李四";
    in.order.phone = "13800000000";
    in.order.address = "北京市海淀区";
    in.order.handler = "王五";
    in.order.freight = "10";
    in.order.total = "38";
    in.computedTotal = "38";
    in.merchant = "10001";
    in.vendorSite = "http://shop.example/";
    return in;
}

// The digits after the printer name switch parts of the receipt. In these rows a first digit of 1
// adds the leading 0| line, a third digit of 1 turns the goods lines from L| into B|, and the jobs
// whose middle digit is 1 end with R|.
void TestPrintJobs::receiptBytes_data() {
    QTest::addColumn<QString>("prt");
    QTest::addColumn<bool>("stub");
    QTest::addColumn<QString>("merchant");
    QTest::addColumn<QString>("expected");
    // A line without a note ("0", the field's empty state) prints no brackets.
    const QString items = "L|钢笔\r\nL|12.5*2 [红色]\r\nL|本子\r\nL|3*1\r\n";
    const QString tail = "T|20240506\r\nL|买家:买家甲\r\nL|邮费:10\r\nF|折扣:0\r\nL|总价:38 元\r\n";
    QTest::newRow("plain: no header, footer lines, cut short")
        << "PDF|000\r\n某某店购物小票\r\n欢迎再来\r\n"
        << false << "10001"
        << "PDF\r\n-|\r\nC|某某店购物小票\r\n-|\r\nL|编号:202405061230451\r\n" + items + tail +
               "B|欢迎再来\r\n-|\r\n";
    // The replacement works on a copy because items is const and the next row needs it with L|
    // again. With an empty merchant, two C| lines, the second holding vendorSite, come before the
    // end.
    QTest::newRow("header, footer, wrapped, no merchant")
        << "PDF|111\r\n小票\r\n行1\r\n行2\r\n"
        << false << ""
        << "PDF\r\n0|\r\n-|\r\nC|小票\r\n-|\r\nL|编号:202405061230451\r\n" +
               QString(items).replace("L|", "B|") + tail +
               "B|行1\r\nB|行2\r\n-|\r\nC|Quillmart\r\nC|http://shop.example/\r\nR|.\r\n";
    QTest::newRow("merchant stub: recipient block instead of the footer lines")
        << "PDF|010\r\n小票\r\n不印这行\r\n"
        << true << "10001"
        << "PDF\r\n-|\r\nC|小票\r\nT|商户存根\r\nL|编号:202405061230451\r\n" + items + tail +
               "-|\r\nL|姓名:李四\r\nL|电话:13800000000\r\nB|地址:北京市海淀区\r\nL|经手:王五\r\n-|\r\nR|."
               "\r\n";
}

void TestPrintJobs::receiptBytes() {
    QFETCH(QString, prt);
    QFETCH(bool, stub);
    QFETCH(QString, merchant);
    QFETCH(QString, expected);
    ReceiptInput in = order();
    in.merchantStub = stub;
    in.merchant = merchant;
    // Splitting text that ends in a line break leaves an empty last element. Taking as many
    // elements as there are breaks drops it: three breaks give four pieces, of which three are
    // kept.
    const ReceiptSettings s = parseReceiptSettings(prt.split("\r\n").mid(0, prt.count("\r\n")));
    QCOMPARE(written(receiptLines(s, in)), gbk(expected));
}

// The discount is the total minus the computed total, so a reduction is negative: 30 - 38 gives
// -8, and 38.5 - 38 gives 0.5 without padding zeros.
void TestPrintJobs::receiptDiscount_data() {
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("computed");
    QTest::addColumn<QString>("line");
    QTest::newRow("equal") << "38"
                           << "38"
                           << "F|折扣:0";
    QTest::newRow("below the computed total") << "30"
                                              << "38"
                                              << "F|折扣:-8";
    QTest::newRow("fraction") << "38.5"
                              << "38"
                              << "F|折扣:0.5";
}

void TestPrintJobs::receiptDiscount() {
    QFETCH(QString, total);
    QFETCH(QString, computed);
    QFETCH(QString, line);
    ReceiptInput in = order();
    in.order.total = total;
    in.computedTotal = computed;
    // Two settings lines are enough here: the printer with its switches, then the title, with no
    // footer lines after it.
    const QStringList lines = receiptLines(parseReceiptSettings({"P|000", "t"}), in);
    QVERIFY(lines.contains(line));
}

void TestPrintJobs::colours_data() {
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("text");
    QTest::newRow("black") << QColor(Qt::black) << "clBlack";
    QTest::newRow("cream") << QColor(255, 251, 240) << "clCream";
    QTest::newRow("red") << QColor(255, 0, 0) << "clRed";
    QTest::newRow("navy") << QColor(0, 0, 128) << "clNavy";
    // A colour without a name is written as $00 followed by blue, green and red in hex. Red 12,
    // green 34 and blue AB become $00AB3412, the reverse of the usual RGB order.
    QTest::newRow("no name: blue green red") << QColor(0x12, 0x34, 0xAB) << "$00AB3412";
}

void TestPrintJobs::colours() {
    QFETCH(QColor, colour);
    QFETCH(QString, text);
    QCOMPARE(colourText(colour), text);
    // Parsing the text must give back the same colour, for named and hex forms alike.
    QCOMPARE(parseColourText(text), colour);
}

void TestPrintJobs::saleDocumentBytes() {
    SheetLayout layout;
    layout.printer = "PDF";
    layout.rows = "12";
    layout.fill = QColor(0x12, 0x34, 0xAB);
    // A row starting with an order cell heads the goods rows that follow it. In its freight and
    // subtotal cells the label and the amount become separate cells (运费:10 prints as 运费:}10),
    // while the order number cell stays whole although it has a colon too.
    const QList<QStringList> rows = {
        {"导入:202405061230451", "买家甲", "运费:10", "小结:38"},
        {"0A1B2C3D", "钢笔", "12.5", "5", "2", "3"},
        {"导入:202405061230452", "买家乙", "运费:0", "小结:3"},
        {"1234ABCD", "本子", "3", "9", "1", "8"},
    };
    // The stamp is taken from the start of the text, with the year widened from 24 to 2024. The
    // invalid QDateTime shows that the clock argument is not used when the text has a time; an
    // empty text falls back to it, as checked below.
    const QString stamp = sheetStamp("24/05/06 12:30:45 guest 销售单", QDateTime());
    const QStringList lines = sheetLines(layout, documentHeader(false, true), stamp, documentRows(rows),
                                         documentFooter(false, "现金", "41", "40"));
    QCOMPARE(written(lines), gbk("PDF\r\n12\r\n0\r\n$00AB3412\r\nclBlack\r\n"
                                 "商品货号}商品名称（销售单 红字反冲 ）}售价}前库存}数量}现库存\r\n"
                                 "2024/05/06 12:30:45\r\n"
                                 "导入:202405061230451}买家甲}运费:}10}小结:}38\r\n"
                                 "0A1B2C3D}钢笔}12.5}5}2}3\r\n"
                                 "导入:202405061230452}买家乙}运费:}0}小结:}3\r\n"
                                 "1234ABCD}本子}3}9}1}8\r\n"
                                 "备注:}现金}结算:}41}实收:}40\r\n"));
    QCOMPARE(sheetStamp(QString(), QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6))),
             QString("2026/02/03 04:05:06"));
    QCOMPARE(documentHeader(true, false), QString("商品货号}商品名称（进货单）}进价}前库存}数量}现库存"));
}

// The chosen number is an index into filters, not a category id: index 3 is the entry "2|食品",
// which selects records of category 2. Without the purchase right the purchase price prints as a
// dash. Each row ends in an empty cell for the count made by hand.
void TestPrintJobs::stockListFilter_data() {
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("purchase");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("rows");
    const QStringList filters{"所有分类", "0|未分类", "1|文具", "2|食品"};
    QTest::newRow("all, purchase price shown")
        << filters << 0 << true << "商品货号}商品名称（所有分类 - 库存单）}进价}售价}库存}盘点"
        << QStringList{"AAAAAAAA}笔}1}2}5}", "BBBBBBBB}糖}3}4}0}", "CCCCCCCC}怪}5}6}7}"};
    QTest::newRow("uncategorised: ids no later entry names")
        << filters << 1 << false << "商品货号}商品名称（未分类 - 库存单）}进价}售价}库存}盘点"
        << QStringList{"CCCCCCCC}怪}-}6}7}"};
    // With no named category after it, the uncategorised entry has nothing to exclude, so records
    // of categories 1, 2 and 12 all appear.
    QTest::newRow("uncategorised alone takes everything")
        << QStringList{"所有分类", "0|未分类"} << 1 << false
        << "商品货号}商品名称（未分类 - 库存单）}进价}售价}库存}盘点"
        << QStringList{"AAAAAAAA}笔}-}2}5}", "BBBBBBBB}糖}-}4}0}", "CCCCCCCC}怪}-}6}7}"};
    QTest::newRow("one category") << filters << 3 << false
                                  << "商品货号}商品名称（食品 - 库存单）}进价}售价}库存}盘点"
                                  << QStringList{"BBBBBBBB}糖}-}4}0}"};
}

void TestPrintJobs::stockListFilter() {
    QFETCH(QStringList, filters);
    QFETCH(int, chosen);
    QFETCH(bool, purchase);
    QFETCH(QString, header);
    QFETCH(QStringList, rows);
    // Category 12 must not pass for 1 nor count as named: ids are compared whole.
    const QStringList records{"1|AAAAAAAA}笔}1/2}}", "2|BBBBBBBB}糖}3/4}}", "12|CCCCCCCC}怪}5/6}}"};
    const auto stockOf = [](const QString &item) {
        return item == "AAAAAAAA" ? QString("5") : item == "CCCCCCCC" ? QString("7") : QString("0");
    };
    QCOMPARE(stockListHeader(filters, chosen), header);
    QCOMPARE(stockListRows(records, filters, chosen, purchase, stockOf), rows);
}

// No widget or window is needed, so the test runs without a GUI application. The moc include below
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPrintJobs)
#include "tst_printjobs.moc"
