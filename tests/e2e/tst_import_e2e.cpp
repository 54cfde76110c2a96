// A shop brought in from a spreadsheet: 2,000 rows imported through the product panel's dialog, then
// uploaded to the real shopservice and downloaded by a second workstation.

#include "shared/ui/stringgrid.h"
#include "shell/ui/loginpanel.h"
#include "shell/ui/mainwindow.h"
#include "shop/shopmodel.h"
#include "shop/ui/importdialog.h"
#include "shop/ui/orderpanel.h"
#include "shop/ui/productpanel.h"
#include "storage/ansi.h"
#include "storage/textfile.h"
#include "support/fakeplatform.h"
#include "support/logincontrols.h"
#include "support/namedchild.h"
#include "support/ordercontrols.h"
#include "support/ports.h"
#include "support/programrun.h"
#include "support/serviceadmin.h"
#include "support/workspace.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Should stay a multiple of 100: the counts of refused and stocked rows below are worked out by
// whole division.
constexpr int kRows = 2000;

// A seller's sheet, GBK with a semicolon, one bad row every 100 (a letter in the price).
QByteArray sheet() {
    // The columns are name, cost, price, stock and remark, so stock has index 3. Cost runs from 10
    // to 16 and good prices from 30 to 40; stock cycles through 0 to 4. Row 99 and each hundredth
    // after it carry "2O", with the letter O, as the price.
    QString text = QStringLiteral("商品名称;单件进价;售价;库存;备注\r\n");
    for (int i = 0; i < kRows; ++i)
        text += QStringLiteral("春季新款衬衫 %1号;%2;%3;%4;正常\r\n")
                    .arg(i)
                    .arg(10 + i % 7)
                    .arg(i % 100 == 99 ? QStringLiteral("2O") : QString::number(30 + i % 11))
                    .arg(i % 5);
    return ansi::fromUnicode(text);
}

} // namespace

// One service runs for the whole class. The test uses two stations with separate workspaces and
// accounts of the same merchant: the first imports and uploads, the second downloads, and their
// product lists must match. initTestCase chooses the ports and the merchant number, and start
// passes them on to each station.
class TestImportEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void importedSheetIsUploaded();

private:
    // Members are destroyed from the bottom up, so the window goes first, then the model, the fake
    // platform and the workspace that it was started with.
    struct Station {
        TestWorkspace ws;
        FakePlatform fake = makeFakePlatform();
        std::unique_ptr<ShopModel> shop;
        std::unique_ptr<TForm1> form;
    };
    // Writes the station's settings, opens its window and logs in; true once the login view has
    // gone.
    bool start(Station *s, const QString &account, const QString &password);
    // Clicks the button and waits for the sync status to read exactly as given.
    bool waitStatus(Station *s, QPushButton *button, const QString &done);

    QTemporaryDir m_dir;
    QString m_bin, m_merchant;
    // Passed to the admin commands and to the serving process alike, so both work on the same
    // database.
    QStringList m_dbArgs;
    QProcess m_service;
    quint16 m_udp = 0, m_upload = 0, m_http = 0;
};

void TestImportEndToEnd::initTestCase() {
    m_bin = qEnvironmentVariable("QM_BINARY_DIR") + QStringLiteral("/bin/shopservice");
    QVERIFY2(QFileInfo::exists(m_bin), qPrintable(m_bin));
    m_dbArgs = {"--db", m_dir.filePath(QStringLiteral("e2e.db"))};
    QCOMPARE(runServiceAdmin(m_bin, m_dbArgs, {"init"}), 0);
    // The command's output is kept as the merchant number, which the accounts and the login need.
    QCOMPARE(runServiceAdmin(m_bin, m_dbArgs, {"add-merchant", "--name", "导入小店"}, &m_merchant), 0);
    // Both accounts belong to one merchant; otherwise the second workstation would not see what
    // the first uploaded.
    for (const char *account : {"alice", "bob"})
        QCOMPARE(runServiceAdmin(
                     m_bin, m_dbArgs,
                     {"add-account", "--merchant", m_merchant, "--account", account, "--password", "pw"}),
                 0);
    m_udp = freePort(QAbstractSocket::UdpSocket);
    m_upload = freePort(QAbstractSocket::UdpSocket);
    m_http = freePort(QAbstractSocket::TcpSocket);
    m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_service.start(m_bin, QStringList{"serve"} + m_dbArgs +
                               QStringList{"--listen", "127.0.0.1", "--udp-port", QString::number(m_udp),
                                           "--upload-port", QString::number(m_upload), "--http-port",
                                           QString::number(m_http), "--ad-port",
                                           QString::number(freePort(QAbstractSocket::UdpSocket))});
    // The first output is taken as the sign that the service is up. Without this wait the login
    // could be sent too early.
    QVERIFY(m_service.waitForStarted() && m_service.waitForReadyRead(10000));
}

