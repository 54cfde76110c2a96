// The main window on a temporary workspace: first and second start, start-up values, the two views,
// closing, hot keys, the layout rules and the screen-width check.

#include "pages/ui/copybar.h"
#include "pages/ui/floatingreference.h"
#include "pages/ui/pageeditor.h"
#include "pages/ui/quickbrowse.h"
#include "shared/ui/controls.h"
#include "shared/ui/stringgrid.h"
#include "shell/ui/loginpanel.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/publishpanel.h"
#include "shell/ui/sellercirclepanel.h"
#include "shop/shopmodel.h"
#include "shop/ui/documentpanel.h"
#include "shop/ui/orderpanel.h"
#include "shop/ui/productpanel.h"
#include "storage/blockdb.h"
#include "storage/stamps.h"
#include "support/fakeplatform.h"
#include "support/logincontrols.h"
#include "support/namedchild.h"
#include "support/ordercontrols.h"
#include "support/ports.h"
#include "support/programrun.h"
#include "support/workspace.h"
#include "templates/ui/editmanager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

using Run = ProgramRun;

// Maps each path below the folder to its contents, so comparing two maps finds added, removed and
// changed files alike. Folders are entered as "<dir>" and files that cannot be opened as "?", so
// neither looks like an empty file.
QMap<QString, QByteArray> snapshot(const QString &folder) {
    QMap<QString, QByteArray> out;
    // Hidden entries are asked for by name, since AllEntries leaves them out and a stray hidden
    // file would go unnoticed.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        out[QDir(folder).relativeFilePath(path)] =
            it.fileInfo().isDir() ? QByteArray("<dir>") : (f.open(QIODevice::ReadOnly) ? f.readAll() : "?");
    }
    return out;
}

QStringList items(const QComboBox *box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

QStringList captions(const StringGrid *grid) {
    QStringList out;
    for (int c = 0; c < grid->colCount(); ++c)
        out << grid->caption(c);
    return out;
}

// Files that give every start-up list and box something to show; two documents in the store.
void fillWorkspace(TestWorkspace &ws) {
    // These two lines return as program version 105 and update stamp 2405011200 in the start-up
    // test.
    QVERIFY(ws.write(QStringLiteral("update/vs.ini"), "105\r\n2405011200\r\n"));
    // Ports of its own: with the fixed client port, a window of a test running beside this one made the
    // status line say that the port cannot be opened, and the windows compared here differed by it.
    QVERIFY(ws.write(QStringLiteral("hosts.ini"),
                     "[ports]\r\nclient=" + QByteArray::number(freePort(QAbstractSocket::UdpSocket)) +
                         "\r\nupdater=" + QByteArray::number(freePort(QAbstractSocket::UdpSocket)) + "\r\n"));
    // The first two lines end in a dash, a # and a number, and the product panel's list shows just
    // the part before their first dash. "A-B" has no such ending and is shown whole.
    QVERIFY(ws.write(QStringLiteral("default/f_1.txt"),
                     "\xb0\xfc\xd3\xca-#3\r\n\xba\xec-\xb4\xf3-#1\r\nA-B\r\n"));
    QVERIFY(ws.write(QStringLiteral("default/f_2.txt"), "EMS\r\nSF\r\n"));
    QVERIFY(ws.write(QStringLiteral("default/f_3.txt"), "r1\r\n"));
    QVERIFY(ws.write(QStringLiteral("default/f_4.txt"), "h1\r\nh2\r\n"));
    QVERIFY(ws.write(QStringLiteral("default/calc.txt"), "*1.5\r\n"));
    // One line where three are expected: start-up adds "0" for the two missing ones, in memory and
    // in the file.
    QVERIFY(ws.write(QStringLiteral("default/img.txt"), "http://img/\r\n"));
    QVERIFY(ws.write(QStringLiteral("ads.txt"), "3\r\n1\r\nT\r\nhttp://p\r\nhttp://l\r\n5\r\n9\r\n"));
    // Two lines, which the start-up test expects to find as two pending entries.
    QVERIFY(ws.write(QStringLiteral("up.upd"), "0a\r\n1b\r\n"));
    QVERIFY(ws.write(QStringLiteral("stock.db"), ""));
    BlockDatabase db;
    db.SetDbFile(ws.file(QStringLiteral("stock.db")));
    // One moment for every workspace of the run: two filled a second apart must still show the same
    // history.
    static const QDateTime now = QDateTime::currentDateTime();
    // Type 1 with "10/guest" appears in the history as a purchase with a total of 10, and type 2
    // below as a sale with 20. This one is dated a day earlier so that the order of the list can
    // be checked.
    QVERIFY(db.AppendRecord(1, "10/guest", "older", {QStringLiteral("x")},
                            longStamp(now.addDays(-1)).toLongLong()));
    QVERIFY(db.AppendRecord(2, "20/guest", "newer", {QStringLiteral("y")}, longStamp(now).toLongLong()));
}

// Every named control of a window (the toolkit's own parts of views have no name or a "qt_" one):
// class, name, geometry, visibility and what it shows, in a fixed order.
QStringList describe(const QWidget *form) {
    QStringList out;
    for (const QWidget *w : form->findChildren<QWidget *>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // Visibility is taken relative to the form, so a control counts as shown even when the
        // form itself is not on screen. Hidden pages therefore differ from shown ones in both
        // start modes alike.
        QString line = QStringLiteral("%1 %2 %3,%4 %5x%6 %7")
                           .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                           .arg(w->x())
                           .arg(w->y())
                           .arg(w->width())
                           .arg(w->height())
                           .arg(w->isVisibleTo(form) ? QStringLiteral("shown") : QStringLiteral("hidden"));
        // The casts are independent tests and not a chain, so a control that fits more than one of
        // them gets each description.
        if (auto *b = qobject_cast<const QAbstractButton *>(w))
            line += QStringLiteral(" [%1 %2 %3]").arg(b->text()).arg(b->isChecked()).arg(b->isEnabled());
        if (auto *l = qobject_cast<const QLabel *>(w))
            line += QStringLiteral(" [%1]").arg(l->text());
        if (auto *e = qobject_cast<const QLineEdit *>(w))
            line += QStringLiteral(" [%1 %2]").arg(e->text()).arg(e->isReadOnly());
        if (auto *c = qobject_cast<const QComboBox *>(w))
            line += QStringLiteral(" [%1 @%2]").arg(items(c).join(u'|')).arg(c->currentIndex());
        if (auto *list = qobject_cast<const QListWidget *>(w))
            for (int i = 0; i < list->count(); ++i)
                line += QStringLiteral(" [%1]").arg(list->item(i)->text());
        if (auto *g = qobject_cast<const StringGrid *>(w))
            line += QStringLiteral(" [%1]").arg(captions(g).join(u'|'));
        out << line;
    }
    // Child order follows the order of creation and stacking, which differs between a window built
    // whole and one built in two steps. Sorting leaves only real differences.
    out.sort();
    return out;
}

} // namespace

