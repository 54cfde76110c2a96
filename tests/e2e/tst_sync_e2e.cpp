// Two workstations stay in step: the real shopservice program on loopback with a fresh database, and
// two main windows on their own workspaces, logged in as two staff of one merchant, one after the
// other. Change lines are written into up.upd before start-up; uploads and downloads go through the
// real buttons, and one round runs with the service losing datagrams.

#include "pages/pagedata.h"
#include "shared/ui/controls.h"
#include "shared/ui/stringgrid.h"
#include "shell/synccontroller.h"
#include "shell/ui/loginpanel.h"
#include "shell/ui/mainwindow.h"
#include "shop/catalogue.h"
#include "shop/docstore.h"
#include "shop/listingfiles.h"
#include "shop/printjobs.h"
#include "shop/shopmodel.h"
#include "shop/ui/documentpanel.h"
#include "shop/ui/orderpanel.h"
#include "shop/ui/productpanel.h"
#include "storage/ansi.h"
#include "storage/textfile.h"
#include "support/fakeplatform.h"
#include "support/logincontrols.h"
#include "support/ordercontrols.h"
#include "support/programrun.h"
#include "support/workspace.h"

#include "support/namedchild.h"
#include "support/pgcluster.h"
#include "support/ports.h"
#include "support/serviceadmin.h"
#include "templates/engine.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

namespace {

QString product(const QString &item, const QString &name) {
    return QStringLiteral("1|") + item + u'|' + name + QStringLiteral("|10|25|||alice||");
}

// The stock figure the product grid shows for an item once the user has searched for it; empty when
// no row shows the item. The one place that reads the grid.
QString stockShownFor(TForm1 *form, const QString &itemNo) {
    uniqueChild<QLineEdit>(form, "Edit1")->setText(itemNo);
    uniqueChild<QPushButton>(form, "Button1")->click();
    const StringGrid *grid = uniqueChild<StringGrid>(form, "StringGrid1");
    int column = -1;
    for (int c = 0; c < grid->colCount(); ++c)
        if (grid->caption(c) == QStringLiteral("库存"))
            column = c;
    for (int r = 0; r < grid->rows() && column >= 0; ++r)
        if (grid->text(r, 0) == itemNo)
            return grid->text(r, column);
    return {};
}

const QString kRequestFailed = QStringLiteral("同步状态：请求失败，请检查网络连接！");

} // namespace

class TestSyncEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void stayInStep();
    void stayInStepUnderLoss();
    void textBeyondCodePageSurvives();
    void postedStockReachesOtherStation();
    void restartShowsEveryUpload();
    void replayedUploadIsNotAppliedTwice();
    void lostChangesAreTold();
    void leftOutChangeIsToldAfterUpload();
    void stockOfThreeStationsAddsUp_data();
    void stockOfThreeStationsAddsUp();
    void serviceDownFailsClearly_data();
    void serviceDownFailsClearly();

private:
    struct Station {
        TestWorkspace ws;
        FakePlatform fake = makeFakePlatform();
        std::unique_ptr<ShopModel> shop;
        std::unique_ptr<TForm1> form;
    };
    int admin(const QStringList &args, QString *out = nullptr);
    bool startService(int dropPercent);
    void stopService();
    void seed(Station *s);
    bool start(Station *s, const QString &account, const QString &password);
    void stop(Station *s);
    bool startLocal(Station *s);
    bool uploadAll(Station *s);
    bool update(Station *s);
    // Presses "更 新" again after a check lost on the way, as the user would.
    bool updateRetrying(Station *s);
    // A document of one row posted through the document area.
    void post(Station *s, bool sale, const QString &item, char quantity);

    QTemporaryDir m_dir;
    QString m_bin, m_merchant;
    // --db FILE (SQLite), or --config FILE naming the private PostgreSQL cluster.
    QStringList m_dbArgs;
    std::unique_ptr<PgCluster> m_pg;
    QProcess m_service;
    quint16 m_udp = 0, m_upload = 0, m_http = 0;
};

int TestSyncEndToEnd::admin(const QStringList &args, QString *out) {
    return runServiceAdmin(m_bin, m_dbArgs, args, out);
}