void TestImportEndToEnd::cleanupTestCase() {
    m_service.terminate();
    m_service.waitForFinished(5000);
}

bool TestImportEndToEnd::start(Station *s, const QString &account, const QString &password) {
    s->ws.write(QStringLiteral("update/vs.ini"), "1\r\n");
    // The service and upload ports are those the service was started with, while client and ads
    // ports are picked anew for each station. The file has to exist before the window starts.
    s->ws.write(QStringLiteral("hosts.ini"),
                "[hosts]\r\nservice=127.0.0.1\r\nupdate=127.0.0.1\r\nweb=127.0.0.1\r\n[ports]\r\nservice=" +
                    QByteArray::number(m_udp) +
                    "\r\nclient=" + QByteArray::number(freePort(QAbstractSocket::UdpSocket)) +
                    "\r\nupload=" + QByteArray::number(m_upload) +
                    "\r\nads=" + QByteArray::number(freePort(QAbstractSocket::UdpSocket)) + "\r\n");
    startMainWindow(s->shop, s->form, s->fake.bundle, s->ws.path());
    s->form->show();
    LoginControls(uniqueChild<LoginPanel>(s->form, "Panel3")).Edit18->setText(m_merchant);
    LoginControls(uniqueChild<LoginPanel>(s->form, "Panel3")).Edit9->setText(account);
    LoginControls(uniqueChild<LoginPanel>(s->form, "Panel3")).Edit20->setText(password);
    QTest::mouseClick(LoginControls(uniqueChild<LoginPanel>(s->form, "Panel3")).Button13, Qt::LeftButton);
    // qWait keeps the event loop running, which the reply needs to get through; a plain sleep
    // would block it.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000 && s->form->loginViewShowing())
        QTest::qWait(20);
    return !s->form->loginViewShowing();
}

bool TestImportEndToEnd::waitStatus(Station *s, QPushButton *button, const QString &done) {
    QLabel *status = OrderControls(uniqueChild<OrderPanel>(s->form, "Panel2")).Label11;
    // Cleared first, so that a text left from an earlier sync cannot be taken for the result of
    // this click.
    status->clear();
    QTest::mouseClick(button, Qt::LeftButton);
    QElapsedTimer t;
    t.start();
    // Ends on the wanted text, on any status containing the word for failure, or after 60 seconds.
    // The comparison at the end turns the last two into false, so a failed sync does not use up
    // the whole time.
    while (t.elapsed() < 60000 && status->text() != done && !status->text().contains(QStringLiteral("失败")))
        QTest::qWait(10);
    return status->text() == done;
}