// Each test makes its own workspace and program run, so none depends on files or settings left by
// another.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void firstStartThenSecondChangesNothing();
    void startupValuesFromWorkspace();
    void oldBackupsPrunedAtStart();
    void damagedDocumentStoreIsFlagged();
    void blockedFolderEndsStartup();
    void loginView();
    void workingView();
    void closeFromLoginViewAsksNothing();
    void closeFromWorkingViewAsks();
    void nameAndAddressHotKeys_data();
    void nameAndAddressHotKeys();
    void editorHotKeys_data();
    void editorHotKeys();
    void referenceWindowHotKey();
    void withoutX11();
    void loginViewFirstEndsAsTheWholeWindow();
    void loginViewFirstAnswersAnEarlyClick();
    void loginViewFirstReferenceHotKey();
    void loginViewFirstBuildsWhileTheLoginWaits();
    void layout_data();
    void layout();
    void narrowScreenRefused();
    void nameColumnKeptInNarrowWindows_data();
    void nameColumnKeptInNarrowWindows();
    void placementRemembered();
};

void TestMainWindow::firstStartThenSecondChangesNothing() {
    TestWorkspace ws;
    // Declared outside the block because it has to outlive the first run, whose end makes room for
    // the second start.
    QMap<QString, QByteArray> first;
    {
        Run run(ws);
        QCOMPARE(run.form1->startupError(), QString());
        run.form1->show();
        QVERIFY(run.form1->loginViewShowing());
        // Taken while the window is still open, so it holds what starting and showing wrote and
        // nothing that closing may add.
        first = snapshot(ws.path());
    }
    QMap<QString, QByteArray> expected;
    // The comparison below is for equality, so a new folder or file created at start-up must be
    // added to this list.
    for (const char *d : {"bf", "mb", "img", "image", "images", "data", "temp", "cloud", "default", "html"})
        expected[QString::fromLatin1(d)] = "<dir>";
    expected[QStringLiteral("stock.data")] = "000000000000000000\r\n";
    // The stock as first found is the base postings are counted from.
    expected[QStringLiteral("stock.base")] = "0000000000\r\n";
    expected[QStringLiteral("ads.txt")] = "0\r\n";
    expected[QStringLiteral("default/img.txt")] = "0\r\n0\r\n0\r\n";
    // These files are created but left empty on a first start.
    for (const char *f : {"up.upd", "stock.db", "update.upd", "mb/head.txt", "mb/bot.txt", "image/image.ini",
                          "images/images.ini"})
        expected[QString::fromLatin1(f)] = "";
    QCOMPARE(first, expected);

    Run again(ws);
    again.form1->show();
    // The second start finds everything in place and must not rewrite, complete or add anything.
    QCOMPARE(snapshot(ws.path()), first);
}

void TestMainWindow::startupValuesFromWorkspace() {
    TestWorkspace ws;
    fillWorkspace(ws);
    // A failed QVERIFY inside fillWorkspace leaves only that function, so the caller has to stop
    // here itself or it would go on with a half-filled folder.
    if (QTest::currentTestFailed())
        return;

    Run run(ws);
    TForm1 &w = *run.form1;
    QCOMPARE(w.startupError(), QString());
    QCOMPARE(w.startValues().programVersion, 105);
    QCOMPARE(w.startValues().updateStamp, QStringLiteral("2405011200"));
    QCOMPARE(w.startValues().imageSettings,
             (QStringList{QStringLiteral("http://img/"), QStringLiteral("0"), QStringLiteral("0")}));
    // The completed settings are written back to the file and not just kept in memory.
    QCOMPARE(ws.read(QStringLiteral("default/img.txt")), QByteArray("http://img/\r\n0\r\n0\r\n"));
    QCOMPARE(w.shopModel()->calc(), QStringList{QStringLiteral("*1.5")});
    QCOMPARE(items(namedChild<QComboBox>(uniqueChild<ProductPanel>(&w, "Panel1"), "ComboBox4")),
             (QStringList{QStringLiteral("包邮"), QStringLiteral("红"), QStringLiteral("A-B")}));
    QCOMPARE(namedChild<QComboBox>(uniqueChild<ProductPanel>(&w, "Panel1"), "ComboBox4")->currentIndex(), 0);
    QCOMPARE(items(OrderControls(uniqueChild<OrderPanel>(&w, "Panel2")).ComboBox2),
             (QStringList{QStringLiteral("EMS"), QStringLiteral("SF")}));
    QCOMPARE(items(OrderControls(uniqueChild<OrderPanel>(&w, "Panel2")).ComboBox1),
             QStringList{QStringLiteral("r1")});
    QCOMPARE(items(OrderControls(uniqueChild<OrderPanel>(&w, "Panel2")).ComboBox8),
             (QStringList{QStringLiteral("h1"), QStringLiteral("h2")}));
    QCOMPARE(OrderControls(uniqueChild<OrderPanel>(&w, "Panel2")).ComboBox8->currentIndex(), 0);

    // Index 3 comes from the first line of ads.txt, and the grid's caption below names the
    // category for the same number.
    QCOMPARE(
        namedChild<QComboBox>(uniqueChild<SellerCirclePanel>(&w, "Panel10"), "ComboBox10")->currentIndex(),
        3);
    QCOMPARE(namedChild<StringGrid>(uniqueChild<SellerCirclePanel>(&w, "Panel10"), "StringGrid4")->caption(0),
             QStringLiteral("当前关注：美容护理（按空格键修改）"));
    QCOMPARE(namedChild<QLineEdit>(uniqueChild<PublishPanel>(&w, "Panel12"), "titleEdit")->text(),
             QStringLiteral("T"));
    QCOMPARE(namedChild<QComboBox>(uniqueChild<PublishPanel>(&w, "Panel12"), "categoryBox")->currentIndex(),
             5);
    QVERIFY(namedChild<QCheckBox>(uniqueChild<PublishPanel>(&w, "Panel12"), "autoPublishBox")->isChecked());
    QCOMPARE(namedChild<QLineEdit>(uniqueChild<PublishPanel>(&w, "Panel12"), "priceEdit")->text(),
             QStringLiteral("9"));

    QCOMPARE(w.shopModel()->pending().size(), 2);
    // The tag carries the number of pending entries, which is 2 here, while the bar beside it has
    // no width yet.
    QCOMPARE(ui::tag(OrderControls(uniqueChild<OrderPanel>(&w, "Panel2")).Shape1), 2);
    QCOMPARE(OrderControls(uniqueChild<OrderPanel>(&w, "Panel2")).Shape2->width(), 0);
    // Until the first sync the status line tells which hot keys are in force.
    QCOMPARE(OrderControls(uniqueChild<OrderPanel>(&w, "Panel2")).Label11->text(),
             QStringLiteral("提示：热键 Ctrl+Alt+A/S/Z/X/C 已启用"));

    QCOMPARE(w.shopModel()->documentIndex().size(), 2);
    QVERIFY(!w.shopModel()->localDbDamaged());
    const QStringList history =
        items(namedChild<QComboBox>(uniqueChild<DocumentPanel>(&w, "Panel6"), "ComboBox6"));
    // Three entries: the heading and the two stored documents.
    QCOMPARE(history.size(), 3);
    QCOMPARE(history[0], QStringLiteral("历史单据"));
    // The newer document comes first although it was appended last. Only part of the text is
    // compared, because the entry also holds more than the words given here.
    QVERIFY2(history[1].contains(QStringLiteral("销售单 总价：20 newer...")), qPrintable(history[1]));
    QVERIFY2(history[2].contains(QStringLiteral("进货单 总价：10 older...")), qPrintable(history[2]));
}