bool TestSyncEndToEnd::startService(int dropPercent) {
    m_udp = freePort(QAbstractSocket::UdpSocket);
    m_upload = freePort(QAbstractSocket::UdpSocket);
    m_http = freePort(QAbstractSocket::TcpSocket);
    m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_service.start(m_bin, QStringList{"serve"} + m_dbArgs +
                               QStringList{"--listen", "127.0.0.1", "--udp-port", QString::number(m_udp),
                                           "--upload-port", QString::number(m_upload), "--http-port",
                                           QString::number(m_http), "--ad-port",
                                           QString::number(freePort(QAbstractSocket::UdpSocket)),
                                           "--drop-percent", QString::number(dropPercent)});
    return m_service.waitForStarted() && m_service.waitForReadyRead(10000) &&
           m_service.readAllStandardOutput().startsWith("shopservice: UDP");
}

void TestSyncEndToEnd::stopService() {
    m_service.terminate();
    m_service.waitForFinished(5000);
}

void TestSyncEndToEnd::initTestCase() {
    m_bin = qEnvironmentVariable("QM_BINARY_DIR") + QStringLiteral("/bin/shopservice");
    QVERIFY2(QFileInfo::exists(m_bin), qPrintable(m_bin));
    m_dbArgs = {"--db", m_dir.filePath(QStringLiteral("e2e.db"))};
    // QM_E2E_DATABASE=postgres: the same tests against a private PostgreSQL cluster.
    if (qEnvironmentVariable("QM_E2E_DATABASE") == u"postgres") {
        m_pg = std::make_unique<PgCluster>();
        QString error;
        QVERIFY2(m_pg->start(&error), qPrintable(error));
        m_dbArgs = {"--config", m_pg->writeServiceConfig(m_dir.path())};
    }
    QCOMPARE(admin({"init"}), 0);
    QCOMPARE(admin({"add-merchant", "--name", "同步小店"}, &m_merchant), 0);
    QCOMPARE(admin({"add-account", "--merchant", m_merchant, "--account", "alice", "--password", "a1"}), 0);
    QCOMPARE(admin({"add-account", "--merchant", m_merchant, "--account", "bob", "--password", "b2"}), 0);
    QCOMPARE(admin({"add-account", "--merchant", m_merchant, "--account", "carol", "--password", "c3"}), 0);
    QVERIFY(startService(0));
}

void TestSyncEndToEnd::cleanupTestCase() {
    stopService();
    m_pg.reset();
}

void TestSyncEndToEnd::seed(Station *s) {
    s->ws.write(QStringLiteral("update/vs.ini"), "1\r\n");
}

bool TestSyncEndToEnd::start(Station *s, const QString &account, const QString &password) {
    const QByteArray hosts =
        "[hosts]\r\nservice=127.0.0.1\r\nupdate=127.0.0.1\r\nweb=127.0.0.1\r\n[ports]\r\n"
        "service=" +
        QByteArray::number(m_udp) + "\r\nclient=" + QByteArray::number(freePort(QAbstractSocket::UdpSocket)) +
        "\r\nupload=" + QByteArray::number(m_upload) +
        "\r\nads=" + QByteArray::number(freePort(QAbstractSocket::UdpSocket)) + "\r\n";
    s->ws.write(QStringLiteral("hosts.ini"), hosts);
    startMainWindow(s->shop, s->form, s->fake.bundle, s->ws.path());
    s->form->show();
    // Resends count ticks of Timer1; short ticks keep the loss round quick.
    if (auto *timer = s->form->findChild<QTimer *>(QStringLiteral("Timer1")))
        timer->setInterval(100);
    LoginControls(uniqueChild<LoginPanel>(s->form, "Panel3")).Edit18->setText(m_merchant);
    LoginControls(uniqueChild<LoginPanel>(s->form, "Panel3")).Edit9->setText(account);
    LoginControls(uniqueChild<LoginPanel>(s->form, "Panel3")).Edit20->setText(password);
    QTest::mouseClick(LoginControls(uniqueChild<LoginPanel>(s->form, "Panel3")).Button13, Qt::LeftButton);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000 && s->form->loginViewShowing())
        QTest::qWait(20);
    return !s->form->loginViewShowing();
}

bool TestSyncEndToEnd::startLocal(Station *s) {
    startMainWindow(s->shop, s->form, s->fake.bundle, s->ws.path());
    s->form->show();
    LoginControls(uniqueChild<LoginPanel>(s->form, "Panel3")).CheckBox2->click();
    QTest::mouseClick(LoginControls(uniqueChild<LoginPanel>(s->form, "Panel3")).Button13, Qt::LeftButton);
    return QTest::qWaitFor([&] { return !s->form->loginViewShowing(); }, 5000);
}

