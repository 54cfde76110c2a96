// The product panel, the supplier panel and the product grid in the real main window, in local mode.

#include "pages/ui/copybar.h"
#include "pages/ui/floatingreference.h"
#include "pages/ui/pageeditor.h"
#include "pages/ui/quickbrowse.h"
#include "shared/ui/controls.h"
#include "shared/ui/stringgrid.h"
#include "shell/ui/loginpanel.h"
#include "shell/ui/mainwindow.h"
#include "shop/catalogue.h"
#include "shop/producttablemodel.h"
#include "shop/shopmodel.h"
#include "shop/stockfile.h"
#include "shop/ui/orderpanel.h"
#include "shop/ui/productgrid.h"
#include "shop/ui/productpanel.h"
#include "shop/ui/supplierpanel.h"
#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/textfile.h"
#include "support/fakeplatform.h"
#include "support/namedchild.h"
#include "support/ordercontrols.h"
#include "support/programrun.h"
#include "support/workspace.h"
#include "templates/ui/editmanager.h"

#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace {

// Drives the real main window through its named child controls and compares what it shows with the
// record strings in the shop model and the pending upload lines in up.upd. A test creates a
// TestWorkspace, writes the files it needs, and then builds a Run, which enters a local session
// and adds two categories. Helper functions do the typing and clicking. Dialogs, clipboard copies
// from the grid and opened addresses land in fakes, so answers to confirmations are queued before
// the click that asks.
struct Run : ProgramRun {
    explicit Run(TestWorkspace &ws) : ProgramRun(ws) {
        enterLocalSession();
        // Both widgets get the same entries in the same order, because the panel takes over the
        // category selected in the list. They are appended after an existing first entry, so
        // "3|文具" is row 1 and "12|数码" row 2 throughout the tests.
        for (const QString &entry : {QStringLiteral("3|文具"), QStringLiteral("12|数码")}) {
            uniqueChild<QListWidget>(form1, "ListBox1")->addItem(entry);
            namedChild<QComboBox>(uniqueChild<ProductPanel>(form1, "Panel1"), "ComboBox3")->addItem(entry);
        }
        form1->resize(1280, 800);
        uniqueChild<LoginPanel>(form1, "Panel3")->hide();
    }
    ProductPanel &p1() { return *uniqueChild<ProductPanel>(form1, "Panel1"); }
    SupplierPanel &p4() { return *uniqueChild<SupplierPanel>(form1, "Panel4"); }
    StringGrid &grid() { return *uniqueChild<StringGrid>(form1, "StringGrid1"); }
};

// Decodes the pending upload file from ANSI and splits it into lines. Skipping empty parts means
// the final line break adds no entry and an empty text gives an empty list, which is what the
// checks for "nothing to upload" rely on.
QStringList upd(const TestWorkspace &ws) {
    const QString text = ansi::toUnicode(ws.read("up.upd"));
    return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Joins one grid row from left to right. In a product listing that is item number, name, sale
// price, web address, stock count, remark, and the row number with its mark; the purchase price
// has no column.
QStringList rowCells(const StringGrid &grid, int row) {
    QStringList out;
    for (int c = 0; c < grid.colCount(); ++c)
        out << grid.text(row, c);
    return out;
}

QPoint cellCentre(StringGrid &grid, int row, int column) {
    return grid.cellArea(row, column).center();
}

// The press carries the Ctrl state; the view's own double-click signal follows (a hidden window gets
// no synthesized double-click from the platform).
void dblClickCell(StringGrid &grid, int row, int column, Qt::KeyboardModifiers mods = {}) {
    // The current cell, the mouse position and the signal's arguments all name the same cell, as
    // they would in a real double-click.
    grid.setCurrent(row, column);
    QTest::mousePress(grid.viewport(), Qt::LeftButton, mods, cellCentre(grid, row, column));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, mods, cellCentre(grid, row, column));
    emit grid.doubleClickedCell(row, column);
}

// Unlike dblClickCell, this does not move the current cell first. Tests can therefore tell a first
// click on a cell from a second click on the same one.
void clickCell(StringGrid &grid, int row, int column, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, mods, cellCentre(grid, row, column));
}

// The row is made current before the double-click, and the click lands in the middle of the same
// item. With Ctrl the double-click asks for the packed list instead of the category listing.
void dblClickCategory(QListWidget *list, int row, Qt::KeyboardModifiers mods = {}) {
    list->setCurrentRow(row);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, mods,
                       list->visualItemRect(list->item(row)).center());
}

// Fills the product panel the way a user types.
void typeProduct(ProductPanel &p, const QString &name, const QString &purchase, const QString &sale) {
    namedChild<QLineEdit>(&p, "Edit3")->clear();
    namedChild<QLineEdit>(&p, "Edit3")->insert(name);
    QTest::keyClicks(namedChild<QLineEdit>(&p, "Edit4"), purchase);
    // Typing the purchase price can fill in a sale price by the calculation rules, so the field is
    // emptied after that step and not before it. The purchase field is not emptied here; the text
    // is added to what it holds.
    namedChild<QLineEdit>(&p, "Edit6")->clear();
    QTest::keyClicks(namedChild<QLineEdit>(&p, "Edit6"), sale);
    QTest::keyClicks(namedChild<QLineEdit>(&p, "Edit5"),
                     QStringLiteral("http://shop.example/") + QString::number(name.size()));
    namedChild<QComboBox>(&p, "ComboBox5")->setCurrentText(QStringLiteral("老王"));
}

} // namespace

// QTest runs the private slots one after another as tests. The slot ending in _data is not a test
// itself: it supplies the rows for the function of the same name, which then runs once per row.
class TestShopWindows : public QObject {
    Q_OBJECT
private slots:
    void addFindModifyDeleteProduct();
    void productPanelFields();
    void pastedLineBreaksBecomeSpaces();
    void badPriceNamedOnAdd();
    void overlongTextNamedOnAdd();
    void missingProductRightNamed();
    void freshPanelChoosesFirstSupplier();
    void longCellsShortenedSensibly();
    void refusalsAndReservedCharacters_data();
    void refusalsAndReservedCharacters();
    void supplierDirectory();
    void gridListingsAndMarks();
    void gridKeysAndClicks();
    void packedListTakeOver();
    void rowOpensItsOwnProduct();
    void headerStaysOnScroll();
};

