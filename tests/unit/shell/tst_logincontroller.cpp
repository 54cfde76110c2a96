// The login flow against the service itself, in process, on ports the system picks: reply codes,
// post-login setup with and without a new cfg.cfg, local mode, the update notice and certification.

#include "shell/logincontroller.h"

#include "shopservice.h"
#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/textfile.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Drives a real LoginController against a ShopService running in the same process and checks what
// comes out: dialog texts, started programs, requested downloads, signals and the Session. For
// each test a fresh database with one shop is set up, the service is started on it, and a channel
// and controller are pointed at the service over loopback. A login goes out through Button13Click
// and its reply comes back through the event loop, so tests wait with the QTRY macros before they
// read results. A second Store on the same database plays the administrator: it changes state
// before a login and reads what the service recorded afterwards.
struct RecordingDialogs : platform::Dialogs {
    QStringList shown;
    void information(QWidget *, const QString &text, const QString &) override { shown << text; }
    void error(QWidget *, const QString &text, const QString &) override { shown << text; }
    bool confirm(QWidget *, const QString &) override { return false; }
    bool question(QWidget *, const QString &, const QString &) override { return false; }
    QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
    std::optional<QColor> chooseColor(QWidget *, const QColor &) override { return std::nullopt; }
};

struct RecordingShell : platform::Shell {
    QStringList urls;
    QStringList started;
    // The comma operator records the address and then yields true, so the caller sees success
    // although nothing is opened.
    bool openUrl(const QString &address) override { return urls << address, true; }
    bool openFolder(const QString &) override { return true; }
    // Only the program's name is kept, so tests compare with "update.exe" whatever folder was
    // passed.
    bool startProgram(const QString &, const QString &name, const QStringList &) override {
        return started << name, true;
    }
};

struct RecordingDownloader : platform::Downloader {
    QStringList urls, targets;
    // Neither callback is ever called, so a download requested here never progresses, ends or
    // writes its target. cfg.cfg still arrives in successWithNewConfig, which shows that it does
    // not come through this interface.
    void download(const QString &url, const QString &target, std::function<void(qint64, qint64)>,
                  std::function<void(bool, const QString &)>) override {
        urls << url;
        targets << target;
    }
    void cancelAll() override {}
};

} // namespace

// Qt Test runs init before and cleanup after each test function, and for replyCodes around each
// data row, so no row sees the service or session of another.
class TestLoginController : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void replyCodes_data();
    void replyCodes();
    void emptyFieldDoesNothing();
    void successWithNewConfig();
    void successWithCurrentConfig();
    void secondSuccessIgnored();
    void unsavableLoginKeysSaid();
    void incompatibleData();
    void failedConfigDownload();
    void localMode();
    void bannerAndNotice();
    void certification();

private:
    void login(const QString &account, const QString &password, bool remember = false);
    void setStamp(qint64 stamp);
    QString file(const char *name) const { return m_work.filePath(QString::fromLatin1(name)); }

    // The folders live as long as the test object and are shared by its tests, which is why
    // cleanup deletes files by name.
    QTemporaryDir m_db, m_work;
    ServiceSettings m_settings;
    std::unique_ptr<Store> m_admin;
    std::unique_ptr<ShopService> m_service;
    qint64 m_merchant = 0;
    // The fakes are shared with the controller's platform, so the test can read what they recorded
    // while the controller uses them.
    std::shared_ptr<RecordingDialogs> m_dialogs;
    std::shared_ptr<RecordingShell> m_shell;
    std::shared_ptr<RecordingDownloader> m_downloader;
    std::unique_ptr<ServiceChannel> m_channel;
    // The controller holds a pointer to this object. It is declared before m_login and is
    // therefore destroyed after it.
    Session m_session;
    std::unique_ptr<LoginController> m_login;
};

