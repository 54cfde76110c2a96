// The receipt command of the order panel and the print-settings panel in the real main window.

#include "pages/ui/copybar.h"
#include "pages/ui/floatingreference.h"
#include "pages/ui/pageeditor.h"
#include "pages/ui/quickbrowse.h"
#include "shared/ui/controls.h"
#include "shell/ui/loginpanel.h"
#include "shell/ui/mainwindow.h"
#include "shop/shopmodel.h"
#include "shop/ui/documentpanel.h"
#include "shop/ui/orderpanel.h"
#include "shop/ui/printsettingspanel.h"
#include "storage/ansi.h"
#include "support/fakeplatform.h"
#include "support/namedchild.h"
#include "support/ordercontrols.h"
#include "support/programrun.h"
#include "support/workspace.h"
#include "templates/ui/editmanager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// Sets up two products in different categories, 0 and 1, so that a list by category can be told
// from a full one, and two fake printers beside them.
struct Run : ProgramRun {
    explicit Run(TestWorkspace &ws) : ProgramRun(ws) {
        enterLocalSession();
        form1->shopModel()->setProducts(
            {"0|AAAAAAAA}钢笔}5/12.5}}0/供货商}正常", "1|BBBBBBBB}糖}1/2}}0/供货商}正常"});
        form1->shopModel()->addCategory("1|食品"); // the shop's own; "0|未分类商品" is built in
        fake.printers->printerNames = {"PDF", "Front"};
        form1->resize(1280, 800);
        uniqueChild<LoginPanel>(form1, "Panel3")->hide();
        form1->show();
    }
    OrderControls p2() { return OrderControls(uniqueChild<OrderPanel>(form1, "Panel2")); }
    PrintSettingsPanel &p11() { return *uniqueChild<PrintSettingsPanel>(form1, "Panel11"); }
};

