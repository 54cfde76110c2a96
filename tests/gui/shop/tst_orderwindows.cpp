// The order panel, the document area and the program-wide keys in the real main window, local mode.

#include "pages/ui/copybar.h"
#include "pages/ui/floatingreference.h"
#include "pages/ui/pageeditor.h"
#include "pages/ui/quickbrowse.h"
#include "shared/ui/controls.h"
#include "shared/ui/stringgrid.h"
#include "shell/ui/loginpanel.h"
#include "shell/ui/mainwindow.h"
#include "shop/catalogue.h"
#include "shop/orders.h"
#include "shop/shopmodel.h"
#include "shop/ui/documentpanel.h"
#include "shop/ui/orderpanel.h"
#include "storage/ansi.h"
#include "storage/blockdb.h"
#include "storage/codecs.h"
#include "storage/stamps.h"
#include "support/fakeplatform.h"
#include "support/namedchild.h"
#include "support/ordercontrols.h"
#include "support/programrun.h"
#include "support/workspace.h"
#include "templates/ui/editmanager.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// Runs orders and stock documents through the real widgets and checks the result in three places:
// what the controls show, what the shop model holds and what is written to up.upd, stock.data and
// stock.db. Run supplies a shop with two products, a pen at 5/12.5 and a book at 2/3, and the
// expected amounts below follow from these prices. Orders made in the order panel can be copied
// into a sale in the document panel, and posting a document there changes the stock. Questions are
// answered from a queue in the order they are asked, so answers have to be queued before the
// click. The progress bar test alone does without the main window.
const QString kCategory = QStringLiteral("0|未分类商品");
// The catalogue does not hold this number itself but a checksum text of it, so scanning it tests
// that conversion too.
const QString kBarcode = QStringLiteral("6901234567892");

// Computed from name and category like the number in the catalogue record, so tests and records
// agree.
QString pen() {
    return ItemNumber(QStringLiteral("钢笔"), kCategory);
}
QString book() {
    return ItemNumber(QStringLiteral("本子"), kCategory);
}

struct Run : ProgramRun {
    explicit Run(TestWorkspace &ws) : ProgramRun(ws) {
        enterLocalSession();
        QStringList products;
        // The catalogue works on the list it is given, so the inserts below fill products before
        // it goes to the model.
        Catalogue catalogue(products);
        catalogue.insert("0|" + pen() + "}钢笔}5/12.5}http://a}0/供货商}正常");
        // The brackets hold the checksum text of the barcode's ANSI bytes. The pen has no such
        // part and can be found by item number only.
        catalogue.insert("0|" + book() + "}本子}2/3}http://b}[" + CrcText(ansi::fromUnicode(kBarcode)) +
                         "]0/供货商}正常");
        form1->shopModel()->setProducts(products);
        form1->resize(1280, 800);
        uniqueChild<LoginPanel>(form1, "Panel3")->hide();
        // Tests aim clicks at cell and item rectangles, which need a window that is shown and has
        // a set size.
        form1->show();
    }
    // In the order panel Button2 starts an order, Button11 submits, Button14 resets, Button15
    // deletes and Button32 copies the order into a sale. Edit12 is the order number, Edit8 the
    // item, Edit13 the quantity, Edit30 the unit price, Edit26 the freight, Edit31 the total and
    // Edit27 the buyer.
    OrderControls p2() { return OrderControls(uniqueChild<OrderPanel>(form1, "Panel2")); }
    // In the document panel Button33 starts a purchase and Button34 a sale, Button35 adds the item
    // in Edit32, Button36 posts, Button41 reverses, Button39 exports, Button40 imports and
    // Button38 closes. Edit33 is the amount, Edit34 the remark and ComboBox6 the history.
    DocumentPanel &p6() { return *uniqueChild<DocumentPanel>(form1, "Panel6"); }
    FakeDialogs &dialogs() { return *fake.dialogs; }
};

