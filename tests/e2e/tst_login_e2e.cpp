// Login end to end: the real shopservice program on loopback with a fresh database, and a real main
// window on a temporary workspace pointed at it through hosts.ini (every port moved off the fixed ones).

#include "shared/ui/controls.h"
#include "shell/ui/loginpanel.h"
#include "shell/ui/mainwindow.h"
#include "shop/shopmodel.h"
#include "shop/ui/orderpanel.h"
#include "shop/ui/productpanel.h"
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
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>

#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

namespace {

// The two overloads bring a list and a combo box into the same form, so the category list and the
// product panel's box can be checked against the same rows.
QStringList items(const QListWidget *list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QStringList items(const QComboBox *box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

// One service and one database serve all tests, while each test opens a client of its own with a
// fresh workspace. open writes the settings and shows the window, login fills in the form and
// clicks, and the test then waits for the outcome. Tests that change shared state, such as m_udp
// or the service's banner and update settings, put it back before they end.
class TestLoginEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusals_data();
    void refusals();
    void successThenCurrentConfig();
    void incompatibleData();
    void localMode();
    void serviceSilent();
    void bannerAndRequiredUpdate();

private:
    // Runs one admin command against the test database and returns its result, which the callers
    // compare with 0; out receives what the command printed.
    int admin(const QStringList &args, QString *out = nullptr);
    // The window is declared last and so destroyed first, before the model, fake platform and
    // workspace it was started with.
    struct Client {
        TestWorkspace ws;
        FakePlatform fake = makeFakePlatform();
        std::unique_ptr<ShopModel> shop;
        std::unique_ptr<TForm1> form;
    };
    // A cfg that is not empty is stored as cfg.cfg, one line per list entry, to imitate a
    // workspace that was used before.
    std::unique_ptr<Client> open(const QString &cfg = {});
    void login(TForm1 *form, const QString &merchant, const QString &account, const QString &password);

    QTemporaryDir m_dir;
    QString m_bin, m_db, m_merchant;
    // --db FILE (SQLite), or --config FILE naming the private PostgreSQL cluster.
    QStringList m_dbArgs;
    // Null when the tests run on SQLite; the seeding below chooses driver and connection by it.
    std::unique_ptr<PgCluster> m_pg;
    QProcess m_service;
    quint16 m_udp = 0, m_http = 0;
};

int TestLoginEndToEnd::admin(const QStringList &args, QString *out) {
    return runServiceAdmin(m_bin, m_dbArgs, args, out);
}

void TestLoginEndToEnd::initTestCase() {
    m_bin = qEnvironmentVariable("QM_BINARY_DIR") + QStringLiteral("/bin/shopservice");
    QVERIFY2(QFileInfo::exists(m_bin), qPrintable(m_bin));
    m_db = m_dir.filePath(QStringLiteral("e2e.db"));
    // Settled before the first admin call, and replaced as a whole for PostgreSQL, so that every
    // command and the service itself use the same database.
    m_dbArgs = {"--db", m_db};
    // QM_E2E_DATABASE=postgres: the same tests against a private PostgreSQL cluster.
    if (qEnvironmentVariable("QM_E2E_DATABASE") == u"postgres") {
        m_pg = std::make_unique<PgCluster>();
        QString error;
        QVERIFY2(m_pg->start(&error), qPrintable(error));
        m_dbArgs = {"--config", m_pg->writeServiceConfig(m_dir.path())};
    }
    QCOMPARE(admin({"init"}), 0);
    // The merchant number comes from the command's output, and the later commands and logins need
    // it.
    QCOMPARE(admin({"add-merchant", "--name", "演示小店"}, &m_merchant), 0);
    QCOMPARE(admin({"add-account", "--merchant", m_merchant, "--account", "demo", "--password", "demo123"}),
             0);
    // Frozen after it was created, and refused later although its password is right, which shows
    // that the freeze and not the password causes the message.
    QCOMPARE(admin({"add-account", "--merchant", m_merchant, "--account", "frozen", "--password", "x"}), 0);
    QCOMPARE(admin({"freeze", "--merchant", m_merchant, "--account", "frozen"}), 0);
    // The login test expects these two after the built-in category 0, numbered 1 and 2 in the
    // order they are added.
    QCOMPARE(admin({"add-category", "--merchant", m_merchant, "--name", "服装"}), 0);
    QCOMPARE(admin({"add-category", "--merchant", m_merchant, "--name", "鞋帽"}), 0);
    {
        // A stamp of nine digits, as the service hands out from January to September.
        QSqlDatabase db = QSqlDatabase::addDatabase(
            m_pg ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), QStringLiteral("seed"));
        db.setDatabaseName(m_pg ? PgCluster::database() : m_db);
        if (m_pg) {
            db.setHostName(m_pg->socketDir());
            db.setPort(m_pg->port());
            db.setUserName(PgCluster::user());
        }
        QVERIFY(db.open());
        // Written straight into the table, so the merchant has to exist by now. Clients are
        // expected to store the stamp padded to ten digits, 0123456789, and both tests that depend
        // on a current cfg.cfg use that form.
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("UPDATE merchants SET config_stamp = 123456789")));
        db.close();
    }
    // Comes after the block on purpose: Qt requires that no QSqlDatabase object still uses a
    // connection when it is removed, and db ends with the block.
    QSqlDatabase::removeDatabase(QStringLiteral("seed"));

    m_udp = freePort(QAbstractSocket::UdpSocket);
    m_http = freePort(QAbstractSocket::TcpSocket);
    m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_service.start(m_bin, QStringList{"serve"} + m_dbArgs +
                               QStringList{"--listen", "127.0.0.1", "--udp-port", QString::number(m_udp),
                                           "--http-port", QString::number(m_http), "--upload-port",
                                           QString::number(freePort(QAbstractSocket::UdpSocket)), "--ad-port",
                                           QString::number(freePort(QAbstractSocket::UdpSocket))});
    QVERIFY(m_service.waitForStarted());
    QVERIFY(m_service.waitForReadyRead(10000));
    // Waiting for this line makes sure that the service has started before a client logs in.
    QVERIFY(m_service.readAllStandardOutput().startsWith("shopservice: UDP"));
}

