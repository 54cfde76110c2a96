// 导入商品 and 导出商品 in the real main window, in local mode: refusals listed, a cancel that
// changes nothing, and a catalogue exported, edited in a "spreadsheet" and read back.

#include "shell/ui/loginpanel.h"
#include "shell/ui/mainwindow.h"
#include "shop/catalogue.h"
#include "shop/productexport.h"
#include "shop/shopmodel.h"
#include "shop/ui/importdialog.h"
#include "shop/ui/productpanel.h"
#include "storage/textfile.h"
#include "support/fakeplatform.h"
#include "support/namedchild.h"
#include "support/programrun.h"
#include "support/workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Drives the import dialog and the product panel's buttons through the real main window, with a
// scratch workspace for files and fake dialogs that answer from queues. Paths and yes/no answers
// must therefore be queued before the click or call that asks for them. A test writes or exports a
// file, opens the dialog on it, starts the import, then checks the refusal list, the questions
// asked, the shop model's products and the pending changes. Both the model and up.upd matter,
// since an import has to change the two together or leave both alone.
const QString kEntry = QStringLiteral("3|文具");

// Brings the program to the point where products can be imported: a local session, the one
// category the sheets and records refer to, and the login panel hidden.
struct Run : ProgramRun {
    explicit Run(TestWorkspace &ws) : ProgramRun(ws) {
        enterLocalSession();
        form1->shopModel()->addCategory(kEntry);
        uniqueChild<LoginPanel>(form1, "Panel3")->hide();
    }
    // Opens the import dialog on a file of the workspace.
    ImportDialog *openImport(const QString &file) {
        // The click opens a file dialog that takes its answer from this queue, so the path goes in
        // first.
        fake.dialogs->paths.enqueue(file);
        QTest::mouseClick(namedChild<QPushButton>(uniqueChild<ProductPanel>(form1, "Panel1"), "importButton"),
                          Qt::LeftButton);
        // Null when no dialog was created, which is why callers check the pointer before using it.
        return form1->findChild<ImportDialog *>();
    }
};

// Builds a complete product that differs only in name and sale price. The item number is derived
// from name and category, so a test can compute it again later to find the product.
ProductInput product(const QString &name, const QString &price) {
    ProductInput in;
    in.categoryEntry = kEntry;
    in.itemNo = ItemNumber(name, kEntry);
    in.name = name;
    in.purchasePrice = QStringLiteral("1");
    in.salePrice = price;
    in.webAddress = QStringLiteral("http://shop.example/a");
    in.supplier = QStringLiteral("老王");
    in.remark = QStringLiteral("正常");
    return in;
}

} // namespace

// Each slot makes its own workspace and run, so no slot relies on data left by another.
class TestImportExport : public QObject {
    Q_OBJECT
private slots:
    void refusedRowsAreListedAndTheRestImported();
    void cancelChangesNothing();
    void exportedCatalogueReadsBackAsUpdates();
};

void TestImportExport::refusedRowsAreListedAndTheRestImported() {
    TestWorkspace ws;
    // Tab-separated despite the .csv name. Of the three rows one is good, one has a reserved } in
    // its name and one a price in words.
    QVERIFY(ws.write(
        "in.csv",
        QStringLiteral("名称\t售价\t分类\n订书机\t12\t文具\n回形}针\t2\t\n胶水\t三元\t\n").toUtf8()));
    Run run(ws);
    ImportDialog *dialog = run.openImport(ws.file("in.csv"));
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    // Updating by item number needs the item numbers.
    dialog->updateBox()->setChecked(true);
    QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
    QCOMPARE(run.fake.dialogs->lastText(), QStringLiteral("按货号更新已有商品时，请指定货号所在的列！"));
    dialog->updateBox()->setChecked(false);
    // Without defaults for the purchase price and the address every row is refused, and nothing asked.
    QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
    QCOMPARE(run.fake.dialogs->count(FakeDialogs::Confirm), 0);
    // Row numbers count the title line, so the stapler, first of the data rows, is row 2.
    QVERIFY(dialog->refusals()->toPlainText().startsWith(QStringLiteral("第2行：缺少单件进价、网页地址")));

    dialog->defaultPurchase()->setText(QStringLiteral("5"));
    dialog->defaultAddress()->setText(QStringLiteral("http://shop.example/"));
    run.fake.dialogs->answers.enqueue(true);
    QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
    QCOMPARE(dialog->refusals()->toPlainText(),
             QStringLiteral("第3行：含有保留字符（} | /）\n第4行：售价不是数字：三元"));
    // value(0) yields an empty string if nothing was asked, so a missing question fails the check
    // instead of reading past the list.
    QVERIFY(run.fake.dialogs->texts(FakeDialogs::Confirm)
                .value(0)
                .contains(QStringLiteral("可以导入 1 个商品（新增 1 个，更新 0 个），另有 2 行不能导入")));
    ShopModel *shop = run.w().shopModel();
    // The 5 and the address come from the default fields, the 12 from the sheet, giving 5/12.
    QCOMPARE(shop->products(),
             QStringList{QStringLiteral("3|") + ItemNumber(QStringLiteral("订书机"), kEntry) +
                         QStringLiteral("}订书机}5/12}http://shop.example/}0/供货商}正常")});
    // One pending line for the one imported product; the refused rows leave none.
    QCOMPARE(readTextLines(ws.file("up.upd")).size(), 1);
}

