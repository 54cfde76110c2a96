/*
 * Follows an update session from the service's reply to the finished script, with a fake
 * downloader serving bytes by address. checkReply() leads to a list, taken from disk or fetched,
 * then to offers or to the news that nothing is needed; startDownload() fetches the chosen
 * packages, checks them and hands over the script. Signal spies record what the session tells its
 * user at each stage. The failure tests break one stage each and expect a status text and no
 * further progress.
 */
#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/textfile.h"
#include "support/fakeplatform.h"
#include "support/workspace.h"
#include "updater/updatesession.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace updater;

// Sessions get the downloader as a raw pointer. They are locals of the tests, so they end before
// m_down is replaced or destroyed.
class TestUpdateSession : public QObject {
    Q_OBJECT
private slots:
    void init();
    void checkReply_data();
    void checkReply();
    void listAlreadyPresentIsNotFetched();
    void listWithWrongCrc();
    void damagedListInstallsNothing_data();
    void damagedListInstallsNothing();
    void nothingOfferedRecordsTheList();
    void downloadsChosenAndBuildsScript();
    void damagedPackageIsDeleted();
    void stopEndsAsFailure();
    void speedText_data();
    void speedText();

private:
    QString folder() const { return m_ws->path(); }
    void write(const QString &name, const QByteArray &bytes) { QVERIFY(m_ws->write(name, bytes)); }
    // Serves the list at http://h/upd.txt and answers the check with its address and CRC.
    void serveList(UpdateSession &s, const QStringList &lines) {
        // The CRC covers the encoded bytes, as they travel and lie on disk, not the text lines.
        const QByteArray bytes = encodeLines(lines);
        m_down->files["http://h/upd.txt"] = bytes;
        s.checkReply("http://h/upd.txt}" + CrcText(bytes));
    }
    // Makes a list line and serves its package under the same name. Size and CRC both come from
    // the package, so line and download agree until a test changes m_down->files. The installed
    // CRC is "0"; with "$" as the local file the item is offered regardless.
    QString item(const QString &flags, const QString &local, const QString &name, const QByteArray &package) {
        const QString crc = CrcText(package);
        m_down->files["http://h/" + name] = package;
        return QStringList{flags, local, "0", "http://h/" + name, name, QString::number(package.size()), crc}
            .join(u'}');
    }
    std::unique_ptr<TestWorkspace> m_ws;
    std::shared_ptr<FakeDownloader> m_down;
};

// A new downloader for each test or row: recorded requests, served files and hold all start fresh.
void TestUpdateSession::init() {
    m_ws = std::make_unique<TestWorkspace>();
    m_down = std::make_shared<FakeDownloader>();
}

void TestUpdateSession::checkReply_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("fetches");
    QTest::newRow("cannot update") << "No"
                                   << "当前版本不能使用自动更新，请访问官网重新下载最新版本！" << false;
    QTest::newRow("nothing") << "0"
                             << "当前版本无需更新！" << false;
    // The reply is the list's address and its CRC, separated by "}". Only this form starts a
    // fetch.
    QTest::newRow("list") << "http://h/upd.txt}12345678"
                          << "正在下载更新信息！" << true;
}

void TestUpdateSession::checkReply() {
    QFETCH(QString, payload);
    QFETCH(QString, status);
    QFETCH(bool, fetches);
    // Holding the fetch keeps the session at its first step, so the row judges the reply alone.
    m_down->hold = true;
    UpdateSession s(folder(), m_down.get());
    QSignalSpy statuses(&s, &UpdateSession::status);
    s.checkReply(payload);
    // value(0) on an empty spy gives an empty value, so a missing signal fails the comparison
    // instead of crashing.
    QCOMPARE(statuses.value(0).value(0).toString(), status);
    QCOMPARE(m_down->requests.size(), fetches ? 1 : 0);
    if (fetches)
        QCOMPARE(m_down->requests[0].target, folder() + "update/upd.txt");
}