void TestLoginEndToEnd::cleanupTestCase() {
    // The service is stopped before its database cluster is released, so it does not lose the
    // database while running.
    m_service.terminate();
    m_service.waitForFinished(5000);
    m_pg.reset();
}

// Everything is written before startMainWindow, because the window takes its ports and any stored
// configuration from the workspace.
std::unique_ptr<TestLoginEndToEnd::Client> TestLoginEndToEnd::open(const QString &cfg) {
    auto c = std::make_unique<Client>();
    c->ws.write(QStringLiteral("update/vs.ini"), "1\r\n");
    // Client, upload and ads ports are picked anew for each client. The upload port is not the
    // service's own, which does no harm here as no test in this class uploads.
    const QByteArray hosts =
        "[hosts]\r\nservice=127.0.0.1\r\nupdate=127.0.0.1\r\nweb=127.0.0.1\r\n[ports]\r\n"
        "service=" +
        QByteArray::number(m_udp) + "\r\nclient=" + QByteArray::number(freePort(QAbstractSocket::UdpSocket)) +
        "\r\nupload=" + QByteArray::number(freePort(QAbstractSocket::UdpSocket)) +
        "\r\nads=" + QByteArray::number(freePort(QAbstractSocket::UdpSocket)) + "\r\n";
    c->ws.write(QStringLiteral("hosts.ini"), hosts);
    if (!cfg.isEmpty())
        saveTextFile(c->ws.file(QStringLiteral("cfg.cfg")), cfg.split(QLatin1Char('\n')));
    startMainWindow(c->shop, c->form, c->fake.bundle, c->ws.path());
    c->form->show();
    return c;
}

