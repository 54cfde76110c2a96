// The client's sync procedures on a temporary workspace with the transport replaced by recorders:
// the rebuild, the cloud check reply and the download queue, and the upload state machine.

#include "shell/syncconflicts.h"
#include "shell/synccontroller.h"
#include "shell/syncformat.h"
#include "shop/postjournal.h"
#include "shop/shopmodel.h"
#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/filebatch.h"
#include "storage/textfile.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

namespace {

// Used both to seal the test records and as the session's data key; the two must agree or the
// controller could not open the snapshot lines.
const QString kKey = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");

// product("AAAAAAAA", "a") gives "0|AAAAAAAA|a|1|2|||bob||": the item number stands between the
// first two bars.
QString product(const QString &item, const QString &name) {
    return QStringLiteral("0|") + item + QStringLiteral("|") + name + QStringLiteral("|1|2|||bob||");
}

// Makes one snapshot line: the record's key in clear, then the record in ANSI, sealed. The key is
// repeated inside the sealed part.
QString sealedLine(const QString &key, const QString &record) {
    return key + QString::fromLatin1(SealData(kKey.toLatin1(), ansi::fromUnicode(record)));
}

// An acknowledgement is the number of lines still to come, as 16 bits with the low byte first:
// ackOf(2) is the bytes 02 00 on every machine.
QByteArray ackOf(int r) {
    QByteArray p(2, '\0');
    qToLittleEndian<quint16>(static_cast<quint16>(r), p.data());
    return p;
}

// One call of the line sender that makeController installs, kept with its arguments.
struct SentLine {
    QString text;
    // The byte the service handed out in its grant, repeated with every line.
    int slot;
    // Counts the line itself: the first of three lines goes out with 3, the last with 1.
    int remaining;
};

} // namespace

// Works on real files in a temporary folder, while the senders only record what they are given.
// The tests play the service by calling checkReply, requestDone, grant and acknowledge themselves.
class TestSyncClient : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void lostChangesNamed_data();
    void lostChangesNamed();
    void downloadTellsWhatLost();
    void uploadAsksWhatWasLeftOut();

    void rebuildFromSnapshotsAndPending();
    void rebuildPendingOrUpdateFile_data();
    void rebuildPendingOrUpdateFile();
    void rebuildHidesSetsWithoutRight();
    void checkAllEqualFetchesNothing();
    void checkIgnoredWhileDownloading();
    void downloadsRewriteSnapshotAndStock();
    void failedDownloadOverwritesNothing_data();
    void failedDownloadOverwritesNothing();
    void uploadedLinesThatCannotBeEmptiedAreNotReplayed();
    void rebuildSkipsRecordsWithoutItemNumber();
    void stockDownloadFinishesAPostingFirst();

    void uploadThreeLines();
    void uploadResendAndGiveUp();
    void uploadRefusedOrNothingToSend();
    void uploadsGatherInUpdateFile();
    void unansweredRequestFails_data();
    void unansweredRequestFails();
    void answerOrTransferKeepsFailureAway_data();
    void answerOrTransferKeepsFailureAway();

private:
    void makeController();
    QString path(const QString &rel) const { return m_dir->path() + u'/' + rel; }

    // The declaration order matters: the controller gets a plain pointer to the shop, and the shop
    // works in the folder, so they must go in the reverse order.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ShopModel> m_shop;
    std::unique_ptr<SyncController> m_sync;
    // What the recorders received, in order: check texts, addresses to fetch, upload start texts
    // and status lines.
    QStringList m_checks, m_fetches, m_starts, m_statuses;
    QList<SentLine> m_lines;
};

// Builds a new workspace for each test: empty change files, a stock of version zero and a user
// with all the rights the tests need. Tests that need other rights or files change them afterwards
// and then rebuild.
void TestSyncClient::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    // Snapshots are kept in "cloud" and backups of replaced files in "bf".
    for (const char *d : {"cloud", "bf"})
        QDir(m_dir->path()).mkpath(QString::fromLatin1(d));
    saveTextFile(path("stock.data"), {"000000000000000000"});
    saveTextFile(path("update.upd"), {});
    saveTextFile(path("up.upd"), {});
    m_shop = std::make_unique<ShopModel>(m_dir->path() + u'/');
    m_shop->session().merchant = "10001";
    m_shop->session().workAccount = "alice";
    // The tests below take away the second value to hide the orders and the last one to refuse
    // stock changes.
    m_shop->session().rights = {3, 3, 3, 1};
    m_shop->session().dataKey = kKey;
    m_shop->session().sessionSecret = "SECRET88";
    // The sets the client keeps in step. In these tests set a holds orders, c is the stock and d
    // the products.
    m_shop->session().cloudFileNames = "a,b,c,d,";
    // Qt Test runs all functions on one object, so the recorders would otherwise still hold the
    // entries of the test before.
    for (QStringList *l : {&m_checks, &m_fetches, &m_starts, &m_statuses})
        l->clear();
    m_shop->setStock({"000000000000000000"});
    m_lines.clear();
    makeController();
}

