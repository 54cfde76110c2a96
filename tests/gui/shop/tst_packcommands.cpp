// "打 包" and "解 包" in the real main window: the worker runs while the window stays responsive, the
// buttons come back and the user is told how it ended.

#include "pages/ui/copybar.h"
#include "pages/ui/floatingreference.h"
#include "pages/ui/pageeditor.h"
#include "pages/ui/quickbrowse.h"
#include "shared/ui/controls.h"
#include "shell/ui/loginpanel.h"
#include "shell/ui/mainwindow.h"
#include "shop/packtask.h"
#include "shop/shopmodel.h"
#include "shop/ui/exportcommands.h"
#include "shop/ui/imageexportpanel.h"
#include "shop/ui/orderpanel.h"
#include "shop/ui/packcommands.h"
#include "shop/ui/shopcontext.h"
#include "shop/ui/tidypanel.h"
#include "support/fakeplatform.h"
#include "support/namedchild.h"
#include "support/ordercontrols.h"
#include "support/programrun.h"
#include "support/workspace.h"
#include "templates/ui/editmanager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>

namespace {
// Starts the real main window in a local session with one product, AAAAAAAA, in its shop. Panel3,
// the login panel, is hidden, and the window is shown because isVisible() is false for children of
// a window that isn't.
struct Run : ProgramRun {
    explicit Run(TestWorkspace &ws) : ProgramRun(ws) {
        enterLocalSession();
        form1->shopModel()->setProducts({"0|AAAAAAAA}钢笔}5/12.5}}0/供货商}正常"});
        form1->resize(1280, 800);
        uniqueChild<LoginPanel>(form1, "Panel3")->hide();
        form1->show();
    }
    // Looks the panel up afresh on each call, but the wrapper only points at its widgets, so a
    // kept copy and a new one act on the same controls.
    OrderControls p2() { return OrderControls(uniqueChild<OrderPanel>(form1, "Panel2")); }
    // Needs a PackCommands object somewhere below the order panel, since the result of findChild
    // is dereferenced at once.
    PackCommands &pack() { return *uniqueChild<OrderPanel>(form1, "Panel2")->findChild<PackCommands *>(); }
};
} // namespace

class TestPackCommands : public QObject {
    Q_OBJECT
private slots:
    void packWorkspaceFolders();
    void productChoiceNeedsMarkedProducts();
    void hostileArchiveIsRefused();
    void organiseListsAndDeletesOrphans();
    void exportsOfMarkedProducts();
};

// Follows one pack run through three states: nothing chosen, worker running, worker finished.
void TestPackCommands::packWorkspaceFolders() {
    TestWorkspace ws;
    ws.write("mb/t.ini", "template");
    Run run(ws);
    OrderControls p = run.p2();
    QCOMPARE(p.ComboBox7->count(), 11);
    // No choice: nothing happens.
    p.Button17->click();
    QVERIFY(p.Button17->isEnabled());
    QVERIFY(run.fake.dialogs->shown.isEmpty());

    p.ComboBox7->setCurrentIndex(1);
    p.Button17->click();
    // These checks must follow the click directly. No events are processed in between, so the
    // window is still seen in its running state even if the worker is quick.
    QVERIFY(!p.Button17->isEnabled() && !p.Button18->isEnabled());
    QVERIFY(p.packCancelButton->isVisible());
    QCOMPARE(p.Label11->text(), QString("正在执行操作..."));
    // QTRY keeps the event loop turning while it waits, which lets the worker's result reach the
    // window. The button coming back is the sign that the run has ended.
    QTRY_VERIFY_WITH_TIMEOUT(p.Button17->isEnabled(), 30000);
    QVERIFY(p.Button18->isEnabled());
    QVERIFY(!p.packCancelButton->isVisible());
    QCOMPARE(p.Label11->text(), QString("操作完成！"));
    QCOMPARE(p.Shape2->width(), 262);
    const QString text = run.fake.dialogs->lastText();
    QVERIFY2(text.startsWith("打包完成！文件存放地址为：" + ws.path() + "temp/1_") && text.endsWith(".tqd"),
             qPrintable(text));
    // Cutting off the fixed prefix leaves the bare path, so the archive named to the user must
    // really be on disk.
    QVERIFY(QFileInfo::exists(text.mid(QString("打包完成！文件存放地址为：").size())));
}

// Choice 4 works on marked products. With none marked the command is refused before a worker
// starts, so the button is usable at once and the task is not running.
void TestPackCommands::productChoiceNeedsMarkedProducts() {
    TestWorkspace ws;
    Run run(ws);
    run.p2().ComboBox7->setCurrentIndex(4);
    run.p2().Button17->click();
    QCOMPARE(run.fake.dialogs->lastText(), QString("请选选择需要执行打包的商品！"));
    QVERIFY(run.p2().Button17->isEnabled());
    QVERIFY(!run.pack().task()->running());
}