void TestMainWindow::oldBackupsPrunedAtStart() {
    TestWorkspace ws;
    QVERIFY(ws.write(QStringLiteral("bf/up_old.upd"), "x"));
    QVERIFY(ws.write(QStringLiteral("bf/up_new.upd"), "y"));
    QFile old(ws.file(QStringLiteral("bf/up_old.upd")));
    // The file time can be set only through an open file.
    QVERIFY(old.open(QIODevice::ReadWrite));
    // Ten days back is past the age at which backups are removed, while up_new.upd, written just
    // now, has to stay.
    QVERIFY(old.setFileTime(QDateTime::currentDateTime().addDays(-10), QFileDevice::FileModificationTime));
    old.close();
    // Building the program is enough to prune the backups; no window is shown here.
    Run run(ws);
    QVERIFY(!ws.exists(QStringLiteral("bf/up_old.upd")));
    QVERIFY(ws.exists(QStringLiteral("bf/up_new.upd")));
}

void TestMainWindow::damagedDocumentStoreIsFlagged() {
    TestWorkspace ws;
    QByteArray block(1024, '\0');
    block[0] = 99; // more blocks than a record may have
    block[4] = 1;
    QVERIFY(ws.write(QStringLiteral("stock.db"), block));
    Run run(ws);
    // A damaged store does not stop the start. It is reported by its own flag, and the start-up
    // error stays empty.
    QCOMPARE(run.form1->startupError(), QString());
    QVERIFY(run.form1->shopModel()->localDbDamaged());
}

void TestMainWindow::blockedFolderEndsStartup() {
    TestWorkspace ws;
    // "cloud" is one of the folders a first start creates, and a plain file of that name makes
    // creating it impossible.
    QVERIFY(ws.write(QStringLiteral("cloud"), "a file where the folder belongs"));
    Run run(ws);
    // The message has to name the folder, so that the user knows what is in the way.
    QVERIFY2(run.form1->startupError().contains(QStringLiteral("cloud")),
             qPrintable(run.form1->startupError()));
}

void TestMainWindow::loginView() {
    TestWorkspace ws;
    Run run(ws);
    TForm1 &w = *run.form1;
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("Quillmart"));
    QCOMPARE(w.size(), QSize(400, 300));
    QCOMPARE(w.minimumSize(), w.maximumSize()); // single border: not sizeable
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(uniqueChild<LoginPanel>(&w, "Panel3")->geometry(), QRect(0, 0, 400, 300));
    QCOMPARE(uniqueChild<LoginPanel>(&w, "Panel3")->palette().color(QPalette::Window),
             QColor(0xE0, 0xEB, 0xF4));
    QCOMPARE(LoginControls(uniqueChild<LoginPanel>(&w, "Panel3")).Button13->text(), QStringLiteral("登 录"));
    QCOMPARE(LoginControls(uniqueChild<LoginPanel>(&w, "Panel3")).Edit20->echoMode(), QLineEdit::Password);
    QCOMPARE(LoginControls(uniqueChild<LoginPanel>(&w, "Panel3")).Shape6->width(), 0);
    QCOMPARE(LoginControls(uniqueChild<LoginPanel>(&w, "Panel3")).Shape5->width(), 138);

    // Enter in a login field presses the login button.
    QSignalSpy pressed(LoginControls(uniqueChild<LoginPanel>(&w, "Panel3")).Button13, &QPushButton::clicked);
    QTest::keyClick(LoginControls(uniqueChild<LoginPanel>(&w, "Panel3")).Edit9, Qt::Key_Return);
    QCOMPARE(pressed.count(), 1);

    // Grids, lists and the hot keys are ready behind the login panel.
    QCOMPARE(captions(uniqueChild<StringGrid>(&w, "StringGrid1")),
             (QStringList{QStringLiteral("货号"), QStringLiteral("商品名称"), QStringLiteral("价格"),
                          QStringLiteral("网址"), QStringLiteral("库存"), QStringLiteral("备注"),
                          QStringLiteral("序号")}));
    QCOMPARE(
        captions(uniqueChild<StringGrid>(&w, "StringGrid2")),
        (QStringList{QStringLiteral("订单编号"), QStringLiteral("买    家"), QStringLiteral("日期备注")}));
    QCOMPARE(captions(namedChild<StringGrid>(uniqueChild<DocumentPanel>(&w, "Panel6"), "StringGrid3")),
             (QStringList{QStringLiteral("货号"), QStringLiteral("商品名称"), QStringLiteral("价格"),
                          QStringLiteral("前库存"), QStringLiteral("操作数量"), QStringLiteral("现库存")}));
    QCOMPARE(captions(namedChild<StringGrid>(uniqueChild<SellerCirclePanel>(&w, "Panel10"), "StringGrid4")),
             (QStringList{QStringLiteral("当前关注：所有类目（按空格键修改）"), QStringLiteral("价格")}));
    // A fresh workspace already has the category for unsorted products, in this list and in the
    // product panel's box.
    QCOMPARE(uniqueChild<QListWidget>(&w, "ListBox1")->item(0)->text(), QStringLiteral("0|未分类商品"));
    QCOMPARE(items(namedChild<QComboBox>(uniqueChild<ProductPanel>(&w, "Panel1"), "ComboBox3")),
             QStringList{QStringLiteral("0|未分类商品")});
    // Only the floating reference's key: the page editor and the product panel are hidden.
    QCOMPARE(run.fake.hotKeys->keys(), QSet<int>{Qt::Key_C});

    // Both browsers got their blank page without starting the engine.
    QCOMPARE(run.fake.browsers->created.size(), 2);
    for (const auto &view : run.fake.browsers->created)
        QVERIFY(view && !view->hasEngine());
}