// The controller goes before the shop it points to, and the folder goes last, after the objects
// that work with its files.
void TestSyncClient::cleanup() {
    m_sync.reset();
    m_shop.reset();
    m_dir.reset();
}

// The senders return true, which tells the controller that the request went out; the answer must
// then come from the test or the wait runs out.
void TestSyncClient::makeController() {
    m_sync = std::make_unique<SyncController>(m_shop.get());
    m_sync->setCheckSender([this](const QString &t) {
        m_checks << t;
        return true;
    });
    m_sync->setFetcher([this](const QString &url) { m_fetches << url; });
    // A fixed token makes the upload texts predictable; a finished upload replaces it by a new
    // one.
    m_sync->upload()->setTransferToken("ABCD1234");
    // The first function takes the request to start an upload, the second sends one change line.
    m_sync->upload()->setLink({[this](const QString &t) {
                                   m_starts << t;
                                   return true;
                               },
                               [this](const QString &t, quint8 slot, quint16 remaining) {
                                   m_lines.append({t, slot, remaining});
                                   return true;
                               }});
    connect(m_sync.get(), &SyncController::statusChanged, this,
            [this](const QString &s) { m_statuses << s; });
}

void TestSyncClient::rebuildFromSnapshotsAndPending() {
    // The records stand in the wrong order, C before A, and the rebuilt list must still come out
    // sorted by item number.
    saveTextFile(path("cloud/10001_d.dt"), {"1111111111", sealedLine("CCCCCCCC", product("CCCCCCCC", "c")),
                                            sealedLine("AAAAAAAA", product("AAAAAAAA", "a"))});
    saveTextFile(path("cloud/10001_a.dt"), {"2222222222", sealedLine("K1111111", "K1111111}1}x")});
    // The last ten digits of the first stock line are the version of set c; the eight before them
    // are not part of it.
    saveTextFile(path("stock.data"), {"000000003333333333", "AAAAAAAA4"});
    // A change line is an operation digit, an eight-character key and the record, with the account
    // and "&" before the record for products. Here 0 adds product B, 5 removes the order found in
    // snapshot a, and 6 adds a supplier.
    m_shop->setPending({"0BBBBBBBBalice&" + product("BBBBBBBB", "b"), "5K1111111", "6S1111111S1111111}s"});
    m_sync->Button16Click();
    QCOMPARE(m_shop->products(),
             QStringList({product("AAAAAAAA", "a"), product("BBBBBBBB", "b"), product("CCCCCCCC", "c")}));
    QCOMPARE(m_shop->orders(), QStringList{});
    QCOMPARE(m_shop->suppliers(), QStringList{"S1111111}s"});
    // Set b has no snapshot file and so counts as version zero. Sets a and d take theirs from the
    // first line of their files.
    QCOMPARE(m_sync->localVersions(), QStringLiteral("a-2222222222,b-0000000000,c-3333333333,d-1111111111,"));

    m_sync->Button9Click();
    QCOMPARE(m_checks, QStringList{"10001a,b,c,d,"});
    // With the account "0" the button sends no check, so the count stays at one.
    m_shop->session().workAccount = "0";
    m_sync->Button9Click();
    QCOMPARE(m_checks.size(), 1);
}

// uploaded goes to update.upd and pending to up.upd and the model. Operation 3 adds an order and 4
// changes one; expected is the order list after the rebuild.
void TestSyncClient::rebuildPendingOrUpdateFile_data() {
    QTest::addColumn<QStringList>("uploaded");
    QTest::addColumn<QStringList>("pending");
    QTest::addColumn<QStringList>("expected");
    const QStringList added{"3K3333333K3333333}u"};
    // Uploaded lines the snapshot does not hold yet stay visible under newer edits.
    QTest::newRow("update.upd, then pending lines")
        << added << QStringList{"3K2222222K2222222}p"} << QStringList{"K3333333}u", "K2222222}p"};
    // An order changed and changed back after its upload: the edit equals the end of update.upd and is
    // still an edit to send.
    QTest::newRow("edit equal to the last upload stays pending")
        << added + QStringList{"4K3333333K3333333}v"} << QStringList{"4K3333333K3333333}v"}
        << QStringList{"K3333333}v"};
    QTest::newRow("no pending: update.upd") << added << QStringList{} << QStringList{"K3333333}u"};
}

void TestSyncClient::rebuildPendingOrUpdateFile() {
    QFETCH(QStringList, uploaded);
    QFETCH(QStringList, pending);
    saveTextFile(path("update.upd"), uploaded);
    saveTextFile(path("up.upd"), pending);
    // Given to the model as well as written to up.upd, so that both agree before the rebuild; the
    // last check asks that they still agree after it.
    m_shop->setPending(pending);
    m_sync->Button16Click();
    QTEST(m_shop->orders(), "expected");
    // The rebuild applies the pending lines to the lists but must not use them up: they are still
    // to be uploaded.
    QCOMPARE(m_shop->pending(), pending);
    QCOMPARE(readTextLines(path("up.upd")), m_shop->pending());
}