void TestSyncEndToEnd::post(Station *s, bool sale, const QString &item, char quantity) {
    DocumentPanel *d = uniqueChild<DocumentPanel>(s->form, "Panel6");
    // One posting a second per workstation.
    QTest::qWait(1100);
    uniqueChild<QPushButton>(s->form, "Button31")->click();
    (sale ? namedChild<QPushButton>(d, "Button34") : namedChild<QPushButton>(d, "Button33"))->click();
    namedChild<QLineEdit>(d, "Edit32")->setText(item);
    namedChild<QPushButton>(d, "Button35")->click();
    namedChild<StringGrid>(d, "StringGrid3")->setCurrent(0, 4);
    QTest::keyClick(namedChild<StringGrid>(d, "StringGrid3"), quantity);
    s->fake.dialogs->answers.enqueue(true);
    namedChild<QPushButton>(d, "Button36")->click();
    QCOMPARE(s->fake.dialogs->lastText(), QStringLiteral("过账完成！"));
}

bool TestSyncEndToEnd::updateRetrying(Station *s) {
    for (int attempt = 0; attempt < 10; ++attempt)
        if (update(s))
            return true;
    return false;
}

void TestSyncEndToEnd::stop(Station *s) {
    s->form->FormClose();
    s->form.reset();
}

bool TestSyncEndToEnd::uploadAll(Station *s) {
    QLabel *status = OrderControls(uniqueChild<OrderPanel>(s->form, "Panel2")).Label11;
    const QString done = QStringLiteral("同步状态：上传完成！");
    const QString failed = QStringLiteral("同步状态：请求失败，请检查网络连接！");
    // A lost upload start shows nothing until the wait for its grant runs out; the user presses again
    // sooner, as after a failure.
    for (int attempt = 0; attempt < 30; ++attempt) {
        status->clear();
        QTest::mouseClick(OrderControls(uniqueChild<OrderPanel>(s->form, "Panel2")).Button8, Qt::LeftButton);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000 && status->text() != done && status->text() != failed &&
               !(status->text().isEmpty() && t.elapsed() > 1500))
            QTest::qWait(10);
        if (status->text() == done)
            return s->form->shopModel()->pending().isEmpty();
    }
    return false;
}

bool TestSyncEndToEnd::update(Station *s) {
    QLabel *status = OrderControls(uniqueChild<OrderPanel>(s->form, "Panel2")).Label11;
    status->clear();
    QTest::mouseClick(OrderControls(uniqueChild<OrderPanel>(s->form, "Panel2")).Button9, Qt::LeftButton);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000 && !status->text().contains(QStringLiteral("下载完成")) &&
           !status->text().contains(QStringLiteral("一致")) &&
           !status->text().contains(QStringLiteral("失败")))
        QTest::qWait(10);
    return status->text() == QStringLiteral("同步状态：下载完成，信息已更新！") ||
           status->text() == QStringLiteral("同步状态：本地数据与云数据一致！");
}