void TestMainWindow::workingView() {
    TestWorkspace ws;
    Run run(ws);
    TForm1 &w = *run.form1;
    w.show();
    w.enterWorkingView();
    QVERIFY(!w.loginViewShowing());
    QVERIFY(w.isVisible());
    QVERIFY(w.windowState() & Qt::WindowMaximized);
    QVERIFY(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    // The login view fixed the window at 400 by 300, and that limit has to be lifted again or the
    // maximised window could not grow.
    QCOMPARE(w.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QVERIFY(uniqueChild<SellerCirclePanel>(&w, "Panel10")->isVisibleTo(&w));
    QVERIFY(!uniqueChild<DocumentPanel>(&w, "Panel6")->isVisibleTo(&w));
    // "库 存 管 理" and the document area's "关 闭" swap the two areas.
    uniqueChild<QPushButton>(&w, "Button31")->click();
    QVERIFY(uniqueChild<DocumentPanel>(&w, "Panel6")->isVisibleTo(&w) &&
            !uniqueChild<SellerCirclePanel>(&w, "Panel10")->isVisibleTo(&w));
    namedChild<QPushButton>(uniqueChild<DocumentPanel>(&w, "Panel6"), "Button38")->click();
    QVERIFY(!uniqueChild<DocumentPanel>(&w, "Panel6")->isVisibleTo(&w) &&
            uniqueChild<SellerCirclePanel>(&w, "Panel10")->isVisibleTo(&w));
}

void TestMainWindow::closeFromLoginViewAsksNothing() {
    TestWorkspace ws;
    Run run(ws);
    run.form1->show();
    QVERIFY(run.form1->close());
    // Nothing is open for work yet, so leaving needs no confirmation.
    QCOMPARE(run.fake.dialogs->shown.size(), 0);
    // At least one call is required and not exactly one, since releasing the keys again does no
    // harm to this check.
    QVERIFY(run.fake.hotKeys->unregisterCalls >= 1);
    QVERIFY(run.form1->shopModel()->documentIndex().isEmpty());
}

void TestMainWindow::closeFromWorkingViewAsks() {
    TestWorkspace ws;
    Run run(ws);
    TForm1 &w = *run.form1;
    w.show();
    w.enterWorkingView();
    // The queue answers the question in advance; false keeps the window open.
    run.fake.dialogs->answers.enqueue(false);
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QCOMPARE(run.fake.dialogs->count(FakeDialogs::Question), 1);
    QCOMPARE(run.fake.dialogs->shown.last().text, QStringLiteral("确定要退出吗?"));
    QCOMPARE(run.fake.dialogs->shown.last().title, QStringLiteral("提示"));
    // The keys must not be let go before the user has agreed, or a window that stays open would
    // have lost them.
    QCOMPARE(run.fake.hotKeys->unregisterCalls, 0);

    run.fake.dialogs->answers.enqueue(true);
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
    QVERIFY(run.fake.hotKeys->unregisterCalls >= 1);
}

// The last two columns are the contents of both fields after the key, where "old" means untouched.
// A hidden panel and an empty clipboard both leave the two fields as they were.
void TestMainWindow::nameAndAddressHotKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("panelShown");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    const QString text = QStringLiteral("剪贴板");
    QTest::newRow("Z into the name") << int(Qt::Key_Z) << true << text << text << QStringLiteral("old");
    QTest::newRow("X into the address") << int(Qt::Key_X) << true << text << QStringLiteral("old") << text;
    QTest::newRow("Z, panel hidden") << int(Qt::Key_Z) << false << text << QStringLiteral("old")
                                     << QStringLiteral("old");
    QTest::newRow("Z, empty clipboard")
        << int(Qt::Key_Z) << true << QString() << QStringLiteral("old") << QStringLiteral("old");
}

void TestMainWindow::nameAndAddressHotKeys() {
    QFETCH(int, key);
    QFETCH(bool, panelShown);
    QFETCH(QString, clipboard);
    QFETCH(QString, name);
    QFETCH(QString, address);
    TestWorkspace ws;
    Run run(ws);
    TForm1 &w = *run.form1;
    w.show();
    w.enterWorkingView();
    // Both fields start with the same old text, so a paste into the wrong one shows as clearly as
    // a missing paste.
    namedChild<QLineEdit>(uniqueChild<ProductPanel>(&w, "Panel1"), "Edit3")->setText(QStringLiteral("old"));
    namedChild<QLineEdit>(uniqueChild<ProductPanel>(&w, "Panel1"), "Edit5")->setText(QStringLiteral("old"));
    // Comes after the working view is entered, so that the row's choice is the one in force when
    // the key fires.
    uniqueChild<ProductPanel>(&w, "Panel1")->setVisible(panelShown);
    run.fake.clipboard->textValue = clipboard;
    // A hidden panel's keys are not held at all.
    QCOMPARE(run.fake.hotKeys->fireKey(key), panelShown);
    QCOMPARE(namedChild<QLineEdit>(uniqueChild<ProductPanel>(&w, "Panel1"), "Edit3")->text(), name);
    QCOMPARE(namedChild<QLineEdit>(uniqueChild<ProductPanel>(&w, "Panel1"), "Edit5")->text(), address);
}

// The second column lists the keys that have to be released before anything is typed: the letter
// of the hot key and then its modifiers.
void TestMainWindow::editorHotKeys_data() {
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<QList<int>>("released");
    QTest::newRow("ctrl+alt") << QByteArray() << QList<int>{Qt::Key_S, Qt::Key_Control, Qt::Key_Alt};
    QTest::newRow("shift") << QByteArray("[hotkeys]\r\nmodifier=shift\r\n")
                           << QList<int>{Qt::Key_S, Qt::Key_Shift};
}

void TestMainWindow::editorHotKeys() {
    QFETCH(QByteArray, setting);
    QFETCH(QList<int>, released);
    TestWorkspace ws;
    if (!setting.isEmpty())
        QVERIFY(ws.write(QStringLiteral("hotkeys.ini"), setting));
    Run run(ws);
    run.form1->show();
    // Key A is expected to press this button, so its clicks are what counts the captures.
    QSignalSpy capture(uniqueChild<QPushButton>(run.form2, "Button3"), &QPushButton::clicked);
    run.fake.clipboard->textValue = QStringLiteral("kept");

    // With the editor hidden, its keys are not held and nothing happens.
    QVERIFY(!run.fake.hotKeys->fireKey(Qt::Key_A));
    QVERIFY(!run.fake.hotKeys->fireKey(Qt::Key_S));
    QCOMPARE(capture.count(), 0);
    QCOMPARE(run.fake.clipboard->textValue, QStringLiteral("kept"));
    QVERIFY(run.fake.hotKeys->steps.isEmpty());

    // The record holds item number, price and name separated by bars. The number before the first
    // bar becomes the folder and the start of the picture's name.
    run.form2->openProduct(QStringLiteral("1A2B3C4D|9.9|钢笔"));
    run.form2->show();
    uniqueChild<QPushButton>(run.form2, "Button3")
        ->setFocus(); // away from the editor's text fields, where a capital is typed
    QVERIFY(run.fake.hotKeys->fireKey(Qt::Key_A));
    QCOMPARE(capture.count(), 1);

    QVERIFY(run.fake.hotKeys->fireKey(Qt::Key_S));
    // Key S replaces the clipboard text with the path for a new picture; "kept" would mean that it
    // did not act.
    const QString path = run.fake.clipboard->textValue;
    const QString prefix = ws.path() + QStringLiteral("data/1A2B3C4D/1A2B3C4D");
    QVERIFY2(path.startsWith(prefix), qPrintable(path));
    // For this product the path ends in "data/1A2B3C4D/1A2B3C4D" followed by ten characters, with
    // no file extension.
    QCOMPARE(path.size(), prefix.size() + 10); // the short stamp
    // The keys the user holds are let go first, the modifiers as set.
    using Step = platform::HotKeys::KeyStep;
    QList<Step> expected;
    // Keys still down would mix with the typed ones: with Alt held, the target would get
    // Ctrl+Alt+A instead of Ctrl+A.
    for (int k : released)
        expected.append({k, false});
    // Control stays down across A and V, which selects everything in the target and pastes over
    // it. With Ctrl+Alt set that makes 3 + 6 = 9 steps, with Shift 2 + 6 = 8.
    expected += {{Qt::Key_Control, true},  {Qt::Key_A, true},  {Qt::Key_V, true},
                 {Qt::Key_Control, false}, {Qt::Key_A, false}, {Qt::Key_V, false}};
    // The lengths are compared first because the loop below indexes both lists by the expected
    // one.
    QCOMPARE(run.fake.hotKeys->steps.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(run.fake.hotKeys->steps[i].qtKey, expected[i].qtKey);
        QCOMPARE(run.fake.hotKeys->steps[i].press, expected[i].press);
    }
}

void TestMainWindow::referenceWindowHotKey() {
    TestWorkspace ws;
    Run run(ws);
    run.form1->show();
    QVERIFY(!run.form6->isVisible());
    // The same key opens the window and closes it again, here from the login view.
    QVERIFY(run.fake.hotKeys->fireKey(Qt::Key_C));
    QVERIFY(run.form6->isVisible());
    QVERIFY(run.fake.hotKeys->fireKey(Qt::Key_C));
    QVERIFY(!run.form6->isVisible());
}

void TestMainWindow::withoutX11() {
    TestWorkspace ws;
    FakePlatform fake = makeFakePlatform();
    // Without global hot keys the program still starts without an error, registers none and has
    // the status line mention them.
    fake.hotKeys->isAvailable = false;
    Run run(ws, fake);
    QCOMPARE(run.form1->startupError(), QString());
    QVERIFY(run.fake.hotKeys->registered.isEmpty());
    QVERIFY(OrderControls(uniqueChild<OrderPanel>(run.form1, "Panel2"))
                .Label11->text()
                .contains(QStringLiteral("热键")));
}

// The program builds the working view only when it is needed; the window it ends up with is the one
// built whole.
void TestMainWindow::loginViewFirstEndsAsTheWholeWindow() {
    // Two workspaces with the same contents, so that a difference between the windows can only
    // come from the way they were built.
    TestWorkspace wholeWs, firstWs;
    fillWorkspace(wholeWs);
    fillWorkspace(firstWs);
    if (QTest::currentTestFailed())
        return;
    // One at a time: a shown window holds the client port.
    QStringList wholeLogin, wholeWorking;
    {
        Run whole(wholeWs);
        whole.form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(whole.form1.get()));
        wholeLogin = describe(whole.form1.get());
        whole.form1->enterWorkingView();
        // Leaving the maximised state and setting a fixed size makes the description independent
        // of the screen. The second window gets the same treatment before it is compared.
        whole.form1->setWindowState(Qt::WindowNoState);
        whole.form1->resize(1280, 720);
        wholeWorking = describe(whole.form1.get());
    }

    // Builds only the login view at first and leaves the rest for later, unlike the run above.
    Run first(firstWs, makeFakePlatform(), TForm1::StartMode::LoginViewFirst);
    TForm1 &w = *first.form1;
    QCOMPARE(w.startupError(), QString());
    // The create phase has run: files, lists and hot keys; the working view's controls and the document
    // history wait for the login view to be painted.
    QVERIFY(!w.workingPartsBuilt());
    // Nothing of the working view exists yet.
    QVERIFY(!w.findChild<QListWidget *>("ListBox1") && !w.findChild<ProductPanel *>("Panel1") &&
            !w.findChild<OrderPanel *>("Panel2") && !w.findChild<StringGrid *>("StringGrid1"));
    // Files are read in the first phase, so the start values are complete although no document has
    // been loaded and no browser created.
    QCOMPARE(w.startValues().programVersion, 105);
    QCOMPARE(w.shopModel()->documentIndex().size(), 0);
    QCOMPARE(firstWs.read(QStringLiteral("default/img.txt")), QByteArray("http://img/\r\n0\r\n0\r\n"));
    QCOMPARE(first.fake.hotKeys->keys(), QSet<int>{Qt::Key_C});
    QCOMPARE(first.fake.browsers->created.size(), 0);

    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The login view waits with nothing under it: the working view comes with a login.
    QTest::qWait(100);
    QVERIFY(!w.workingPartsBuilt());
    // Builds the missing controls on the spot without a login, and loads the two documents and
    // creates the two browsers along with them.
    w.ensureWorkingParts();
    QCOMPARE(w.shopModel()->documentIndex().size(), 2);
    QCOMPARE(first.fake.browsers->created.size(), 2);
    QCOMPARE(describe(&w), wholeLogin);
    // The login panel still lies over everything.
    QCOMPARE(w.findChildren<QWidget *>(Qt::FindDirectChildrenOnly).last(),
             static_cast<QWidget *>(uniqueChild<LoginPanel>(&w, "Panel3")));

    // And it behaves as one: the working view, its layout and its buttons.
    w.enterWorkingView();
    w.setWindowState(Qt::WindowNoState);
    w.resize(1280, 720);
    // The same state and size as for the whole window, so all control positions, texts and
    // visibilities have to agree.
    QCOMPARE(describe(&w), wholeWorking);
    uniqueChild<QPushButton>(&w, "Button31")->click();
    QVERIFY(uniqueChild<DocumentPanel>(&w, "Panel6")->isVisibleTo(&w) &&
            !uniqueChild<SellerCirclePanel>(&w, "Panel10")->isVisibleTo(&w));
}

