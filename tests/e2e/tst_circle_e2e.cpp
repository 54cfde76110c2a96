// The seller circle end to end: the real shopservice program and two shops' main windows. Shop B
// (certified) publishes its ad, shop A sees it in its list and double-clicks it, and B's statistics line
// counts the click.

#include "platform/ui/browserview.h"
#include "shared/ui/controls.h"
#include "shared/ui/stringgrid.h"
#include "shell/sellercircle.h"
#include "shell/ui/loginpanel.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/publishpanel.h"
#include "shell/ui/sellercirclebinder.h"
#include "shell/ui/sellercirclepanel.h"
#include "shop/shopmodel.h"
#include "support/fakeplatform.h"
#include "support/logincontrols.h"
#include "support/namedchild.h"
#include "support/ports.h"
#include "support/programrun.h"
#include "support/serviceadmin.h"
#include "support/workspace.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// One service process and one database stand behind both shops. The database is filled through the
// program's own admin commands before the service starts, and loggedIn then builds a complete
// client for a shop with its own workspace and main window. The single test is a chain in which
// each step needs the one before: B publishes, A lists and opens the ad, B reads the count.
// Replies arrive through the event loop, so the checks that depend on them poll with a time limit.
class TestCircleEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void publishSeeClickCount();

private:
    int admin(const QStringList &args, QString *out = nullptr);
    // Members are destroyed in reverse order: the window goes first, then the shop model, and the
    // platform and workspace last.
    struct Client {
        TestWorkspace ws;
        FakePlatform fake = makeFakePlatform();
        std::unique_ptr<ShopModel> shop;
        std::unique_ptr<TForm1> form;
    };
    // Gives nullptr when the login view is still showing after 10 seconds, so callers check the
    // result before using it.
    std::unique_ptr<Client> loggedIn(const QString &merchant, const QString &account,
                                     const QString &password);

    // Declared before m_service and so destroyed after it: the folder with the database outlives
    // the process.
    QTemporaryDir m_dir;
    // m_a and m_b hold what add-merchant printed for each shop, and serve as the merchant in
    // add-account and at login.
    QString m_bin, m_a, m_b;
    QStringList m_dbArgs;
    QProcess m_service;
    quint16 m_udp = 0, m_http = 0, m_ads = 0;
};

// Works on the same database file as the running service, through m_dbArgs. If out is given, it
// receives the command's output.
int TestCircleEndToEnd::admin(const QStringList &args, QString *out) {
    return runServiceAdmin(m_bin, m_dbArgs, args, out);
}

void TestCircleEndToEnd::initTestCase() {
    m_bin = qEnvironmentVariable("QM_BINARY_DIR") + QStringLiteral("/bin/shopservice");
    QVERIFY2(QFileInfo::exists(m_bin), qPrintable(m_bin));
    m_dbArgs = {"--db", m_dir.filePath(QStringLiteral("circle.db"))};
    QCOMPARE(admin({"init"}), 0);
    QCOMPARE(admin({"add-merchant", "--name", "甲店"}, &m_a), 0);
    QCOMPARE(admin({"add-merchant", "--name", "乙店", "--certified"}, &m_b), 0);
    QCOMPARE(admin({"add-account", "--merchant", m_a, "--account", "a", "--password", "pa"}), 0);
    QCOMPARE(admin({"add-account", "--merchant", m_b, "--account", "b", "--password", "pb"}), 0);
    // A house ad whose picture the service itself serves.
    QImage picture(310, 310, QImage::Format_RGB32);
    // The width of 310 is what the test later reads back from the browser view to prove that this
    // picture was loaded.
    picture.fill(Qt::darkCyan);
    const QString file = m_dir.filePath(QStringLiteral("house.png"));
    QVERIFY(picture.save(file));
    QCOMPARE(admin({"add-ad", "--category", "7", "--title", "本站推荐", "--picture-file", file, "--link",
                    "http://127.0.0.1/house"}),
             0);

    // These ports are chosen before the service starts and kept, because its command line needs
    // them and loggedIn writes two of them into each client's hosts.ini.
    m_udp = freePort(QAbstractSocket::UdpSocket);
    m_http = freePort(QAbstractSocket::TcpSocket);
    m_ads = freePort(QAbstractSocket::UdpSocket);
    // Errors go straight to the test's own output, while standard output stays readable for the
    // check below.
    m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_service.start(m_bin, QStringList{"serve"} + m_dbArgs +
                               QStringList{"--listen", "127.0.0.1", "--udp-port", QString::number(m_udp),
                                           "--http-port", QString::number(m_http), "--upload-port",
                                           QString::number(freePort(QAbstractSocket::UdpSocket)), "--ad-port",
                                           QString::number(m_ads)});
    QVERIFY(m_service.waitForStarted());
    // The first output is the sign that the service is up. It must name the ad port asked for,
    // since the clients are pointed at that port.
    QVERIFY(m_service.waitForReadyRead(10000));
    QVERIFY(m_service.readAllStandardOutput().contains(", ads " + QByteArray::number(m_ads)));
}

void TestCircleEndToEnd::cleanupTestCase() {
    m_service.terminate();
    m_service.waitForFinished(5000);
}