void TestSyncEndToEnd::stayInStep() {
    Station a, b;
    seed(&a);
    seed(&b);
    // A's edits, made before this run as the editing panels would have saved them.
    const QStringList lines{"0AAAAAAAAalice&" + product("AAAAAAAA", "棉衣"),
                            "0BBBBBBBBalice&" + product("BBBBBBBB", "帽子"), "3K1111111K1111111}订单一}x",
                            "6S1111111S1111111}alice}供货商甲", "9"};
    saveTextFile(a.ws.file("up.upd"), lines);
    saveTextFile(a.ws.file("stock.data"), {"000000000000000000", "AAAAAAAA5", "BBBBBBBB12"});
    QVERIFY(start(&a, "alice", "a1"));
    QCOMPARE(a.form->shopModel()->products().size(), 2);
    QVERIFY(OrderControls(uniqueChild<OrderPanel>(a.form, "Panel2")).Button8->isEnabled());
    QVERIFY(uploadAll(&a));
    // The "9" went as the stock's base line and one piece.
    QCOMPARE(readTextLines(a.ws.file("update.upd")).size(), lines.size() + 1);
    QCOMPARE(readTextLines(a.ws.file("up.upd")), QStringList{});
    const QStringList products = a.form->shopModel()->products(), orders = a.form->shopModel()->orders(),
                      suppliers = a.form->shopModel()->suppliers();
    stop(&a);

    QVERIFY(start(&b, "bob", "b2"));
    QVERIFY(b.form->shopModel()->products().isEmpty());
    QVERIFY(update(&b));
    QCOMPARE(OrderControls(uniqueChild<OrderPanel>(b.form, "Panel2")).Label11->text(),
             QStringLiteral("同步状态：下载完成，信息已更新！"));
    QCOMPARE(b.form->shopModel()->products(), products);
    QCOMPARE(b.form->shopModel()->orders(), orders);
    QCOMPARE(b.form->shopModel()->suppliers(), suppliers);
    QCOMPARE(b.form->shopModel()->stock().mid(1), QStringList({"AAAAAAAA5", "BBBBBBBB12"}));
    QCOMPARE(readTextLines(b.ws.file("stock.data")).mid(1), QStringList({"AAAAAAAA5", "BBBBBBBB12"}));

    // B changes one product, deletes the other and the order; A follows.
    b.form->shopModel()->setPending(
        {"1BBBBBBBBalice&" + product("BBBBBBBB", "草帽"), "2AAAAAAAAalice&", "5K1111111"});
    saveTextFile(b.ws.file("up.upd"), b.form->shopModel()->pending());
    QVERIFY(uploadAll(&b));
    stop(&b);

    QVERIFY(start(&a, "alice", "a1"));
    QVERIFY(update(&a));
    QCOMPARE(a.form->shopModel()->products(), QStringList{product("BBBBBBBB", "草帽")});
    QCOMPARE(a.form->shopModel()->orders(), QStringList{});
    QCOMPARE(a.form->shopModel()->suppliers(), suppliers);
    QCOMPARE(readTextLines(a.ws.file("update.upd")), QStringList{});
    // In step: the next check finds nothing to fetch.
    QVERIFY(update(&a));
    QCOMPARE(OrderControls(uniqueChild<OrderPanel>(a.form, "Panel2")).Label11->text(),
             QStringLiteral("同步状态：本地数据与云数据一致！"));
    stop(&a);
}