// A click on the login view before the working view exists needs nothing of it; the login then shows
// a working view filled from the shop model.
void TestMainWindow::loginViewFirstAnswersAnEarlyClick() {
    TestWorkspace ws;
    Run run(ws, makeFakePlatform(), TForm1::StartMode::LoginViewFirst);
    TForm1 &w = *run.form1;
    w.show();
    QVERIFY(!w.workingPartsBuilt());
    // Switching this box must work with the login view alone and must not set off the build.
    LoginControls(uniqueChild<LoginPanel>(&w, "Panel3")).CheckBox2->click();
    QVERIFY(!w.workingPartsBuilt());
    // Added while no list exists to show it, so it can appear later only if the working view is
    // filled from the model.
    w.shopModel()->addCategory(QStringLiteral("3|文具"));
    LoginControls(uniqueChild<LoginPanel>(&w, "Panel3"))
        .Button13->click(); // local mode goes straight to the working view
    QVERIFY(w.workingPartsBuilt());
    // Two entries: the one for unsorted products and the category added before the view was built.
    QCOMPARE(uniqueChild<QListWidget>(&w, "ListBox1")->count(), 2);
    QCOMPARE(namedChild<QComboBox>(uniqueChild<ProductPanel>(&w, "Panel1"), "ComboBox3")->itemText(1),
             QStringLiteral("3|文具"));
    QVERIFY(!w.loginViewShowing());
    QCOMPARE(uniqueChild<QListWidget>(&w, "ListBox1")->item(0)->text(), QStringLiteral("0|未分类商品"));
    QVERIFY(uniqueChild<StringGrid>(&w, "StringGrid1")->isVisibleTo(&w));
    QVERIFY(uniqueChild<OrderPanel>(&w, "Panel2")->isVisibleTo(&w));
    // The product panel exists now but stays hidden until a product is worked on.
    QVERIFY(!uniqueChild<ProductPanel>(&w, "Panel1")->isVisibleTo(&w));
}