// Empty parts are dropped, so a closing line break adds no entry and an empty file gives an empty
// list.
QStringList fileLines(const TestWorkspace &ws, const QString &name) {
    return ansi::toUnicode(ws.read(name)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

QStringList rowCells(const StringGrid &grid, int row) {
    QStringList out;
    for (int c = 0; c < grid.colCount(); ++c)
        out << grid.text(row, c);
    return out;
}

QStringList captions(const StringGrid &grid) {
    QStringList out;
    for (int c = 0; c < grid.colCount(); ++c)
        out << grid.caption(c);
    return out;
}

// Looks at the widget's own text colour. A single red grid cell does not show here; that is read
// through the model's ForegroundRole.
bool isRed(const QWidget *w) {
    return w->palette().color(QPalette::Text) == QColor(Qt::red);
}

// The keys go in after whatever the field still holds. A refused item stays there, so tests clear
// Edit8 before typing the next one.
void typeItem(const OrderControls &p, const QString &text) {
    QTest::keyClicks(p.Edit8, text);
    QTest::keyClick(p.Edit8, Qt::Key_Return);
}

// Postings are keyed by the second: wait for the next one.
void nextSecond() {
    // Stamps have a resolution of one second, so the change comes within a second and the
    // two-second limit leaves room.
    const QString now = longStamp();
    QTRY_VERIFY_WITH_TIMEOUT(longStamp() != now, 2000);
}

// A real double-click: press and release, then the double-click itself.
void doubleClick(QWidget *viewport, Qt::KeyboardModifiers mods, const QPoint &at) {
    QTest::mouseClick(viewport, Qt::LeftButton, mods, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, mods, at);
}

// Keys go to the grid, not to an editor, and are added to the cell's text: "5" followed by ".5"
// gives "5.5". A backspace empties the whole cell, so "\b5" turns "5.5" into "5".
void typeIntoCell(DocumentPanel &p, int row, int column, const QString &keys) {
    namedChild<StringGrid>(&p, "StringGrid3")->setCurrent(row, column);
    for (QChar c : keys)
        QTest::keyClick(namedChild<StringGrid>(&p, "StringGrid3"), c.toLatin1());
}

} // namespace

// Slots that need the program build their own workspace and run, so they can be run singly. The
// slot ending in _data feeds its rows to the progress bar test of the same name.
class TestOrderWindows : public QObject {
    Q_OBJECT
private slots:
    void createLookUpChangeDelete();
    void fieldsAndKeyFilters();
    void refusals();
    void totalFollowsLinesAndFreight();
    void resetQuestionAndProgramKeys();
    void progressBarOverTheTrack_data();
    void progressBarOverTheTrack();
    void purchaseSaleReversal();
    void saleBelowZeroAsksFirst();
    void reversalOffersTheCounterDocument();
    void ordersIntoSaleDocument();
    void exportImportAndDamage();
    void oldDocumentsLeaveTheHistory();
};

// Follows one order from its number to its deletion, comparing panel, model and up.upd after each
// submission.
void TestOrderWindows::createLookUpChangeDelete() {
    TestWorkspace ws;
    // Written before the program starts. The first line of f_2.txt turns up as the preset choice
    // of ComboBox2 in a new order.
    ws.write("default/f_2.txt", ansi::fromUnicode("顺丰\r\n圆通\r\n"));
    ws.write("default/f_4.txt", ansi::fromUnicode("张三\r\n"));
    Run run(ws);
    OrderControls p = run.p2();
    QVERIFY(p.Button2->isEnabled() && !p.Button10->isEnabled() && !p.Button11->isEnabled());

    // New order with a fresh number.
    p.Button2->click();
    const QString number = p.Edit12->text();
    QCOMPARE(number.size(), 15);
    QCOMPARE(number.left(8), QDate::currentDate().toString("yyyyMMdd"));
    QCOMPARE(p.Label30->text(), number.left(8));
    QCOMPARE(p.Edit2->text(), orderKey(number));
    QCOMPARE(p.Edit29->text(), QString("0"));
    QCOMPARE(p.ComboBox2->currentText(), QString("顺丰"));
    QCOMPARE(p.ComboBox8->currentText(), QString("0"));
    // While an order is open its number is locked and no second one can be started. Delete stays
    // off because this order is not stored yet.
    QVERIFY(!p.Button2->isEnabled() && !p.Edit12->isEnabled() && !p.Button15->isEnabled());

    // A lower-case item number and a scanned barcode; the typed price stays.
    typeItem(p, pen().toLower());
    // Quantity and price are set before the scan, because Return adds the line with what the
    // fields hold at that moment.
    p.Edit13->setText("2");
    p.Edit30->setText("10");
    typeItem(p, kBarcode);
    QCOMPARE(p.ListBox2->count(), 2);
    // Price fields left alone give the catalogue's sale price, 12.5, and a quantity of 1. On the
    // next line the typed 10 wins over the book's 3.
    QCOMPARE(p.ListBox2->item(0)->text(), pen() + " 12.5*1 钢笔~0");
    QCOMPARE(p.ListBox2->item(1)->text(), book() + " 10*2 本子~0");
    QVERIFY(p.Edit8->text().isEmpty());
    // The price goes back to 0 after a line, so a typed price serves one line and does not leak
    // into the next.
    QCOMPARE(p.Edit30->text(), QString("0"));
    // 12.5*1 + 10*2 = 32.5, with no freight so far.
    QCOMPARE(p.Edit31->text(), QString("32.5"));
    QVERIFY(!isRed(p.Edit31));
    // Freight changed after the lines: the total follows.
    p.Edit26->setText("5");
    QCOMPARE(p.Edit31->text(), QString("37.5"));
    QVERIFY(!isRed(p.Edit31));
    QVERIFY(!isRed(p.Edit31));
    p.Edit27->setText("买家甲");

    p.Button11->click();
    QCOMPARE(run.w().shopModel()->orders().size(), 1);
    const QString record = run.w().shopModel()->orders().first();
    // The pending line is the digit 3, the order key and the full record, so it must match the
    // model's record exactly.
    QCOMPARE(fileLines(ws, "up.upd"), QStringList{"3" + orderKey(number) + record});
    QCOMPARE(p.Edit12->text(), QString("0"));
    QVERIFY(p.Button2->isEnabled());
    // The stored order takes row 0, and the row after the orders shows their number in column 1.
    QCOMPARE(rowCells(*uniqueChild<StringGrid>(&run.w(), "StringGrid2"), 0),
             (QStringList{number, "买家甲", number.left(8) + ":"}));
    QCOMPARE(uniqueChild<StringGrid>(&run.w(), "StringGrid2")->text(1, 1), QString("1"));

    // Look it up by its first 8 characters, drop a line with Ctrl+double-click and submit again.
    p.Edit12->setText(number.left(8));
    QTest::keyClick(p.Edit12, Qt::Key_Return);
    // Now the order exists in the model, so it can be deleted.
    QVERIFY(p.Button15->isEnabled());
    // The look-up keeps the eight characters as typed and does not fill in the full number; the
    // next submission stores this short form.
    QCOMPARE(p.Edit12->text(), number.left(8));
    QCOMPARE(p.ListBox2->count(), 2);
    QCOMPARE(p.Edit27->text(), QString("买家甲"));
    const QRect second = p.ListBox2->visualItemRect(p.ListBox2->item(1));
    p.ListBox2->setCurrentRow(1);
    // The question comes up inside the double-click, so its answer has to be waiting.
    run.dialogs().answers.enqueue(true);
    doubleClick(p.ListBox2->viewport(), Qt::ControlModifier, second.center());
    QCOMPARE(run.dialogs().lastText(), QString("确定要移除本条记录吗？"));
    QCOMPARE(p.ListBox2->count(), 1);
    // The pen's 12.5 plus the freight of 5, which came back with the order.
    QCOMPARE(p.Edit31->text(), QString("17.5"));
    p.Button11->click();
    // Submitting again replaces the order instead of adding a second one.
    QCOMPARE(run.w().shopModel()->orders().size(), 1);
    QCOMPARE(parseOrder(run.w().shopModel()->orders().first()).number, number.left(8));
    // Still a pending add, now under the same key with the shorter number.
    QCOMPARE(fileLines(ws, "up.upd"),
             QStringList{"3" + orderKey(number) + run.w().shopModel()->orders().first()});

    // Open it from the grid and delete it: the never-uploaded add leaves nothing pending.
    QTest::mouseClick(uniqueChild<StringGrid>(&run.w(), "StringGrid2")->viewport(), Qt::LeftButton, {},
                      uniqueChild<StringGrid>(&run.w(), "StringGrid2")->cellArea(0, 0).center());
    QCOMPARE(p.Edit12->text(), number.left(8));
    QVERIFY(p.Button15->isEnabled());
    // First the answer is no: the order must survive. Only the second click, with yes, removes it.
    run.dialogs().answers.enqueue(false);
    p.Button15->click();
    QCOMPARE(run.w().shopModel()->orders().size(), 1);
    run.dialogs().answers.enqueue(true);
    p.Button15->click();
    QCOMPARE(run.dialogs().texts(FakeDialogs::Confirm).last(),
             "确定要删除编号为 " + number.left(8) + " 的订单吗？");
    QCOMPARE(run.dialogs().lastText(), QString("删除成功！"));
    QVERIFY(run.w().shopModel()->orders().isEmpty());
    QVERIFY(fileLines(ws, "up.upd").isEmpty());
    // Just the row with the count is left, now showing 0.
    QCOMPARE(uniqueChild<StringGrid>(&run.w(), "StringGrid2")->rows(), 1);
    QCOMPARE(uniqueChild<StringGrid>(&run.w(), "StringGrid2")->text(0, 1), QString("0"));
}

// Covers what the order fields accept: keys are filtered while typing, and values that arrive
// another way are checked when the line is added.
void TestOrderWindows::fieldsAndKeyFilters() {
    TestWorkspace ws;
    Run run(ws);
    OrderControls p = run.p2();
    const QList<QPair<QString, QString>> captions{{"Edit12", "订单编号："}, {"Edit8", "商品货号："},
                                                  {"Edit13", "购买数量："}, {"Edit31", "总价："},
                                                  {"Edit27", "买家昵称："}, {"Edit26", "运费："}};
    QStringList labels;
    // The texts are collected for the whole panel, so the loop below proves that field and label
    // both exist, not that they stand side by side.
    for (const QLabel *l : p.panel->findChildren<QLabel *>())
        labels << l->text();
    for (const auto &c : captions) {
        QVERIFY2(p.panel->findChild<QLineEdit *>(c.first), qPrintable(c.first));
        QVERIFY2(labels.contains(c.second), qPrintable(c.second));
    }

    p.Button2->click();
    p.Edit13->clear();
    // The quantity takes digits only: of a1.2 the letter and the point are dropped, which leaves
    // 12.
    QTest::keyClicks(p.Edit13, "a1.2");
    QCOMPARE(p.Edit13->text(), QString("12"));
    p.Edit30->clear();
    // The price takes a decimal point as well, so only the letter is dropped.
    QTest::keyClicks(p.Edit30, "x1.5");
    QCOMPARE(p.Edit30->text(), QString("1.5"));
    p.Edit8->setText("ABC");
    // Space in the quantity field is a command, not input: it empties the item field and leaves
    // the quantity as it was.
    QTest::keyClick(p.Edit13, Qt::Key_Space);
    QVERIFY(p.Edit8->text().isEmpty());
    QCOMPARE(p.Edit13->text(), QString("12"));
    // Refused keys say so on the field; what gets past them (a paste) is named when the line is added.
    QVERIFY(p.Edit13->toolTip().startsWith(QStringLiteral("“购买数量”")));
    QVERIFY(p.Edit30->toolTip().startsWith(QStringLiteral("“商品单价”")));
    // setText goes round the key filter like a paste does, so the second point gets in and the
    // field is flagged.
    p.Edit30->setText(QStringLiteral("1.2.3"));
    QVERIFY(ui::numberFieldFlagged(p.Edit30));
    typeItem(p, pen());
    QCOMPARE(p.ListBox2->count(), 0);
    QCOMPARE(run.dialogs().lastText(),
             QStringLiteral("“商品单价”只能填写数字，最多两位小数，不超过 9999999.99！"));
    p.Edit8->clear();
    p.Edit30->setText(QStringLiteral("0"));
    // Ten nines are all digits and pass a character check, but exceed the limit of 999999999.
    p.Edit13->setText(QString(10, u'9'));
    typeItem(p, pen());
    QCOMPARE(run.dialogs().lastText(), QStringLiteral("“购买数量”只能填写整数，不超过 999999999！"));
    p.Edit8->clear();
    p.Edit13->setText(QStringLiteral("12"));

    // Unknown items add nothing; an empty freight makes the computed total "0".
    typeItem(p, "FFFFFFFF");
    QCOMPARE(p.ListBox2->count(), 0);
    p.Edit8->clear();
    typeItem(p, pen());
    p.Edit26->clear();
    // The total is 0 although a priced line is listed: an empty freight voids the sum and is not
    // read as zero freight.
    QCOMPARE(p.panel->computedTotal(), QString("0"));
    QCOMPARE(p.Edit31->text(), QString("0"));

    // A plain double-click on a line searches the product grid for its item.
    const QRect first = p.ListBox2->visualItemRect(p.ListBox2->item(0));
    p.ListBox2->setCurrentRow(0);
    doubleClick(p.ListBox2->viewport(), {}, first.center());
    QCOMPARE(uniqueChild<QLineEdit>(&run.w(), "Edit1")->text(), pen());
    QCOMPARE(uniqueChild<StringGrid>(&run.w(), "StringGrid1")->text(0, 0), pen());
}

// The total is either computed, and then follows lines and freight, or typed, and then stays. Red
// marks the typed state.
void TestOrderWindows::totalFollowsLinesAndFreight() {
    TestWorkspace ws;
    Run run(ws);
    OrderControls p = run.p2();
    p.Button2->click();
    p.Edit13->setText("2");
    // Two pens at 12.5 make 25, the base of the sums below.
    typeItem(p, pen());
    QCOMPARE(p.Edit31->text(), QString("25"));
    // Freight typed after the lines is in the total.
    p.Edit26->selectAll();
    QTest::keyClicks(p.Edit26, "10");
    QCOMPARE(p.Edit31->text(), QString("35"));
    QVERIFY(!isRed(p.Edit31));
    // A total typed by hand stays, in red, whatever the freight does.
    p.Edit31->selectAll();
    QTest::keyClicks(p.Edit31, "30");
    QVERIFY(isRed(p.Edit31));
    p.Edit26->selectAll();
    QTest::keyClicks(p.Edit26, "7");
    // The computed total would be 25 + 7 = 32 by now, yet the typed 30 stands.
    QCOMPARE(p.Edit31->text(), QString("30"));
    QVERIFY(isRed(p.Edit31));
    // Ctrl+click takes the computed total again, and it follows from then on.
    QTest::mouseClick(p.Edit31, Qt::LeftButton, Qt::ControlModifier);
    // 25 + 7: the freight changed in the meantime is counted as soon as the computed total is
    // taken back.
    QCOMPARE(p.Edit31->text(), QString("32"));
    p.Edit26->selectAll();
    QTest::keyClicks(p.Edit26, "8");
    QCOMPARE(p.Edit31->text(), QString("33"));
    QVERIFY(!isRed(p.Edit31));
}

// A refused submission keeps the order open and the model unchanged, so the same order runs into
// one refusal after another. Each cause is removed before the next is set up.
void TestOrderWindows::refusals() {
    TestWorkspace ws;
    Run run(ws);
    OrderControls p = run.p2();
    QStringList orders;
    // Builds 1000 records with distinct keys, K0000000 to K0000999, to reach the limit on the
    // number of orders.
    for (int i = 0; i < 1000; ++i)
        orders << QString("K%1}x").arg(i, 7, 10, QChar('0'));
    run.w().shopModel()->setOrders(orders);
    p.Button2->click();
    typeItem(p, pen());
    p.Button11->click();
    QCOMPARE(run.dialogs().lastText(),
             QString("订单数量过多，导致服务器更新变慢，请入库后删除部份订单再进行操作！"));
    QCOMPARE(run.w().shopModel()->orders().size(), 1000);

    run.w().shopModel()->setOrders({});
    // The } separates the fields of a stored record, so inside a name it would shift the fields
    // after it.
    p.Edit27->setText("a}b");
    p.Button11->click();
    QCOMPARE(run.dialogs().lastText(),
             QString("表单填写中含有保留字符！“买家昵称”中的“}”是保留字符，请删除或换成其他字符。"));
    p.Edit27->setText("-");
    run.w().shopModel()->setUploadInProgress(true);
    p.Button11->click();
    QCOMPARE(run.dialogs().lastText(), QString("数据上传中，请在数据上完成后再进行更新操作！"));
    QVERIFY(run.w().shopModel()->orders().isEmpty());
    run.w().shopModel()->setUploadInProgress(false);
    // Without the products right (the write right for orders too) the seller is told which right lacks,
    // on submit and already when a line is added.
    run.w().shopModel()->session().rights[0] = 1;
    const QString noRight =
        QStringLiteral("无权限！当前帐号没有商品权限，不能添加或修改商品、订单和供货商，请与店主联系。");
    p.Button11->click();
    QVERIFY(run.w().shopModel()->orders().isEmpty());
    QCOMPARE(run.dialogs().lastText(), noRight);
    // The refused submissions left the order's line in place, so the check is that the count does
    // not grow, not that it is zero.
    const int lines = p.ListBox2->count();
    // Forgets the earlier messages, so that the same text below can only come from adding the
    // line.
    run.dialogs().shown.clear();
    typeItem(p, pen());
    QCOMPARE(p.ListBox2->count(), lines);
    QCOMPARE(run.dialogs().lastText(), noRight);
}

// Checks that the program keys reach the order panel from anywhere, and what becomes of an
// unsubmitted order on a reset.
void TestOrderWindows::resetQuestionAndProgramKeys() {
    TestWorkspace ws;
    Run run(ws);
    OrderControls p = run.p2();
    // The keys are sent to the product grid, outside the order panel, to show that they do not
    // depend on the focus.
    QWidget *anywhere = uniqueChild<StringGrid>(&run.w(), "StringGrid1");

    // Ctrl+digits collect a quantity anywhere; adding a line empties the collection.
    p.Button2->click();
    QTest::keyClick(anywhere, Qt::Key_1, Qt::ControlModifier);
    // The numeric keypad counts too: 1 and then keypad 2 make 12.
    QTest::keyClick(anywhere, Qt::Key_2, Qt::ControlModifier | Qt::KeypadModifier);
    QCOMPARE(p.Edit13->text(), QString("12"));
    // One Ctrl+Backspace drops the whole collection, both digits of 12.
    QTest::keyClick(anywhere, Qt::Key_Backspace, Qt::ControlModifier);
    QCOMPARE(p.Edit13->text(), QString());
    QTest::keyClick(anywhere, Qt::Key_3, Qt::ControlModifier);
    typeItem(p, pen());
    QCOMPARE(p.ListBox2->item(0)->text(), pen() + " 12.5*3 钢笔~0");
    QTest::keyClick(anywhere, Qt::Key_4, Qt::ControlModifier);
    // Had the earlier 3 still been collected, this would read 34.
    QCOMPARE(p.Edit13->text(), QString("4"));

    // Reset by the user asks first; Cancel goes on and drops the order.
    run.dialogs().answers.enqueue(false);
    p.Button14->click();
    QCOMPARE(run.dialogs().lastText(), QString("当前有未提交的订单，复位前是否先提交当前订单？"));
    QCOMPARE(p.ListBox2->count(), 0);
    QVERIFY(p.Button2->isEnabled());
    // A reset puts the quantity back to 1, not to the 4 collected before.
    QCOMPARE(p.Edit13->text(), QString("1"));

    // Esc without an order: reset and a new order at once.
    QTest::keyClick(anywhere, Qt::Key_Escape);
    // The product grid gets Esc, and the panel is already in a new order without a press of
    // Button2.
    QCOMPARE(p.panel->submitCode(), SubmitCode::NewOrder);
    QCOMPARE(p.Edit12->text().size(), 15);

    // F1 empties the item field; F3 submits.
    p.Edit8->setText("X");
    QTest::keyClick(anywhere, Qt::Key_F1);
    QVERIFY(p.Edit8->text().isEmpty());
    typeItem(p, pen());
    QTest::keyClick(anywhere, Qt::Key_F3);
    QCOMPARE(run.w().shopModel()->orders().size(), 1);

    // Esc with an unsubmitted order and OK: submitted, then a new order starts. (Numbers are typed:
    // two made within one second may share the random digit.)
    p.Edit12->setText("20240101000002");
    p.Button2->click();
    // Button2 took the number typed beforehand instead of making one, so this order is sure to
    // differ from the one before.
    typeItem(p, book());
    run.dialogs().answers.enqueue(true);
    QTest::keyClick(anywhere, Qt::Key_Escape);
    QCOMPARE(run.w().shopModel()->orders().size(), 2);
    QVERIFY(p.panel->submitCode() != SubmitCode::Idle);
    // The typed number has 14 characters and a generated one 15, so the length shows that a new
    // order has begun.
    QCOMPARE(p.Edit12->text().size(), 15);

    // F2 presses the receipt and the submit buttons.
    int receipts = 0;
    // Only the button's click is counted, which proves that F2 presses it without looking at the
    // receipt itself.
    connect(p.Button28, &QPushButton::clicked, this, [&] { ++receipts; });
    // With false the panel resets without the question that a click on Button14 may ask; no answer
    // is queued here.
    p.panel->Button14Click(false);
    p.Edit12->setText("20240101000003");
    p.Button2->click();
    typeItem(p, book());
    QTest::keyClick(anywhere, Qt::Key_F2);
    QCOMPARE(receipts, 1);
    QCOMPARE(run.w().shopModel()->orders().size(), 3);

    // While the editing-management window is shown, F1 and Ctrl+digits are left alone.
    run.form4->show();
    p.Edit8->setText("X");
    QTest::keyClick(anywhere, Qt::Key_F1);
    QTest::keyClick(anywhere, Qt::Key_5, Qt::ControlModifier);
    QCOMPARE(p.Edit8->text(), QString("X"));
    // Still 1, where a collected digit would have given 5.
    QCOMPARE(p.Edit13->text(), QString("1"));
    run.form4->hide();
}

// A sale beyond the stock is allowed, but needs a second yes after the ordinary posting question.
void TestOrderWindows::saleBelowZeroAsksFirst() {
    TestWorkspace ws;
    Run run(ws);
    DocumentPanel &d = run.p6();
    uniqueChild<QPushButton>(&run.w(), "Button31")->click();
    namedChild<QPushButton>(&d, "Button34")->click();
    QTest::keyClicks(namedChild<QLineEdit>(&d, "Edit32"), pen());
    QTest::keyClick(namedChild<QLineEdit>(&d, "Edit32"), Qt::Key_Return);
    // The number field is ready for the next item.
    QVERIFY(namedChild<QLineEdit>(&d, "Edit32")->text().isEmpty());
    typeIntoCell(d, 0, 4, "1");
    // Previous stock 0 less the 1 sold. Column 4 is the quantity and column 5 the stock after
    // posting.
    QCOMPARE(namedChild<StringGrid>(&d, "StringGrid3")->text(0, 5), QString("-1"));
    // A remark longer than the store keeps is named before posting, not left to fail.
    namedChild<QLineEdit>(&d, "Edit34")->setText(QString(126, QChar(0x4E2D)));
    // These characters take two bytes each in the store's encoding: 126 of them make 252 bytes,
    // over the limit of 250.
    namedChild<QPushButton>(&d, "Button36")->click();
    QCOMPARE(run.dialogs().lastText(),
             QStringLiteral("单据备注最多 250 字节，现在是 252 字节，请缩短后再过账！"));
    // 125 characters make exactly 250 bytes, the longest remark that fits.
    namedChild<QLineEdit>(&d, "Edit34")->setText(QString(125, QChar(0x4E2D)));
    const QString question = QStringLiteral("以下商品库存不足：钢笔（库存 0，销售 1），仍要过账吗？");
    // Yes to posting, then no to the shortage. The order matters, because the stock question comes
    // second.
    run.dialogs().answers.enqueue(true);
    run.dialogs().answers.enqueue(false);
    namedChild<QPushButton>(&d, "Button36")->click();
    QCOMPARE(run.dialogs().lastText(), question);
    QVERIFY(!d.posted());
    // The file may not exist yet, so its absence counts as nothing posted.
    QVERIFY(!ws.exists("stock.data") || !fileLines(ws, "stock.data").contains(pen() + "-1"));
    run.dialogs().answers.enqueue(true);
    run.dialogs().answers.enqueue(true);
    namedChild<QPushButton>(&d, "Button36")->click();
    QVERIFY(d.posted());
    // Once confirmed, the negative stock is stored as it is, with no floor at zero.
    QCOMPARE(fileLines(ws, "stock.data").last(), pen() + "-1");
}

// Takes five pens in, sells two and reverses the sale, following the stock from 0 to 5 to 3. The
// reversal must leave it at 3.
void TestOrderWindows::purchaseSaleReversal() {
    TestWorkspace ws;
    Run run(ws);
    DocumentPanel &d = run.p6();
    uniqueChild<QPushButton>(&run.w(), "Button31")->click();
    QVERIFY(d.isVisible());

    // Purchase: 5 pens.
    namedChild<QPushButton>(&d, "Button33")->click();
    QCOMPARE(captions(*namedChild<StringGrid>(&d, "StringGrid3")),
             (QStringList{"货号", "商品名称（进货单）", "进货单价", "前库存", "进货数量", "现库存"}));
    QCOMPARE(namedChild<QLabel>(&d, "Label33")->text(), QString("实付总价："));
    QTest::keyClicks(namedChild<QLineEdit>(&d, "Edit32"), pen().toLower());
    QTest::keyClick(namedChild<QLineEdit>(&d, "Edit32"), Qt::Key_Return);
    // A purchase starts from the purchase price, 5, and the current stock. Quantity and new stock
    // stay empty until something is typed.
    QCOMPARE(rowCells(*namedChild<StringGrid>(&d, "StringGrid3"), 0),
             (QStringList{pen(), "钢笔", "5", "0", "", ""}));
    // The grid keeps one row beyond the entered lines, so one item makes two rows.
    QCOMPARE(namedChild<StringGrid>(&d, "StringGrid3")->rows(), 2);
    typeIntoCell(d, 0, 4, "5");
    QCOMPARE(namedChild<StringGrid>(&d, "StringGrid3")->text(0, 5), QString("5"));
    // 5 pieces at the purchase price of 5.
    QCOMPARE(namedChild<QLineEdit>(&d, "Edit33")->text(), QString("25"));
    // A quantity that is not whole stays as typed, red, and posting names its row instead of
    // storing something else.
    typeIntoCell(d, 0, 4, ".5");
    QCOMPARE(namedChild<StringGrid>(&d, "StringGrid3")->text(0, 4), QString("5.5"));
    QCOMPARE(namedChild<StringGrid>(&d, "StringGrid3")
                 ->textModel()
                 ->index(0, 4)
                 .data(Qt::ForegroundRole)
                 .value<QColor>(),
             QColor(Qt::red));
    namedChild<QPushButton>(&d, "Button36")->click();
    QCOMPARE(run.dialogs().lastText(), QString("第1行的数量或库存不是整数，请改正后再过账！"));
    // An empty store shows that the refusal came before anything was written.
    QCOMPARE(ws.read("stock.db").size(), 0);
    typeIntoCell(d, 0, 4, "\b5");
    QCOMPARE(namedChild<StringGrid>(&d, "StringGrid3")->text(0, 4), QString("5"));
    // The colour is removed altogether, not replaced by black, so the cell falls back to the
    // grid's normal colour.
    QVERIFY(!namedChild<StringGrid>(&d, "StringGrid3")
                 ->textModel()
                 ->index(0, 4)
                 .data(Qt::ForegroundRole)
                 .isValid());
    QCOMPARE(namedChild<QLineEdit>(&d, "Edit33")->text(), QString("25"));

    run.dialogs().answers.enqueue(true);
    namedChild<QPushButton>(&d, "Button36")->click();
    QCOMPARE(run.dialogs().texts(FakeDialogs::Confirm).last(),
             QString("这是一张 进货单 ,确定要进行过帐吗？"));
    QCOMPARE(run.dialogs().lastText(), QString("过账完成！"));
    // After the first line each stock line is the item number directly followed by the quantity,
    // here 5.
    QCOMPARE(fileLines(ws, "stock.data"), (QStringList{"000000000000000000", pen() + "5"}));
    QVERIFY(namedChild<QLineEdit>(&d, "Edit33")->isReadOnly() && d.posted());
    // Entry 0 is the heading of the history, and the newest document comes right after it.
    QCOMPARE(namedChild<QComboBox>(&d, "ComboBox6")->currentIndex(), 1);
    QVERIFY(namedChild<QComboBox>(&d, "ComboBox6")->currentText().contains(" guest 进货单 总价：25 "));

    // The product grid shows the new stock at its next search.
    uniqueChild<QLineEdit>(&run.w(), "Edit1")->setText(pen());
    uniqueChild<QPushButton>(&run.w(), "Button1")->click();
    QCOMPARE(uniqueChild<StringGrid>(&run.w(), "StringGrid1")->text(0, 4), QString("5"));

    // Sale: the new stock 3 gives the quantity 2.
    nextSecond();
    namedChild<QPushButton>(&d, "Button34")->click();
    // Starting a new document moves the history back to its heading, as no stored document is
    // shown any more.
    QCOMPARE(namedChild<QComboBox>(&d, "ComboBox6")->currentIndex(), 0);
    QCOMPARE(namedChild<StringGrid>(&d, "StringGrid3")->caption(4), QString("销售数量"));
    namedChild<QLineEdit>(&d, "Edit32")->setText(pen());
    namedChild<QPushButton>(&d, "Button35")->click();
    QCOMPARE(namedChild<StringGrid>(&d, "StringGrid3")->text(0, 2), QString("12.5"));
    // Typing works in the other direction too: enter the new stock and the quantity is worked out,
    // 5 - 3 = 2.
    typeIntoCell(d, 0, 5, "3");
    QCOMPARE(namedChild<StringGrid>(&d, "StringGrid3")->text(0, 4), QString("2"));
    QCOMPARE(namedChild<QLineEdit>(&d, "Edit33")->text(), QString("25"));
    // An amount that is no number is named, nothing posted.
    namedChild<QLineEdit>(&d, "Edit33")->setText("2.0.0");
    QVERIFY(ui::numberFieldFlagged(namedChild<QLineEdit>(&d, "Edit33")));
    namedChild<QPushButton>(&d, "Button36")->click();
    QCOMPARE(run.dialogs().lastText(),
             QStringLiteral("“实收实付”只能填写数字，最多两位小数，不超过 9999999.99！"));
    QVERIFY(!d.posted());
    namedChild<QLineEdit>(&d, "Edit33")->setText("20"); // a discount: drawn red
    // 20 differs from the 25 the lines add up to, and red makes the difference visible.
    QVERIFY(isRed(namedChild<QLineEdit>(&d, "Edit33")));
    run.dialogs().answers.enqueue(true);
    namedChild<QPushButton>(&d, "Button36")->click();
    QCOMPARE(fileLines(ws, "stock.data").last(), pen() + "3");
    // The heading and two documents.
    QCOMPARE(namedChild<QComboBox>(&d, "ComboBox6")->count(), 3);

    // Double-clicking a posted row shows the cell.
    doubleClick(namedChild<StringGrid>(&d, "StringGrid3")->viewport(), {},
                namedChild<StringGrid>(&d, "StringGrid3")->cellArea(0, 2).center());
    QCOMPARE(run.dialogs().lastText(), QString("12.5"));

    // Show the purchase again, then reverse the sale: only its kind changes.
    namedChild<QComboBox>(&d, "ComboBox6")->setCurrentIndex(2);
    // Setting the index only picks the entry; this call makes the panel show it. Newest comes
    // first, so the purchase is now entry 2.
    d.ComboBox6Change(2);
    QCOMPARE(namedChild<StringGrid>(&d, "StringGrid3")->caption(1), QString("商品名称（进货单）"));
    QCOMPARE(namedChild<QLineEdit>(&d, "Edit33")->text(), QString("25"));
    QCOMPARE(namedChild<StringGrid>(&d, "StringGrid3")->text(0, 5), QString("5"));
    namedChild<QComboBox>(&d, "ComboBox6")->setCurrentIndex(1);
    d.ComboBox6Change(1);
    QCOMPARE(namedChild<QLineEdit>(&d, "Edit33")->text(), QString("20"));
    // The red is worked out again for the stored document: 20 paid against lines worth 25.
    QVERIFY(isRed(namedChild<QLineEdit>(&d, "Edit33")) && !d.reversed());
    // Kept as bytes, to prove later that the reversal did not touch the stock file at all.
    const QByteArray stockBefore = ws.read("stock.data");
    // Yes to the reversal, no to the purchase it offers. Without the second answer the offer would
    // have nothing to take from the queue.
    run.dialogs().answers.enqueue(true);
    run.dialogs().answers.enqueue(false);
    namedChild<QPushButton>(&d, "Button41")->click();
    QCOMPARE(run.dialogs().texts(FakeDialogs::Confirm).last(),
             QString("这是一张 销售单 ,确定要进行红字反冲吗？"));
    // The reversal says that the stock stayed, and offers the purchase that would take the goods back.
    QVERIFY(run.dialogs().lastText().startsWith("反冲完成。\n红字反冲只标记这张单据，库存没有改变。"));
    QVERIFY(run.dialogs().lastText().contains("新建一张进货单"));
    QVERIFY(namedChild<QComboBox>(&d, "ComboBox6")->itemText(1).contains("销售单[红字反冲] 总价：20"));
    QVERIFY(d.reversed() && isRed(namedChild<StringGrid>(&d, "StringGrid3")) &&
            isRed(namedChild<QLineEdit>(&d, "Edit34")));
    QCOMPARE(ws.read("stock.data"), stockBefore);
    // Once reversed, the button does nothing more.
    const int boxes = run.dialogs().shown.size();
    // No answer is queued and the number of boxes must not change, so a second reversal may not
    // even ask.
    namedChild<QPushButton>(&d, "Button41")->click();
    QCOMPARE(run.dialogs().shown.size(), boxes);
    QStringList listed;
    // Reading starts from the set block, so it is put back to the beginning to get both documents.
    run.w().shopModel()->db().SetStartBlock(0);
    QCOMPARE(run.w().shopModel()->db().ReadAllRecords(listed), BlockDatabase::ReadResult::AllRead);
    // The records come in posting order, so index 1 is the sale. Its fifth field is the kind, 4
    // for a reversed sale.
    QCOMPARE(listed.at(1).section('|', 4, 4), QString("4"));

    // Closing the area ends editing; the product grid then feeds the order panel instead.
    namedChild<QPushButton>(&d, "Button38")->click();
    QCOMPARE(d.kindEditing(), 0);
}

void TestOrderWindows::reversalOffersTheCounterDocument() {
    // A purchase of 5 pens reversed because the pens went back to the supplier: the offered sale, once
    // posted, takes them out of the stock.
    TestWorkspace ws;
    Run run(ws);
    DocumentPanel &d = run.p6();
    uniqueChild<QPushButton>(&run.w(), "Button31")->click();
    namedChild<QPushButton>(&d, "Button33")->click();
    QTest::keyClicks(namedChild<QLineEdit>(&d, "Edit32"), pen());
    QTest::keyClick(namedChild<QLineEdit>(&d, "Edit32"), Qt::Key_Return);
    typeIntoCell(d, 0, 4, "5");
    run.dialogs().answers.enqueue(true);
    namedChild<QPushButton>(&d, "Button36")->click();
    QCOMPARE(fileLines(ws, "stock.data").last(), pen() + "5");
    namedChild<QComboBox>(&d, "ComboBox6")->setCurrentIndex(1);
    d.ComboBox6Change(1);
    // Two answers: yes to the reversal and yes to the offered sale.
    run.dialogs().answers.enqueue(true);
    run.dialogs().answers.enqueue(true);
    namedChild<QPushButton>(&d, "Button41")->click();
    QVERIFY(run.dialogs().lastText().contains("新建一张销售单"));
    // Still 5: accepting the offer only fills in a document, and the stock moves when that one is
    // posted.
    QCOMPARE(fileLines(ws, "stock.data").last(), pen() + "5");
    QCOMPARE(d.kindEditing(), int(stockdocs::Sale));
    QCOMPARE(namedChild<StringGrid>(&d, "StringGrid3")->caption(4), QString("销售数量"));
    // The sale is made at the purchase price 5, not the pen's sale price 12.5, so it undoes the
    // purchase at equal value: 5 pieces, stock 5 to 0.
    QCOMPARE(rowCells(*namedChild<StringGrid>(&d, "StringGrid3"), 0),
             (QStringList{pen(), "钢笔", "5", "5", "5", "0"}));
    QCOMPARE(namedChild<QLineEdit>(&d, "Edit33")->text(), QString("25"));
    QVERIFY(!d.reversed());
    nextSecond();
    run.dialogs().answers.enqueue(true);
    namedChild<QPushButton>(&d, "Button36")->click();
    QCOMPARE(run.dialogs().lastText(), QString("过账完成！"));
    // 5 in and 5 out again; an item at 0 keeps its line in the file.
    QCOMPARE(fileLines(ws, "stock.data").last(), pen() + "0");
}

// Copies two open orders into one sale and checks that the second starts from the stock the first
// one leaves.
void TestOrderWindows::ordersIntoSaleDocument() {
    TestWorkspace ws;
    ws.write("stock.data", ("000000000000000000\r\n" + pen() + "10\r\n").toLatin1());
    Run run(ws);
    // The model is given the same ten pens as the file, so that the sale computes from them.
    run.w().shopModel()->setStock(fileLines(ws, "stock.data"));
    OrderControls p = run.p2();
    DocumentPanel &d = run.p6();
    uniqueChild<QPushButton>(&run.w(), "Button31")->click();

    // Each call drops the order before it without asking and without submitting it. The orders
    // exist only in the panel, which is enough for Button32.
    auto openOrder = [&](const QString &freight, int quantity) {
        p.panel->Button14Click(false);
        p.Button2->click();
        p.Edit13->setText(QString::number(quantity));
        typeItem(p, pen());
        p.Edit26->setText(freight);
    };
    openOrder("8", 2);
    p.Button32->click(); // no sale being edited: nothing
    QCOMPARE(namedChild<StringGrid>(&d, "StringGrid3")->rows(), 1);
    namedChild<QPushButton>(&d, "Button34")->click();
    p.Button32->click();
    openOrder("5", 1);
    p.Button32->click();
    // For each order a heading row and an item row, plus the spare row at the end: 2*2 + 1.
    QCOMPARE(namedChild<StringGrid>(&d, "StringGrid3")->rows(), 5);
    QCOMPARE(namedChild<StringGrid>(&d, "StringGrid3")->text(0, 0), QString("导入:"));
    QCOMPARE(namedChild<StringGrid>(&d, "StringGrid3")->text(0, 2), QString("运费:8"));
    QCOMPARE(rowCells(*namedChild<StringGrid>(&d, "StringGrid3"), 1),
             (QStringList{pen(), "钢笔", "12.5", "10", "2", "8"}));
    QCOMPARE(namedChild<StringGrid>(&d, "StringGrid3")->text(2, 0), QString("导入:"));
    // The previous stock is 8, not 10, because the first order's two pens in the same document are
    // already taken off.
    QCOMPARE(rowCells(*namedChild<StringGrid>(&d, "StringGrid3"), 3),
             (QStringList{pen(), "钢笔", "12.5", "8", "1", "7"}));
    // Goods and freight of both orders: 25 + 8 + 12.5 + 5 = 50.5.
    QCOMPARE(namedChild<QLineEdit>(&d, "Edit33")->text(), QString("50.5"));
    // Made from orders: no product lines and no typing.
    namedChild<QLineEdit>(&d, "Edit32")->setText(book());
    namedChild<QPushButton>(&d, "Button35")->click();
    QCOMPARE(namedChild<StringGrid>(&d, "StringGrid3")->rows(), 5);
    typeIntoCell(d, 1, 4, "9");
    QCOMPARE(namedChild<StringGrid>(&d, "StringGrid3")->text(1, 4), QString("2"));

    run.dialogs().answers.enqueue(true);
    // One answer will do: the stock covers the three pens, so no shortage question follows.
    namedChild<QPushButton>(&d, "Button36")->click();
    QCOMPARE(run.dialogs().lastText(), QString("过账完成！"));
    QCOMPARE(fileLines(ws, "stock.data").last(), pen() + "7");
}

// Sends a purchase through an export file and back while the stock changes in between, then tries
// posting under conditions that forbid it.
void TestOrderWindows::exportImportAndDamage() {
    TestWorkspace ws;
    Run run(ws);
    DocumentPanel &d = run.p6();
    uniqueChild<QPushButton>(&run.w(), "Button31")->click();
    namedChild<QPushButton>(&d, "Button33")->click();
    for (const QString &item : {pen(), book(), pen()}) {
        namedChild<QLineEdit>(&d, "Edit32")->setText(item);
        namedChild<QPushButton>(&d, "Button35")->click();
    }
    QCOMPARE(namedChild<StringGrid>(&d, "StringGrid3")->rows(), 3); // an item already listed is refused
    typeIntoCell(d, 0, 4, "3");
    // On a purchase a typed new stock gives the quantity as well: 4 - 0 = 4.
    typeIntoCell(d, 1, 5, "4");
    QCOMPARE(namedChild<StringGrid>(&d, "StringGrid3")->text(1, 4), QString("4"));
    namedChild<QLineEdit>(&d, "Edit34")->setText("月初");
    // Double-click removes a row of an editable document after asking.
    run.dialogs().answers.enqueue(true);
    doubleClick(namedChild<StringGrid>(&d, "StringGrid3")->viewport(), {},
                namedChild<StringGrid>(&d, "StringGrid3")->cellArea(1, 1).center());
    QCOMPARE(run.dialogs().lastText(), QString("确定要删除记录 本子 吗？"));
    QCOMPARE(namedChild<StringGrid>(&d, "StringGrid3")->rows(), 2);
    // Only the pens remain: 3 at 5 make 15, so removing a row also updates the amount.
    QCOMPARE(namedChild<QLineEdit>(&d, "Edit33")->text(), QString("15"));

    // The name carries its suffix twice, yet the file turns up as doc.odr: the doubled suffix is
    // cut to one.
    run.dialogs().paths.enqueue(ws.file("doc.odr.odr"));
    namedChild<QPushButton>(&d, "Button39")->click();
    // Both stock columns are exported as *, because the stock at the time of import decides them.
    // Price and quantity travel as entered.
    QCOMPARE(fileLines(ws, "doc.odr"), (QStringList{"0}15}月初", pen() + "}钢笔}5}*}3}*"}));

    // Stock moved since: the import recomputes previous and new stock.
    run.w().shopModel()->setStock(QStringList{"000000000000000000", pen() + "20"});
    // A sale is opened first to show that the import brings its own kind and turns the panel back
    // into a purchase.
    namedChild<QPushButton>(&d, "Button34")->click();
    run.dialogs().paths.enqueue(ws.file("doc.odr"));
    namedChild<QPushButton>(&d, "Button40")->click();
    // The last box is the file dialog itself, so the import raised no question or error after it.
    QCOMPARE(run.dialogs().shown.last().kind, FakeDialogs::OpenFile);
    QCOMPARE(d.kindEditing(), 1);
    // Previous stock 20 from the model, 3 bought, 23 afterwards.
    QCOMPARE(rowCells(*namedChild<StringGrid>(&d, "StringGrid3"), 0),
             (QStringList{pen(), "钢笔", "5", "20", "3", "23"}));
    QCOMPARE(namedChild<QLineEdit>(&d, "Edit33")->text(), QString("15"));
    QCOMPARE(namedChild<QLineEdit>(&d, "Edit34")->text(), QString("月初"));

    // A damaged store refuses posting and reversal; no stock right refuses too.
    run.w().shopModel()->setLocalDbDamaged(true);
    namedChild<QPushButton>(&d, "Button36")->click();
    QCOMPARE(run.dialogs().lastText(), QString("本地数据库错误，不能进行过帐！"));
    namedChild<QPushButton>(&d, "Button41")->click();
    QCOMPARE(run.dialogs().lastText(), QString("本地数据库错误，不能进行过帐！"));
    // Taken back, or the damage message would hide the refusal for the missing right.
    run.w().shopModel()->setLocalDbDamaged(false);
    run.w().shopModel()->session().rights[3] = 0;
    namedChild<QPushButton>(&d, "Button36")->click();
    QCOMPARE(run.dialogs().lastText(), QString("无权限！当前帐号没有库存权限，不能过账或红字反冲。"));
    QCOMPARE(ws.read("stock.db").size(), 0);
    // Only the heading: neither the refused postings nor the import entered the history.
    QCOMPARE(namedChild<QComboBox>(&d, "ComboBox6")->count(), 1);
}

// Fills the store directly with one document from 150 days ago and one from yesterday; only the
// newer one may be listed.
void TestOrderWindows::oldDocumentsLeaveTheHistory() {
    TestWorkspace ws;
    ws.write("stock.db", QByteArray());
    BlockDatabase db;
    db.SetDbFile(ws.file("stock.db"));
    const QDate today = QDate::currentDate();
    // The key is the date and time stamp as a number, here nine in the morning of the given day,
    // so a document's age can be set at will.
    const auto key = [](const QDate &d) { return longStamp(QDateTime(d, QTime(9, 0))).toLongLong(); };
    QVERIFY(db.AppendRecord(1, "10/guest", ansi::fromUnicode("旧单"), {pen() + "}钢笔}5}0}2}2"},
                            key(today.addDays(-150))) > 0);
    QVERIFY(db.AppendRecord(2, "25/guest", ansi::fromUnicode("新单"), {pen() + "}钢笔}12.5}2}2}0"},
                            key(today.addDays(-1))) > 0);
    // Started after the records are written and with no further step, so the history has to be
    // filled while the program comes up.
    Run run(ws);
    DocumentPanel &d = run.p6();
    QCOMPARE(namedChild<QComboBox>(&d, "ComboBox6")->count(), 2);
    QCOMPARE(namedChild<QComboBox>(&d, "ComboBox6")->itemText(0), QString("历史单据"));
    QVERIFY(namedChild<QComboBox>(&d, "ComboBox6")->itemText(1).contains("销售单 总价：25 新单"));
    namedChild<QComboBox>(&d, "ComboBox6")->setCurrentIndex(1);
    d.ComboBox6Change(1);
    QCOMPARE(rowCells(*namedChild<StringGrid>(&d, "StringGrid3"), 0),
             (QStringList{pen(), "钢笔", "12.5", "2", "2", "0"}));
    QCOMPARE(namedChild<StringGrid>(&d, "StringGrid3")->caption(1), QString("商品名称（销售单）"));
    // Two pens at 12.5 make the stored 25, so nothing is marked as a discount.
    QVERIFY(!isRed(namedChild<QLineEdit>(&d, "Edit33")));
    namedChild<QComboBox>(&d, "ComboBox6")->setCurrentIndex(0);
    d.ComboBox6Change(0);
    // Choosing the heading empties the grid down to its spare row.
    QCOMPARE(namedChild<StringGrid>(&d, "StringGrid3")->rows(), 1);
}

// The expected widths are fractions of a 262 pixel track, rounded down.
void TestOrderWindows::progressBarOverTheTrack_data() {
    QTest::addColumn<TaskProgress>("progress");
    QTest::addColumn<int>("width");
    QTest::addColumn<QColor>("colour");
    // Yellow stands for work in progress, lime only for the explicit complete state.
    const QColor yellow(255, 255, 0), lime(0, 255, 0);
    QTest::newRow("none") << TaskProgress::none() << 0 << yellow;
    QTest::newRow("half") << TaskProgress::of(1, 2) << 131 << yellow;
    QTest::newRow("a third, rounded down") << TaskProgress::of(1, 3) << 87 << yellow;
    // Counts beyond 32 bits: three quarters of 262 is 196.5, shown as 196.
    QTest::newRow("large counts") << TaskProgress::of(3'000'000'000, 4'000'000'000) << 196 << yellow;
    // With a total of 0 there is no fraction to form, so the bar stays empty instead of dividing
    // by zero.
    QTest::newRow("unknown total") << TaskProgress::of(5, 0) << 0 << yellow;
    // 7 of 5 is held to the full width but stays yellow, since passing the total is not the same
    // as being complete.
    QTest::newRow("past the end") << TaskProgress::of(7, 5) << 262 << yellow;
    QTest::newRow("complete") << TaskProgress::complete() << 262 << lime;
}

void TestOrderWindows::progressBarOverTheTrack() {
    QFETCH(TaskProgress, progress);
    QFETCH(int, width);
    QFETCH(QColor, colour);
    QWidget window;
    // The panel stands in a plain window that owns it, without session or shop, because showing
    // progress needs neither.
    const OrderControls p(new OrderPanel(&window));
    // Half a bar is drawn first, so each row must replace an earlier state; otherwise the row for
    // none would pass on an untouched bar.
    p.panel->showProgress(TaskProgress::of(1, 2));
    p.panel->showProgress(progress);
    QCOMPARE(p.Shape2->width(), width);
    QCOMPARE(p.Shape2->brushColor(), colour);
    // The bar never leaves its track.
    QCOMPARE(p.Shape2->x(), p.Shape1->x());
    // Ties the widths in the table to the real track: if this changes, the expected values have to
    // be worked out again.
    QCOMPARE(p.Shape1->width(), 262);
}

QTEST_MAIN(TestOrderWindows)
#include "tst_orderwindows.moc"