// Follows one product through add, refused duplicate, search, change and delete. The upload file
// is checked after the add, the change and the delete, because a product that was never sent must
// stay a single pending add or vanish altogether.
void TestShopWindows::addFindModifyDeleteProduct() {
    TestWorkspace ws;
    Run run(ws);
    ProductPanel &p = run.p1();

    uniqueChild<QListWidget>(&run.w(), "ListBox1")->setCurrentRow(1); // 3|文具
    uniqueChild<QPushButton>(&run.w(), "Button3")->click();
    QVERIFY(!p.isHidden());
    QCOMPARE(namedChild<QComboBox>(&p, "ComboBox3")->currentText(), QString("3|文具"));
    typeProduct(p, QStringLiteral("笔记本"), "12", "18.5");
    // The item number is derived from the name together with the whole category entry, so the
    // expected value is computed the same way and not written out.
    const QString item = ItemNumber(QStringLiteral("笔记本"), QStringLiteral("3|文具"));
    QCOMPARE(namedChild<QLabel>(&p, "Label7")->text(), item);
    namedChild<QPushButton>(&p, "Button5")->click();
    // Record layout: category, a bar, item number, then fields separated by "}": name,
    // purchase/sale price, address, a number and the supplier around a slash, and the remark. The
    // pending line puts "0", the item number and "0&" in front of it.
    const QString record = "3|" + item + "}笔记本}12/18.5}http://shop.example/3}0/老王}正常";
    QCOMPARE(upd(ws), QStringList{"0" + item + "0&" + record});
    QCOMPARE(run.w().shopModel()->products(), QStringList{record});
    // The panel stays open for the next product, with the entry cleared.
    QVERIFY(!p.isHidden());
    QVERIFY(namedChild<QLineEdit>(&p, "Edit3")->text().isEmpty() &&
            namedChild<QLineEdit>(&p, "Edit6")->text().isEmpty());
    QCOMPARE(namedChild<QComboBox>(&p, "ComboBox4")->currentText(), QString("正常"));
    // The same name again is refused.
    typeProduct(p, QStringLiteral("笔记本"), "1", "2");
    namedChild<QPushButton>(&p, "Button5")->click();
    QCOMPARE(run.fake.dialogs->lastText(), QString("同名商品已存在！"));
    namedChild<QPushButton>(&p, "Button6")->click();
    QVERIFY(p.isHidden());

    // Found by pinyin initials, by item number and by text.
    for (const QString &query : {QStringLiteral("bjb"), item.toLower(), QStringLiteral("老王")}) {
        uniqueChild<QLineEdit>(&run.w(), "Edit1")->setText(query);
        uniqueChild<QPushButton>(&run.w(), "Button1")->click();
        // One hit gives two rows: the product and a closing row that carries the number of hits in
        // column 1.
        QCOMPARE(run.grid().rows(), 2);
        QCOMPARE(rowCells(run.grid(), 0),
                 (QStringList{item, "笔记本", "18.5", "http://shop.example/3", "0", "正常", "1"}));
        QCOMPARE(run.grid().text(1, 1), QString("1"));
    }

    // Modify through the grid: a pending add stays an add, the row follows.
    dblClickCell(run.grid(), 0, 1);
    QVERIFY(!p.isHidden());
    QVERIFY(!namedChild<QPushButton>(&p, "Button5")->isEnabled());
    QCOMPARE(namedChild<QLineEdit>(&p, "Edit4")->text(), QString("12"));
    QCOMPARE(namedChild<QLineEdit>(&p, "Edit25")->text(), QString("0"));
    QCOMPARE(namedChild<QComboBox>(&p, "ComboBox5")->currentText(), QString("老王"));
    namedChild<QLineEdit>(&p, "Edit6")->setText("20");
    QTest::keyClick(namedChild<QLineEdit>(&p, "Edit6"),
                    Qt::Key_Return); // Enter modifies while the add button is disabled
    QVERIFY(p.isHidden());
    const QString changed = "3|" + item + "}笔记本}12/20}http://shop.example/3}0/老王}正常";
    // Still one line with the same leading "0": the change rewrites the pending add in place, with
    // 18.5 replaced by 20, and does not append a second entry.
    QCOMPARE(upd(ws), QStringList{"0" + item + "0&" + changed});
    QCOMPARE(run.grid().text(0, 2), QString("20"));

    // Delete asks first; a pending add then leaves nothing to upload.
    dblClickCell(run.grid(), 0, 1);
    // The first answer declines, and the product must survive it; the second one accepts. Each is
    // queued just before its click, because the question is answered while the click is being
    // handled.
    run.fake.dialogs->answers.enqueue(false);
    namedChild<QPushButton>(&p, "Button7")->click();
    QCOMPARE(run.w().shopModel()->products().size(), 1);
    run.fake.dialogs->answers.enqueue(true);
    namedChild<QPushButton>(&p, "Button7")->click();
    QCOMPARE(run.fake.dialogs->lastText(), QString("确定要删除商品 笔记本 吗？"));
    QVERIFY(run.w().shopModel()->products().isEmpty());
    // The product was never uploaded, so deleting it removes the pending add and writes no
    // deletion of its own.
    QVERIFY(upd(ws).isEmpty());
    QVERIFY(p.isHidden());
}