// As the program entry makes them: the tool windows come with the working view. Shift+C shows the
// floating reference from the login view all the same.
void TestMainWindow::loginViewFirstReferenceHotKey() {
    TestWorkspace ws;
    FakePlatform fake = makeFakePlatform();
    ShopModel shop(ws.path());
    // Declared before the main window and so destroyed after it, because the window keeps a plain
    // pointer to it.
    std::unique_ptr<TForm6> form6;
    TForm1 w(fake.bundle, &shop, nullptr, TForm1::StartMode::LoginViewFirst);
    // The tool window is made in answer to the signal and handed over there; the other four places
    // stay empty in this test.
    connect(&w, &TForm1::workingViewBuilt, this, [&] {
        form6 = std::make_unique<TForm6>(fake.bundle);
        w.setToolWindows(nullptr, nullptr, nullptr, form6.get(), nullptr);
    });
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(!w.workingPartsBuilt());
    // No floating reference exists before this press. The key makes the window build its working
    // parts, the handler above creates the reference, and it is visible by the time the call
    // returns.
    QVERIFY(fake.hotKeys->fireKey(Qt::Key_C));
    QVERIFY(form6 && form6->isVisible());
    // Building the working parts does not switch views; the user is still at the login.
    QVERIFY(w.loginViewShowing());
    QVERIFY(fake.hotKeys->fireKey(Qt::Key_C));
    QVERIFY(!form6->isVisible());
}

