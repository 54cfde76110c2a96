// Two workstations stay in step: the real shopservice program on loopback with a fresh database, and
// two main windows on their own workspaces, logged in as two staff of one merchant, one after the
// other. Change lines are written into up.upd before start-up; uploads and downloads go through the
// real buttons, and one round runs with the service losing datagrams.

#include "shell/ui/loginpanel.h"
#include "shell/ui/mainwindow.h"
#include "shop/shopmodel.h"
#include "shop/ui/orderpanel.h"
#include "storage/textfile.h"
#include "support/fakeplatform.h"
#include "support/workspace.h"

#include "support/ports.h"
#include <QLabel>
#include <QLineEdit>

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

} // namespace

class TestSyncEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void stayInStep();
    void stayInStepUnderLoss();

private:
    struct Station {
        TestWorkspace ws;
        FakePlatform fake = makeFakePlatform();
        std::unique_ptr<TForm1> form;
    };
    int admin(const QStringList &args, QString *out = nullptr);
    bool startService(int dropPercent);
    void stopService();
    void seed(Station *s);
    bool start(Station *s, const QString &account, const QString &password);
    void stop(Station *s);
    bool uploadAll(Station *s);
    bool update(Station *s);

    QTemporaryDir m_dir;
    QString m_bin, m_db, m_merchant;
    QProcess m_service;
    quint16 m_udp = 0, m_upload = 0, m_http = 0;
};

int TestSyncEndToEnd::admin(const QStringList &args, QString *out) {
    QProcess p;
    p.start(m_bin, QStringList{"admin", "--db", m_db} + args);
    if (!p.waitForFinished(30000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return p.exitCode();
}

bool TestSyncEndToEnd::startService(int dropPercent) {
    m_udp = freePort(QAbstractSocket::UdpSocket);
    m_upload = freePort(QAbstractSocket::UdpSocket);
    m_http = freePort(QAbstractSocket::TcpSocket);
    m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_service.start(m_bin, {"serve", "--db", m_db, "--listen", "127.0.0.1", "--udp-port",
                            QString::number(m_udp), "--upload-port", QString::number(m_upload), "--http-port",
                            QString::number(m_http), "--drop-percent", QString::number(dropPercent)});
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
    m_db = m_dir.filePath(QStringLiteral("e2e.db"));
    QCOMPARE(admin({"init"}), 0);
    QCOMPARE(admin({"add-merchant", "--name", "同步小店"}, &m_merchant), 0);
    QCOMPARE(admin({"add-account", "--merchant", m_merchant, "--account", "alice", "--password", "a1"}), 0);
    QCOMPARE(admin({"add-account", "--merchant", m_merchant, "--account", "bob", "--password", "b2"}), 0);
    QVERIFY(startService(0));
}

void TestSyncEndToEnd::cleanupTestCase() {
    stopService();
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
    s->form = std::make_unique<TForm1>(s->fake.bundle, s->ws.path());
    s->form->show();
    // Resends count ticks of Timer1; short ticks keep the loss round quick.
    if (auto *timer = s->form->findChild<QTimer *>(QStringLiteral("Timer1")))
        timer->setInterval(100);
    s->form->Panel3->Edit18->setText(m_merchant);
    s->form->Panel3->Edit9->setText(account);
    s->form->Panel3->Edit20->setText(password);
    QTest::mouseClick(s->form->Panel3->Button13, Qt::LeftButton);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000 && s->form->loginViewShowing())
        QTest::qWait(20);
    return !s->form->loginViewShowing();
}

void TestSyncEndToEnd::stop(Station *s) {
    s->form->FormClose();
    s->form.reset();
}

bool TestSyncEndToEnd::uploadAll(Station *s) {
    QLabel *status = s->form->Panel2->Label11;
    const QString done = QStringLiteral("同步状态：上传完成！");
    const QString failed = QStringLiteral("同步状态：请求失败，请检查网络连接！");
    // A lost upload start leaves the status line as it was; the user presses again, as after a failure.
    for (int attempt = 0; attempt < 30; ++attempt) {
        status->clear();
        QTest::mouseClick(s->form->Panel2->Button8, Qt::LeftButton);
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
    QLabel *status = s->form->Panel2->Label11;
    status->clear();
    QTest::mouseClick(s->form->Panel2->Button9, Qt::LeftButton);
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
    QVERIFY(a.form->Panel2->Button8->isEnabled());
    QVERIFY(uploadAll(&a));
    QCOMPARE(readTextLines(a.ws.file("update.upd")).size(), lines.size());
    QCOMPARE(readTextLines(a.ws.file("up.upd")), QStringList{});
    const QStringList products = a.form->shopModel()->products(), orders = a.form->shopModel()->orders(),
                      suppliers = a.form->shopModel()->suppliers();
    stop(&a);

    QVERIFY(start(&b, "bob", "b2"));
    QVERIFY(b.form->shopModel()->products().isEmpty());
    QVERIFY(update(&b));
    QCOMPARE(b.form->Panel2->Label11->text(), QStringLiteral("同步状态：下载完成，信息已更新！"));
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
    QCOMPARE(a.form->Panel2->Label11->text(), QStringLiteral("同步状态：本地数据与云数据一致！"));
    stop(&a);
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

QTEST_MAIN(TestSyncEndToEnd)
#include "tst_sync_e2e.moc"