// Goes through the fields of the product panel one by one: byte counter, number check, calculated
// sale price, item number, scan code, and the panel's position. Nothing is added, so the upload
// file stays empty.
void TestShopWindows::productPanelFields() {
    TestWorkspace ws;
    ws.write("default/calc.txt", "*1.5\r\n+0.9\r\n");
    Run run(ws);
    // The rules are handed to the model directly. For a purchase price of 10 the first one gives
    // 10 × 1.5 = 15, and the sale field is expected to read 15, without the .9 of the second rule.
    run.w().shopModel()->setCalc(QStringList{"*1.5", "+0.9"});
    // Laid out as on screen: the order form sits at the right edge.
    run.w().show();
    run.w().enterWorkingView();
    // The window state is reset before the size is set, so that the window is a normal one of 1280
    // by 800. The positions checked further down are calculated from its real size.
    run.w().setWindowState(Qt::WindowNoState);
    run.w().resize(1280, 800);
    ProductPanel &p = run.p1();
    uniqueChild<QPushButton>(&run.w(), "Button3")->click();
    namedChild<QLineEdit>(&p, "Edit3")->insert(QStringLiteral("ab"));
    QCOMPARE(namedChild<QLabel>(&p, "Label5")->text(), QString("名称(02)："));
    // The counter shows ANSI bytes with two digits, not characters: "ab" counts 2, and three
    // Chinese characters add 3 × 2 for a total of 08.
    namedChild<QLineEdit>(&p, "Edit3")->insert(QStringLiteral("中文字"));
    QCOMPARE(namedChild<QLabel>(&p, "Label5")->text(), QString("名称(08)："));
    // A letter is kept and shown up on the field, not dropped unseen.
    QTest::keyClicks(namedChild<QLineEdit>(&p, "Edit4"), QStringLiteral("1x0"));
    QCOMPARE(namedChild<QLineEdit>(&p, "Edit4")->text(), QString("1x0"));
    QVERIFY(ui::numberFieldFlagged(namedChild<QLineEdit>(&p, "Edit4")));
    QVERIFY(namedChild<QLineEdit>(&p, "Edit4")->toolTip().contains(QStringLiteral("单件进价")));
    namedChild<QLineEdit>(&p, "Edit4")->clear();
    QVERIFY(!ui::numberFieldFlagged(namedChild<QLineEdit>(&p, "Edit4")));
    QTest::keyClicks(namedChild<QLineEdit>(&p, "Edit4"), QStringLiteral("10"));
    QVERIFY(!ui::numberFieldFlagged(namedChild<QLineEdit>(&p, "Edit4")) &&
            namedChild<QLineEdit>(&p, "Edit4")->toolTip().isEmpty());
    QCOMPARE(namedChild<QLineEdit>(&p, "Edit6")->text(), QString("15"));
    // The keys continue the 10 already in the field to 10.5. Had the rules run on it, 10.5 × 1.5 +
    // 0.9 would come to 16.65, so the 15 left in the sale field shows they did not.
    QTest::keyClicks(namedChild<QLineEdit>(&p, "Edit4"), QStringLiteral(".5"));
    QCOMPARE(namedChild<QLineEdit>(&p, "Edit6")->text(),
             QString("15")); // a decimal purchase price is not priced
    // Changing only the category does not renumber.
    const QString number = namedChild<QLabel>(&p, "Label7")->text();
    namedChild<QComboBox>(&p, "ComboBox3")->setCurrentIndex(1);
    QCOMPARE(namedChild<QLabel>(&p, "Label7")->text(), number);
    // Scan code: Enter turns a typed barcode into its CRC text; an upper-case code stays.
    QTest::keyClicks(namedChild<QLineEdit>(&p, "Edit45"), QStringLiteral("690123abc"));
    QTest::keyClick(namedChild<QLineEdit>(&p, "Edit45"), Qt::Key_Return);
    QCOMPARE(namedChild<QLineEdit>(&p, "Edit45")->text(), CrcText("690123abc"));
    namedChild<QLineEdit>(&p, "Edit45")->setText("1234ABCD");
    QTest::keyClick(namedChild<QLineEdit>(&p, "Edit45"), Qt::Key_Return);
    QCOMPARE(namedChild<QLineEdit>(&p, "Edit45")->text(), QString("1234ABCD"));
    QVERIFY(upd(ws).isEmpty()); // Enter while adding does not modify
    // 100 pixels above the middle, centred as far as the order form beside it allows.
    QCOMPARE(p.y(), (run.w().height() - p.height()) / 2 - 100);
    QVERIFY(p.geometry().right() < uniqueChild<OrderPanel>(&run.w(), "Panel2")->x());
    QVERIFY(p.x() <= (run.w().width() - p.width()) / 2);
    // At 1920 pixels there is room for exact centring. The panel is closed and opened again so
    // that it is placed for the new window size.
    run.w().resize(1920, 1000);
    namedChild<QPushButton>(&p, "Button6")->click();
    uniqueChild<QPushButton>(&run.w(), "Button3")->click();
    QCOMPARE(p.pos(), QPoint((run.w().width() - p.width()) / 2, (run.w().height() - p.height()) / 2 - 100));

    // A category entry with "+" takes no new products.
    namedChild<QPushButton>(&p, "Button6")->click();
    uniqueChild<QListWidget>(&run.w(), "ListBox1")->addItem(QStringLiteral("5+|组合"));
    // The entry was just appended, so the last row is the one with the "+".
    uniqueChild<QListWidget>(&run.w(), "ListBox1")
        ->setCurrentRow(uniqueChild<QListWidget>(&run.w(), "ListBox1")->count() - 1);
    uniqueChild<QPushButton>(&run.w(), "Button3")->click();
    QVERIFY(p.isHidden());
}

// Line breaks must not reach a record, because up.upd separates its entries by CRLF. The test
// covers pasting as well as setting the text from code.
void TestShopWindows::pastedLineBreaksBecomeSpaces() {
    TestWorkspace ws;
    Run run(ws);
    ProductPanel &p = run.p1();
    uniqueChild<QPushButton>(&run.w(), "Button3")->click();
    typeProduct(p, QStringLiteral("围巾"), "8", "20");
    QLineEdit *remark = namedChild<QComboBox>(&p, "ComboBox4")->lineEdit();
    // The remark starts out as "正常", which has to go before the paste so that the text can be
    // compared as a whole.
    remark->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("第一行\r\n第二行\n第三行"));
    QTest::keySequence(remark, QKeySequence::Paste);
    // CRLF becomes a single space, not two, and a lone LF becomes one as well. The lone CR is
    // tried on the name field below.
    QCOMPARE(remark->text(), QStringLiteral("第一行 第二行 第三行"));
    QCOMPARE(remark->cursorPosition(), remark->text().size());
    // Text set another way is flattened too.
    namedChild<QLineEdit>(&p, "Edit3")->setText(QStringLiteral("围\r巾"));
    QCOMPARE(namedChild<QLineEdit>(&p, "Edit3")->text(), QStringLiteral("围 巾"));
    namedChild<QPushButton>(&p, "Button5")->click();
    const QStringList lines = upd(ws);
    // A surviving break in the remark would have split the record into several entries. The remark
    // is the last field, so the entry must end with it.
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().endsWith(QStringLiteral("}第一行 第二行 第三行")));
}