void TestImportEndToEnd::importedSheetIsUploaded() {
    Station a;
    QVERIFY(a.ws.write(QStringLiteral("sheet.csv"), sheet()));
    QVERIFY(start(&a, "alice", "pw"));

    uniqueChild<QListWidget>(a.form, "ListBox1")->setCurrentRow(0);
    QTest::mouseClick(uniqueChild<QPushButton>(a.form, "Button3"), Qt::LeftButton);
    // The fake dialogs answer from queues, so the path must be waiting there before the click that
    // asks for it.
    a.fake.dialogs->paths.enqueue(a.ws.file(QStringLiteral("sheet.csv")));
    QTest::mouseClick(namedChild<QPushButton>(uniqueChild<ProductPanel>(a.form, "Panel1"), "importButton"),
                      Qt::LeftButton);
    auto *dialog = a.form->findChild<ImportDialog *>();
    QVERIFY(dialog);
    // Shows that the column was recognised from its heading, the fourth in the sheet, counted from
    // 0.
    QCOMPARE(dialog->columnOf(ImportField::Stock), 3);
    // The sheet has no address column, so the default is filled in before the import starts.
    dialog->defaultAddress()->setText(QStringLiteral("http://shop.example/"));
    a.fake.dialogs->answers.enqueue(true); // the confirmation
    QTest::mouseClick(dialog->startButton(), Qt::LeftButton);

    // 2000 rows less 20 bad ones leave 1980.
    const int accepted = kRows - kRows / 100;
    const QStringList refusals = dialog->refusals()->toPlainText().split(u'\n');
    QCOMPARE(refusals.size(), kRows / 100);
    QCOMPARE(refusals.first(), QStringLiteral("第101行：售价不是数字：2O"));
    QCOMPARE(a.fake.dialogs->lastText(), QStringLiteral("已导入 %1 个商品。").arg(accepted));

    // One add per product, and the stock line when the account sends stock.
    QStringList pending = readTextLines(a.ws.file(QStringLiteral("up.upd")));
    // A closing "9" is taken off before counting, so that what remains is one line per product.
    // The flag is used again at the end, where stock is compared only if it was sent.
    const bool sendsStock = pending.last() == QStringLiteral("9");
    if (sendsStock)
        pending.removeLast();
    QCOMPARE(pending.size(), accepted);
    QVERIFY(std::all_of(pending.begin(), pending.end(), [](const QString &l) { return l.startsWith(u'0'); }));
    // The grid lists the imported products under their category.
    QListWidget *categories = uniqueChild<QListWidget>(a.form, "ListBox1");
    // The double click goes to the viewport, because that is the widget of an item view that
    // receives mouse events.
    categories->setCurrentRow(0);
    QTest::mouseDClick(categories->viewport(), Qt::LeftButton, {},
                       categories->visualItemRect(categories->item(0)).center());
    // One row more than the products, for the heading; the last row, 1980, must show the number
    // 1980 in column 1.
    QCOMPARE(uniqueChild<StringGrid>(a.form, "StringGrid1")->rows(), accepted + 1);
    QCOMPARE(uniqueChild<StringGrid>(a.form, "StringGrid1")->text(accepted, 1), QString::number(accepted));

    QVERIFY(waitStatus(&a, OrderControls(uniqueChild<OrderPanel>(a.form, "Panel2")).Button8,
                       QStringLiteral("同步状态：上传完成！")));
    // A finished upload leaves nothing pending in up.upd, and the changes are then found in
    // update.upd, where the count is a lower limit.
    QCOMPARE(readTextLines(a.ws.file(QStringLiteral("up.upd"))), QStringList());
    QVERIFY(readTextLines(a.ws.file(QStringLiteral("update.upd"))).size() >= accepted);
    // Copied now, because the window is closed before the second station is compared with them.
    // The stock list should have 1581 lines: 1 heading, plus 1600 rows with stock above 0, less
    // the 20 refused ones.
    const QStringList products = a.form->shopModel()->products(), stock = a.form->shopModel()->stock();
    // Every fifth row has stock 0, which needs no line; the refused rows all have stock 4.
    QCOMPARE(stock.size(), 1 + kRows * 4 / 5 - kRows / 100);
    // The first window is closed and destroyed before the second station starts, so the two do not
    // run side by side.
    a.form->FormClose();
    a.form.reset();

    Station b;
    QVERIFY(start(&b, "bob", "pw"));
    QVERIFY(waitStatus(&b, OrderControls(uniqueChild<OrderPanel>(b.form, "Panel2")).Button9,
                       QStringLiteral("同步状态：下载完成，信息已更新！")));
    // Compares content and order, so the second workstation has to hold the same list line by
    // line.
    QCOMPARE(b.form->shopModel()->products(), products);
    // The first line is left out because it is a heading with a stamp, not an item.
    if (sendsStock)
        QCOMPARE(b.form->shopModel()->stock().mid(1), stock.mid(1));
    b.form->FormClose();
}

QTEST_MAIN(TestImportEndToEnd)
#include "tst_import_e2e.moc"