// A login with the service makes the working view while its answer is awaited, under the login view.
void TestMainWindow::loginViewFirstBuildsWhileTheLoginWaits() {
    TestWorkspace ws;
    Run run(ws, makeFakePlatform(), TForm1::StartMode::LoginViewFirst);
    TForm1 &w = *run.form1;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    LoginControls login(uniqueChild<LoginPanel>(&w, "Panel3"));
    // All three login fields are filled, so the click starts a login with the service instead of
    // entering the local mode.
    login.Edit18->setText(QStringLiteral("1001"));
    login.Edit9->setText(QStringLiteral("a"));
    login.Edit20->setText(QStringLiteral("pw"));
    login.Button13->click();
    // The click itself returns before anything is built. The build follows from the event loop, so
    // the login view can react first.
    QVERIFY(!w.workingPartsBuilt());
    QTRY_VERIFY(w.workingPartsBuilt());
    // The parts are ready underneath, but only an accepted login may reveal them.
    QVERIFY(w.loginViewShowing());
    QCOMPARE(w.findChildren<QWidget *>(Qt::FindDirectChildrenOnly).last(),
             static_cast<QWidget *>(uniqueChild<LoginPanel>(&w, "Panel3")));
}

// Both widths lie below 1280. By the grid rule in layout(), 900 leaves 900 - 635 = 265 pixels and
// 1000 leaves 365, while the columns other than the name take 364 as designed.
void TestMainWindow::nameColumnKeptInNarrowWindows_data() {
    QTest::addColumn<QSize>("client");
    QTest::newRow("900x600") << QSize(900, 600);
    QTest::newRow("1000x700") << QSize(1000, 700);
}

// Below the maximised size the name column stays readable; the web address and remark columns give
// way first, but never below their captions.
void TestMainWindow::nameColumnKeptInNarrowWindows() {
    QFETCH(QSize, client);
    TestWorkspace ws;
    Run run(ws);
    TForm1 &w = *run.form1;
    w.show();
    w.enterWorkingView();
    // A maximised window would not keep the size set next.
    w.setWindowState(Qt::WindowNoState);
    w.resize(client);
    // Column 1 is the product name. Its share by the wide layout would be 1000 - 1005, below zero,
    // so other columns have to yield to keep it at 120.
    QVERIFY(uniqueChild<StringGrid>(&w, "StringGrid1")->colWidth(1) >= 120);
    for (int c : {3, 5})
        QVERIFY(uniqueChild<StringGrid>(&w, "StringGrid1")->colWidth(c) >=
                uniqueChild<StringGrid>(&w, "StringGrid1")->captionWidth(c));
    // Wider again, the columns come back to their design widths.
    w.resize(1280, 720);
    // 100 and 60 are the design widths of the address and remark columns, so shrinking must not
    // have overwritten them.
    QVERIFY(uniqueChild<StringGrid>(&w, "StringGrid1")->colWidth(3) >= 100 &&
            uniqueChild<StringGrid>(&w, "StringGrid1")->colWidth(5) >= 60);
}

void TestMainWindow::placementRemembered() {
    TestWorkspace ws;
    {
        // The block ends the first program before the second starts on the same workspace, as
        // after a real restart.
        Run run(ws);
        TForm1 &w = *run.form1;
        w.show();
        w.enterWorkingView();
        // The first start fills the screen, maximised or not.
        QCOMPARE(w.normalGeometry().size(), w.screen()->availableGeometry().size());
        w.setWindowState(Qt::WindowNoState);
        // Has to follow the change of state, so that it sets the normal size and position.
        w.setGeometry(40, 50, 1300, 760);
        run.fake.dialogs->answers.enqueue(true);
        // The confirmed close ends the first session; the second run below knows the placement
        // only from the workspace.
        QVERIFY(w.close());
    }
    Run again(ws);
    TForm1 &w = *again.form1;
    w.show();
    w.enterWorkingView();
    QCOMPARE(w.size(), QSize(1300, 760));
    // The window was not maximised when it closed, so the second start must not maximise it as the
    // first one did.
    QVERIFY(!(w.windowState() & Qt::WindowMaximized));
}

void TestMainWindow::layout_data() {
    QTest::addColumn<QSize>("client");
    QTest::newRow("1280x720") << QSize(1280, 720);
    QTest::newRow("1920x1040") << QSize(1920, 1040);
}