void TestShopWindows::badPriceNamedOnAdd() {
    TestWorkspace ws;
    Run run(ws);
    uniqueChild<QPushButton>(&run.w(), "Button3")->click();
    typeProduct(run.p1(), QStringLiteral("围巾"), "8", "20");
    // Replaces the valid 20, leaving the sale price as the one field at fault. It is flagged as
    // soon as the text is set, before the add button is pressed.
    namedChild<QLineEdit>(&run.p1(), "Edit6")->setText(QStringLiteral("1.2.3"));
    QVERIFY(ui::numberFieldFlagged(namedChild<QLineEdit>(&run.p1(), "Edit6")));
    namedChild<QPushButton>(&run.p1(), "Button5")->click();
    QCOMPARE(run.fake.dialogs->lastText(),
             QStringLiteral("“售价”只能填写数字，最多两位小数，不超过 9999999.99！"));
    QVERIFY(run.w().shopModel()->products().isEmpty());
    QVERIFY(upd(ws).isEmpty());
}

// A remark of 4,000 bytes or an address of 3,017 characters was stored and could never be uploaded.
void TestShopWindows::overlongTextNamedOnAdd() {
    TestWorkspace ws;
    Run run(ws);
    uniqueChild<QPushButton>(&run.w(), "Button3")->click();
    ProductPanel &p = run.p1();
    typeProduct(p, QStringLiteral("围巾"), "8", "20");
    const QString address = namedChild<QLineEdit>(&p, "Edit5")->text();
    // The prefix has 20 characters, so 20 + 2997 = 3017 bytes, above the limit of 2048.
    namedChild<QLineEdit>(&p, "Edit5")->setText("http://shop.example/" + QString(2997, u'a'));
    QVERIFY(ui::numberFieldFlagged(namedChild<QLineEdit>(&p, "Edit5")));
    namedChild<QPushButton>(&p, "Button5")->click();
    const QString addressMessage =
        QStringLiteral("“网页地址”过长：最多 2048 字节（汉字占 2 字节，表情等特殊字符占 4 字节）！");
    QCOMPARE(run.fake.dialogs->lastText(), addressMessage);
    QCOMPARE(namedChild<QLineEdit>(&p, "Edit5")->toolTip(), addressMessage);
    // The valid address goes back in so that the remark is the only thing left to refuse in the
    // next step.
    namedChild<QLineEdit>(&p, "Edit5")->setText(address);
    QVERIFY(!ui::numberFieldFlagged(namedChild<QLineEdit>(&p, "Edit5")));

    // The symbol takes 4 bytes by the rule in the message, so 1000 of them make 4000 bytes, four
    // times the limit for a remark.
    namedChild<QComboBox>(&p, "ComboBox4")->lineEdit()->setText(QStringLiteral("🔥").repeated(1000));
    QVERIFY(ui::numberFieldFlagged(namedChild<QComboBox>(&p, "ComboBox4")->lineEdit()));
    namedChild<QPushButton>(&p, "Button5")->click();
    QCOMPARE(run.fake.dialogs->lastText(),
             QStringLiteral("“备注”过长：最多 1000 字节（汉字占 2 字节，表情等特殊字符占 4 字节）！"));
    QVERIFY(run.w().shopModel()->products().isEmpty());
    QVERIFY(upd(ws).isEmpty());

    // 250 × 4 = 1000 bytes, exactly the limit, which is still accepted.
    namedChild<QComboBox>(&p, "ComboBox4")->lineEdit()->setText(QStringLiteral("🔥").repeated(250));
    run.fake.dialogs->clear();
    namedChild<QPushButton>(&p, "Button5")->click();
    QCOMPARE(run.w().shopModel()->products().size(), 1);
    QCOMPARE(upd(ws).size(), 1);
}

// The products right is the write right for products and suppliers too: without it the seller is told.
void TestShopWindows::missingProductRightNamed() {
    TestWorkspace ws;
    Run run(ws);
    // The right is changed in the running session, after login, and both panels still open. The
    // refusal comes when the add button is pressed.
    run.w().shopModel()->session().rights[0] = 1;
    const QString noRight =
        QStringLiteral("无权限！当前帐号没有商品权限，不能添加或修改商品、订单和供货商，请与店主联系。");
    uniqueChild<QPushButton>(&run.w(), "Button3")->click();
    typeProduct(run.p1(), QStringLiteral("围巾"), "8", "20");
    namedChild<QPushButton>(&run.p1(), "Button5")->click();
    QCOMPARE(run.fake.dialogs->lastText(), noRight);
    namedChild<QPushButton>(&run.p1(), "Button6")->click();
    uniqueChild<QPushButton>(&run.w(), "Button20")->click();
    namedChild<QLineEdit>(&run.p4(), "Edit7")->insert(QStringLiteral("甲商行"));
    namedChild<QLineEdit>(&run.p4(), "Edit22")->insert(QStringLiteral("王"));
    // Both panels refuse with the same text. Without clearing, the message left over from the
    // product panel would satisfy the check for the supplier panel.
    run.fake.dialogs->clear();
    namedChild<QPushButton>(&run.p4(), "Button21")->click();
    QCOMPARE(run.fake.dialogs->lastText(), noRight);
    QVERIFY(run.w().shopModel()->products().isEmpty() && run.w().shopModel()->suppliers().isEmpty());
    QVERIFY(upd(ws).isEmpty());
}