void TestSyncClient::rebuildHidesSetsWithoutRight() {
    m_shop->session().rights = {3, 0, 3, 1};
    saveTextFile(path("cloud/10001_a.dt"), {"2222222222", sealedLine("K1111111", "K1111111}1}x")});
    m_sync->Button16Click();
    QCOMPARE(m_shop->orders(), QStringList{});
    // The set is also missing from the versions, not just from the order list.
    QCOMPARE(m_sync->localVersions(), QStringLiteral("b-0000000000,c-0000000000,d-0000000000,"));
}

void TestSyncClient::checkAllEqualFetchesNothing() {
    m_sync->Button16Click();
    // A check reply is the address of the files, "|", and then each set with its version. All
    // versions here equal the local zeros, so there is nothing to fetch.
    m_sync->checkReply("http://h/cloud/|a-0000000000,b-0000000000,c-0000000000,d-0000000000,");
    QVERIFY(m_fetches.isEmpty());
    QCOMPARE(m_statuses.last(), QStringLiteral("同步状态：本地数据与云数据一致！"));
}

void TestSyncClient::checkIgnoredWhileDownloading() {
    m_sync->Button16Click();
    m_sync->checkReply("http://h/cloud/|a-0000000000,d-0101010101,");
    // Would add set a to the queue if it were taken. A reply that arrives during a download is
    // dropped whole.
    m_sync->checkReply("http://h/cloud/|a-0202020202,d-0101010101,");
    QCOMPARE(m_fetches, QStringList{"http://h/cloud/10001_d.txt?new"});
    // The set being fetched stays in the queue until its body has arrived.
    QCOMPARE(m_sync->downloadQueue().size(), 1);
}

void TestSyncClient::downloadsRewriteSnapshotAndStock() {
    saveTextFile(path("cloud/10001_d.dt"),
                 {"1111111111", sealedLine("AAAAAAAA", product("AAAAAAAA", "old"))});
    // A line uploaded earlier; the download has to clear it away once the new snapshots are in
    // place.
    saveTextFile(path("update.upd"), {"8S9999999"});
    m_sync->Button16Click();
    QSignalSpy uploadButton(m_sync.get(), &SyncController::uploadButtonEnabled);
    // Two sets differ, c and d. They are fetched one after the other in the order of the reply,
    // and the status counts those still to come.
    m_sync->checkReply("http://h/cloud/|a-0000000000,b-0000000000,c-0505050505,d-0606060606,");
    QCOMPARE(m_fetches, QStringList{"http://h/cloud/10001_c.txt?new"});
    QCOMPARE(m_statuses.last(), QStringLiteral("同步状态：正在下载 2 ..."));
    // Uploading is blocked for the length of the download and allowed again at its end.
    QCOMPARE(uploadButton.takeFirst().value(0).toBool(), false);

    // The stock body: two entries each followed by "|", then text that is dropped.
    m_sync->requestDone(true, "AAAAAAAA5|BBBBBBBB7|junk");
    QCOMPARE(m_fetches.last(), QStringLiteral("http://h/cloud/10001_d.txt?new"));
    QCOMPARE(m_statuses.last(), QStringLiteral("同步状态：正在下载 1 ..."));
    // Nothing is written before the last set has arrived.
    QCOMPARE(readTextLines(path("stock.data")), QStringList{"000000000000000000"});

    // The body's own first line, 9999999999, is not kept: the saved snapshot begins with
    // 0606060606, the version named in the check reply.
    const QByteArray body =
        ("9999999999\r\n" + sealedLine("BBBBBBBB", product("BBBBBBBB", "new")) + "\r\n").toLatin1();
    // Who shows the stock and the products learns of the download from the shop model.
    QSignalSpy stockShown(m_shop.get(), &ShopModel::stockChanged),
        productsShown(m_shop.get(), &ShopModel::productsReset);
    // The last body starts the writing of all sets together, stock included.
    m_sync->requestDone(true, body);
    QVERIFY(!stockShown.isEmpty());
    QVERIFY(!productsShown.isEmpty());
    QCOMPARE(readTextLines(path("stock.data")),
             QStringList({"000000000505050505", "AAAAAAAA5", "BBBBBBBB7"}));
    QCOMPARE(m_shop->stock(), readTextLines(path("stock.data")));
    QCOMPARE(QDir(path("bf")).entryList({"stock_*.data"}).size(), 1);
    // stock.base holds the downloaded entries under the bare ten-digit version, without the eight
    // digits that stand before it in stock.data.
    QCOMPARE(readTextLines(path("stock.base")), QStringList({"0505050505", "AAAAAAAA5", "BBBBBBBB7"}));
    QCOMPARE(readTextLines(path("cloud/10001_d.dt")).value(0), QStringLiteral("0606060606"));
    // The replaced snapshot is kept as one backup, like the old stock file above.
    QCOMPARE(QDir(path("bf")).entryList({"10001_d_*.dt"}).size(), 1);
    QCOMPARE(m_statuses.last(), QStringLiteral("同步状态：下载完成，信息已更新！"));
    QCOMPARE(uploadButton.takeLast().value(0).toBool(), true);
    // The new snapshots stand for these lines now; left in place they would be applied again at
    // each rebuild.
    QCOMPARE(readTextLines(path("update.upd")), QStringList{});
    // The snapshot replaces the set as a whole: product A is not in it and disappears from the
    // list.
    QCOMPARE(m_shop->products(), QStringList{product("BBBBBBBB", "new")});
    QCOMPARE(m_sync->localVersions(), QStringLiteral("a-0000000000,b-0000000000,c-0505050505,d-0606060606,"));
}

