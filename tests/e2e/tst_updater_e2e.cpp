// The updater end to end: the real shopservice publishes release 2, and the updater window on a temporary
// program folder checks, downloads, verifies and installs it through the real HTTP client and 7zz.

#include "platform/downloader.h"
#include "platform/workspace.h"
#include "shell/login.h"
#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/textfile.h"
#include "support/fakeplatform.h"
#include "support/ports.h"
#include "support/workspace.h"
#include "updater/scriptrunner.h"
#include "updater/ui/updaterwindow.h"
#include "updater/updatelist.h"

#include <QLabel>
#include <QListWidget>
#include <QNetworkDatagram>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

// One release is carried from publishing to installation and then checked for again. initTestCase
// fills the shared state first: ports, merchant, database arguments, the running service and a
// folder at version 1. Every later step reads that state, so nothing works before it.
// installsReleaseTwo then builds and publishes a release, logs in as the old version, and drives
// the window twice: once to install and once to find nothing new. The admin commands run as
// separate processes and share the service's database file.
class TestUpdaterEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void installsReleaseTwo();

private:
    int admin(const QStringList &args, QString *out = nullptr);
    QByteArray loginCode(int version);
    void makeRelease(const QString &folder);
    // One updater run on the program folder until its window closes or gives up; the status line.
    QString runUpdater(bool expectInstall);

    QTemporaryDir m_dir;
    TestWorkspace m_ws;
    QString m_bin, m_merchant;
    QStringList m_dbArgs;
    // Declared after m_dir and so destroyed before it: a service that is still running is killed
    // before the folder with its database is removed.
    QProcess m_service;
    quint16 m_udp = 0, m_http = 0;
};