std::unique_ptr<TestCircleEndToEnd::Client>
TestCircleEndToEnd::loggedIn(const QString &merchant, const QString &account, const QString &password) {
    auto c = std::make_unique<Client>();
    c->ws.write(QStringLiteral("update/vs.ini"), "1\r\n");
    c->ws.write(QStringLiteral("hosts.ini"),
                "[hosts]\r\nservice=127.0.0.1\r\nupdate=127.0.0.1\r\nweb=127.0.0.1\r\n[ports]\r\nservice=" +
                    QByteArray::number(m_udp) +
                    "\r\nclient=" + QByteArray::number(freePort(QAbstractSocket::UdpSocket)) +
                    "\r\nupload=" + QByteArray::number(freePort(QAbstractSocket::UdpSocket)) +
                    "\r\nads=" + QByteArray::number(m_ads) + "\r\n");
    startMainWindow(c->shop, c->form, c->fake.bundle, c->ws.path());
    c->form->show();
    TForm1 *f = c->form.get();
    LoginControls(uniqueChild<LoginPanel>(f, "Panel3")).Edit18->setText(merchant);
    LoginControls(uniqueChild<LoginPanel>(f, "Panel3")).Edit9->setText(account);
    LoginControls(uniqueChild<LoginPanel>(f, "Panel3")).Edit20->setText(password);
    QTest::mouseClick(LoginControls(uniqueChild<LoginPanel>(f, "Panel3")).Button13, Qt::LeftButton);
    // qWaitFor keeps the event loop running, without which the login reply would not be handled.
    if (!QTest::qWaitFor([f] { return !f->loginViewShowing(); }, 10000))
        return nullptr;
    return c;
}

void TestCircleEndToEnd::publishSeeClickCount() {
    auto b = loggedIn(m_b, QStringLiteral("b"), QStringLiteral("pb"));
    QVERIFY(b);
    SellerCircleBinder *bc = b->form->sellerCircle();
    // B publishes its ad from the form.
    PublishPanel *form = uniqueChild<PublishPanel>(b->form, "Panel12");
    bc->Button46Click();
    namedChild<QLineEdit>(form, "titleEdit")->setText(QStringLiteral("乙店新品茶具"));
    namedChild<QLineEdit>(form, "pictureEdit")->setText(QStringLiteral("http://127.0.0.1/tea.png"));
    namedChild<QLineEdit>(form, "linkEdit")->setText(QStringLiteral("http://127.0.0.1/b-shop"));
    namedChild<QLineEdit>(form, "priceEdit")->setText(QStringLiteral("88"));
    namedChild<QComboBox>(form, "categoryBox")->setCurrentIndex(5);
    QTest::mouseClick(namedChild<QPushButton>(form, "Button47"), Qt::LeftButton);
    // The form has to be hidden as well once the ad counts as published.
    QTRY_VERIFY_WITH_TIMEOUT(bc->circle()->published(), 10000);
    QVERIFY(form->isHidden());

    // A follows every category and lists B's ad.
    auto a = loggedIn(m_a, QStringLiteral("a"), QStringLiteral("pa"));
    // A logs in only after B's ad is out, so the ad is already there when A's list loads.
    QVERIFY(a);
    SellerCircleBinder *ac = a->form->sellerCircle();
    QTRY_VERIFY_WITH_TIMEOUT(!ac->circle()->loading(), 15000);
    StringGrid *grid =
        namedChild<StringGrid>(uniqueChild<SellerCirclePanel>(a->form, "Panel10"), "StringGrid4");
    // The first index is the row and the second the column: the house ad is in row 0, B's ad in
    // row 1, with the title in column 0 and the price in column 1.
    QCOMPARE(grid->text(0, 0), QStringLiteral("本站推荐"));
    QCOMPARE(grid->text(1, 0), QStringLiteral("乙店新品茶具"));
    QCOMPARE(grid->text(1, 1), QStringLiteral("88"));
    // The picture of the selected ad is in view, loaded from the service.
    auto *picture = namedChild<QFrame>(uniqueChild<SellerCirclePanel>(a->form, "Panel10"), "Panel13")
                        ->findChild<platform::BrowserView *>();
    QVERIFY(picture && picture->isVisible());
    // Polled because the page loads on its own time: the script gives -1 while the page has no
    // image, and naturalWidth is 0 until the image has arrived.
    QTRY_COMPARE_WITH_TIMEOUT(
        picture->evaluate(QStringLiteral("document.images.length ? document.images[0].naturalWidth : -1"))
            .toInt(),
        310, 15000);
    // For B's ad only the written HTML is checked, not a loaded picture.
    ac->circle()->StringGrid4SelectCell(1);
    QVERIFY(picture->writtenHtml().contains(QStringLiteral("http://127.0.0.1/tea.png")));
    ac->circle()->StringGrid4DblClick();
    // The fake shell records the address instead of opening it. Comparing the whole list also
    // proves that nothing else was opened.
    QCOMPARE(a->fake.shell->openedUrls, QStringList{QStringLiteral("http://127.0.0.1/b-shop")});

    // B's statistics, asked for from its sixth minute of turning on.
    SellerCircle *circle = bc->circle();
    // The timer is driven by hand so the test need not wait for real minutes. Loading is finished
    // first, so that the six calls after it stand for the six minutes.
    while (circle->loading())
        circle->Timer2Timer();
    for (int minute = 0; minute < 6; ++minute)
        circle->Timer2Timer();
    QTRY_VERIFY_WITH_TIMEOUT(
        namedChild<ClickLabel>(uniqueChild<SellerCirclePanel>(b->form, "Panel10"), "Label48")
            ->text()
            .endsWith(QStringLiteral("点击 1 次")),
        10000);
    // Asks the database through a separate admin process, so the result does not rest on what B's
    // window shows.
    QString listing;
    QCOMPARE(admin({"list-ads"}, &listing), 0);
    QVERIFY2(listing.contains(QStringLiteral("\t1\t0\t乙店新品茶具")), qPrintable(listing));
}

QTEST_MAIN(TestCircleEndToEnd)
#include "tst_circle_e2e.moc"