// Returns right after the click, without waiting for a reply; the callers do the waiting, and
// serviceSilent uses the moment in between to look at the button.
void TestLoginEndToEnd::login(TForm1 *form, const QString &merchant, const QString &account,
                              const QString &password) {
    LoginControls(uniqueChild<LoginPanel>(form, "Panel3")).Edit18->setText(merchant);
    LoginControls(uniqueChild<LoginPanel>(form, "Panel3")).Edit9->setText(account);
    LoginControls(uniqueChild<LoginPanel>(form, "Panel3")).Edit20->setText(password);
    QTest::mouseClick(LoginControls(uniqueChild<LoginPanel>(form, "Panel3")).Button13, Qt::LeftButton);
}

// Nothing listens on the service port: the login says so after a few seconds and may be tried again.
void TestLoginEndToEnd::serviceSilent() {
    // open writes m_udp into hosts.ini, so swapping it for that one call points this client at a
    // port without a service. It is restored at once, since the other tests share it.
    const quint16 live = m_udp;
    m_udp = freePort(QAbstractSocket::UdpSocket);
    auto c = open();
    m_udp = live;
    login(c->form.get(), m_merchant, QStringLiteral("demo"), QStringLiteral("demo123"));
    // The button is disabled while the login is under way, and must be enabled again after the
    // message.
    QVERIFY(!LoginControls(uniqueChild<LoginPanel>(c->form, "Panel3")).Button13->isEnabled());
    const QString text = QStringLiteral("登录失败：服务器没有回应，请检查网络连接或使用本地模式！");
    // The limit is 15 seconds because the message appears after a delay of its own, which could
    // exceed the 5 seconds QTRY_COMPARE allows by default.
    QTRY_COMPARE_WITH_TIMEOUT(c->fake.dialogs->texts(FakeDialogs::Information), QStringList{text}, 15000);
    QVERIFY(c->form->loginViewShowing());
    QVERIFY(LoginControls(uniqueChild<LoginPanel>(c->form, "Panel3")).Button13->isEnabled());
}

// Each row breaks a single thing: the last digit of the password, the state of the account, or the
// merchant number. An empty merchant stands for the real number, which refusals fills in.
void TestLoginEndToEnd::refusals_data() {
    QTest::addColumn<QString>("merchant");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password") << ""
                                    << "demo"
                                    << "demo124"
                                    << "用户名或密码错误！";
    QTest::newRow("frozen") << ""
                            << "frozen"
                            << "x"
                            << "你的帐号已被冻结，请与客服联系！";
    QTest::newRow("unknown merchant") << "99999"
                                      << "demo"
                                      << "demo123"
                                      << "找不到店铺，请登陆官网查询！";
}

void TestLoginEndToEnd::refusals() {
    QFETCH(QString, merchant);
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, message);
    auto c = open();
    login(c->form.get(), merchant.isEmpty() ? m_merchant : merchant, account, password);
    // Compares the whole list of messages, so a second one would fail the test as well as a wrong
    // one.
    QTRY_COMPARE(c->fake.dialogs->texts(FakeDialogs::Information), QStringList{message});
    QVERIFY(c->form->loginViewShowing());
    QVERIFY(LoginControls(uniqueChild<LoginPanel>(c->form, "Panel3")).Button13->isEnabled());
}