void TestSyncClient::failedDownloadOverwritesNothing_data() {
    QTest::addColumn<QString>("set");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("stock, transfer error") << "c" << false << QByteArray();
    QTest::newRow("snapshot, transfer error") << "d" << false << QByteArray("0000000000\r\n");
    // A transfer reported as successful still fails when it brings no text, since an empty
    // snapshot would wipe out the set.
    QTest::newRow("snapshot, empty body") << "d" << true << QByteArray();
    // A set name becomes part of a file name: one the file system cannot take must not leave the
    // download's journal behind.
    QTest::newRow("snapshot, control character in its name")
        << QStringLiteral("d\u0001") << true << QByteArray("0000000000\r\n");
    QTest::newRow("snapshot, space in its name") << "d e" << true << QByteArray("0000000000\r\n");
    QTest::newRow("snapshot, name longer than a file name")
        << QString(300, u'd') << true << QByteArray("0000000000\r\n");
}

// Each case must leave both files as they were, byte for byte, end the download and leave no
// journal.
void TestSyncClient::failedDownloadOverwritesNothing() {
    QFETCH(QString, set);
    QFETCH(bool, ok);
    QFETCH(QByteArray, body);
    saveTextFile(path("stock.data"), {"000000001111111111", "AAAAAAAA1"});
    saveTextFile(path("cloud/10001_d.dt"), {"1111111111", sealedLine("AAAAAAAA", product("AAAAAAAA", "a"))});
    QFile s(path("stock.data")), d(path("cloud/10001_d.dt"));
    QVERIFY(s.open(QIODevice::ReadOnly) && d.open(QIODevice::ReadOnly));
    const QByteArray stock = s.readAll(), snap = d.readAll();
    // Closed before the controller starts, because on Windows an open handle can keep a file from
    // being replaced.
    s.close();
    d.close();
    m_sync->Button16Click();
    // The version differs from the local one, or the set is unknown here, so the set is fetched in
    // every case.
    m_sync->checkReply(("http://h/cloud/|" + set + "-0707070707,").toLatin1());
    m_sync->requestDone(ok, body);
    QVERIFY(s.open(QIODevice::ReadOnly) && d.open(QIODevice::ReadOnly));
    QCOMPARE(s.readAll(), stock);
    QCOMPARE(d.readAll(), snap);
    QVERIFY(!m_sync->downloading());
    // A journal left here would be carried out at the next start, and files the user was told are
    // untouched would change after all.
    QVERIFY(!QFile::exists(FileBatch::journalPath(m_dir->path() + u'/')));
    QCOMPARE(m_statuses.last(), QStringLiteral("同步状态：下载失败，本地数据未被覆盖，请检查网络连接！"));
}

// Follows one upload from the button to the cleared change list. Each acknowledgement names the
// lines left, and only the expected number sends the next line.
void TestSyncClient::uploadThreeLines() {
    m_shop->setPending({"0AAAAAAAAalice&" + product("AAAAAAAA", "a"), "5K1111111", "8S1111111"});
    saveTextFile(path("up.upd"), m_shop->pending());
    SyncUpload *u = m_sync->upload();
    u->Button8Click();
    // Merchant 10001, the session secret SECRET88, the transfer token ABCD1234 and the number of
    // lines, 3, with nothing between them.
    QCOMPARE(m_starts, QStringList{"10001SECRET88ABCD12343"});
    // The single byte is the slot for this upload; zero would be a refusal.
    u->grant(QByteArray(1, 7));
    QVERIFY(u->running());
    QCOMPARE(m_statuses.last(), QStringLiteral("同步状态：连接成功，开始上传..."));
    QCOMPARE(m_lines.size(), 1);
    QCOMPARE(m_lines[0].slot, 7);
    QCOMPARE(m_lines[0].remaining, 3);
    QVERIFY(m_lines[0].text.startsWith("10001ABCD12340AAAAAAAAalice&"));
    // The clear part is 28 characters long: merchant 5, token 8, operation 1, key 8 and "alice&"
    // 6. What follows is the sealed record.
    QCOMPARE(ansi::toUnicode(OpenData(kKey.toLatin1(), m_lines[0].text.mid(28).toLatin1())),
             product("AAAAAAAA", "a"));

    // Two lines are left after the first, so the second is sent. The number 2 is then used up, and
    // a 0 is refused while 1 is expected.
    u->acknowledge(ackOf(2));
    u->acknowledge(ackOf(2)); // the same count twice moves on once
    u->acknowledge(ackOf(0)); // out of turn
    QCOMPARE(m_lines.size(), 2);
    QCOMPARE(m_lines[1].text, QStringLiteral("10001ABCD12345K1111111"));
    QCOMPARE(m_lines[1].remaining, 2);
    QCOMPARE(m_statuses.last(), QStringLiteral("同步状态：正在上传：1/3..."));

    u->acknowledge(ackOf(1));
    QCOMPARE(m_lines.size(), 3);
    // This line has the session secret between the token and the change; the removal of the order
    // before it went without.
    QCOMPARE(m_lines[2].text, QStringLiteral("10603WHFM5028RDYEVU042T0447482"));
    QCOMPARE(m_lines[2].remaining, 1);
    QVERIFY(u->running());

    // Copied before the last acknowledgement, which empties the model's list.
    const QStringList sent = m_shop->pending();
    QSignalSpy count(m_shop.get(), &ShopModel::pendingChanged);
    u->acknowledge(ackOf(0));
    QCOMPARE(count.size(), 1);
    QCOMPARE(count[0][0].toLongLong(), 0);
    QVERIFY(!u->running());
    // A timer still running would go on sending lines of a finished upload.
    QVERIFY(!u->Timer1->isActive());
    QCOMPARE(m_statuses.last(), QStringLiteral("同步状态：上传完成！"));
    QVERIFY(m_shop->pending().isEmpty());
    QCOMPARE(readTextLines(path("up.upd")), QStringList{});
    // The uploaded lines move to update.upd, so that they stay visible in a rebuild until a
    // download brings them back in a snapshot.
    QCOMPARE(readTextLines(path("update.upd")), sent);
    const QStringList backups = QDir(path("bf")).entryList({"up_*.upd"});
    QCOMPARE(backups.size(), 1);
    QCOMPARE(readTextLines(path("bf/") + backups[0]), sent);
    // The next upload must not run under the token of this one.
    QVERIFY(u->transferToken() != QStringLiteral("ABCD1234"));
    QCOMPARE(u->transferToken().size(), 8);
}