// Decodes the job file from ANSI and splits it at CRLF. Empty lines are dropped, so the positions
// used in the tests count only lines with text.
QStringList fileLines(const TestWorkspace &ws, const QString &name) {
    return ansi::toUnicode(ws.read(name)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Writes a finished order straight into the controls. The sums agree: 12.5*2 is 25, and 25 plus 10
// freight is the total of 35, which leaves a discount of 0.
void fillOrder(const OrderControls &p) {
    p.Edit12->setText("202405061230451");
    p.Label30->setText("20240506");
    // The receipt takes this line apart: 钢笔 gets a line of its own, 12.5*2 follows, and the note
    // after ~ is printed in brackets as [红色].
    p.ListBox2->addItem("AAAAAAAA 12.5*2 钢笔~红色");
    p.Edit26->setText("10");
    p.Edit27->setText("买家甲");
    p.Edit31->setText("35");
}

} // namespace

class TestPrintCommands : public QObject {
    Q_OBJECT
private slots:
    void receiptRefusals_data();
    void receiptRefusals();
    void receiptWritesJobAndStartsProgram();
    void receiptOfTypedOrder();
    void settingsPairsAreExclusive();
    void stockListJob();
    void noPrinterPrintsToPdf();
    void sheetRefusals_data();
    void sheetRefusals();
};

// In each row just one requirement is missing, so the message can only come from that one.
void TestPrintCommands::receiptRefusals_data() {
    QTest::addColumn<bool>("settings");
    QTest::addColumn<bool>("program");
    QTest::addColumn<QString>("message");
    QTest::newRow("no settings") << false << true
                                 << "打印前请先在“编辑管理 → 默认设置 → 小票打印”中设置小票打印参数！";
    QTest::newRow("no print program") << true << false << "缺少打印控件！";
}

void TestPrintCommands::receiptRefusals() {
    QFETCH(bool, settings);
    QFETCH(bool, program);
    QFETCH(QString, message);
    TestWorkspace ws;
    // The settings and the program are put in the workspace before the window is built.
    if (settings)
        ws.write("default/prt.txt", ansi::fromUnicode("PDF|000\r\n小票\r\n"));
    if (program)
        ws.write("prt", "#!/bin/sh\n");
    Run run(ws);
    fillOrder(run.p2());
    run.p2().Button28->click();
    QCOMPARE(run.fake.dialogs->lastText(), message);
    // A refusal must leave no half-done work: no job file is written and no program is started.
    QVERIFY(!ws.exists("list.prt"));
    QVERIFY(run.fake.shell->started.isEmpty());
}

void TestPrintCommands::receiptWritesJobAndStartsProgram() {
    TestWorkspace ws;
    // Each line comes back in the job: PDF from the first as its printer, the second as the C|
    // heading and the third as the closing B| line.
    ws.write("default/prt.txt", ansi::fromUnicode("PDF|000\r\n某某店小票\r\n谢谢惠顾\r\n"));
    ws.write("prt", "#!/bin/sh\n");
    Run run(ws);
    run.form1->shopModel()->session().merchant = "10001";
    // An order without lines prints nothing.
    run.p2().Button28->click();
    QVERIFY(!ws.exists("list.prt"));
    fillOrder(run.p2());
    run.p2().Button28->click();
    QCOMPARE(fileLines(ws, "list.prt"),
             QStringList({"PDF", "-|", "C|某某店小票", "-|", "L|编号:202405061230451", "L|钢笔",
                          "L|12.5*2 [红色]", "T|20240506", "L|买家:买家甲", "L|邮费:10", "F|折扣:0",
                          "L|总价:35 元", "B|谢谢惠顾", "-|"}));
    QCOMPARE(run.fake.shell->startedNames(), QStringList{"prt.exe"});
    // The program gets no arguments. It is started in the workspace folder, where list.prt was
    // written.
    QVERIFY(run.fake.shell->started.first().arguments.isEmpty());
    QCOMPARE(run.fake.shell->started.first().folder, ws.path());
    // Success is silent, with no information box after the print.
    QCOMPARE(run.fake.dialogs->count(FakeDialogs::Information), 0);
}

// Freight typed after the lines: the receipt's total is the order's, with no discount; a line without
// a note prints none.
void TestPrintCommands::receiptOfTypedOrder() {
    TestWorkspace ws;
    ws.write("default/prt.txt", ansi::fromUnicode("PDF|000\r\n小票\r\n"));
    ws.write("prt", "#!/bin/sh\n");
    Run run(ws);
    OrderControls p = run.p2();
    p.Button2->click();
    p.Edit13->setText("2");
    // Return in the code field adds the line, so the quantity has to be in Edit13 before it. The
    // price of 12.5 comes from the product.
    p.Edit8->setText("AAAAAAAA");
    QTest::keyClick(p.Edit8, Qt::Key_Return);
    // Selecting first makes the typed digits replace the old content. Real key presses also emit
    // textEdited, which setText does not.
    p.Edit26->selectAll();
    QTest::keyClicks(p.Edit26, "10");
    p.Button28->click();
    const QStringList job = fileLines(ws, "list.prt");
    // contains() on a string list compares whole entries, so a line with an empty pair of brackets
    // after 12.5*2 would not match.
    QVERIFY2(job.contains("L|12.5*2"), qPrintable(job.join('\n')));
    QVERIFY(job.contains("L|邮费:10"));
    QVERIFY(job.contains("F|折扣:0"));
    QVERIFY(job.contains("L|总价:35 元"));
}

void TestPrintCommands::settingsPairsAreExclusive() {
    TestWorkspace ws;
    Run run(ws);
    namedChild<QPushButton>(uniqueChild<DocumentPanel>(run.form1, "Panel6"), "Button37")->click();
    PrintSettingsPanel &p = run.p11();
    QVERIFY(p.isVisible());
    // Three entries: a first one that is no printer, then PDF and Front.
    QCOMPARE(p.ComboBox12->count(), 3);
    QCOMPARE(p.ComboBox13->count(), 3);
    // Opening again adds nothing.
    namedChild<QPushButton>(uniqueChild<DocumentPanel>(run.form1, "Panel6"), "Button37")->click();
    QCOMPARE(p.ComboBox12->count(), 3);
    const std::pair<QCheckBox *, QCheckBox *> pairs[] = {
        {p.CheckBox6, p.CheckBox7}, {p.CheckBox8, p.CheckBox9}, {p.CheckBox10, p.CheckBox11}};
    for (const auto &[a, b] : pairs) {
        QVERIFY(a->isChecked() && !b->isChecked());
        // The click is aimed at the tick box on the left edge, since the middle of a wide check
        // box can lie outside the area that reacts.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, b->height() / 2));
        QVERIFY(!a->isChecked() && b->isChecked());
        // Clicking the ticked box again hands the tick back to its partner, so a pair never ends
        // up with none.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, b->height() / 2));
        QVERIFY(a->isChecked() && !b->isChecked());
    }
}

// Prints the stock list for two categories in turn and reads print.txt back, with the settings
// first, the column titles sixth and the products from the eighth line on.
void TestPrintCommands::stockListJob() {
    TestWorkspace ws;
    ws.write("print", "#!/bin/sh\n");
    Run run(ws);
    namedChild<QPushButton>(uniqueChild<DocumentPanel>(run.form1, "Panel6"), "Button37")->click();
    PrintSettingsPanel &p = run.p11();
    p.ComboBox12->setCurrentIndex(2);
    // Switches from the current document to the stock list. Without this click the panel would
    // look for lines in a document that is empty here.
    p.CheckBox7->click();
    p.CheckBox9->click();
    p.ComboBox14->setCurrentText("15");
    QCOMPARE(p.ComboBox13->itemText(1), QString("0|未分类商品"));
    p.ComboBox13->setCurrentIndex(1);
    // The colour chooser's answer must be queued before the label is clicked. Pure red ends up in
    // the job as clRed.
    run.fake.dialogs->colors.enqueue(QColor(255, 0, 0));
    p.Label54->clicked();
    p.Button49->click();
    QStringList lines = fileLines(ws, "print.txt");
    QCOMPARE(lines.mid(0, 6), QStringList({"Front", "15", "0", "clRed", "clBlack",
                                           "商品货号}商品名称（未分类商品 - 库存单）}进价}售价}库存}盘点"}));
    // This line differs between runs, so only its start and its length of 19 characters are
    // checked.
    QVERIFY(lines.at(6).startsWith("20") && lines.at(6).size() == 19);
    // From 5/12.5 the 12.5 is printed as the selling price, while the purchase price shows as a
    // dash. The last cell stays empty, and BBBBBBBB is missing because it belongs to category 1.
    QCOMPARE(lines.mid(7), QStringList{"AAAAAAAA}钢笔}-}12.5}0}"});
    QVERIFY(p.isHidden());
    QCOMPARE(run.fake.shell->startedNames(), QStringList{"print.exe"});
    // A shop category prints that category's products.
    namedChild<QPushButton>(uniqueChild<DocumentPanel>(run.form1, "Panel6"), "Button37")->click();
    // Only the category changes here. The stock list choice made before the panel was hidden still
    // holds.
    p.ComboBox13->setCurrentIndex(2);
    p.Button49->click();
    lines = fileLines(ws, "print.txt");
    QCOMPARE(lines.at(5), QString("商品货号}商品名称（食品 - 库存单）}进价}售价}库存}盘点"));
    // Exactly one product row shows that the second job replaced the first and was not added to
    // it.
    QCOMPARE(lines.mid(7), QStringList{"BBBBBBBB}糖}-}2}0}"});
}

void TestPrintCommands::noPrinterPrintsToPdf() {
    TestWorkspace ws;
    ws.write("print", "#!/bin/sh\n");
    Run run(ws);
    // Clearing the names after the window is built still works, because the printer list is filled
    // when the panel opens.
    run.fake.printers->printerNames.clear();
    namedChild<QPushButton>(uniqueChild<DocumentPanel>(run.form1, "Panel6"), "Button37")->click();
    PrintSettingsPanel &p = run.p11();
    QVERIFY(p.ComboBox12->itemText(0).startsWith("未安装打印机"));
    QCOMPARE(p.ComboBox12->count(), 2);
    p.CheckBox7->click();
    p.Button49->click();
    QVERIFY(run.fake.dialogs->lastText().contains("http://localhost:631"));
    QVERIFY(run.fake.shell->started.isEmpty());
    // The PDF entry: the file asked for goes to the print program; a cancelled chooser prints nothing.
    p.ComboBox12->setCurrentIndex(1);
    // No path is queued, which the fake chooser treats as cancelled.
    p.Button49->click();
    QVERIFY(run.fake.shell->started.isEmpty());
    // The name is given without a suffix, and the program must receive it as stock.pdf.
    run.fake.dialogs->paths.enqueue(ws.path() + "stock");
    p.Button49->click();
    // A count of one also proves that neither of the two earlier clicks started anything.
    QCOMPARE(run.fake.shell->started.size(), 1);
    QCOMPARE(run.fake.shell->started.first().name, QString("print.exe"));
    QCOMPARE(run.fake.shell->started.first().arguments, (QStringList{"--pdf", ws.path() + "stock.pdf"}));
    QVERIFY(ws.exists("print.txt"));
}

// The printer column is an index into ComboBox12: 0 is the entry that is no printer, 1 is PDF.
// Rows that test something else use 1 to get past the printer check.
void TestPrintCommands::sheetRefusals_data() {
    QTest::addColumn<bool>("program");
    QTest::addColumn<int>("printer");
    QTest::addColumn<bool>("stock");
    QTest::addColumn<QString>("message");
    QTest::newRow("no print program") << false << 1 << false << "缺少打印控件！";
    QTest::newRow("no printer") << true << 0 << false << "请选择一个打印机！";
    QTest::newRow("empty document") << true << 1 << false << "当前单据无可打印内容！";
    QTest::newRow("no product passes") << true << 1 << true << "当前无可操作商品！";
}

void TestPrintCommands::sheetRefusals() {
    QFETCH(bool, program);
    QFETCH(int, printer);
    QFETCH(bool, stock);
    QFETCH(QString, message);
    TestWorkspace ws;
    if (program)
        ws.write("print", "#!/bin/sh\n");
    Run run(ws);
    namedChild<QPushButton>(uniqueChild<DocumentPanel>(run.form1, "Panel6"), "Button37")->click();
    PrintSettingsPanel &p = run.p11();
    p.ComboBox12->setCurrentIndex(printer);
    if (stock) {
        // Leaves only a product of category 1 while the list is set to category 0, so the filter
        // lets nothing through.
        run.form1->shopModel()->setProducts({"1|BBBBBBBB}糖}1/2}}0/供货商}正常"});
        p.CheckBox7->click();
        p.ComboBox13->setCurrentIndex(1); // uncategorised, but 1 is a later entry
    }
    p.Button49->click();
    QCOMPARE(run.fake.dialogs->lastText(), message);
    // Every refusal comes before the job is written, so neither a file nor a started program may
    // be left.
    QVERIFY(!ws.exists("print.txt"));
    QVERIFY(run.fake.shell->started.isEmpty());
}

QTEST_MAIN(TestPrintCommands)
#include "tst_printcommands.moc"