// Text pasted from the web with characters the code page lacks: typed into A's product panel,
// uploaded, fetched by B, shown and printed there, the same characters all the way.
void TestSyncEndToEnd::textBeyondCodePageSurvives() {
    Station a, b;
    seed(&a);
    seed(&b);
    const QString name = QStringLiteral("Nike™ 跑鞋 🔥爆款");
    const QString remark = QStringLiteral("限时🔥特惠 𠮷野家同款");
    const QString order = QStringLiteral("K2222222K2222222}退货😀}x");
    saveTextFile(a.ws.file("up.upd"), {"3" + order});
    QVERIFY(start(&a, "alice", "a1"));
    const QString entry = QStringLiteral("1|服装");
    uniqueChild<QListWidget>(a.form, "ListBox1")->addItem(entry);
    ProductPanel *p = uniqueChild<ProductPanel>(a.form, "Panel1");
    namedChild<QComboBox>(p, "ComboBox3")->addItem(entry);
    uniqueChild<QListWidget>(a.form, "ListBox1")
        ->setCurrentRow(uniqueChild<QListWidget>(a.form, "ListBox1")->count() - 1);
    uniqueChild<QPushButton>(a.form, "Button3")->click();
    namedChild<QLineEdit>(p, "Edit3")->insert(name);
    QCOMPARE(namedChild<QLabel>(p, "Label5")->text(), QStringLiteral("名称(22)："));
    QTest::keyClicks(namedChild<QLineEdit>(p, "Edit4"), "100");
    QTest::keyClicks(namedChild<QLineEdit>(p, "Edit6"), "299");
    QTest::keyClicks(namedChild<QLineEdit>(p, "Edit5"), "http://shop.example/nike");
    namedChild<QComboBox>(p, "ComboBox5")->setCurrentText(QStringLiteral("老王"));
    namedChild<QComboBox>(p, "ComboBox4")->setCurrentText(remark);
    namedChild<QPushButton>(p, "Button5")->click();
    QCOMPARE(a.form->shopModel()->products().size(), 1);
    const QString record = a.form->shopModel()->products().first();
    QVERIFY(record.contains(name) && record.contains(remark));

    // Four-byte forms on disk (fire U+1F525, U+20BB7), never '?'.
    const QByteArray fire("\x94\x39\xE6\x37"), kichi("\x95\x34\xB2\x35");
    const QByteArray pending = a.ws.read("up.upd");
    QVERIFY(pending.contains("Nike") && pending.contains(fire + "\xB1\xAC\xBF\xEE"));
    QVERIFY(pending.contains(kichi + "\xD2\xB0"));
    QVERIFY(!pending.contains('?'));
    QVERIFY(uploadAll(&a));
    QVERIFY(a.ws.read("update.upd").contains(fire));
    stop(&a);

    QVERIFY(start(&b, "bob", "b2"));
    QVERIFY(update(&b));
    QVERIFY(b.form->shopModel()->products().contains(record));
    QVERIFY2(b.form->shopModel()->orders().join("\n").contains(QStringLiteral("退货😀")),
             qPrintable(b.form->shopModel()->orders().join("\n")));
    // The grid shows the name as typed.
    const QString itemNo = Catalogue::itemNoOf(record);
    uniqueChild<QLineEdit>(b.form, "Edit1")->setText(itemNo);
    uniqueChild<QPushButton>(b.form, "Button1")->click();
    QCOMPARE(uniqueChild<StringGrid>(b.form, "StringGrid1")->text(0, 1), name);
    // B's printed stock list carries the same bytes A wrote.
    const QStringList rows = printjobs::stockListRows({record}, {QStringLiteral("所有分类")}, 0, false,
                                                      [](const QString &) { return QStringLiteral("0"); });
    const QString job = b.ws.file("print.txt");
    QVERIFY(printjobs::writeJob(job, rows));
    QFile jobFile(job);
    QVERIFY(jobFile.open(QIODevice::ReadOnly));
    QVERIFY(jobFile.readAll().contains(ansi::fromUnicode(name)));
    QVERIFY(ansi::fromUnicode(name).contains(fire));

    // B builds the product's page with a template item holding the same text, and its listing file.
    QVERIFY(b.ws.write("mb/t.ini", ansi::fromUnicode(QStringLiteral("<p><!--a--></p>\r\n"))));
    const QString group = QStringLiteral("<#>\t<!>\t<.>\r\n");
    QByteArray groupFile("\xFF\xFE");
    groupFile += QByteArray(reinterpret_cast<const char *>(group.utf16()), group.size() * 2);
    QVERIFY(b.ws.write("mb/g.csv", groupFile));
    const QStringList page{"g", "{t-1}", "[a]" + remark, "{/t-1}"};
    const TemplateEngine engine(b.ws.path());
    const PageData pages(b.ws.path());
    ProductPage opened; // as the page editor opens it: the folder is made then
    QVERIFY(pages.open(itemNo, opened));
    QVERIFY(pages.savePage(engine, itemNo, "299", name, page, {}));
    const QByteArray pageBytes = b.ws.read("data/" + itemNo + "/0.txt");
    QVERIFY(pageBytes.contains(fire + "\xCC\xD8\xBB\xDD") && pageBytes.contains(kichi + "\xD2\xB0"));
    QVERIFY(!pageBytes.contains('?'));
    QCOMPARE(readTextLines(b.ws.file("data/" + itemNo + "/0.txt")), page);
    const QString listing = exports::readListing(exports::listingFile(b.ws.path(), itemNo));
    QVERIFY2(listing.startsWith(itemNo + "\t" + name + "\t") && listing.contains(remark),
             qPrintable(listing));
    stop(&b);
}

void TestSyncEndToEnd::stayInStepUnderLoss() {
    stopService();
    QVERIFY(startService(30));
    Station a, b;
    seed(&a);
    seed(&b);
    QStringList lines;
    for (int i = 0; i < 25; ++i) {
        const QString item = QStringLiteral("E%1").arg(i, 7, 10, QLatin1Char('0'));
        lines << "0" + item + "alice&" + product(item, QStringLiteral("货品%1").arg(i));
        if (i % 4 == 0)
            lines << "1" + item + "alice&" + product(item, QStringLiteral("改名%1").arg(i));
        if (i % 6 == 0)
            lines << "2" + item + "alice&";
    }
    saveTextFile(a.ws.file("up.upd"), lines);
    QVERIFY(start(&a, "alice", "a1"));
    const QStringList products = a.form->shopModel()->products();
    QVERIFY(uploadAll(&a));
    stop(&a);

    // Downloads go over HTTP and the check is repeated by hand, so the loss ends before them.
    stopService();
    QVERIFY(startService(0));
    QVERIFY(start(&b, "bob", "b2"));
    QVERIFY(update(&b));
    QStringList mine;
    for (const QString &p : b.form->shopModel()->products())
        if (p.mid(2, 1) == u"E")
            mine << p;
    QCOMPARE(mine, products);
    stop(&b);
}