// Builds an archive holding an entry whose name climbs out of the target folder, then expects the
// whole unpack to be refused with that name in the message. Needs 7zz on the search path.
void TestPackCommands::hostileArchiveIsRefused() {
    TestWorkspace ws;
    ws.write("src/evil.txt", "evil");
    QProcess p;
    // Running inside src stores the entry as plain evil.txt, the name that the rename below looks
    // for.
    p.setWorkingDirectory(ws.file("src"));
    p.start("7zz", {"a", "-t7z", ws.file("temp/4_0101010101.tqz"), "evil.txt"});
    QVERIFY(p.waitForFinished(30000) && p.exitCode() == 0);
    // The entry is renamed inside the finished archive to give it the parent path. The same
    // QProcess can be started again because the first run has ended, and it keeps its working
    // folder.
    p.start("7zz", {"rn", ws.file("temp/4_0101010101.tqz"), "evil.txt", "../evil.txt"});
    QVERIFY(p.waitForFinished(30000) && p.exitCode() == 0);
    Run run(ws);
    // The fake file chooser takes its answer from this queue, so the path must be there before the
    // click.
    run.fake.dialogs->paths.enqueue(ws.file("temp/4_0101010101.tqz"));
    run.p2().Button18->click();
    QTRY_VERIFY_WITH_TIMEOUT(run.p2().Button18->isEnabled(), 30000);
    QVERIFY2(run.fake.dialogs->lastText().contains("已拒绝解包：../evil.txt"),
             qPrintable(run.fake.dialogs->lastText()));
    QCOMPARE(run.p2().Label11->text(), QString("操作失败！"));
    // Looks in both places where the file could have landed: the workspace root, which ../ reaches
    // from data, and data itself.
    QVERIFY(!ws.exists("evil.txt") && !ws.exists("data/evil.txt"));
}

// An orphan is a data folder or a stock entry whose code has no product. AAAAAAAA has a product,
// so its folder and its stock must survive every step.
void TestPackCommands::organiseListsAndDeletesOrphans() {
    TestWorkspace ws;
    ws.write("data/AAAAAAAA/0.txt", "kept");
    ws.write("data/CCCCCCCC/sub/0.txt", "orphan");
    Run run(ws);
    // Only EEEEEEEE2 is an orphan here. The entry of zeros is not listed either, and must still be
    // in the stock at the end.
    run.form1->shopModel()->setStock({"000000000000000000", "AAAAAAAA5", "EEEEEEEE2"});
    run.p2().Button19->click();
    TidyPanel &p = *uniqueChild<TidyPanel>(run.form1, "Panel5");
    QVERIFY(p.isVisible());
    // Opening the panel also writes the bf files, and p1.bf starts with the product list. They are
    // there before anything is deleted.
    QVERIFY(ws.read("bf/p1.bf").startsWith("0|AAAAAAAA}"));
    QVERIFY(ws.exists("bf/p2.bf") && ws.exists("bf/p3.bf"));
    QCOMPARE(p.ListBox4->count(), 2);
    QCOMPARE(p.ListBox4->item(0)->text(), QString("CCCCCCCC 文件夹"));
    QCOMPARE(p.ListBox4->item(1)->text(), QString("EEEEEEEE 库存"));

    // Cancelled: nothing deleted.
    p.ListBox4->setCurrentRow(0);
    run.fake.dialogs->answers.enqueue(false);
    p.Button24->click();
    QVERIFY(ws.exists("data/CCCCCCCC/sub/0.txt"));
    run.fake.dialogs->answers.enqueue(true);
    p.ListBox4->setCurrentRow(0);
    p.Button24->click();
    // The cancelled attempt asked a question too, so the last Confirm text is the one that belongs
    // to this deletion.
    QCOMPARE(run.fake.dialogs->texts(FakeDialogs::Confirm).last(),
             QString("确定要删除商品目录 CCCCCCCC 吗？"));
    QVERIFY(!ws.exists("data/CCCCCCCC"));
    QVERIFY(ws.exists("data/AAAAAAAA/0.txt"));
    QCOMPARE(p.ListBox4->count(), 1);

    // With the folder's row gone, the stock orphan has moved up from row 1 to row 0.
    run.fake.dialogs->answers.enqueue(true);
    p.ListBox4->setCurrentRow(0);
    p.Button24->click();
    // The entry must leave both the model in memory and stock.data on disk.
    QCOMPARE(run.form1->shopModel()->stock(), QStringList({"000000000000000000", "AAAAAAAA5"}));
    QVERIFY(!ws.read("stock.data").contains("EEEEEEEE"));
    QCOMPARE(p.ListBox4->count(), 0);
}