void TestImportExport::cancelChangesNothing() {
    TestWorkspace ws;
    QString text = QStringLiteral("名称,进价,售价,网址\n");
    // Many rows, so that the check is still under way when the stop arrives.
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("笔记本%1,1,2,http://x\n").arg(i);
    QVERIFY(ws.write("in.csv", text.toUtf8()));
    Run run(ws);
    ImportDialog *dialog = run.openImport(ws.file("in.csv"));
    QVERIFY(dialog);
    // Cancelled, or the window closed, while the rows are being checked: the dialog stays for the work
    // under way and nothing is written.
    const QList<std::function<void()>> stops{[dialog] { dialog->cancelButton()->click(); },
                                             [dialog] { dialog->close(); }};
    for (const auto &stop : stops) {
        // startImport returns only when its work has ended, so the stop is scheduled beforehand
        // and fires when the import lets events run.
        QTimer::singleShot(0, dialog, stop);
        dialog->startImport();
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->status()->text(), QStringLiteral("已取消，没有导入任何商品。"));
        // The stop comes before the question, so no answer is queued for it.
        QCOMPARE(run.fake.dialogs->count(FakeDialogs::Confirm), 0);
        QVERIFY(run.w().shopModel()->products().isEmpty());
        QCOMPARE(ws.read("up.upd"), QByteArray());
    }
    // Not confirming changes nothing either.
    run.fake.dialogs->answers.enqueue(false);
    dialog->startImport();
    // The count covers the whole run: the two stopped imports asked nothing, this one asked once.
    QCOMPARE(run.fake.dialogs->count(FakeDialogs::Confirm), 1);
    QVERIFY(run.w().shopModel()->products().isEmpty());
    QCOMPARE(ws.read("up.upd"), QByteArray());
}

void TestImportExport::exportedCatalogueReadsBackAsUpdates() {
    TestWorkspace ws;
    Run run(ws);
    ShopModel *shop = run.w().shopModel();
    // A name with the characters a CSV file must quote, and a "$".
    const QString tricky = QStringLiteral("\"特价\" 钢笔, $5");
    QCOMPARE(shop->addProduct(product(tricky, QStringLiteral("5"))), ProductOutcome::Done);
    QCOMPARE(shop->addProduct(product(QStringLiteral("墨水"), QStringLiteral("8"))), ProductOutcome::Done);
    // Drops the two pending adds from disk and from memory, so that the final check sees just what
    // the import adds.
    QVERIFY(saveTextFile(shop->workspace().pendingFile(), {}));
    shop->setPending({});

    run.fake.dialogs->paths.enqueue(ws.file("temp/out.csv"));
    QTest::mouseClick(namedChild<QPushButton>(uniqueChild<ProductPanel>(&run.w(), "Panel1"), "exportButton"),
                      Qt::LeftButton);
    const QByteArray bytes = ws.read("temp/out.csv");
    // The export starts with the three bytes of the UTF-8 byte order mark; mid(3) below skips
    // them.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QString text = QString::fromUtf8(bytes.mid(3));
    QVERIFY(text.startsWith(productexport::titles().join(u',') + QStringLiteral("\r\n")));
    // CSV quoting doubles the inner quotes and wraps the whole field, because the name holds
    // quotes and a comma.
    QVERIFY(text.contains(QStringLiteral("\"\"\"特价\"\" 钢笔, $5\"")));

    // The seller raises the ink's price in a spreadsheet and imports the file back.
    const QString ink = ItemNumber(QStringLiteral("墨水"), kEntry);
    // Matching number, name and both prices confines the edit to the ink's row: sale price 8
    // becomes 9.5.
    text.replace(ink + QStringLiteral(",墨水,1,8,"), ink + QStringLiteral(",墨水,1,9.5,"));
    // Written back without the byte order mark, so the import also has to read plain UTF-8.
    QVERIFY(ws.write("temp/out.csv", text.toUtf8()));
    ImportDialog *dialog = run.openImport(ws.file("temp/out.csv"));
    QVERIFY(dialog);
    QVERIFY(dialog->updateBox()->isEnabled());
    dialog->updateBox()->setChecked(true);
    run.fake.dialogs->answers.enqueue(true);
    dialog->startImport();
    // The file has two rows but one is counted: the unchanged pen is neither new, updated nor
    // refused.
    QVERIFY(run.fake.dialogs->texts(FakeDialogs::Confirm)
                .value(0)
                .contains(QStringLiteral("可以导入 1 个商品（新增 0 个，更新 1 个）。")));
    QCOMPARE(shop->products().size(), 2);
    QCOMPARE(parseProduct(shop->products().at(shop->productIndex(ink))).salePrice, QStringLiteral("9.5"));
    const QString pen = ItemNumber(tricky, kEntry);
    QCOMPARE(parseProduct(shop->products().at(shop->productIndex(pen))).name, tricky);
    // Exactly one change is pending, for the ink, and it carries the record as it now stands in
    // the catalogue.
    QCOMPARE(shop->pending(),
             QStringList{u'1' + ink + QStringLiteral("0&") + shop->products().at(shop->productIndex(ink))});
}

QTEST_MAIN(TestImportExport)
#include "tst_importexport.moc"