// A newcomer who never opens the supplier list still gets the first product in.
void TestShopWindows::freshPanelChoosesFirstSupplier() {
    TestWorkspace ws;
    Run run(ws);
    ProductPanel &p = run.p1();
    uniqueChild<QPushButton>(&run.w(), "Button3")->click();
    QVERIFY(namedChild<QComboBox>(&p, "ComboBox5")->count() > 0);
    QCOMPARE(namedChild<QComboBox>(&p, "ComboBox5")->currentText(),
             namedChild<QComboBox>(&p, "ComboBox5")->itemText(0));
    // The fields are filled here by hand because typeProduct would set a supplier, and this test
    // depends on the preselected one.
    namedChild<QLineEdit>(&p, "Edit3")->insert(QStringLiteral("围巾"));
    QTest::keyClicks(namedChild<QLineEdit>(&p, "Edit4"), "8");
    QTest::keyClicks(namedChild<QLineEdit>(&p, "Edit6"), "20");
    QTest::keyClicks(namedChild<QLineEdit>(&p, "Edit5"), "http://shop.example/1");
    namedChild<QPushButton>(&p, "Button5")->click();
    QCOMPARE(run.w().shopModel()->products().size(), 1);
    QCOMPARE(parseProduct(run.w().shopModel()->products().first()).supplier,
             namedChild<QComboBox>(&p, "ComboBox5")->itemText(0));
}

// A cell too narrow for its text shows where it was shortened instead of losing both ends.
void TestShopWindows::longCellsShortenedSensibly() {
    TestWorkspace ws;
    Run run(ws);
    // Measured with the grid's own font, so the widths match what its cells would draw.
    const QFontMetrics metrics(run.grid().font());
    const QString url = QStringLiteral("http://shop.example.com/long/path/to/the/product/page-12345.html");
    const int width = 120;
    // An address is shortened in the middle: the scheme and the end of the path stay readable with
    // "…" between them, and the result must still fit into 120 pixels.
    const QString web = ProductGrid::shownText(metrics, url, ProductTableModel::WebColumn, width);
    QVERIFY2(web.startsWith("http://") && web.endsWith(".html") && web.contains(u'…'), qPrintable(web));
    QVERIFY(metrics.horizontalAdvance(web) <= width);
    const QString name = QStringLiteral("加厚保暖羊毛围巾男女同款冬季新品");
    // A name loses its end instead, since its beginning tells products apart; "…" then comes last.
    const QString shortName = ProductGrid::shownText(metrics, name, ProductTableModel::NameColumn, 60);
    QVERIFY(shortName.startsWith(name.left(1)) && shortName.endsWith(u'…'));
    // Text that fits is returned unchanged, without "…".
    QCOMPARE(ProductGrid::shownText(metrics, QStringLiteral("http://a"), ProductTableModel::WebColumn, width),
             QStringLiteral("http://a"));
}

// Each row gives a field to overwrite, the text for it, the product name to type first, and the
// message expected when the product is added. An empty field name means nothing is overwritten.
void TestShopWindows::refusalsAndReservedCharacters_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("product name")
        << "Edit3"
        << "a|b"
        << "a|b"
        << "表单填写中含有保留字符！“商品名称”中的“|”是保留字符，请删除或换成其他字符。";
    // The offending text sits in the order form here and in the supplier panel in the next row,
    // yet the add button of the product panel refuses both: its check reaches beyond its own
    // fields and names the one concerned.
    QTest::newRow("order panel field")
        << "Edit12"
        << "x}"
        << "好"
        << "表单填写中含有保留字符！“订单编号”中的“}”是保留字符，请删除或换成其他字符。";
    QTest::newRow("supplier panel field")
        << "Edit7"
        << "a/b"
        << "好"
        << "表单填写中含有保留字符！“供货商名称”中的“/”是保留字符，请删除或换成其他字符。";
    // Thirty Chinese characters of 2 bytes each plus one letter make 61 bytes, although the name
    // has just 31 characters.
    QTest::newRow("61 bytes") << ""
                              << "" << QString(30, QChar(0x4E2D)) + "a"
                              << "标题过长！";
}

// Fills in an otherwise valid product, spoils one field, and expects the named message with
// nothing stored in the model or queued for upload.
void TestShopWindows::refusalsAndReservedCharacters() {
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, message);
    TestWorkspace ws;
    Run run(ws);
    uniqueChild<QPushButton>(&run.w(), "Button3")->click();
    typeProduct(run.p1(), name, "1", "2");
    if (!control.isEmpty())
        run.w().findChild<QLineEdit *>(control)->setText(text);
    namedChild<QPushButton>(&run.p1(), "Button5")->click();
    QCOMPARE(run.fake.dialogs->lastText(), message);
    QVERIFY(run.w().shopModel()->products().isEmpty());
    QVERIFY(upd(ws).isEmpty());
}