// Wires the export commands to bare panels in a plain window, without the main window. The steps
// build on each other: files exported early are checked again later to show that nothing clears
// them.
void TestPackCommands::exportsOfMarkedProducts() {
    TestWorkspace ws;
    ws.write("data/AAAAAAAA/AAAAAAAA.csv", "csv");
    ws.write("temp/old.txt", "earlier");
    // A real picture of 12 by 8 pixels. Its neighbour below has a picture's suffix but only text
    // inside, so reading it has to fail.
    QImage(12, 8, QImage::Format_RGB32).save(ws.file("data/AAAAAAAA/AAAAAAAA_1.png"));
    ws.write("data/AAAAAAAA/AAAAAAAA_2.jpg", "not an image");
    FakePlatform fake = makeFakePlatform();
    ShopModel model(ws.path());
    ShopContext context;
    context.platform = fake.bundle;
    context.model = &model;
    QWidget window;
    window.resize(1200, 800);
    const OrderControls orders(new OrderPanel(&window));
    auto *images = new ImageExportPanel(&window);
    QStringList marked;
    // The lambda holds marked by reference, so assigning to the list later changes what the
    // commands see without building them again.
    new ExportCommands(orders.panel, images, &context, [&marked] { return marked; });
    window.show();

    orders.Button30->click();
    QCOMPARE(fake.dialogs->lastText(), QString("请选选择需要执行导出的商品！"));
    QVERIFY(ws.exists("temp/old.txt"));

    marked = {"AAAAAAAA"};
    orders.Button30->click();
    QVERIFY(
        fake.dialogs->lastText().startsWith("导出完成！所有文件已经存放至目录 " + ws.path() + "temp/csv/ "));
    // The export adds to temp and leaves the unrelated old.txt alone.
    QVERIFY(ws.exists("temp/csv/AAAAAAAA.csv") && ws.exists("temp/old.txt"));

    // A listing that still points at this computer's pictures: asked first, Cancel stops.
    ws.write("data/AAAAAAAA/AAAAAAAA.csv", ("<img src=" + ws.path() + "images/banner.jpg>").toUtf8());
    fake.dialogs->answers.enqueue(false);
    orders.Button30->click();
    QVERIFY2(fake.dialogs->lastText().contains("有 1 张图片没有网络地址") &&
                 fake.dialogs->lastText().contains("AAAAAAAA"),
             qPrintable(fake.dialogs->lastText()));
    // Still the content of the first export, so Cancel stopped the command before it copied the
    // changed listing.
    QCOMPARE(ws.read("temp/csv/AAAAAAAA.csv"), QByteArray("csv"));
    fake.dialogs->answers.enqueue(true);
    orders.Button30->click();
    QVERIFY(fake.dialogs->lastText().startsWith("导出完成！"));
    QVERIFY(ws.read("temp/csv/AAAAAAAA.csv").contains("banner"));
    QCOMPARE(orders.Shape2->width(), 262);

    orders.Button29->click();
    QVERIFY(images->isVisible());
    // A filtering mode without a complete rule does nothing.
    namedChild<QComboBox>(images, "ComboBox9")->setCurrentIndex(1);
    namedChild<QCheckBox>(images, "CheckBox4")->setChecked(true);
    // Forgets the earlier messages, so an empty list below can only mean that this click showed
    // nothing.
    fake.dialogs->clear();
    namedChild<QPushButton>(images, "Button42")->click();
    QVERIFY(fake.dialogs->shown.isEmpty());
    QVERIFY(ws.exists("temp/csv/AAAAAAAA.csv"));
    // The loop fills all four bounds and the lines after it change three, which leaves 1, 20, 1
    // and 10 in Edit37 to Edit40. The 12 by 8 picture passes this rule.
    for (const char *bound : {"Edit37", "Edit38", "Edit39", "Edit40"})
        namedChild<QLineEdit>(images, bound)->setText("10");
    namedChild<QLineEdit>(images, "Edit37")->setText("1");
    namedChild<QLineEdit>(images, "Edit38")->setText("20");
    namedChild<QLineEdit>(images, "Edit39")->setText("1");
    namedChild<QPushButton>(images, "Button42")->click();
    QVERIFY(ws.exists("temp/images/AAAAAAAA_1.png") && ws.exists("temp/csv/AAAAAAAA.csv"));
    // One unreadable picture is reported by name and does not keep the good one from being
    // exported.
    QVERIFY2(fake.dialogs->lastText().contains("无法读取") &&
                 fake.dialogs->lastText().contains("AAAAAAAA_2.jpg"),
             qPrintable(fake.dialogs->lastText()));
}

QTEST_MAIN(TestPackCommands)
#include "tst_packcommands.moc"