void TestLoginController::init() {
    QVERIFY(m_db.isValid() && m_work.isValid());
    // The banner's target is default/ad.png, and bannerAndNotice writes that file itself, which
    // needs the folder to exist.
    QDir(m_work.path()).mkpath(QStringLiteral("default"));
    m_settings = ServiceSettings();
    m_settings.database = m_db.filePath(QStringLiteral("t.db"));
    m_settings.udpPort = 0;
    m_settings.httpPort = 0;
    m_admin = std::make_unique<Store>();
    QString error;
    // The schema, shop and accounts are in place before the service starts on the same database
    // file.
    QVERIFY2(m_admin->open(m_settings, true, &error) && m_admin->createSchema(&error), qPrintable(error));
    m_merchant = m_admin->addMerchant(QStringLiteral("演示小店"), false);
    QVERIFY(m_merchant);
    // The account is stored as "Alice" while tests log in as "alice" or "ALICE", so the lookup
    // ignores case. The digits 3321 come back as the session's rights {3, 3, 2, 1}.
    QVERIFY(m_admin->addAccount(m_merchant, QStringLiteral("Alice"),
                                CrcText(ansi::fromUnicode(QStringLiteral("pw1"))), QStringLiteral("3321")));
    QVERIFY(m_admin->addAccount(m_merchant, QStringLiteral("bob"), CrcText("pw2"), QStringLiteral("1111")));
    QVERIFY(m_admin->setFrozen(m_merchant, QStringLiteral("BOB"), true));
    // The order matters: successWithNewConfig expects these two as "1|" and "2|".
    QVERIFY(m_admin->addCategory(m_merchant, QStringLiteral("服装")));
    QVERIFY(m_admin->addCategory(m_merchant, QStringLiteral("鞋帽")));
    m_service = std::make_unique<ShopService>(m_settings);
    QVERIFY2(m_service->start(&error), qPrintable(error));

    m_dialogs = std::make_shared<RecordingDialogs>();
    m_shell = std::make_shared<RecordingShell>();
    m_downloader = std::make_shared<RecordingDownloader>();
    platform::Platform p;
    p.dialogs = m_dialogs;
    p.shell = m_shell;
    p.downloader = m_downloader;
    m_channel = std::make_unique<ServiceChannel>();
    // The service was started with port 0, so its real port is known only after start() and must
    // be read here, not earlier.
    m_channel->setPorts({0, m_service->serviceEndpoint().localPort(), 0, 0});
    // The "version" row sets min_version to 2, which makes this 1 too old; without that setting it
    // is accepted.
    m_channel->setProgramVersion(1);
    QVERIFY(m_channel->open());
    // Reset in place before the new controller takes its address, so a test starts from the
    // defaults, such as the worker name "guest".
    m_session = Session();
    m_login =
        std::make_unique<LoginController>(m_work.path() + QLatin1Char('/'), m_channel.get(), &m_session, p);
    m_login->setServiceHost(QStringLiteral("127.0.0.1"));
    m_login->setUpdateHost(QStringLiteral("127.0.0.1"));
    m_login->installHandlers();
}

// Tears down in reverse order of use: the controller holds a raw pointer to the channel, so it
// goes first. The service and the administrator's store then let go of the database before its
// file is deleted, since some systems refuse to remove an open file.
void TestLoginController::cleanup() {
    m_login.reset();
    m_channel.reset();
    m_service.reset();
    m_admin.reset();
    QFile::remove(m_settings.database);
    QFile::remove(m_settings.effectiveKeyFile());
    for (const char *f : {"cfg.cfg", "login.keys"})
        QFile::remove(file(f));
}

// The fields go in the order merchant number, account, password. With remember set, the controller
// also writes login.keys.
void TestLoginController::login(const QString &account, const QString &password, bool remember) {
    m_login->Button13Click({QString::number(m_merchant), account, password}, remember);
}