// Takes one supplier through refused saves, add, use in the product panel, change and delete. The
// faults are put right one at a time, so that each save shows the next message in turn.
void TestShopWindows::supplierDirectory() {
    TestWorkspace ws;
    Run run(ws);
    SupplierPanel &p = run.p4();
    uniqueChild<QPushButton>(&run.w(), "Button20")->click();
    QVERIFY(!p.isHidden());
    QCOMPARE(namedChild<QPushButton>(&p, "Button21")->text(), QString("增 加"));
    namedChild<QLineEdit>(&p, "Edit7")->insert(QStringLiteral("甲商行"));
    QTest::keyClicks(namedChild<QLineEdit>(&p, "Edit10"), QStringLiteral("0a7"));
    QTest::keyClicks(namedChild<QLineEdit>(&p, "Edit11"), QStringLiteral("3 x12"));
    namedChild<QLineEdit>(&p, "Edit22")->insert(QStringLiteral("王"));
    // Letters stay visible and are named on the field and at save, never dropped unseen.
    QCOMPARE(namedChild<QLineEdit>(&p, "Edit10")->text(), QString("0a7"));
    QVERIFY(ui::numberFieldFlagged(namedChild<QLineEdit>(&p, "Edit10")) &&
            ui::numberFieldFlagged(namedChild<QLineEdit>(&p, "Edit11")));
    QCOMPARE(namedChild<QLineEdit>(&p, "Edit10")->toolTip(), QStringLiteral("“编号”只能填写数字！"));
    // Both number fields are flagged, but one message appears per save: first for "编号", and for
    // "类号" only once the former holds 07.
    namedChild<QPushButton>(&p, "Button21")->click();
    QCOMPARE(run.fake.dialogs->lastText(), QStringLiteral("“编号”只能填写数字！"));
    QVERIFY(!p.isHidden() && run.w().shopModel()->suppliers().isEmpty());
    namedChild<QLineEdit>(&p, "Edit10")->setText("07");
    namedChild<QPushButton>(&p, "Button21")->click();
    QVERIFY(namedChild<QLineEdit>(&p, "Edit11")->toolTip().startsWith(QStringLiteral("“类号”只能填写")));
    QCOMPARE(run.fake.dialogs->lastText(), namedChild<QLineEdit>(&p, "Edit11")->toolTip());
    // Spaces are allowed in this field: "3 12" lists two categories, and the supplier is offered
    // for either.
    namedChild<QLineEdit>(&p, "Edit11")->setText("3 12");
    QVERIFY(!ui::numberFieldFlagged(namedChild<QLineEdit>(&p, "Edit10")) &&
            !ui::numberFieldFlagged(namedChild<QLineEdit>(&p, "Edit11")));
    // 251 × 4 = 1004 bytes, one symbol more than the limit of 1000 allows.
    namedChild<QLineEdit>(&p, "Edit23")->setText(QStringLiteral("🔥").repeated(251));
    namedChild<QPushButton>(&p, "Button21")->click();
    QCOMPARE(run.fake.dialogs->lastText(),
             QStringLiteral("“备注”过长：最多 1000 字节（汉字占 2 字节，表情等特殊字符占 4 字节）！"));
    namedChild<QLineEdit>(&p, "Edit23")->clear();
    namedChild<QPushButton>(&p, "Button21")->click();
    QVERIFY(p.isHidden());
    // The supplier's key is the CRC text of the name's ANSI bytes, so the conversion has to come
    // before the checksum.
    const QString id = CrcText(ansi::fromUnicode(QStringLiteral("甲商行")));
    const QString record = id + "}0}甲商行}07}3 12}}王}";
    QCOMPARE(run.w().shopModel()->suppliers(), QStringList{record});
    // The key appears twice in the pending line: once after the leading "6", and again as the
    // first field of the record itself.
    QCOMPARE(upd(ws), QStringList{"6" + id + record});

    // The product panel offers it for categories 3 and 12, after the shop name.
    uniqueChild<QListWidget>(&run.w(), "ListBox1")->setCurrentRow(1);
    uniqueChild<QPushButton>(&run.w(), "Button3")->click();
    QStringList choices;
    for (int i = 0; i < namedChild<QComboBox>(&run.p1(), "ComboBox5")->count(); ++i)
        choices << namedChild<QComboBox>(&run.p1(), "ComboBox5")->itemText(i);
    QCOMPARE(choices, (QStringList{"供货商", "甲商行"}));
    // The first category entry is neither 3 nor 12, so the list shrinks to the shop name alone.
    namedChild<QComboBox>(&run.p1(), "ComboBox3")->setCurrentIndex(0);
    QCOMPARE(namedChild<QComboBox>(&run.p1(), "ComboBox5")->count(), 1);
    namedChild<QPushButton>(&run.p1(), "Button6")->click();

    // Modify: the entry loads, the caption changes, the pending add stays an add.
    uniqueChild<QPushButton>(&run.w(), "Button20")->click();
    // Row 0 is there even without any supplier, as the count of 1 after the deletion shows; the
    // first supplier is therefore row 1.
    namedChild<QListWidget>(&p, "ListBox3")->setCurrentRow(1);
    QCOMPARE(namedChild<QPushButton>(&p, "Button21")->text(), QString("修 改"));
    QCOMPARE(namedChild<QLineEdit>(&p, "Edit7")->text(), QString("甲商行"));
    namedChild<QLineEdit>(&p, "Edit23")->setText("备注");
    namedChild<QPushButton>(&p, "Button21")->click();
    QCOMPARE(upd(ws), QStringList{"6" + id + id + "}0}甲商行}07}3 12}}王}备注"});

    // Delete asks, then the pending add goes and nothing is left to send.
    uniqueChild<QPushButton>(&run.w(), "Button20")->click();
    namedChild<QListWidget>(&p, "ListBox3")->setCurrentRow(1);
    run.fake.dialogs->answers.enqueue(true);
    namedChild<QPushButton>(&p, "Button23")->click();
    QCOMPARE(run.fake.dialogs->lastText(), QString("确定要删除商户 甲商行 吗？"));
    QVERIFY(run.w().shopModel()->suppliers().isEmpty());
    QVERIFY(upd(ws).isEmpty());
    QCOMPARE(namedChild<QListWidget>(&p, "ListBox3")->count(), 1);
}

