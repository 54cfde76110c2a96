/*
 * Drives the updater window through its widgets, found by object name, with a fake platform for
 * downloads and dialogs and real files in a workspace. open() builds a window whose update check
 * gets no answer; offerThree() then feeds the session a reply directly, as if the service had
 * answered. The tests cover the first look, the item list, stopping a download, a saved script run
 * at start and a check that times out.
 */
#include "storage/codecs.h"
#include "storage/textfile.h"
#include "support/fakeplatform.h"
#include "support/ports.h"
#include "support/workspace.h"
#include "updater/scriptrunner.h"
#include "updater/ui/updaterwindow.h"
#include "updater/updatesession.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

// Object names such as "Button1" and "Label1" are part of what is tested: renaming one makes
// findChild return null and the test crash.
class TestUpdaterWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void firstLook();
    void requiredItemsStayChecked();
    void stopAsksThenFails_data();
    void stopAsksThenFails();
    void savedScriptRunsAtStartAndHoldsTheWindow();
    void unansweredCheckIsToldAndCanBeRetried();

private:
    std::unique_ptr<updater::TForm1> open();
    // Offers two required items and an optional one, as the list at hand says.
    void offerThree(updater::TForm1 &form);

    std::unique_ptr<TestWorkspace> m_ws;
    FakePlatform m_fake;
};

// Both workspace and fake are made anew, so queued dialog answers and a held downloader from one
// test or row do not reach the next.
void TestUpdaterWindow::init() {
    m_ws = std::make_unique<TestWorkspace>();
    m_ws->write("update/vs.ini", "1\r\n");
    m_fake = makeFakePlatform();
}

std::unique_ptr<updater::TForm1> TestUpdaterWindow::open() {
    platform::HostSettings hosts;
    // freePort gives two unused local ports, which keeps the check away from any service really
    // running on this machine.
    hosts.servicePort = freePort(QAbstractSocket::UdpSocket); // nobody answers there
    hosts.updaterPort = freePort(QAbstractSocket::UdpSocket);
    return std::make_unique<updater::TForm1>(m_fake.bundle, m_ws->path(), hosts);
}

void TestUpdaterWindow::offerThree(updater::TForm1 &form) {
    const QStringList lines = {"1}$}0}http://h/1}甲}100}AAAAAAAA", "1}$}0}http://h/2}乙}5000}BBBBBBBB",
                               "0}$}0}http://h/3}丙}1}CCCCCCCC"};
    const QByteArray bytes = encodeLines(lines);
    // The list is on disk with the CRC named in the reply, so the session takes it from there
    // without a download. The items are therefore ready when this returns, even with the
    // downloader held.
    m_ws->write("update/upd.txt", bytes);
    form.session().checkReply("http://h/upd.txt}" + CrcText(bytes));
}

void TestUpdaterWindow::firstLook() {
    auto form = open();
    form->show();
    QCOMPARE(form->windowTitle(), QString("Quillmart升级程序"));
    QCOMPARE(form->size(), QSize(416, 179));
    auto *status = form->findChild<QLabel *>("Label1");
    QCOMPARE(form->findChild<QListWidget *>("CheckListBox1")->size(), QSize(400, 80));
    QCOMPARE(form->findChild<QWidget *>("Shape1")->size(), QSize(400, 20));
    QVERIFY(form->findChild<QPushButton *>("Button1")->isEnabled());
    QVERIFY(!form->findChild<QPushButton *>("Button2")->isEnabled());
    QVERIFY(!form->findChild<QPushButton *>("Button3")->isEnabled());
    QVERIFY(status->alignment() & Qt::AlignHCenter);
    QCOMPARE(status->width(), form->width());
    // The start presses "检查更新"; with no answer the line keeps saying so.
    QTRY_COMPARE(status->text(), QString("正在检查更新！"));
}