// Works in three steps on one workspace: a first login that fetches the configuration, a stray
// second reply that must be ignored, and a new run that must use the stored configuration.
void TestLoginEndToEnd::successThenCurrentConfig() {
    auto c = open();
    TForm1 *f = c->form.get();
    login(f, m_merchant, QStringLiteral("demo"), QStringLiteral("demo123"));
    QTRY_VERIFY(!f->loginViewShowing());
    QCOMPARE(f->windowTitle(), QStringLiteral("Quillmart 演示小店[未认证] - demo"));
    QCOMPARE(items(uniqueChild<QListWidget>(f, "ListBox1")),
             QStringList({"0|未分类商品", "1|服装", "2|鞋帽"}));
    QCOMPARE(items(namedChild<QComboBox>(uniqueChild<ProductPanel>(f, "Panel1"), "ComboBox3")),
             QStringList({"0|未分类商品", "1|服装", "2|鞋帽"}));
    QVERIFY(OrderControls(uniqueChild<OrderPanel>(f, "Panel2")).Button8->isEnabled() &&
            OrderControls(uniqueChild<OrderPanel>(f, "Panel2")).Button9->isEnabled());
    // No dialog may appear on a successful login, not even an information.
    QVERIFY(c->fake.dialogs->shown.isEmpty());
    // Kept for the last step, where one line is changed and the file is saved again.
    QStringList cfg = readTextLines(c->ws.file(QStringLiteral("cfg.cfg")));
    QCOMPARE(cfg.value(0), QStringLiteral("0123456789"));

    // A second success reply in the same run changes nothing.
    const QString title = f->windowTitle();
    QUdpSocket fakeServer;
    QVERIFY(fakeServer.bind(QHostAddress::LocalHost, 0));
    // A reply of the same kind with another shop name, "other", which would show in the title if
    // the client took it.
    const QByteArray payload = "0}X-1111}" + QByteArray(40, '5') + "}a}other";
    QByteArray reply(3, '\0');
    // The first two bytes hold the whole length, header included, in little-endian order: 3 bytes
    // of header and 57 of payload (9 + 40 + 8) give 60.
    qToLittleEndian<quint16>(quint16(3 + payload.size()), reply.data());
    reply[2] = 1;
    // open picks the client port at random and does not return it, so it is read back from the
    // hosts.ini it wrote.
    const quint16 clientPort = QSettings(c->ws.file(QStringLiteral("hosts.ini")), QSettings::IniFormat)
                                   .value(QStringLiteral("ports/client"))
                                   .toUInt();
    fakeServer.writeDatagram(reply + payload, QHostAddress::LocalHost, clientPort);
    // An ignored reply gives no signal to wait for, so the event loop simply runs for 200 ms
    // before the title is compared.
    QTest::qWait(200);
    QCOMPARE(f->windowTitle(), title);

    // The next run finds cfg.cfg current: F1 is "0" and the local file is used as it stands.
    c->form.reset();
    // The service has no shop of this name, so seeing it in the title proves that the local file
    // was used. The stamp in the first line stays as it was, which is what keeps the file current.
    cfg[1] = QStringLiteral("1}1}本地店名");
    QVERIFY(saveTextFile(c->ws.file(QStringLiteral("cfg.cfg")), cfg));
    // Messages from the first run are dropped; the same fake platform and workspace serve the
    // second.
    c->fake.dialogs->clear();
    startMainWindow(c->shop, c->form, c->fake.bundle, c->ws.path());
    c->form->show();
    login(c->form.get(), m_merchant, QStringLiteral("demo"), QStringLiteral("demo123"));
    QTRY_VERIFY(!c->form->loginViewShowing());
    QCOMPARE(c->form->windowTitle(), QStringLiteral("Quillmart 本地店名 - demo"));
}

void TestLoginEndToEnd::incompatibleData() {
    // The stamp equals the one set in initTestCase, so the service treats this file as current and
    // does not replace it. Its second line starts with 2, where the file accepted in the test
    // above has 1, and that is what gets the data refused.
    auto c = open(QStringLiteral("0123456789\n2}0}x\n0\n0\n0"));
    login(c->form.get(), m_merchant, QStringLiteral("demo"), QStringLiteral("demo123"));
    QTRY_COMPARE(c->fake.dialogs->texts(FakeDialogs::Information),
                 QStringList{"您的店铺数据与当前软件版本不兼容，请升级后重新登陆！"});
    QCOMPARE(c->fake.shell->startedNames(), QStringList{"update.exe"});
    // Polled, because the window may close a little after the message and the start of the
    // updater.
    QTRY_VERIFY(!c->form->isVisible());
}