void TestSyncEndToEnd::postedStockReachesOtherStation() {
    Station a, b;
    seed(&a);
    seed(&b);
    const QString scarf = QStringLiteral("5AC0FFEE"), hat = QStringLiteral("5AC0FFEF");
    saveTextFile(a.ws.file("up.upd"), {"0" + scarf + "1&0|" + scarf + "}围巾}8/20}http://a}1/供货商}正常",
                                       "0" + hat + "1&0|" + hat + "}毛线帽}5/12}http://b}1/供货商}正常"});
    // alice is the shop's first account: work account 1, whose postings carry the shop's stock.
    QVERIFY(start(&a, "alice", "a1"));
    QCOMPARE(LoginControls(uniqueChild<LoginPanel>(a.form, "Panel3")).Edit9->text(), QStringLiteral("1"));

    // A purchase of 7 scarves and 3 hats, posted through the document area.
    DocumentPanel *d = uniqueChild<DocumentPanel>(a.form, "Panel6");
    uniqueChild<QPushButton>(a.form, "Button31")->click();
    namedChild<QPushButton>(d, "Button33")->click();
    for (const QString &item : {scarf, hat}) {
        namedChild<QLineEdit>(d, "Edit32")->setText(item);
        namedChild<QPushButton>(d, "Button35")->click();
    }
    const QList<QPair<int, char>> quantities{{0, '7'}, {1, '3'}};
    for (const auto &[row, key] : quantities) {
        namedChild<StringGrid>(d, "StringGrid3")->setCurrent(row, 4);
        QTest::keyClick(namedChild<StringGrid>(d, "StringGrid3"), key);
    }
    QCOMPARE(namedChild<QLineEdit>(d, "Edit33")->text(), QStringLiteral("71"));
    a.fake.dialogs->answers.enqueue(true);
    namedChild<QPushButton>(d, "Button36")->click();
    QCOMPARE(a.fake.dialogs->lastText(), QStringLiteral("过账完成！"));
    // The stock change is queued on disk, so it would survive a restart before the upload too.
    QVERIFY(readTextLines(a.ws.file("up.upd")).contains(QStringLiteral("9")));
    QVERIFY(uploadAll(&a));
    stop(&a);

    QVERIFY(start(&b, "bob", "b2"));
    QCOMPARE(LoginControls(uniqueChild<LoginPanel>(b.form, "Panel3")).Edit9->text(), QStringLiteral("2"));
    QVERIFY(update(&b));
    QCOMPARE(stockShownFor(b.form.get(), scarf), QStringLiteral("7"));
    QCOMPARE(stockShownFor(b.form.get(), hat), QStringLiteral("3"));
    stop(&b);
}

void TestSyncEndToEnd::restartShowsEveryUpload() {
    Station a;
    seed(&a);
    QVERIFY(start(&a, "alice", "a1"));
    const QStringList first{"3K3333333K3333333}订单三}x"}, second{"6S3333333S3333333}alice}供货商丙"};
    for (const QStringList &lines : {first, second}) {
        a.form->shopModel()->setPending(lines);
        saveTextFile(a.ws.file("up.upd"), lines);
        QVERIFY(uploadAll(&a));
    }
    stop(&a);

    // Nothing downloaded yet: the rebuild at login has only the workstation's own files.
    QVERIFY(start(&a, "alice", "a1"));
    QVERIFY(a.form->shopModel()->orders().contains(QStringLiteral("K3333333}订单三}x")));
    QVERIFY(a.form->shopModel()->suppliers().contains(QStringLiteral("S3333333}alice}供货商丙")));
    stop(&a);
}

void TestSyncEndToEnd::replayedUploadIsNotAppliedTwice() {
    // A's upload is applied but A never sees the last acknowledgement, so it keeps its lines and its
    // transfer token; B meanwhile changes one order and deletes the other; then A sends it all again.
    Station a, b;
    seed(&a);
    seed(&b);
    QVERIFY(start(&a, "alice", "a1"));
    const QStringList lines{"3K5555555K5555555}订单五}x", "3K6666666K6666666}订单六}x"};
    a.form->shopModel()->setPending(lines);
    saveTextFile(a.ws.file("up.upd"), lines);
    const QString token = a.form->syncFlow()->upload()->transferToken();
    QVERIFY(uploadAll(&a));

    QVERIFY(start(&b, "bob", "b2"));
    QVERIFY(update(&b));
    const QStringList changes{"4K5555555K5555555}改过}y", "5K6666666"};
    b.form->shopModel()->setPending(changes);
    saveTextFile(b.ws.file("up.upd"), changes);
    QVERIFY(uploadAll(&b));

    a.form->shopModel()->setPending(lines);
    saveTextFile(a.ws.file("up.upd"), lines);
    a.form->syncFlow()->upload()->setTransferToken(token);
    QVERIFY(uploadAll(&a));
    stop(&a);

    QVERIFY(update(&b));
    const QStringList orders = b.form->shopModel()->orders();
    QVERIFY2(orders.contains(QStringLiteral("K5555555}改过}y")), qPrintable(orders.join(u'\n')));
    QVERIFY2(!orders.join(u'\n').contains(QStringLiteral("K6666666")), qPrintable(orders.join(u'\n')));
    stop(&b);
}