// Checks listings by category, cell colours and the mark column. The workspace is prepared before
// the window exists: remark colours, stock counts, and data folders for two of the four products.
void TestShopWindows::gridListingsAndMarks() {
    TestWorkspace ws;
    ws.write("default/f_1.txt", ansi::fromUnicode(QStringLiteral("正常\r\n缺货-#FF0000\r\n")));
    // A stock line is the eight-character item number directly followed by the count: "AAAA00025"
    // means 5 pieces of AAAA0002, which the listing shows in column 4.
    ws.write("stock.data", "000000000000000000\r\nAAAA00025\r\n");
    ws.mkdir("data/AAAA0001");
    ws.mkdir("data/AAAA0003");
    Run run(ws);
    run.w().shopModel()->setStock(readTextLines(ws.file("stock.data")));
    run.w().productGrid()->reloadRemarkColours();
    run.w().shopModel()->setProducts({"3|AAAA0001}甲}1/2}w}0/s}正常", "3|AAAA0002}乙}1/3}w}0/s}缺货",
                                      "12|AAAA0003}丙}1/4}w}0/s}正常", "7|AAAA0004}丁}1/5}w}0/s}正常"});
    StringGrid &g = run.grid();

    dblClickCategory(uniqueChild<QListWidget>(&run.w(), "ListBox1"), 1); // 3|文具
    // Two products of category 3 plus the closing row with their number.
    QCOMPARE(g.rows(), 3);
    QCOMPARE(rowCells(g, 1), (QStringList{"AAAA0002", "乙", "3", "w", "5", "缺货", "2"}));
    QCOMPARE(g.text(2, 1), QString("2"));
    dblClickCategory(uniqueChild<QListWidget>(&run.w(), "ListBox1"),
                     0); // unknown category 7 shows under the first entry
    QCOMPARE(g.text(0, 0), QString("AAAA0004"));
    QCOMPARE(g.text(1, 1), QString("1"));

    // Colours: selected row yellow, remark colour from f_1.txt.
    dblClickCategory(uniqueChild<QListWidget>(&run.w(), "ListBox1"), 1);
    ProductGrid &pg = *run.w().productGrid();
    g.setCurrent(0, 1);
    QCOMPARE(pg.cellColour(0, 1), QColor(Qt::yellow));
    QCOMPARE(pg.cellColour(1, 1), QColor(Qt::white));
    // The colour belongs to the remark cell alone: column 1 of the same row stays white.
    QCOMPARE(pg.cellColour(1, 5), QColor(255, 0, 0));

    // Marking: only products with a data folder; Ctrl+click marks a range below a marked anchor.
    clickCell(g, 1, 6);
    QCOMPARE(g.text(1, 6), QString("2"));
    QStringList products = run.w().shopModel()->products();
    products.append("3|AAAA0005}戊}1/6}w}0/s}正常");
    // AAAA0003 now exists in category 3 as well as in 12. This puts a product with a folder
    // between two without one, which the range below needs.
    products.insert(2, "3|AAAA0003}丙}1/4}w}0/s}正常");
    run.w().shopModel()->setProducts(products);
    dblClickCategory(uniqueChild<QListWidget>(&run.w(), "ListBox1"), 1); // rows: 0001, 0002, 0003, 0005
    clickCell(g, 0, 6);
    QCOMPARE(g.text(0, 6), QString("1√"));
    // The range runs from the anchor in row 0 to row 3 and takes over the anchor's mark. Of the
    // rows in between and at the end, just AAAA0003 has a folder, so it alone gets one.
    clickCell(g, 3, 6, Qt::ControlModifier);
    QCOMPARE((QStringList{g.text(1, 6), g.text(2, 6), g.text(3, 6)}), (QStringList{"2", "3√", "4"}));
    clickCell(g, 0, 6);
    QCOMPARE(g.text(0, 6), QString("1"));
    clickCell(g, 2, 6, Qt::ControlModifier); // unmarked anchor unmarks the range
    QCOMPARE(g.text(2, 6), QString("3"));
    // Ctrl+click uses the anchor but does not move it; the last plain click was on row 0.
    QCOMPARE(pg.anchorRow(), 0);
}