void TestMainWindow::layout() {
    QFETCH(QSize, client);
    const int cw = client.width(), ch = client.height();
    TestWorkspace ws;
    Run run(ws);
    TForm1 &w = *run.form1;
    w.show();
    w.enterWorkingView();
    w.setWindowState(Qt::WindowNoState);
    w.resize(client);
    // All numbers below are derived from this size, so the test stops here if the window did not
    // take it.
    QCOMPARE(w.size(), client);

    // Listed from the bottom up, because each button's place is counted from the lower edge.
    const QPushButton *left[] = {
        uniqueChild<QPushButton>(&w, "upgradeButton"), uniqueChild<QPushButton>(&w, "editManageButton"),
        uniqueChild<QPushButton>(&w, "Button20"),      uniqueChild<QPushButton>(&w, "Button31"),
        uniqueChild<QPushButton>(&w, "Button3"),       uniqueChild<QPushButton>(&w, "quickBrowseButton")};
    const QString captions[] = {QStringLiteral("软 件 升 级"), QStringLiteral("编 辑 管 理"),
                                QStringLiteral("商 家 目 录"), QStringLiteral("库 存 管 理"),
                                QStringLiteral("添 加 商 品"), QStringLiteral("快 捷 浏 览")};
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(left[i]->text(), captions[i]);
        // Buttons are stacked 31 pixels apart: at a height of 720 the first is at 689 and the
        // sixth at 720 - 186 = 534.
        QCOMPARE(left[i]->y(), ch - 31 * (i + 1));
    }
    QCOMPARE(uniqueChild<QListWidget>(&w, "ListBox1")->height(), ch - 247);
    // The grid takes what the fixed columns of the window leave over: 1280 - 635 = 645 pixels at
    // the smaller size.
    const int gridW = cw - 635;
    QCOMPARE(uniqueChild<StringGrid>(&w, "StringGrid1")->size(), QSize(gridW, ch - 335));
    // The columns fill the grid as the design widths do; none is narrower than designed, and each
    // caption and a whole item number fit in the font in use.
    const int designed[] = {68, 0, 56, 100, 44, 60, 36};
    int total = 0;
    for (int c = 0; c < 7; ++c) {
        const int width = uniqueChild<StringGrid>(&w, "StringGrid1")->colWidth(c);
        QVERIFY(width >= designed[c]);
        // The name column is left out here, as its width follows from the window and not from its
        // caption.
        if (c != 1)
            QVERIFY2(width > uniqueChild<StringGrid>(&w, "StringGrid1")
                                 ->horizontalHeader()
                                 ->fontMetrics()
                                 .horizontalAdvance(uniqueChild<StringGrid>(&w, "StringGrid1")->caption(c)),
                     qPrintable(uniqueChild<StringGrid>(&w, "StringGrid1")->caption(c)));
        total += width;
    }
    // At 1280 the columns take 364 + 275 = 639 pixels, six less than the grid's 645. A column
    // widened for its caption must therefore be paid for by the name column.
    QCOMPARE(total, 364 + cw - 1005);
    // Measured with the font of the cells, while the captions above use the header's font.
    QVERIFY(uniqueChild<StringGrid>(&w, "StringGrid1")->colWidth(0) >
            uniqueChild<StringGrid>(&w, "StringGrid1")
                ->fontMetrics()
                .horizontalAdvance(QStringLiteral("4C1EFC10")));
    QCOMPARE(uniqueChild<OrderPanel>(&w, "Panel2")->x(), cw - 445);
    // The order grid and the order panel share a left edge, 835 at a width of 1280.
    QCOMPARE(uniqueChild<StringGrid>(&w, "StringGrid2")->x(), uniqueChild<OrderPanel>(&w, "Panel2")->x());
    QCOMPARE(uniqueChild<StringGrid>(&w, "StringGrid2")->height(), ch - 381);

    // At 1280 by 720 this is 644 wide and starts at 389. With a height of 325 it ends at 714, six
    // pixels above the lower edge.
    const QRect doc(uniqueChild<StringGrid>(&w, "StringGrid1")->x(), ch - 331, gridW - 1, 325);
    QCOMPARE(uniqueChild<DocumentPanel>(&w, "Panel6")->geometry(), doc);
    // Both areas have the same rectangle because they are shown in turn in one place.
    QCOMPARE(uniqueChild<SellerCirclePanel>(&w, "Panel10")->geometry(), doc);
    QCOMPARE(namedChild<StringGrid>(uniqueChild<SellerCirclePanel>(&w, "Panel10"), "StringGrid4")->width(),
             doc.width() - 313);
    // The second column gets the fixed 49 pixels: at 1280 the grid is 644 - 313 = 331 wide and the
    // first column 282.
    QCOMPARE(
        namedChild<StringGrid>(uniqueChild<SellerCirclePanel>(&w, "Panel10"), "StringGrid4")->colWidth(0),
        doc.width() - 313 - 49);
    // Placed from its own width, so it ends two pixels before the panel's right edge whatever the
    // font makes of it.
    QCOMPARE(namedChild<QPushButton>(uniqueChild<SellerCirclePanel>(&w, "Panel10"), "Button46")->x(),
             doc.width() -
                 namedChild<QPushButton>(uniqueChild<SellerCirclePanel>(&w, "Panel10"), "Button46")->width() -
                 2);
    // Starts one button width plus three pixels to the left of Button46, which leaves a gap of
    // three when both are equally wide.
    QCOMPARE(
        namedChild<QPushButton>(uniqueChild<SellerCirclePanel>(&w, "Panel10"), "Button45")->x(),
        doc.width() -
            2 * namedChild<QPushButton>(uniqueChild<SellerCirclePanel>(&w, "Panel10"), "Button46")->width() -
            5);

    const DocumentPanel &p = *uniqueChild<DocumentPanel>(&w, "Panel6");
    // Panel7 is at 290 and Panel8 at 255, so the two strips lie 35 pixels apart at the bottom of
    // the area.
    QCOMPARE(namedChild<QFrame>(&p, "Panel7")->y(), 325 - 35);
    QCOMPARE(namedChild<QFrame>(&p, "Panel7")->width(), doc.width());
    // One pixel wider than the area around it, whose width is gridW - 1.
    QCOMPARE(namedChild<StringGrid>(&p, "StringGrid3")->width(), gridW);
    QCOMPARE(namedChild<StringGrid>(&p, "StringGrid3")->height(), 325 - 100);
    // The name column again takes the surplus, 275 pixels at a width of 1280.
    QCOMPARE(namedChild<StringGrid>(&p, "StringGrid3")->colWidth(1), cw - 1005);
    QCOMPARE(namedChild<QPushButton>(&p, "Button33")->x(), doc.width() - 125);
    QCOMPARE(namedChild<QPushButton>(&p, "Button34")->x(), doc.width() - 60);
    // The buttons form two columns: 37 stands in line with 33, and 38 with 34.
    QCOMPARE(namedChild<QPushButton>(&p, "Button37")->x(), namedChild<QPushButton>(&p, "Button33")->x());
    QCOMPARE(namedChild<QPushButton>(&p, "Button38")->x(), namedChild<QPushButton>(&p, "Button34")->x());
    QCOMPARE(namedChild<QComboBox>(&p, "ComboBox6")->width(), doc.width() - 130);
    QCOMPARE(namedChild<QFrame>(&p, "Panel8")->width(), namedChild<QFrame>(&p, "Panel7")->width());
    QCOMPARE(namedChild<QFrame>(&p, "Panel8")->y(), 325 - 70);
    // Derived from the strip and not from the window: 644 - 232 = 412 at a width of 1280.
    QCOMPARE(namedChild<QLineEdit>(&p, "Edit34")->width(), namedChild<QFrame>(&p, "Panel8")->width() - 232);
}

void TestMainWindow::narrowScreenRefused() {
    TestWorkspace ws;
    FakePlatform fake = makeFakePlatform();
    // Set before the run, so the width is already below 1280 when the window is first shown.
    fake.screen->screenSize = QSize(1024, 768);
    Run run(ws, fake);
    run.form1->show();
    QCOMPARE(run.fake.dialogs->count(FakeDialogs::Information), 1);
    QCOMPARE(run.fake.dialogs->shown.last().text,
             QStringLiteral("检测到当前屏幕横向分辨率低于1280，软件将不能正常显示！"));
    // The window closes from the event loop after show has returned, hence the wait.
    QTRY_VERIFY(!run.form1->isVisible());
    // This close must not ask whether to quit, since the user had no choice in it.
    QCOMPARE(run.fake.dialogs->count(FakeDialogs::Question), 0);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