void TestSyncClient::uploadResendAndGiveUp() {
    // Two lines: the first is acknowledged at once, the second never, so the timer has only the
    // second to repeat.
    m_shop->setPending({"5K1111111", "5K2222222"});
    SyncUpload *u = m_sync->upload();
    u->Button8Click();
    u->grant(QByteArray(1, 3));
    u->acknowledge(ackOf(1));
    QCOMPARE(m_lines.size(), 2);
    for (int tick = 1; tick <= 3; ++tick)
        u->Timer1Timer();
    QCOMPARE(m_lines.size(), 2);
    // Three ticks pass in silence, then each tick from the fourth to the ninth sends the line
    // again: after tick 4 there are three entries, after tick 9 eight.
    for (int tick = 4; tick <= 9; ++tick) {
        u->Timer1Timer();
        QCOMPARE(m_lines.size(), tick - 1);
        QCOMPARE(m_lines.last().remaining, 1);
        QCOMPARE(m_lines.last().text, m_lines[1].text);
    }
    // The tenth tick gives up instead of sending.
    u->Timer1Timer();
    QCOMPARE(m_lines.size(), 8);
    QVERIFY(!u->running());
    QCOMPARE(m_statuses.last(), QStringLiteral("同步状态：请求失败，请检查网络连接！"));
    // The first line is kept too, although it was acknowledged: the list is cleared only when the
    // whole upload is complete.
    QCOMPARE(m_shop->pending(), QStringList({"5K1111111", "5K2222222"}));
    // A late acknowledgement after the give-up changes nothing.
    u->acknowledge(ackOf(0));
    QCOMPARE(m_shop->pending().size(), 2);
}

void TestSyncClient::uploadRefusedOrNothingToSend() {
    QSignalSpy messages(m_sync.get(), &SyncController::message);
    SyncUpload *u = m_sync->upload();
    m_shop->setPending({"5K1111111"});
    u->Button8Click();
    // A slot of zero means that the service has no room: the user gets a message and no line is
    // sent.
    u->grant(QByteArray(1, 0));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0][0].toString(), QStringLiteral("服务器繁忙，请稍候重试或与客服联系！"));
    QVERIFY(!u->running());

    // An old stock line of a user without stock right: nothing is left to send.
    m_shop->session().rights = {3, 3, 3, 0};
    // Operation 9 is a stock change. Without the right it is removed before the start, and since
    // the list is then empty no start is requested.
    m_shop->setPending({"9AAAAAAAA1|"});
    m_starts.clear();
    u->Button8Click();
    QVERIFY(m_shop->pending().isEmpty());
    QVERIFY(m_starts.isEmpty());
}

void TestSyncClient::uploadsGatherInUpdateFile() {
    // update.upd holds what was uploaded since the last download; a new upload adds to it.
    saveTextFile(path("update.upd"), {"3K1111111K1111111}first"});
    m_shop->setPending({"6S2222222S2222222}second"});
    SyncUpload *u = m_sync->upload();
    u->Button8Click();
    u->grant(QByteArray(1, 5));
    u->acknowledge(ackOf(0));
    // The new line is added behind the earlier one, because the file is applied from top to bottom
    // in a rebuild.
    QCOMPARE(readTextLines(path("update.upd")),
             QStringList({"3K1111111K1111111}first", "6S2222222S2222222}second"}));
    // The backup holds this upload alone and not the whole of update.upd.
    const QStringList backups = QDir(path("bf")).entryList({"up_*.upd"});
    QCOMPARE(backups.size(), 1);
    QCOMPARE(readTextLines(path("bf/") + backups[0]), QStringList{"6S2222222S2222222}second"});
    // The pending list is empty now, so both records can only come from update.upd.
    m_sync->Button16Click();
    QCOMPARE(m_shop->orders(), QStringList{"K1111111}first"});
    QCOMPARE(m_shop->suppliers(), QStringList{"S2222222}second"});
}