void TestSyncEndToEnd::lostChangesAreTold() {
    // Both workstations change the same product's price; b also deletes a product a then changes. The
    // later upload wins; each workstation is told what of its own did not stay.
    Station a, b;
    seed(&a);
    seed(&b);
    const QString scarf = QStringLiteral("6AC0FFEE"), hat = QStringLiteral("6AC0FFEF");
    auto record = [](const QString &item, const QString &name, const QString &prices) {
        return "0|" + item + "}" + name + "}" + prices + "}http://a}1/供货商}正常";
    };
    saveTextFile(a.ws.file("up.upd"), {"0" + scarf + "1&" + record(scarf, "围巾", "8/20"),
                                       "0" + hat + "1&" + record(hat, "毛线帽", "5/12")});
    QVERIFY(start(&a, "alice", "a1"));
    QVERIFY(uploadAll(&a));
    QVERIFY(start(&b, "bob", "b2"));
    QVERIFY(update(&b));
    b.form->shopModel()->setPending({"1" + scarf + "1&" + record(scarf, "围巾", "8/25"), "2" + hat + "1&"});
    QVERIFY(uploadAll(&b));
    a.form->shopModel()->setPending({"1" + scarf + "1&" + record(scarf, "围巾", "8/30"),
                                     "1" + hat + "1&" + record(hat, "毛线帽", "5/15")});
    QVERIFY(uploadAll(&a));

    const int shownBefore = int(a.fake.dialogs->shown.size());
    QVERIFY(update(&a));
    QCOMPARE(a.fake.dialogs->shown.size(), shownBefore + 1);
    QCOMPARE(a.fake.dialogs->lastText(), QStringLiteral("以下 1 个商品的修改未被接受（商品已被删除）：\n") +
                                             hat + QStringLiteral(" 毛线帽"));
    QVERIFY(update(&b));
    QCOMPARE(b.fake.dialogs->lastText(),
             QStringLiteral("以下 1 个商品已被其他工作站修改，您的修改未保留：\n") + scarf +
                 QStringLiteral(" 围巾"));
    const QStringList products = b.form->shopModel()->products();
    QVERIFY(products.contains(record(scarf, "围巾", "8/30")));
    QVERIFY(products.filter(hat).isEmpty());
    stop(&a);
    stop(&b);
}

void TestSyncEndToEnd::leftOutChangeIsToldAfterUpload() {
    // a changes a product b deleted: the service's answer names it as soon as a's upload is through,
    // and the download after it does not name it again.
    Station a, b;
    seed(&a);
    seed(&b);
    const QString hat = QStringLiteral("6AC0FFF0");
    const QString record = "0|" + hat + "}毛线帽}5/12}http://a}1/供货商}正常";
    saveTextFile(a.ws.file("up.upd"), {"0" + hat + "1&" + record});
    QVERIFY(start(&a, "alice", "a1"));
    QVERIFY(uploadAll(&a));
    QVERIFY(update(&a));
    QVERIFY(start(&b, "bob", "b2"));
    QVERIFY(update(&b));
    b.form->shopModel()->setPending({"2" + hat + "1&"});
    QVERIFY(uploadAll(&b));

    const int shownBefore = int(a.fake.dialogs->shown.size());
    a.form->shopModel()->setPending({"1" + hat + "1&" + QString(record).replace("5/12", "5/15")});
    QVERIFY(uploadAll(&a));
    QTRY_COMPARE(a.fake.dialogs->shown.size(), shownBefore + 1);
    QCOMPARE(a.fake.dialogs->lastText(), QStringLiteral("以下 1 个商品的修改未被接受（商品已被删除）：\n") +
                                             hat + QStringLiteral(" 毛线帽"));
    QVERIFY(update(&a));
    QTest::qWait(200);
    QCOMPARE(a.fake.dialogs->shown.size(), shownBefore + 1);
    QVERIFY(a.form->shopModel()->products().filter(hat).isEmpty());
    stop(&a);
    stop(&b);
}