void TestUpdateSession::listAlreadyPresentIsNotFetched() {
    const QByteArray list = encodeLines({"1}$}0}http://h/a}甲}1}AAAAAAAA"});
    write("update/upd.txt", list);
    UpdateSession s(folder(), m_down.get());
    QSignalSpy offers(&s, &UpdateSession::offersReady);
    s.checkReply("http://h/upd.txt}" + CrcText(list));
    // No waiting is needed: with a matching file on disk the offers are announced before
    // checkReply returns.
    QCOMPARE(offers.size(), 1);
    QVERIFY(m_down->requests.isEmpty());
    // The size is rounded up, so one byte shows as 1KB.
    QCOMPARE(s.offered().value(0).entryText(), QString("1:甲 1KB（必选）"));
}

void TestUpdateSession::listWithWrongCrc() {
    UpdateSession s(folder(), m_down.get());
    QSignalSpy statuses(&s, &UpdateSession::status);
    m_down->files["http://h/upd.txt"] = encodeLines({"1}$}0}u}n}1}AAAAAAAA"});
    s.checkReply("http://h/upd.txt}0BADC0DE");
    // last() needs at least one entry; the "downloading the list" status sent by checkReply
    // provides it before this line runs.
    QTRY_COMPARE(statuses.last()[0].toString(), QString("获取升级文件失败，请稍候重试！"));
    QVERIFY(s.offered().isEmpty());
}

void TestUpdateSession::damagedListInstallsNothing_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("status");
    QTest::newRow("damaged") << QStringList{"1}$}0}u}n}AAAAAAAA"} << "更新列表无法识别，未进行任何更新！";
    // The path stands in the script section of a well-formed item. One such line rejects the whole
    // list, not just that item.
    QTest::newRow("path outside") << QStringList{"1}$}0}u}n}1}AAAAAAAA", "<1>", "3|$a|$..\\..\\b", "</>"}
                                  << "更新列表中有程序目录以外的路径，未进行任何更新！";
}

void TestUpdateSession::damagedListInstallsNothing() {
    QFETCH(QStringList, lines);
    QFETCH(QString, status);
    UpdateSession s(folder(), m_down.get());
    QSignalSpy statuses(&s, &UpdateSession::status);
    QSignalSpy offers(&s, &UpdateSession::offersReady);
    serveList(s, lines);
    QTRY_COMPARE(statuses.last()[0].toString(), status);
    // Reading offers after the final status makes sure they were not announced earlier on the way.
    QVERIFY(offers.isEmpty());
}

void TestUpdateSession::nothingOfferedRecordsTheList() {
    write("update/vs.ini", "4\r\n");
    write("a.dll", "v2");
    UpdateSession s(folder(), m_down.get());
    QSignalSpy nothing(&s, &UpdateSession::nothingToUpdate);
    // The installed CRC is that of the a.dll just written, so the item is not offered although it
    // is flagged as required.
    const QStringList lines = {"1}$a.dll}" + CrcText("v2") + "}u}n}1}AAAAAAAA"};
    serveList(s, lines);
    QTRY_COMPARE(nothing.size(), 1);
    // The second line becomes the CRC of the list itself, and the version number 4 stays.
    QCOMPARE(readTextLines(folder() + "update/vs.ini"), QStringList({"4", CrcText(encodeLines(lines))}));
}

// Two required items and an optional one left unchecked; one package already here.
void TestUpdateSession::downloadsChosenAndBuildsScript() {
    const QByteArray p1("package one"), p2("package two, longer"), p3("three");
    // Stored under the name the session looks for, its CRC plus ".upd", so p2 counts as already
    // fetched.
    write("update/" + CrcText(p2) + ".upd", p2);
    UpdateSession s(folder(), m_down.get());
    QSignalSpy offers(&s, &UpdateSession::offersReady);
    QSignalSpy scripts(&s, &UpdateSession::scriptReady);
    QSignalSpy bars(&s, &UpdateSession::barWidth);
    // Items take the numbers 1 to 3 from their lines, and the sections <1> to <3> belong to them.
    // p3 is served too, so a wrong request for it would succeed and be caught by the count below.
    serveList(s, {item("1", "$", "p1", p1), item("1", "$", "p2", p2), item("0", "$", "p3", p3), "<0>",
                  "5|$update", "</>", "<1>", "4|$one", "</>", "<2>", "4|$two", "</>", "<3>", "4|$three",
                  "</>", "<->", "0|2", "</>"});
    QTRY_COMPARE(offers.size(), 1);
    QCOMPARE(s.offered().size(), 3);
    QVERIFY(s.isRequired(1) && s.isRequired(2) && !s.isRequired(3));
    // Forgets the request for the list, leaving the package downloads to be counted.
    m_down->requests.clear();
    s.startDownload({1, 2});
    // Only what is still to be fetched counts: the 11 bytes of p1, not the 19 of p2.
    QCOMPARE(s.totalBytes(), qint64(p1.size()));
    QTRY_COMPARE(scripts.size(), 1);
    QCOMPARE(m_down->requests.size(), 1);
    QCOMPARE(m_down->requests[0].url, QString("http://h/p1"));
    // 400 is the full bar, the width of Shape1 in the window.
    QCOMPARE(bars.last()[0].toInt(), 400);
    // p2's line is in the script although nothing was downloaded for it, while the unchecked p3
    // adds nothing.
    QCOMPARE(scripts[0][0].toStringList(), QStringList({"5|$update", "4|$one", "4|$two", "0|2"}));
}