void TestSyncClient::unansweredRequestFails_data() {
    QTest::addColumn<bool>("upload");
    QTest::newRow("cloud check") << false;
    QTest::newRow("upload start") << true;
}

void TestSyncClient::unansweredRequestFails() {
    QFETCH(bool, upload);
    m_shop->setPending({"5K1111111"});
    // Short enough for a test to wait out, but longer than the calls in between take.
    m_sync->setReplyTimeout(50);
    m_sync->Button16Click();
    // The spies are set up after the rebuild so that its own signals are not counted below.
    QSignalSpy bar(m_sync.get(), &SyncController::progressChanged);
    QSignalSpy uploadButton(m_sync.get(), &SyncController::uploadButtonEnabled);
    QSignalSpy updateButton(m_sync.get(), &SyncController::updateButtonEnabled);
    if (upload)
        m_sync->upload()->Button8Click();
    else
        m_sync->Button9Click();
    QCOMPARE(upload ? m_starts.size() : m_checks.size(), 1);
    // The status arrives through a timer, so it is waited for. value() gives an empty string while
    // the list is empty, where last() would not be allowed.
    QTRY_COMPARE(m_statuses.value(m_statuses.size() - 1),
                 QStringLiteral("同步状态：请求失败，请检查网络连接！"));
    // One signal each: the failure removes the progress bar and allows both buttons again, once.
    QCOMPARE(bar.size(), 1);
    QCOMPARE(bar[0][0].value<TaskProgress>(), TaskProgress::none());
    QCOMPARE(uploadButton.size(), 1);
    QVERIFY(uploadButton[0][0].toBool());
    QCOMPARE(updateButton.size(), 1);
    QVERIFY(updateButton[0][0].toBool());
    // An unanswered start loses nothing: the line is still there for the next try.
    QCOMPARE(m_shop->pending(), QStringList{"5K1111111"});
    QVERIFY(!m_sync->upload()->running());
}

void TestSyncClient::answerOrTransferKeepsFailureAway_data() {
    QTest::addColumn<QString>("step");
    QTest::newRow("check answered") << "check answered";
    QTest::newRow("start granted") << "start granted";
    QTest::newRow("download begun while the start waits") << "download begun";
}

// In each case something ends the wait before the 50 ms are over, and the failure status must then
// stay away.
void TestSyncClient::answerOrTransferKeepsFailureAway() {
    QFETCH(QString, step);
    m_shop->setPending({"5K1111111"});
    m_sync->setReplyTimeout(50);
    m_sync->Button16Click();
    if (step == u"check answered") {
        m_sync->Button9Click();
        m_sync->checkReply("http://h/cloud/|a-0000000000,b-0000000000,c-0000000000,d-0000000000,");
    } else {
        // The start is left waiting for its grant; in the last case the check reply begins a
        // download meanwhile, whose status must not be replaced by the failure.
        m_sync->upload()->Button8Click();
        if (step == u"start granted")
            m_sync->upload()->grant(QByteArray(1, 4));
        else
            m_sync->checkReply("http://h/cloud/|d-0101010101,");
    }
    // Taken after the last step and compared for 300 ms, six times the reply timeout, so a timer
    // that was not stopped would have run out by then.
    const QString shown = m_statuses.last();
    // Nothing may come after the reply's own status, however long the wait.
    QVERIFY(!QTest::qWaitFor([&] { return m_statuses.last() != shown; }, 300));
}

void TestSyncClient::uploadedLinesThatCannotBeEmptiedAreNotReplayed() {
    // update.upd stands for lines the fresh snapshot already holds; here it cannot be emptied, so the
    // download is not taken up in this run and the next start finishes it.
    QFile::remove(path("update.upd"));
    // A folder that is not empty stands under the name of the file, so it can be neither written
    // as a file nor simply removed.
    QVERIFY(QDir(m_dir->path()).mkpath("update.upd/busy"));
    saveTextFile(path("update.upd/busy/x"), {"x"});
    m_shop->setPending({});
    m_sync->Button16Click();
    QSignalSpy messages(m_sync.get(), &SyncController::message);
    m_sync->checkReply("http://h/cloud/|a-0000000000,b-0000000000,c-0000000000,d-0606060606,");
    // The body itself is good; only the emptying of update.upd fails.
    m_sync->requestDone(
        true, ("9999999999\r\n" + sealedLine("BBBBBBBB", product("BBBBBBBB", "new")) + "\r\n").toLatin1());
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().value(0).toString().contains("重新启动"));
    QVERIFY(m_statuses.last().contains("下载失败"));
    // Here the journal has to stay, unlike after a failed transfer, because the work it describes
    // is still to be finished.
    QVERIFY(QFile::exists(FileBatch::journalPath(m_dir->path() + u'/')));
}