// Checks the keyboard link between grid and search field, and what clicks and double-clicks do in
// the various columns.
void TestShopWindows::gridKeysAndClicks() {
    TestWorkspace ws;
    Run run(ws);
    run.w().shopModel()->setProducts(
        {"3|AAAA0001}甲}1/2}http://a.example/1}0/s}↑热卖", "3|AAAA0002}乙}1/3}w}0/s}正常"});
    StringGrid &g = run.grid();
    QLineEdit *search = uniqueChild<QLineEdit>(&run.w(), "Edit1");

    // Ctrl+Up enters the arrow character, which matches the remark "↑热卖" of the first product and
    // nothing in the second.
    QTest::keyClick(search, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(search->text(), QString("↑"));
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(g.rows(), 2);
    QCOMPARE(g.text(0, 0), QString("AAAA0001"));
    search->clear();
    uniqueChild<QPushButton>(&run.w(), "Button1")->click();
    // An empty search lists nothing: the closing row with the count 0 is all that remains.
    QCOMPARE(rowCells(g, 0), (QStringList{"", "0", "", "", "", "", ""}));

    // Typing in the grid types into the search field; Enter searches.
    g.setFocus();
    QTest::keyClicks(&g, QStringLiteral("aaaa"));
    QCOMPARE(search->text(), QString("aaaa"));
    QTest::keyClick(&g, Qt::Key_Return);
    QCOMPARE(g.text(2, 1), QString("2"));
    // One Backspace in the grid empties the whole search field, not just the last of the four
    // letters.
    QTest::keyClick(&g, Qt::Key_Backspace);
    QVERIFY(search->text().isEmpty());

    // Ctrl+C in column 0 copies the item number.
    g.setCurrent(1, 0);
    QTest::keyClick(&g, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(run.fake.clipboard->textValue, QString("AAAA0002"));

    // A web address opens after confirmation.
    clickCell(g, 0, 3);
    QVERIFY(run.fake.shell->openedUrls.isEmpty());
    run.fake.dialogs->answers.enqueue(true);
    clickCell(g, 0, 3);
    QCOMPARE(run.fake.shell->openedUrls, QStringList{"http://a.example/1"});

    // Double-clicks: item column opens the page editor; Ctrl feeds the order panel.
    dblClickCell(g, 1, 0);
    QCOMPARE(run.form2->windowTitle(), QString("AAAA0002|3|乙"));
    QCOMPARE(run.form2->itemNumber(), QString("AAAA0002"));
    QVERIFY(!run.form2->isHidden());
    // With Ctrl the order form receives the item number and the sale price, the 2 of "1/2", and
    // the product panel stays closed.
    dblClickCell(g, 0, 2, Qt::ControlModifier);
    QCOMPARE(OrderControls(uniqueChild<OrderPanel>(&run.w(), "Panel2")).Edit8->text(), QString("AAAA0001"));
    QCOMPARE(OrderControls(uniqueChild<OrderPanel>(&run.w(), "Panel2")).Edit30->text(), QString("2"));
    QVERIFY(run.p1().isHidden());
}

// Shows a packed list from data/list.txt in the grid and takes one of its products into the
// catalogue. Its lines look like catalogue records without the category in front.
void TestShopWindows::packedListTakeOver() {
    TestWorkspace ws;
    ws.write("data/list.txt",
             ansi::fromUnicode(QStringLiteral("AAAA0001}甲}1/2}w}0/s}正常\r\n"
                                              "BBBB0002}新品}5/9}http://b}[1234ABCD]9/张}缺货\r\n")));
    Run run(ws);
    run.w().shopModel()->setProducts({"3|AAAA0001}甲}1/2}w}0/s}正常"});
    StringGrid &g = run.grid();
    ProductGrid &pg = *run.w().productGrid();

    dblClickCategory(uniqueChild<QListWidget>(&run.w(), "ListBox1"), 0, Qt::ControlModifier);
    QVERIFY(pg.listView());
    QCOMPARE(g.rows(), 3);
    // The sale price 9 comes from "5/9". The 9 in "[1234ABCD]9/张" is not shown as stock: the count
    // is 0.
    QCOMPARE(rowCells(g, 1), (QStringList{"BBBB0002", "新品", "9", "http://b", "0", "缺货", "2"}));
    QCOMPARE(pg.cellColour(0, 0), QColor(Qt::yellow)); // in the catalogue
    QCOMPARE(pg.cellColour(1, 0), QColor(Qt::white));
    clickCell(g, 0, 6); // no marking in the list view
    QCOMPARE(g.text(0, 6), QString("1"));

    dblClickCell(g, 1, 1);
    ProductPanel &p = run.p1();
    QVERIFY(!p.isHidden());
    QVERIFY(p.listImport());
    QCOMPARE(namedChild<QLabel>(&p, "Label7")->text(), QString("BBBB0002"));
    QCOMPARE(namedChild<QLineEdit>(&p, "Edit3")->text(), QString("新品"));
    QCOMPARE(namedChild<QComboBox>(&p, "ComboBox5")->currentText(), QString("张"));
    // Of "[1234ABCD]9/张" just the supplier after the slash is taken over; the scan code stays
    // empty and the number starts at 0.
    QVERIFY(namedChild<QLineEdit>(&p, "Edit45")->text().isEmpty());
    QCOMPARE(namedChild<QLineEdit>(&p, "Edit25")->text(), QString("0"));
    namedChild<QPushButton>(&p, "Button5")->click();
    QVERIFY(p.isHidden()); // closes after the add
    // The new record sorts in after AAAA0001 and is stored under category "0", with "0/张" in place
    // of the longer field from the list.
    QCOMPARE(run.w().shopModel()->products().at(1), QString("0|BBBB0002}新品}5/9}http://b}0/张}缺货"));

    // The category listing turns the list view off.
    dblClickCategory(uniqueChild<QListWidget>(&run.w(), "ListBox1"), 0);
    QVERIFY(!pg.listView());
}

// Products added after a listing sort in among the listed ones; a row still opens the product it shows.
void TestShopWindows::rowOpensItsOwnProduct() {
    TestWorkspace ws;
    Run run(ws);
    run.w().shopModel()->setProducts({"3|CCCC0003}丙}1/4}w}0/s}正常", "3|DDDD0004}丁}1/5}w}0/s}正常"});
    StringGrid &g = run.grid();
    dblClickCategory(uniqueChild<QListWidget>(&run.w(), "ListBox1"), 1);
    QCOMPARE(g.text(1, 0), QString("DDDD0004"));
    QStringList products = run.w().shopModel()->products();
    products.prepend("3|AAAA0001}甲}1/2}w}0/s}正常");
    // The catalogue order is now AAAA0001, CCCC0003, CCCC0009, DDDD0004, so DDDD0004 has moved
    // from index 1 to 3 while the grid still shows it in row 1.
    products.insert(2, "3|CCCC0009}戊}1/9}w}0/s}正常");
    run.w().shopModel()->setProducts(products);
    QCOMPARE(g.text(1, 0), QString("DDDD0004"));
    // Opening by row number would bring up CCCC0003, which now has index 1; the row has to be
    // resolved by the item it shows.
    dblClickCell(g, 1, 1);
    ProductPanel &p = run.p1();
    QCOMPARE(namedChild<QLabel>(&p, "Label7")->text(), QString("DDDD0004"));
    QCOMPARE(namedChild<QLineEdit>(&p, "Edit3")->text(), QString("丁"));
    QCOMPARE(namedChild<QLineEdit>(&p, "Edit6")->text(), QString("5"));
}

// The captions are a real header: scrolled to the end of a long listing, they are still on top.
void TestShopWindows::headerStaysOnScroll() {
    TestWorkspace ws;
    Run run(ws);
    QStringList products;
    for (int i = 0; i < 500; ++i)
        products << QString("3|%1}品%2}1/2}w}0/s}正常").arg(i, 8, 16, QChar('0')).toUpper().arg(i);
    run.w().shopModel()->setProducts(products);
    run.w().enterWorkingView();
    run.w().setWindowState(Qt::WindowNoState);
    run.w().resize(1280, 800);
    QVERIFY(QTest::qWaitForWindowExposed(&run.w()));
    StringGrid &g = run.grid();
    dblClickCategory(uniqueChild<QListWidget>(&run.w(), "ListBox1"), 1);
    // 500 products and the closing row.
    QCOMPARE(g.rows(), 501);
    g.scrollToBottom();
    // The scroll position may settle only once events have been processed, so the check is
    // repeated until it holds or times out.
    QTRY_VERIFY(g.verticalScrollBar()->value() > 0);
    QHeaderView *header = g.horizontalHeader();
    QVERIFY(header->isVisible());
    QCOMPARE(header->geometry().top(), g.contentsRect().top());
    QCOMPARE(header->model()->headerData(0, Qt::Horizontal).toString(), QString("货号"));
    // What is drawn right under the header is a product row, not the captions.
    const QModelIndex top = g.indexAt(QPoint(2, 2));
    QVERIFY(top.isValid() && top.row() > 0);
    QCOMPARE(g.text(top.row(), 0), top.data().toString());
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestShopWindows)
#include "tst_shopwindows.moc"