// Writes the stamp straight into the table over a connection of its own, so a test can expect an
// exact value. The update has no WHERE clause, which is enough because init adds a single shop.
void TestLoginController::setStamp(qint64 stamp) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("direct"));
    db.setDatabaseName(m_settings.database);
    QVERIFY(db.open());
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("UPDATE merchants SET config_stamp = %1").arg(stamp)));
    db.close();
    // Dropping the handle first matters: Qt warns that a connection is still in use when it is
    // removed while a QSqlDatabase still refers to it.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("direct"));
}

void TestLoginController::replyCodes_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("setup"); // what the administrator changed first
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password") << "alice"
                                    << "nope"
                                    << ""
                                    << "用户名或密码错误！";
    // Expects the same text as a wrong password, so the message does not tell whether the account
    // exists.
    QTest::newRow("unknown account") << "carol"
                                     << "pw1"
                                     << ""
                                     << "用户名或密码错误！";
    // The password is right and init has already frozen bob, so the freeze alone causes the
    // refusal and no setup is needed.
    QTest::newRow("frozen") << "bob"
                            << "pw2"
                            << ""
                            << "你的帐号已被冻结，请与客服联系！";
    QTest::newRow("unknown merchant") << "alice"
                                      << "pw1"
                                      << "merchant"
                                      << "找不到店铺，请登陆官网查询！";
    QTest::newRow("maintenance") << "alice"
                                 << "pw1"
                                 << "maintenance"
                                 << "服务器维护中，请稍后重试！";
    QTest::newRow("version too old") << "alice"
                                     << "pw1"
                                     << "version"
                                     << "此版本过旧，已停止使用，将启动升级程序！";
}

void TestLoginController::replyCodes() {
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, setup);
    QFETCH(QString, message);
    if (setup == QLatin1String("maintenance"))
        QVERIFY(m_admin->setMeta(QStringLiteral("maintenance"), QStringLiteral("1")));
    if (setup == QLatin1String("version"))
        QVERIFY(m_admin->setMeta(QStringLiteral("min_version"), QStringLiteral("2")));
    QSignalSpy working(m_login.get(), &LoginController::workingViewRequested);
    // No shop has this number, as init adds only one. The other rows use the real number.
    if (setup == QLatin1String("merchant"))
        m_login->Button13Click({QStringLiteral("99999"), account, password}, false);
    else
        login(account, password);
    QTRY_COMPARE(m_dialogs->shown, QStringList{message});
    QCOMPARE(m_channel->serverAddress(), QStringLiteral("127.0.0.1"));
    // Only the version refusal starts the updater; the other rows must start nothing.
    QCOMPARE(m_shell->started, setup == QLatin1String("version") ? QStringList{"update.exe"} : QStringList());
    QVERIFY(working.isEmpty());
    // A refused login must leave no reply in the session, since a stored reply marks a login that
    // went through.
    QVERIFY(m_session.loginReply.isEmpty());
}

// The account is empty although remember is set. No server address and no login.keys afterwards
// means the controller returned before doing either step.
void TestLoginController::emptyFieldDoesNothing() {
    QSignalSpy status(m_login.get(), &LoginController::statusChanged);
    login(QString(), QStringLiteral("pw1"), true);
    QVERIFY(status.isEmpty());
    QVERIFY(m_channel->serverAddress().isEmpty());
    QVERIFY(!QFile::exists(file("login.keys")));
    QCOMPARE(m_session.workerName, QStringLiteral("guest"));
}