void TestUpdaterWindow::requiredItemsStayChecked() {
    auto form = open();
    offerThree(*form);
    auto *box = form->findChild<QListWidget *>("CheckListBox1");
    QCOMPARE(box->count(), 3);
    // 5000 bytes are about 4.9 KB and show as 5KB, so the size is not cut off.
    QCOMPARE(box->item(1)->text(), QString("2:乙 5KB（必选）"));
    QVERIFY(form->findChild<QPushButton *>("Button2")->isEnabled());
    // Tries to uncheck both required rows and checks the optional one. Setting the state from code
    // emits the same itemChanged signal as a click, which lets the window put required rows back.
    for (int r = 0; r < 3; ++r)
        box->item(r)->setCheckState(r == 2 ? Qt::Checked : Qt::Unchecked); // as clicks do
    QCOMPARE(box->item(0)->checkState(), Qt::Checked);
    QCOMPARE(box->item(1)->checkState(), Qt::Checked);
    QCOMPARE(box->item(2)->checkState(), Qt::Checked);
    box->item(2)->setCheckState(Qt::Unchecked);
    QCOMPARE(box->item(2)->checkState(), Qt::Unchecked);
}

void TestUpdaterWindow::stopAsksThenFails_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("cancel keeps downloading") << false;
    QTest::newRow("ok stops") << true;
}

void TestUpdaterWindow::stopAsksThenFails() {
    QFETCH(bool, ok);
    // Keeps the download pending; otherwise it could finish before Button3 is pressed.
    m_fake.downloader->hold = true;
    auto form = open();
    offerThree(*form);
    QTest::mouseClick(form->findChild<QPushButton *>("Button2"), Qt::LeftButton);
    auto *stop = form->findChild<QPushButton *>("Button3");
    QVERIFY(stop->isEnabled());
    QVERIFY(!form->findChild<QListWidget *>("CheckListBox1")->isEnabled());
    // Must be queued before the click, since the question is asked while the click is being
    // handled.
    m_fake.dialogs->answers.enqueue(ok);
    QTest::mouseClick(stop, Qt::LeftButton);
    QCOMPARE(m_fake.dialogs->texts(FakeDialogs::Confirm), QStringList{"文件正在下载中，确定要停止更新吗？"});
    // After "cancel" the download goes on and can be stopped again; after "ok" both the button and
    // the session are at rest.
    QCOMPARE(stop->isEnabled(), !ok);
    QCOMPARE(form->session().downloading(), !ok);
    if (ok)
        QCOMPARE(form->findChild<QLabel *>("Label1")->text(), QString("下载文件出错，请稍后重试！"));
}

void TestUpdaterWindow::savedScriptRunsAtStartAndHoldsTheWindow() {
    // 8 waits and shows its text meanwhile, which gives the test time to try closing the window; 0
    // stores the version number, turning the 1 written by init() into 7.
    saveTextFile(m_ws->file("update/up.txt"), {"8|1|请稍候", "0|7"});
    auto form = open();
    form->show();
    auto *status = form->findChild<QLabel *>("Label1");
    QTRY_COMPARE(status->text(), QString("请稍候"));
    QVERIFY(!form->findChild<QPushButton *>("Button1")->isEnabled());
    // close() returns false when the window ignores the close event, and the refusal is told in
    // the status line.
    QVERIFY(!form->close()); // refused while the script runs
    QCOMPARE(status->text(), QString("正在执行更新，请勿关闭窗口！"));
    // The window goes away by itself once the script has ended. The long limit leaves room for the
    // wait command on a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 15000);
    QCOMPARE(readTextLines(m_ws->file("update/vs.ini")).value(0), QString("7"));
    // The saved script must be gone, or the next start would run it again.
    QVERIFY(!updater::ScriptRunner::hasSavedScript(m_ws->path()));
}

// Nobody answers the check: after the wait the line says so, and "检查更新" tries again.
void TestUpdaterWindow::unansweredCheckIsToldAndCanBeRetried() {
    auto form = open();
    // Short enough for both checks to run out within the five seconds QTRY_VERIFY allows.
    form->setCheckTimeout(200);
    form->show();
    auto *status = form->findChild<QLabel *>("Label1");
    auto *check = form->findChild<QPushButton *>("Button1");
    QTRY_VERIFY(status->text().startsWith(QString("检查更新失败")));
    QVERIFY(check->isEnabled());
    check->click();
    // Compared at once, without waiting: the click has to replace the old failure text
    // immediately, otherwise the last line would match the first failure and prove nothing about
    // the second.
    QCOMPARE(status->text(), QString("正在检查更新！"));
    QTRY_VERIFY(status->text().startsWith(QString("检查更新失败")));
}

QTEST_MAIN(TestUpdaterWindow)
#include "tst_updaterwindow.moc"