void TestUpdateSession::damagedPackageIsDeleted() {
    UpdateSession s(folder(), m_down.get());
    QSignalSpy offers(&s, &UpdateSession::offersReady);
    QSignalSpy scripts(&s, &UpdateSession::scriptReady);
    QSignalSpy statuses(&s, &UpdateSession::status);
    serveList(s, {item("1", "$", "p1", "good bytes")});
    QTRY_COMPARE(offers.size(), 1);
    // Swapped after the list was read, and also ten bytes long, so the size still fits and the CRC
    // alone can tell the difference.
    m_down->files["http://h/p1"] = "bad bytes!";
    s.startDownload({1});
    QTRY_COMPARE(statuses.last()[0].toString(), QString("校验文件出错，请稍后重试！"));
    QVERIFY(scripts.isEmpty());
    // A bad file left under this name would stand where the session looks for packages it already
    // has.
    QVERIFY(!QFile::exists(UpdateSession::packagePath(folder(), CrcText("good bytes"))));
}

void TestUpdateSession::stopEndsAsFailure() {
    UpdateSession s(folder(), m_down.get());
    QSignalSpy offers(&s, &UpdateSession::offersReady);
    QSignalSpy failed(&s, &UpdateSession::downloadFailed);
    QSignalSpy statuses(&s, &UpdateSession::status);
    serveList(s, {item("1", "$", "p1", "bytes")});
    QTRY_COMPARE(offers.size(), 1);
    // Set after the offers have arrived, because the list comes through the same downloader and
    // would be held as well.
    m_down->hold = true;
    s.startDownload({1});
    QVERIFY(s.downloading());
    s.stopDownload();
    QCOMPARE(m_down->cancelCalls, 1);
    // Stopping reports the failure before stopDownload returns, with the same text as a broken
    // download.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(statuses.last()[0].toString(), QString("下载文件出错，请稍后重试！"));
}

void TestUpdateSession::speedText_data() {
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    // 500 bytes in one second is under 1 KB, so the speed shows as 0. No time can be worked out
    // from that, hence "-:--".
    QTest::newRow("nothing yet") << qint64(500) << qint64(10000) << 1
                                 << "正在下载文件...5/100 速度：0KB/秒（0:01/-:--）";
    // 10240 bytes in 2 seconds is 5 KB per second; the remaining 92160 bytes need 18 seconds at
    // that speed.
    QTest::newRow("seconds") << qint64(10240) << qint64(102400) << 2
                             << "正在下载文件...10/100 速度：5KB/秒（0:02/0:18）";
    // 125 of 375 KB is 33.3 percent, cut to 33. At 1 KB per second the remaining 250 KB take 250
    // seconds, 4:10, and the 125 seconds passed show as 2:05.
    QTest::newRow("minutes") << qint64(1024 * 125) << qint64(1024 * 375) << 125
                             << "正在下载文件...33/100 速度：1KB/秒（2:05/4:10）";
}

void TestUpdateSession::speedText() {
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(UpdateSession::speedText(done, total, seconds), text);
}

QTEST_MAIN(TestUpdateSession)
#include "tst_updatesession.moc"