void TestSyncEndToEnd::stockOfThreeStationsAddsUp_data() {
    QTest::addColumn<int>("loss");
    QTest::addColumn<QString>("item");
    QTest::newRow("no loss") << 0 << QStringLiteral("7E000001");
    QTest::newRow("30 % of datagrams lost") << 30 << QStringLiteral("7E000002");
}

void TestSyncEndToEnd::stockOfThreeStationsAddsUp() {
    // Workstations 1 and 2 post purchases and a sale of one item between downloads; workstation 3
    // posts in local mode and logs in later. Every posting must end up on every workstation once.
    QFETCH(int, loss);
    QFETCH(QString, item);
    stopService();
    QVERIFY(startService(loss));
    Station a, b, c;
    for (Station *s : {&a, &b, &c})
        seed(s);

    QVERIFY(startLocal(&c));
    stockdocs::DocumentStore::Posting offline; // the document store's posting, as the panel calls it
    offline.rows = {{item, "围巾", "8", "0", "4", "4"}};
    offline.amount = "32";
    QCOMPARE(c.form->shopModel()->postDocument(offline, nullptr), stockdocs::PostOutcome::Done);
    stop(&c);

    saveTextFile(a.ws.file("up.upd"), {"0" + item + "1&0|" + item + "}围巾}8/20}http://a}1/供货商}正常"});
    QVERIFY(start(&a, "alice", "a1"));
    QVERIFY(uploadAll(&a));
    QVERIFY(start(&b, "bob", "b2"));
    QVERIFY(updateRetrying(&b));
    post(&a, false, item, '7');
    post(&b, false, item, '5');
    post(&b, true, item, '2');
    QVERIFY(uploadAll(&a));
    QVERIFY(uploadAll(&b));

    QVERIFY(start(&c, "carol", "c3"));
    QCOMPARE(LoginControls(uniqueChild<LoginPanel>(c.form, "Panel3")).Edit9->text(), QStringLiteral("3"));
    // The login's download keeps the local posting on top of what the others sent.
    QVERIFY(updateRetrying(&c));
    QCOMPARE(readTextLines(c.ws.file("stock.data")).filter(item), QStringList{item + "14"});
    QVERIFY(uploadAll(&c));
    for (Station *s : {&a, &b, &c}) {
        QVERIFY(updateRetrying(s));
        QCOMPARE(readTextLines(s->ws.file("stock.data")).filter(item), QStringList{item + "14"});
        QCOMPARE(stockShownFor(s->form.get(), item), QStringLiteral("14"));
    }
    // Each history still holds the workstation's own postings.
    QCOMPARE(a.form->shopModel()->documentIndex().size(), 1);
    QCOMPARE(b.form->shopModel()->documentIndex().size(), 2);
    QCOMPARE(c.form->shopModel()->documentIndex().size(), 1);
    for (Station *s : {&a, &b, &c})
        stop(s);
    if (loss > 0) {
        stopService();
        QVERIFY(startService(0));
    }
}

void TestSyncEndToEnd::serviceDownFailsClearly_data() {
    QTest::addColumn<bool>("upload");
    QTest::newRow("更 新") << false;
    QTest::newRow("上 传") << true;
}

void TestSyncEndToEnd::serviceDownFailsClearly() {
    QFETCH(bool, upload);
    if (m_service.state() != QProcess::Running)
        QVERIFY(startService(0));
    Station a;
    seed(&a);
    const QStringList pending{"3K4444444K4444444}订单四}x"};
    saveTextFile(a.ws.file("up.upd"), pending);
    QVERIFY(start(&a, "alice", "a1"));
    QVERIFY(update(&a));
    const OrderControls p(uniqueChild<OrderPanel>(a.form, "Panel2"));
    QVERIFY(p.Shape2->width() > 0);

    // The service goes away: its ports are closed and nothing answers.
    stopService();
    a.form->syncFlow()->setReplyTimeout(300);
    QTest::mouseClick(upload ? p.Button8 : p.Button9, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(p.Label11->text(), kRequestFailed, 5000);
    QCOMPARE(p.Shape2->width(), 0);
    QCOMPARE(p.Shape2->brushColor(), QColor(255, 255, 0));
    QVERIFY(p.Button8->isEnabled());
    QVERIFY(p.Button9->isEnabled());
    QCOMPARE(a.form->shopModel()->pending(), pending);
    QCOMPARE(readTextLines(a.ws.file("up.upd")), pending);
    stop(&a);
}

QTEST_MAIN(TestSyncEndToEnd)
#include "tst_sync_e2e.moc"