void TestSyncClient::rebuildSkipsRecordsWithoutItemNumber() {
    // A record or change line whose item number is not 8 of 0-9/A-F never reaches the product list.
    saveTextFile(path("cloud/10001_d.dt"), {"1111111111", sealedLine("AAAAAAAA", product("AAAAAAAA", "a")),
                                            sealedLine("../../xx", product("../../xx", "evil"))});
    // The bad key has the right length of eight; only its characters are wrong. The line after it
    // must still be applied.
    m_shop->setPending(
        {"0../../yybob&" + product("../../yy", "evil"), "0CCCCCCCCbob&" + product("CCCCCCCC", "c")});
    QSignalSpy messages(m_sync.get(), &SyncController::message);
    m_sync->Button16Click();
    QCOMPARE(m_shop->products(), QStringList({product("AAAAAAAA", "a"), product("CCCCCCCC", "c")}));
    // One message for the whole rebuild. Its count of 2 covers the snapshot record and the change
    // line together.
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().value(0).toString().contains("2"));
}

void TestSyncClient::stockDownloadFinishesAPostingFirst() {
    // A posting whose stock.data could not be written is finished before the download replaces the
    // file; otherwise finishing it later would write its older stock over the downloaded one.
    QFile(path("stock.db")).open(QIODevice::WriteOnly);
    BlockDatabase db;
    db.SetDbFile(path("stock.db"));
    // Only prepared here: the posting goes to the journal with the stock file it wants written,
    // while stock.db is still empty.
    const BlockDatabase::Prepared record =
        db.PrepareRecord(1, "1/x", "", {"AAAAAAAA}a}1}0}5}5"}, 240506090001);
    QVERIFY(PostingJournal(db, path("stock.data"))
                .write(record, encodeLines({"000000000000000000", "AAAAAAAA5"})));
    m_sync->Button16Click();
    // Only the stock set differs, so a single body completes the download.
    m_sync->checkReply("http://h/cloud/|a-0000000000,b-0000000000,c-0505050505,d-0000000000,");
    m_sync->requestDone(true, "AAAAAAAA7|");
    // The posting wanted 5 and the download says 7. The download is written last and wins.
    QCOMPARE(readTextLines(path("stock.data")), QStringList({"000000000505050505", "AAAAAAAA7"}));
    QVERIFY(!QFile::exists(path("stock.db.jnl")));
    // The database file was created empty, so its size shows that the posting was carried out and
    // not just discarded with its journal.
    QCOMPARE(QFileInfo(path("stock.db")).size(), 1024);
}

namespace {

// Every scarf is alike but for the price, so two of them differ exactly when their prices do.
QString scarf(const QString &price) {
    return "0|AAAAAAAA}围巾}" + price + "}http://a}bob/供货商}正常";
}

} // namespace

// uploaded holds the lines sent since the last download, pending those not sent yet, and the two
// lists what the lists hold now. An empty expected text means that no change counts as lost.
void TestSyncClient::lostChangesNamed_data() {
    QTest::addColumn<QStringList>("uploaded");
    QTest::addColumn<QStringList>("pending");
    QTest::addColumn<QStringList>("products");
    QTest::addColumn<QStringList>("orders");
    QTest::addColumn<QString>("expected");
    const QString changed = "1AAAAAAAAbob&" + scarf("8/20");
    QTest::newRow("came back as uploaded")
        << QStringList{changed} << QStringList{} << QStringList{scarf("8/20")} << QStringList{} << QString();
    // Sent 8/20 and got 9/30 back with no edit pending here, so someone else's change took the
    // place of ours.
    QTest::newRow("changed again by another workstation")
        << QStringList{changed} << QStringList{} << QStringList{scarf("9/30")} << QStringList{}
        << QStringLiteral("以下 1 个商品已被其他工作站修改，您的修改未保留：\nAAAAAAAA 围巾");
    // The product again differs from the uploaded line, but the pending line explains the
    // difference.
    QTest::newRow("changed again here since: not a loss")
        << QStringList{changed} << QStringList{"1AAAAAAAAbob&" + scarf("7/20")} << QStringList{scarf("7/20")}
        << QStringList{} << QString();
    QTest::newRow("deleted elsewhere")
        << QStringList{changed} << QStringList{} << QStringList{} << QStringList{}
        << QStringLiteral("以下 1 个商品的修改未被接受（商品已被删除）：\nAAAAAAAA 围巾");
    // Several lines for one key count as the last of them: the product is missing because it was
    // removed here.
    QTest::newRow("the last line counts: deleted here")
        << QStringList{changed, "2AAAAAAAAbob&"} << QStringList{} << QStringList{} << QStringList{}
        << QString();
    // The record comes back with y in place of x. An order is named by its number and customer,
    // not by its key K1111111.
    QTest::newRow("an order changed by another")
        << QStringList{"4K1111111K1111111}20270101000001}20270101}1||张三}x|}::}??}0?1"} << QStringList{}
        << QStringList{} << QStringList{"K1111111}20270101000001}20270101}1||张三}y|}::}??}0?1"}
        << QStringLiteral("以下 1 个订单已被其他工作站修改，您的修改未保留：\n20270101000001 张三");
}