void TestLoginController::successWithNewConfig() {
    // Nine digits on purpose: the stamp must be padded to ten, giving "0123456789" as the first
    // line of cfg.cfg.
    setStamp(123456789);
    QSignalSpy categories(m_login.get(), &LoginController::categoryAdded);
    QSignalSpy caption(m_login.get(), &LoginController::captionChanged);
    QSignalSpy working(m_login.get(), &LoginController::workingViewRequested);
    QSignalSpy button(m_login.get(), &LoginController::loginButtonEnabled);
    QSignalSpy bar(m_login.get(), &LoginController::configProgress);
    login(QStringLiteral("alice"), QStringLiteral("pw1"), true);
    QTRY_COMPARE(working.size(), 1);
    QVERIFY(m_dialogs->shown.isEmpty());
    QCOMPARE(button.first().first().toBool(), false); // disabled while cfg.cfg downloads
    QCOMPARE(bar.last().first().value<TaskProgress>(), TaskProgress::complete());

    const QStringList cfg = readTextLines(file("cfg.cfg"));
    QCOMPARE(cfg.value(0), QStringLiteral("0123456789"));
    QCOMPARE(cfg.value(1), QStringLiteral("1}0}演示小店"));
    QCOMPARE(categories.size(), 2);
    QCOMPARE(categories[0].first().toString(), QStringLiteral("1|服装"));
    QCOMPARE(categories[1].first().toString(), QStringLiteral("2|鞋帽"));
    // The shop name and the [未认证] mark match the second cfg.cfg line, "1}0}演示小店". The account
    // appears as stored, "Alice", while workerName below keeps what was typed, "alice".
    QCOMPARE(caption.last().first().toString(), QStringLiteral("Quillmart 演示小店[未认证] - Alice"));

    // The keys the client deciphered are the ones the service holds.
    QCOMPARE(m_session.dataKey, m_admin->merchant(m_merchant)->dataKey);
    // Comparing with a one-element list also proves that the login opened exactly one session.
    QCOMPARE(m_admin->sessionSecrets(m_merchant, 60), QStringList{m_session.sessionSecret});
    // The shop's first account: the service hands back its number, not its name.
    QCOMPARE(m_session.workAccount, QStringLiteral("1"));
    QCOMPARE(m_session.rights, (std::array<int, 4>{3, 3, 2, 1}));
    QCOMPARE(m_session.cloudFileNames, QStringLiteral("a,b,c,d,"));
    QCOMPARE(m_session.shopName, QStringLiteral("演示小店"));
    QCOMPARE(m_session.workerName, QStringLiteral("alice"));
    login::Credentials kept;
    QCOMPARE(m_login->restoreCredentials(&kept), login::Restore::Restored);
    QCOMPARE(kept.password, QStringLiteral("pw1"));
}

void TestLoginController::successWithCurrentConfig() {
    // cfg.cfg already carries the shop's stamp: F1 is "0" and nothing is downloaded.
    const Merchant m = *m_admin->merchant(m_merchant);
    // The first line equals the service's stamp, so this file counts as current. Its name differs
    // from the shop's real one, which lets the caption show where the name was read from.
    QVERIFY(
        saveTextFile(file("cfg.cfg"), {LoginService::tenDigits(m.configStamp), "1}1}本地名", "0", "0", "0"}));
    QSignalSpy bar(m_login.get(), &LoginController::configProgress);
    QSignalSpy caption(m_login.get(), &LoginController::captionChanged);
    QVERIFY(QFile::exists(file("cfg.cfg")));
    login(QStringLiteral("ALICE"), QStringLiteral("pw1"), false);
    QTRY_COMPARE(caption.size(), 1);
    QVERIFY(m_session.loginReply.startsWith(QStringLiteral("0}")));
    QVERIFY(bar.isEmpty());
    // The name comes from the local file, and its second field of 1, unlike the 0 in
    // successWithNewConfig, leaves out the [未认证] mark.
    QCOMPARE(caption.first().first().toString(), QStringLiteral("Quillmart 本地名 - Alice"));
    QVERIFY(!QFile::exists(file("login.keys")));
}