void TestLoginEndToEnd::localMode() {
    auto c = open();
    TForm1 *f = c->form.get();
    // Typed in beforehand, so that the check after the click shows the box really clears the
    // field.
    LoginControls(uniqueChild<LoginPanel>(f, "Panel3")).Edit18->setText(QStringLiteral("123"));
    QTest::mouseClick(LoginControls(uniqueChild<LoginPanel>(f, "Panel3")).CheckBox2, Qt::LeftButton);
    QVERIFY(LoginControls(uniqueChild<LoginPanel>(f, "Panel3")).Edit18->text().isEmpty() &&
            LoginControls(uniqueChild<LoginPanel>(f, "Panel3")).Edit18->isReadOnly());
    QVERIFY(!LoginControls(uniqueChild<LoginPanel>(f, "Panel3")).CheckBox1->isEnabled());
    QTest::mouseClick(LoginControls(uniqueChild<LoginPanel>(f, "Panel3")).Button13, Qt::LeftButton);
    // Checked without waiting: local mode asks no service, so the login view must be gone when the
    // click returns.
    QVERIFY(!f->loginViewShowing());
    QCOMPARE(f->windowTitle(), QStringLiteral("Quillmart 本地模式"));
    // Merchant and account both become "0" in local mode, in place of the values a login would
    // supply.
    QCOMPARE(LoginControls(uniqueChild<LoginPanel>(f, "Panel3")).Edit18->text(), QStringLiteral("0"));
    QCOMPARE(LoginControls(uniqueChild<LoginPanel>(f, "Panel3")).Edit9->text(), QStringLiteral("0"));
    QCOMPARE(f->startValues().imageSettings.value(0), QStringLiteral("0"));
    // The same button is enabled after a real login; without a service there is nothing to sync
    // with.
    QVERIFY(!OrderControls(uniqueChild<OrderPanel>(f, "Panel2")).Button8->isEnabled());
}

void TestLoginEndToEnd::bannerAndRequiredUpdate() {
    QTemporaryDir tmp;
    const QString png = tmp.filePath(QStringLiteral("b.png"));
    QImage(40, 11, QImage::Format_RGB32).save(png);
    // Both settings must be stored before open, because the client asks for them when it starts,
    // before any login.
    QCOMPARE(admin({"set-banner", "--file", png}), 0);
    QCOMPARE(admin({"set-update", "--info", "http://127.0.0.1/update/vs.ini}1A2B3C4D"}), 0);
    auto c = open();
    TForm1 *f = c->form.get();
    // The notice arrives with the service's reply, so it is polled for; the checks after it rely
    // on that reply having been handled.
    QTRY_COMPARE(LoginControls(uniqueChild<LoginPanel>(f, "Panel3")).Label36->text(),
                 QStringLiteral("有必要更新，点击此处启动升级程序！"));
    // Login stays blocked as long as the update is required.
    QVERIFY(!LoginControls(uniqueChild<LoginPanel>(f, "Panel3")).Button13->isEnabled());
    // The fake downloader records requests, so this checks what would be fetched: one file, from
    // the service's HTTP port, to be stored in the workspace as default/ad.png.
    QCOMPARE(c->fake.downloader->requests.size(), 1);
    QCOMPARE(c->fake.downloader->requests.first().url,
             QStringLiteral("http://127.0.0.1:%1/banner.png").arg(m_http));
    QCOMPARE(c->fake.downloader->requests.first().target, c->ws.file(QStringLiteral("default/ad.png")));
    QTest::mouseClick(LoginControls(uniqueChild<LoginPanel>(f, "Panel3")).Label36, Qt::LeftButton);
    QCOMPARE(c->fake.shell->startedNames(), QStringList{"update.exe"});
    // The service is shared, so the notice and the banner are withdrawn; a client opened later
    // would otherwise find its login button disabled.
    QCOMPARE(admin({"set-update", "--info", "0"}), 0);
    QCOMPARE(admin({"set-banner", "--none"}), 0);
}

QTEST_MAIN(TestLoginEndToEnd)
#include "tst_login_e2e.moc"