// Calls the comparison directly, with no controller, files or download involved.
void TestSyncClient::lostChangesNamed() {
    QFETCH(QStringList, uploaded);
    QFETCH(QStringList, pending);
    QFETCH(QStringList, products);
    QFETCH(QStringList, orders);
    QTEST(syncconflicts::message(syncconflicts::find(uploaded, pending, products, orders, {})), "expected");
}

void TestSyncClient::downloadTellsWhatLost() {
    // Seven products changed here, all changed again elsewhere: five are named, the rest counted, and
    // the whole list goes with it.
    QStringList uploaded, snapshot{"0606060606"};
    for (int i = 0; i < 7; ++i) {
        // The number is padded to seven digits behind the A, which gives the eight-character item
        // number: 4 becomes A0000004.
        const QString item = QStringLiteral("A%1").arg(i, 7, 10, QLatin1Char('0'));
        // Uploaded under the name 货 with its number, while the snapshot below has 改; the names in
        // the message are the ones that came with the download.
        uploaded << "1" + item + "bob&0|" + item + "}货" + QString::number(i) + "}1/2}}bob/供货商}正常";
        snapshot << sealedLine(item, "0|" + item + "}改" + QString::number(i) + "}1/2}}bob/供货商}正常");
    }
    saveTextFile(path("update.upd"), uploaded);
    m_sync->Button16Click();
    QSignalSpy told(m_sync.get(), &SyncController::conflictsFound);
    m_sync->checkReply("http://h/cloud/|d-0606060606,");
    m_sync->requestDone(true, encodeLines(snapshot));
    QCOMPARE(told.size(), 1);
    // The first argument is the short text to show, the second the complete list.
    const QString summary = told[0][0].toString(), full = told[0][1].toString();
    QVERIFY2(summary.startsWith("以下 7 个商品已被其他工作站修改"), qPrintable(summary));
    // Items 0 to 4 are named. Items 5 and 6 make up the 2 in the closing count, while the opening
    // line gives all seven.
    QVERIFY(summary.contains("A0000004 改4") && !summary.contains("A0000005"));
    QVERIFY(summary.endsWith("……另有 2 个"));
    QVERIFY(full.contains("A0000006 改6"));
}

void TestSyncClient::uploadAsksWhatWasLeftOut() {
    // The service's answer names the refused and the deleted record; the download after it does not
    // name the deleted one a second time.
    m_sync->Button16Click();
    // The product list must know the item, since the answer to the question below brings only keys
    // and the message needs a name.
    m_shop->setProducts({scarf("8/20")});
    // Nothing differs, so nothing is fetched, but the address in this reply is kept and used for
    // the question after the upload.
    m_sync->checkReply("http://h/cloud/T0K3N/|a-0000000000,b-0000000000,c-0000000000,d-0000000000,");
    m_shop->setPending({"1AAAAAAAAalice&" + scarf("8/30"),
                        "4K1111111K1111111}20270101000001}20270101}1||张三}x|}::}??}0?1"});
    SyncUpload *u = m_sync->upload();
    u->Button8Click();
    u->grant(QByteArray(1, 3));
    u->acknowledge(ackOf(1));
    // Set up before the last acknowledgement, which finishes the upload and sends the question.
    QSignalSpy told(m_sync.get(), &SyncController::conflictsFound);
    u->acknowledge(ackOf(0));
    // The file is named after the merchant and the token the upload ran under, although a finished
    // upload has already taken a new token.
    QCOMPARE(m_fetches.last(), QStringLiteral("http://h/cloud/T0K3N/10001_ABCD1234.left"));
    // Each line is D for deleted or R for refused, then the operation digit and the key.
    // D1AAAAAAAA is the product change and R4K1111111 the order change; a line of another form is
    // skipped.
    m_sync->requestDone(true, "D1AAAAAAAA\r\nR4K1111111\r\nXjunk\r\n");
    QCOMPARE(told.size(), 1);
    QCOMPARE(told[0][0].toString(),
             QStringLiteral("以下 1 个商品的修改未被接受（商品已被删除）：\nAAAAAAAA 围巾\n\n"
                            "以下 1 个订单的修改未被接受（服务器无法读取该修改）：\n"
                            "20270101000001 张三"));
    // Asked once: a second answer finds no question.
    m_sync->requestDone(true, "D1AAAAAAAA\r\n");
    QCOMPARE(told.size(), 1);

    // The new product snapshot has no records, so product A is missing from it and its uploaded
    // change would count as lost. It was already named, and the count stays at one.
    m_sync->checkReply("http://h/cloud/T0K3N/|d-0606060606,");
    m_sync->requestDone(true, encodeLines({"0606060606"}));
    QCOMPARE(told.size(), 1);
}

QTEST_GUILESS_MAIN(TestSyncClient)
#include "tst_syncclient.moc"