void TestLoginController::unsavableLoginKeysSaid() {
    // A folder where the file should go: the keys cannot be written, the login still goes on.
    QVERIFY(QDir(m_work.path()).mkdir(QStringLiteral("login.keys")));
    QSignalSpy working(m_login.get(), &LoginController::workingViewRequested);
    login(QStringLiteral("alice"), QStringLiteral("pw1"), true);
    // Compared without waiting: the message is shown before Button13Click returns, ahead of any
    // reply.
    QCOMPARE(m_dialogs->shown.size(), 1);
    QVERIFY(m_dialogs->shown.first().startsWith(QStringLiteral("登录信息无法保存（")));
    QTRY_COMPARE(working.size(), 1);
    // cleanup uses QFile::remove, which does not delete folders, so the test must take this one
    // away or later tests could not save their keys.
    QVERIFY(QDir(m_work.path()).rmdir(QStringLiteral("login.keys")));
}

void TestLoginController::secondSuccessIgnored() {
    QSignalSpy working(m_login.get(), &LoginController::workingViewRequested);
    login(QStringLiteral("alice"), QStringLiteral("pw1"));
    QTRY_COMPARE(working.size(), 1);
    const QString first = m_session.loginReply;
    login(QStringLiteral("alice"), QStringLiteral("pw1"));
    // The second reply has arrived when the service has a second session.
    QTRY_COMPARE(m_admin->sessionSecrets(m_merchant, 60).size(), 2);
    // Keeps the event loop running a little longer, so that a second working view, if one were
    // requested, would be counted below.
    QTest::qWait(100);
    QCOMPARE(working.size(), 1);
    QCOMPARE(m_session.loginReply, first);
}

void TestLoginController::incompatibleData() {
    const Merchant m = *m_admin->merchant(m_merchant);
    // The stamp is current, so the file is used without a download. Its second line starts with 2
    // where the accepted files have 1, and that makes the data incompatible.
    QVERIFY(saveTextFile(file("cfg.cfg"), {LoginService::tenDigits(m.configStamp), "2}0}x", "0", "0", "0"}));
    QSignalSpy closing(m_login.get(), &LoginController::closeRequested);
    QSignalSpy working(m_login.get(), &LoginController::workingViewRequested);
    login(QStringLiteral("alice"), QStringLiteral("pw1"));
    QTRY_COMPARE(closing.size(), 1);
    QCOMPARE(m_dialogs->shown, QStringList{"您的店铺数据与当前软件版本不兼容，请升级后重新登陆！"});
    QCOMPARE(m_shell->started, QStringList{"update.exe"});
    QVERIFY(working.isEmpty());
}

void TestLoginController::failedConfigDownload() {
    QSignalSpy button(m_login.get(), &LoginController::loginButtonEnabled);
    const QString f3(40, QLatin1Char('5'));
    // The reply is handed in directly, without the service. Its first field joins the file's
    // address and stamp with "|", and the address names a loopback port where no server is
    // expected, so the download fails quickly.
    m_login->handleLoginReply(
        ansi::fromUnicode("http://127.0.0.1:1/cfg.cfg|1234567890}A-3331}" + f3 + "}a}x"));
    QVERIFY(m_login->downloadingConfig());
    QTRY_COMPARE(m_dialogs->shown, QStringList{"配置文件下载失败，请检查网络连接后重新登录！"});
    QCOMPARE(button.last().first().toBool(), true);
    QVERIFY(m_session.loginReply.isEmpty());
    QVERIFY(!QFile::exists(file("cfg.cfg")));
    // The login view is usable again: a real login now goes through.
    QSignalSpy working(m_login.get(), &LoginController::workingViewRequested);
    // cfg.cfg is still absent, so this login has to download it again, this time from the service.
    login(QStringLiteral("alice"), QStringLiteral("pw1"));
    QTRY_COMPARE(working.size(), 1);
}