// Runs one admin command to its end and gives its exit code, or -1 if it takes over 30 seconds.
// The output is trimmed so that callers can use it directly as an argument. m_http must be set by
// then, since it goes into every call and the published address carries it.
int TestUpdaterEndToEnd::admin(const QStringList &args, QString *out) {
    QProcess p;
    p.start(m_bin,
            QStringList{"admin"} + m_dbArgs + QStringList{"--http-port", QString::number(m_http)} + args);
    if (!p.waitForFinished(30000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return p.exitCode();
}

void TestUpdaterEndToEnd::initTestCase() {
    if (QStandardPaths::findExecutable("7zz").isEmpty())
        QSKIP("7zz is not installed");
    m_bin = qEnvironmentVariable("QM_BINARY_DIR") + QStringLiteral("/bin/shopservice");
    QVERIFY2(QFileInfo::exists(m_bin), qPrintable(m_bin));
    m_dbArgs = {"--db", m_dir.filePath("e2e.db")};
    m_udp = freePort(QAbstractSocket::UdpSocket);
    m_http = freePort(QAbstractSocket::TcpSocket);
    QCOMPARE(admin({"init"}), 0);
    QCOMPARE(admin({"add-merchant", "--name", "演示小店"}, &m_merchant), 0);
    QCOMPARE(admin({"add-account", "--merchant", m_merchant, "--account", "demo", "--password", "demo123"}),
             0);
    m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_service.start(m_bin, QStringList{"serve"} + m_dbArgs +
                               QStringList{"--listen", "127.0.0.1", "--udp-port", QString::number(m_udp),
                                           "--http-port", QString::number(m_http), "--upload-port",
                                           QString::number(freePort(QAbstractSocket::UdpSocket)), "--ad-port",
                                           QString::number(freePort(QAbstractSocket::UdpSocket))});
    QVERIFY(m_service.waitForStarted());
    QVERIFY(m_service.waitForReadyRead(10000));

    m_ws.write("update/vs.ini", "1\r\n");
    m_ws.write("a.txt", "release 1 of a");
    m_ws.write("keep.txt", "untouched");
    m_ws.write("hosts.ini", "[hosts]\r\nservice=127.0.0.1\r\nupdate=127.0.0.1\r\n[ports]\r\nservice=" +
                                QByteArray::number(m_udp) + "\r\nupdater=" +
                                QByteArray::number(freePort(QAbstractSocket::UdpSocket)) + "\r\n");
}

void TestUpdaterEndToEnd::cleanupTestCase() {
    m_service.terminate();
    m_service.waitForFinished(5000);
}

// Release 2: one package that replaces a.txt and adds sub/b.txt, then records version 2.
void TestUpdaterEndToEnd::makeRelease(const QString &folder) {
    QDir().mkpath(folder + "/files/sub");
    QFile a(folder + "/files/a.txt"), b(folder + "/files/sub/b.txt");
    QVERIFY(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
    a.write("release 2 of a");
    b.write("new in release 2");
    // Closing flushes the buffered text to disk; 7zz could otherwise pack empty files.
    a.close();
    b.close();
    QProcess zz;
    // Running inside files makes the packed names relative, a.txt and sub/b.txt, while the archive
    // itself lands one level up, outside what is packed.
    zz.setWorkingDirectory(folder + "/files");
    zz.start(QStandardPaths::findExecutable("7zz"), {"a", "-bso0", "-bsp0", "../pkg.7z", "a.txt", "sub"});
    QVERIFY(zz.waitForFinished(30000) && zz.exitCode() == 0);
    // The install line refers to the package by this checksum plus .upd, not as pkg.7z, so it can
    // be computed only once 7zz has finished.
    const QString pkg = CrcFile(folder + "/pkg.7z");
    QVERIFY(saveTextFile(folder + "/release.txt",
                         {"1}$a.txt}" + CrcText("release 2 of a") + "}pkg.7z}程序文件", "<0>", "5|$update",
                          "</>", "<1>", "7|$a.txt|请关闭正在运行的程序", "1|$update\\" + pkg + ".upd|$",
                          "</>", "<->", "0|2", "</>"}));
}

// Sends one login by hand and returns the code, the first byte after the reply's three header
// bytes. The length in bytes 0 and 1 is little-endian and counts the four header bytes: 40 bytes
// of text give 44, sent as 2C 00. The version has a single byte, so it must stay below 256.
QByteArray TestUpdaterEndToEnd::loginCode(int version) {
    QUdpSocket s;
    const QByteArray text =
        ansi::fromUnicode(login::requestText(m_merchant, "demo", "demo123", "0000000000"));
    QByteArray frame(4, '\0');
    qToLittleEndian<quint16>(quint16(4 + text.size()), frame.data());
    frame[2] = char(version);
    frame[3] = 1;
    frame += text;
    s.writeDatagram(frame, QHostAddress::LocalHost, m_udp);
    if (!s.waitForReadyRead(5000))
        return "no reply";
    const QByteArray reply = s.receiveDatagram().data();
    return reply.mid(3, 1);
}

QString TestUpdaterEndToEnd::runUpdater(bool expectInstall) {
    FakePlatform fake = makeFakePlatform();
    // Only the downloader is real; the rest of the bundle stays fake. fake is declared before form
    // and therefore outlives it.
    fake.bundle.downloader = std::make_shared<platform::HttpDownloader>();
    const QString folder = m_ws.path();
    updater::TForm1 form(fake.bundle, folder, platform::HostSettings::load(folder));
    // Widgets are found by object name, so renaming one in the window makes findChild return null
    // here.
    auto *status = form.findChild<QLabel *>("Label1");
    auto *start = form.findChild<QPushButton *>("Button2");
    form.show();
    if (!expectInstall) {
        // The QTRY and QCOMPARE macros leave with a bare return, which a function returning
        // QString cannot contain. The lambda takes that return, so after a failure runUpdater
        // itself still goes on.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(status->text(), QString("当前版本无需更新！"), 10000); }();
        return status->text();
    }
    [&] { QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 10000); }();
    auto *box = form.findChild<QListWidget *>("CheckListBox1");
    [&] {
        QCOMPARE(box->count(), 1);
        QCOMPARE(box->item(0)->checkState(), Qt::Checked);
    }();
    QTest::mouseClick(start, Qt::LeftButton);
    // The window closing by itself is the sign that installation has ended.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 30000); }();
    return status->text();
}

void TestUpdaterEndToEnd::installsReleaseTwo() {
    makeRelease(m_dir.filePath("release2"));
    QString info;
    QCOMPARE(admin({"publish-update", "--folder", m_dir.filePath("release2"), "--follow-version"}, &info), 0);
    QVERIFY2(info.startsWith(QStringLiteral("http://127.0.0.1:%1/update/upd.txt}").arg(m_http)),
             qPrintable(info));
    QCOMPARE(loginCode(1), QByteArray("0")); // the old version is told to upgrade

    runUpdater(true);
    QCOMPARE(m_ws.read("a.txt"), QByteArray("release 2 of a"));
    QCOMPARE(m_ws.read("sub/b.txt"), QByteArray("new in release 2"));
    QCOMPARE(m_ws.read("keep.txt"), QByteArray("untouched"));
    QCOMPARE(updater::readVersion(m_ws.path()), 2);
    QVERIFY(!updater::ScriptRunner::hasSavedScript(m_ws.path()));
    QVERIFY(loginCode(updater::readVersion(m_ws.path())) != "0");

    // The second run finds nothing and records the list it checked.
    QCOMPARE(runUpdater(false), QString("当前版本无需更新！"));
    // section drops the address before the first brace: from "address}X}Y" it leaves "X}Y", which
    // must equal the second line of vs.ini.
    QCOMPARE(readTextLines(m_ws.file("update/vs.ini")).value(1), info.section(u'}', 1));
}

QTEST_MAIN(TestUpdaterEndToEnd)
#include "tst_updater_e2e.moc"