void TestLoginController::localMode() {
    QVERIFY(login::writeLoginKeys(file("login.keys"), {"1", "2", "3"}));
    QSignalSpy caption(m_login.get(), &LoginController::captionChanged);
    QSignalSpy working(m_login.get(), &LoginController::workingViewRequested);
    QSignalSpy image(m_login.get(), &LoginController::firstImageSettingCleared);
    m_login->CheckBox2Click(true);
    // Empty fields stop an ordinary login but not local mode. Nothing is sent, so the signals are
    // already there when the call returns.
    m_login->Button13Click({}, false);
    QCOMPARE(working.size(), 1);
    QCOMPARE(image.size(), 1);
    QCOMPARE(caption.first().first().toString(), QStringLiteral("Quillmart 本地模式"));
    QCOMPARE(m_session.rights, (std::array<int, 4>{3, 3, 3, 1}));
    QCOMPARE(m_session.workerName, QStringLiteral("guest"));
    QCOMPARE(m_session.merchant, QStringLiteral("0"));
    QCOMPARE(m_session.shopName, QStringLiteral("供货商"));
    // The keys written at the start are gone because remember was false.
    QVERIFY(!QFile::exists(file("login.keys")));
    // Login replies are ignored in local mode.
    m_login->handleLoginReply("3");
    QVERIFY(m_dialogs->shown.isEmpty());
}

void TestLoginController::bannerAndNotice() {
    QVERIFY(m_admin->setBlob(QStringLiteral("banner"), "PNGDATA"));
    QVERIFY(m_admin->setMeta(QStringLiteral("update_info"), QStringLiteral("http://u/vs.ini}1A2B3C4D")));
    // Differs from the 1A2B3C4D in update_info, which is what triggers the update notice.
    m_login->setUpdateStamp(QStringLiteral("00000000"));
    QSignalSpy status(m_login.get(), &LoginController::statusChanged);
    QSignalSpy button(m_login.get(), &LoginController::loginButtonEnabled);
    // Clicked before any notice has come, so it must not start the updater; the same click after
    // the notice does.
    m_login->Label36Click();
    QVERIFY(m_shell->started.isEmpty()); // not red yet
    m_login->requestBanner();
    QTRY_COMPARE(status.size(), 1);
    QCOMPARE(status.first()[0].toString(), QStringLiteral("有必要更新，点击此处启动升级程序！"));
    QCOMPARE(status.first()[1].toBool(), true);
    QCOMPARE(button.first().first().toBool(), false);
    QCOMPARE(m_downloader->urls.size(), 1);
    QVERIFY(m_downloader->urls.first().endsWith(QLatin1String("/banner.png")));
    QCOMPARE(m_downloader->targets.first(), file("default/ad.png"));
    m_login->Label36Click();
    QCOMPARE(m_shell->started, QStringList{"update.exe"});

    // With the same banner on disk the service sends "0" and nothing is fetched again.
    QFile ad(file("default/ad.png"));
    // The fake downloader wrote nothing, so the test puts the file there with the same bytes as
    // the service's blob.
    QVERIFY(ad.open(QIODevice::WriteOnly));
    ad.write("PNGDATA");
    ad.close();
    m_login->requestBanner();
    // A second status shows that the second reply was handled, so the unchanged download count
    // below means it was skipped, not merely late.
    QTRY_COMPARE(status.size(), 2);
    QCOMPARE(m_downloader->urls.size(), 1);
}

void TestLoginController::certification() {
    QSignalSpy working(m_login.get(), &LoginController::workingViewRequested);
    login(QStringLiteral("alice"), QStringLiteral("pw1"));
    QTRY_COMPARE(working.size(), 1);
    QVERIFY(!m_session.certificationAcknowledged);
    m_login->SendCertificationRequest(QStringLiteral("http://shop.example/item-1"));
    QTRY_VERIFY(m_session.certificationAcknowledged);
    // Reads the request back through the administrator's store, which proves that the service
    // saved it under the right shop and did more than acknowledge it.
    const auto requests = m_admin->certificationRequests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().page, QStringLiteral("http://shop.example/item-1"));
    QCOMPARE(requests.first().merchant, m_merchant);
}

// Only a QCoreApplication is created, which supplies the event loop without a display; the dialog
// fakes never touch their widget argument.
QTEST_GUILESS_MAIN(TestLoginController)
#include "tst_logincontroller.moc"
