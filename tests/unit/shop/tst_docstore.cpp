/*
 * Checks that posting a document updates the store file, the index and the stock, and that a
 * refused posting leaves them as they were. Each test starts from the files and lists that init
 * sets up, passes the document from posting() to a DocumentStore, and compares the files on disk
 * with the lists in memory. The later tests replace the sync function or rebuild half-written
 * files to check the order of writing and the recovery from the redo copy.
 */
#include "shop/docstore.h"
#include "storage/fstream.h"
#include "storage/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace stockdocs;

class TestDocStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void postStoresAndWritesStock();
    void postTwiceInOneSecond();
    void refusals_data();
    void refusals();
    void damagedStoreLeavesStockAlone();
    void reversalChangesOnlyTheKind();
    void expiresAfter100Days();
    void indexFields();
    void storeIsSyncedBeforeStock();
    void failedSyncRefusesPosting();
    void failedSyncRefusesReversal();
    void unfinishedPostingIsFinished_data();
    void unfinishedPostingIsFinished();
    // The sync function belongs to the TFStream class, not to one stream, so it would stay in
    // force for later tests, and one of the lambdas refers to local variables of its test. cleanup
    // also runs when a failed check has left the test early.
    void cleanup() { TFStream::setSyncFunction({}); }

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // A file that cannot be opened gives the same empty result as an empty file.
    QByteArray bytes(const QString &name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The default time gives document number 240506090001, so a test that posts two different
    // documents must pass another second for one of them.
    DocumentStore::Posting posting(const QDateTime &when = QDateTime(QDate(2024, 5, 6),
                                                                     QTime(9, 0, 1))) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    BlockDatabase m_db;
    // DocumentStore appends to this very list, so a posting shows up here without another read.
    QStringList m_index;
    QStringList m_stock;
    QStringList m_pending;
    StoreAccess m_access;
};

// Runs before each test and each table row. Replacing the directory object deletes the old files,
// and a new database object keeps an earlier start block from carrying over.
void TestDocStore::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    // Creates stock.db with no bytes; the refusal tests rely on that when they expect size 0.
    QFile(path("stock.db")).open(QIODevice::WriteOnly);
    m_db = BlockDatabase();
    m_db.SetDbFile(path("stock.db"));
    m_index.clear();
    m_stock = QStringList{"000000000000000000", "0A1B2C3D10"};
    QVERIFY(saveTextFile(path("stock.data"), m_stock));
    m_pending.clear();
    // The first value set to true makes checkPost answer Damaged, and 0 as the second gives
    // NoRight. The name appears behind the amount in the index line.
    m_access = StoreAccess{false, 1, "店员", "7"};
}

DocumentStore::Posting TestDocStore::posting(const QDateTime &when) const {
    DocumentStore::Posting p;
    p.kind = Sale;
    // The last three cells are stock before, count and stock after: 10-3=7, then 7-2=5 for the
    // same item further down. The item between them has no stock line yet and goes to 0-1=-1.
    p.rows = {{"0A1B2C3D", "钢笔", "2", "10", "3", "7"},
              {"1234ABCD", "本子", "1", "0", "1", "-1"},
              {"0A1B2C3D", "钢笔", "2", "7", "2", "5"}};
    p.amount = "9";
    p.remark = "门店";
    p.when = when;
    return p;
}

void TestDocStore::postStoresAndWritesStock() {
    DocumentStore store(m_db, m_index);
    QString line;
    QCOMPARE(store.post(posting(), m_access, m_stock, path("stock.data"), m_pending, &line),
             PostOutcome::Done);
    // The third field is the posting time as year, month, day, hour, minute and second, two digits
    // each. Then come amount and name, the kind (Sale is 2) and the remark. The leading 1 marks a
    // live document.
    QCOMPARE(line, QString("1|1|240506090001|9/店员|2|门店|0"));
    QCOMPARE(m_index, QStringList{line});
    // Stock lines sorted, the later row of the same item wins, and the file is written.
    const QStringList stock{"000000000000000000", "0A1B2C3D5", "1234ABCD-1"};
    QCOMPARE(m_stock, stock);
    QCOMPARE(readTextLines(path("stock.data")), stock);
    QCOMPARE(m_pending, QStringList{"9"}); // every workstation's stock is merged, so each one queues it

    // The stored record reads back into the same rows.
    QList<Row> rows;
    QString found;
    QVERIFY(store.read("240506090001", &rows, &found));
    QCOMPARE(rows, posting().rows);
    QCOMPARE(found, line);
    QVERIFY(!store.read("240506090002", &rows, &found));

    // A second document goes after the first; both are listed by the next start.
    m_access.workAccount = "1";
    QCOMPARE(store.post(posting(QDateTime(QDate(2024, 5, 6), QTime(9, 0, 2))), m_access, m_stock,
                        path("stock.data"), m_pending),
             PostOutcome::Done);
    QCOMPARE(m_pending, QStringList{"9"}); // queued once however many postings wait
    QStringList listed;
    m_db.SetStartBlock(0); // as at start-up
    QCOMPARE(m_db.ReadAllRecords(listed, QDate(2024, 5, 7)), BlockDatabase::ReadResult::AllRead);
    QCOMPARE(listed.size(), 2);
    QCOMPARE(indexField(listed.at(1), 2), QString("240506090002"));
}

// Document numbers are exact to one second, so a second posting at the same time would get a
// number already in use. It is ignored, and the file must stay the same byte for byte.
void TestDocStore::postTwiceInOneSecond() {
    DocumentStore store(m_db, m_index);
    QCOMPARE(store.post(posting(), m_access, m_stock, path("stock.data"), m_pending), PostOutcome::Done);
    const QByteArray db = [&] {
        QFile f(path("stock.db"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    QCOMPARE(store.post(posting(), m_access, m_stock, path("stock.data"), m_pending), PostOutcome::Ignored);
    QFile f(path("stock.db"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), db);
    QCOMPARE(m_index.size(), 1);
}

// Ignored answers an entry that is incomplete or has a fractional stock; Refused answers a text
// that is too long to store.
void TestDocStore::refusals_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("outcome");
    QTest::newRow("empty cell") << "emptyCell" << int(PostOutcome::Ignored);
    QTest::newRow("fractional new stock") << "fraction" << int(PostOutcome::Ignored);
    QTest::newRow("name field of 47 bytes") << "longName" << int(PostOutcome::Refused);
    QTest::newRow("remark of 251 bytes") << "longRemark" << int(PostOutcome::Refused);
    QTest::newRow("no rows") << "noRows" << int(PostOutcome::Ignored);
}

// Each row spoils one part of an otherwise acceptable posting, so the outcome can be traced to
// that part. Index and files must then be as init left them.
void TestDocStore::refusals() {
    QFETCH(QString, change);
    QFETCH(int, outcome);
    DocumentStore::Posting p = posting();
    if (change == "emptyCell")
        p.rows[1][2].clear();
    else if (change == "fraction")
        p.rows[0][5] = "7.5";
    else if (change == "longName")
        p.amount = QString(42, '1'); // + "/店员" makes 47 GBK bytes
    else if (change == "longRemark")
        p.remark = QString(251, 'r');
    else if (change == "noRows")
        p.rows.clear();
    DocumentStore store(m_db, m_index);
    QCOMPARE(int(store.post(p, m_access, m_stock, path("stock.data"), m_pending)), outcome);
    QVERIFY(m_index.isEmpty());
    QCOMPARE(readTextLines(path("stock.data")), (QStringList{"000000000000000000", "0A1B2C3D10"}));
    QCOMPARE(QFileInfo(path("stock.db")).size(), 0);
}

void TestDocStore::damagedStoreLeavesStockAlone() {
    // checkPost is static, so the conditions can be tried without a store. An otherwise good
    // posting is ignored when the third argument is true, the amount is empty or there are no
    // rows.
    QCOMPARE(DocumentStore::checkPost(StoreAccess{true, 1, "x", "7"}, posting().rows, false, "9"),
             PostOutcome::Damaged);
    QCOMPARE(DocumentStore::checkPost(StoreAccess{false, 0, "x", "7"}, posting().rows, false, "9"),
             PostOutcome::NoRight);
    QCOMPARE(DocumentStore::checkPost(m_access, posting().rows, true, "9"), PostOutcome::Ignored);
    QCOMPARE(DocumentStore::checkPost(m_access, posting().rows, false, ""), PostOutcome::Ignored);
    QCOMPARE(DocumentStore::checkPost(m_access, {}, false, "9"), PostOutcome::Ignored);
    QCOMPARE(postMessage(PostOutcome::Damaged), QString("本地数据库错误，不能进行过帐！"));

    // A file that is not whole blocks refuses the append; stock.data stays as it was.
    QFile f(path("stock.db"));
    // 1500 bytes is one block of 1024 and part of another. m_access does not carry the damaged
    // flag, so the refusal has to come from the append. Closing the file first makes sure the
    // bytes are written.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1500, '\0'));
    f.close();
    DocumentStore store(m_db, m_index);
    QCOMPARE(store.post(posting(), m_access, m_stock, path("stock.data"), m_pending), PostOutcome::Refused);
    QCOMPARE(postMessage(PostOutcome::Refused), QString("过账失败！"));
    QCOMPARE(m_stock, (QStringList{"000000000000000000", "0A1B2C3D10"}));
    QCOMPARE(readTextLines(path("stock.data")), m_stock);
    QVERIFY(m_index.isEmpty());
}

void TestDocStore::reversalChangesOnlyTheKind() {
    DocumentStore store(m_db, m_index);
    // The document to be reversed is followed by a second one, so a write to the wrong block would
    // show up in the kinds below.
    QCOMPARE(store.post(posting(QDateTime(QDate(2024, 5, 6), QTime(9, 0, 0))), m_access, m_stock,
                        path("stock.data"), m_pending),
             PostOutcome::Done);
    QCOMPARE(store.post(posting(), m_access, m_stock, path("stock.data"), m_pending), PostOutcome::Done);
    const QStringList stockAfterPosting = readTextLines(path("stock.data"));

    // Show the first document (which sets the start block to it), then reverse it.
    QVERIFY(store.read("240506090000", nullptr, nullptr));
    // Reversing turns the stored kind of this document from 2 to 4. It does not give the goods
    // back: stock.data keeps what the two postings left.
    QVERIFY(store.reverse("240506090000", SaleReversed));
    QCOMPARE(readTextLines(path("stock.data")), stockAfterPosting);
    QStringList listed;
    m_db.SetStartBlock(0);
    QCOMPARE(m_db.ReadAllRecords(listed, QDate(2024, 5, 7)), BlockDatabase::ReadResult::AllRead);
    QCOMPARE(indexField(listed.at(0), 4), QString("4"));
    QCOMPARE(indexField(listed.at(1), 4), QString("2"));
    QVERIFY(!store.reverse("990101000000", SaleReversed));
}

void TestDocStore::expiresAfter100Days() {
    DocumentStore store(m_db, m_index);
    const QDate posted(2024, 1, 10);
    QCOMPARE(
        store.post(posting(QDateTime(posted, QTime(8, 0))), m_access, m_stock, path("stock.data"), m_pending),
        PostOutcome::Done);
    // Day numbers: 24*366 + 1*31 + 10; 100 days later is still live, 101 is not.
    QStringList atHundred, afterHundred;
    m_db.SetStartBlock(0);
    // This numbering gives each month 31 days. 10 January is 8825 and 17 April is
    // 8784+124+17=8925, which is 100 later, although the calendar has 98 days between them. Dates
    // worked out with addDays(100) would miss the limit.
    QCOMPARE(m_db.ReadAllRecords(atHundred, QDate(2024, 4, 17)), BlockDatabase::ReadResult::AllRead);
    QCOMPARE(indexField(atHundred.first(), 0), QString("1"));
    // An expired document is still listed; its first field turns to 0.
    QCOMPARE(m_db.ReadAllRecords(afterHundred, QDate(2024, 4, 18)), BlockDatabase::ReadResult::AllRead);
    QCOMPARE(indexField(afterHundred.first(), 0), QString("0"));
}

void TestDocStore::indexFields() {
    const QString line = "1|2|240506090001|9/店员|2|备注|含竖线|4096";
    QCOMPARE(indexField(line, 1), QString("2"));
    QCOMPARE(indexField(line, 3), QString("9/店员"));
    // A remark may contain bars itself. The fields before it are counted from the left and the
    // last one starts after the final bar, so the remark is what lies between. A line that is too
    // short gives an empty string.
    QCOMPARE(indexField(line, 5), QString("备注|含竖线"));
    QCOMPARE(indexField(line, 6), QString("4096"));
    QCOMPARE(indexField("1|2", 5), QString());
}

void TestDocStore::storeIsSyncedBeforeStock() {
    // The record must be on the disk before stock.data says the document happened.
    QStringList stockAtSync;
    int syncs = 0;
    // post calls this function half-way through, and it reads stock.data at that moment. Finding
    // the old quantity 10 proves that the stock is written later; returning true lets the posting
    // go on.
    TFStream::setSyncFunction([&](int) {
        ++syncs;
        stockAtSync = readTextLines(path("stock.data"));
        return true;
    });
    DocumentStore store(m_db, m_index);
    QCOMPARE(store.post(posting(), m_access, m_stock, path("stock.data"), m_pending), PostOutcome::Done);
    QCOMPARE(syncs, 1);
    QCOMPARE(stockAtSync, (QStringList{"000000000000000000", "0A1B2C3D10"}));
    QCOMPARE(readTextLines(path("stock.data")), m_stock);
    QVERIFY(!QFile::exists(path("stock.db.jnl")));
}

void TestDocStore::failedSyncRefusesPosting() {
    // false reports a failed sync. post has appended the record by then and must take it back, so
    // that stock.db returns to size 0.
    TFStream::setSyncFunction([](int) { return false; });
    DocumentStore store(m_db, m_index);
    QCOMPARE(store.post(posting(), m_access, m_stock, path("stock.data"), m_pending), PostOutcome::Refused);
    // Nothing reported, nothing kept: no half record, no stock change, no redo copy.
    QCOMPARE(QFileInfo(path("stock.db")).size(), 0);
    QVERIFY(m_index.isEmpty());
    QCOMPARE(m_stock, (QStringList{"000000000000000000", "0A1B2C3D10"}));
    QCOMPARE(readTextLines(path("stock.data")), m_stock);
    QVERIFY(!QFile::exists(path("stock.db.jnl")));
}

void TestDocStore::failedSyncRefusesReversal() {
    DocumentStore store(m_db, m_index);
    QCOMPARE(store.post(posting(), m_access, m_stock, path("stock.data"), m_pending), PostOutcome::Done);
    // Set after the posting, which needs a working sync to succeed; from here on the reversal is
    // what fails.
    TFStream::setSyncFunction([](int) { return false; });
    QVERIFY(!store.reverse("240506090001", SaleReversed));
    QStringList listed;
    m_db.SetStartBlock(0);
    QCOMPARE(m_db.ReadAllRecords(listed, QDate(2024, 5, 7)), BlockDatabase::ReadResult::AllRead);
    // The kind is read from the file again and is still 2, so a reversal reported as failed does
    // not show up at the next start.
    QCOMPARE(indexField(listed.at(0), 4), QString("2"));
}

void TestDocStore::unfinishedPostingIsFinished_data() {
    // How far the record got into stock.db when the program stopped.
    QTest::addColumn<int>("recordBytes");
    QTest::newRow("not yet") << 0;
    QTest::newRow("grown, still zeros") << -1;
    QTest::newRow("head only") << 322;
    QTest::newRow("whole, stock.data not written") << 1024;
}

// Two complete postings supply the correct bytes of both files. The files are then set back to a
// half-done state, and recover has to reach the same bytes from the redo copy.
void TestDocStore::unfinishedPostingIsFinished() {
    QFETCH(int, recordBytes);
    DocumentStore store(m_db, m_index);
    // This first document makes the unfinished record start behind existing data, which recovery
    // must leave unchanged.
    QCOMPARE(store.post(posting(QDateTime(QDate(2024, 5, 6), QTime(9, 0, 0))), m_access, m_stock,
                        path("stock.data"), m_pending),
             PostOutcome::Done);
    const QByteArray before = bytes("stock.db");
    const QByteArray stockBefore = bytes("stock.data");
    QCOMPARE(store.post(posting(), m_access, m_stock, path("stock.data"), m_pending), PostOutcome::Done);
    const QByteArray after = bytes("stock.db");
    const QByteArray stockAfter = bytes("stock.data");

    // Put back the state of a posting stopped part-way, with its redo copy.
    m_db.SetStartBlock(1);
    BlockDatabase::Prepared prepared;
    prepared.blocks = 1;
    // The length before the second posting is where its record begins; what follows in the
    // finished file is the record itself.
    prepared.end = before.size();
    prepared.record = after.mid(before.size());
    QVERIFY(PostingJournal(m_db, path("stock.data")).write(prepared, stockAfter));
    QByteArray torn = before;
    if (recordBytes < 0)
        torn += QByteArray(1024, '\0');
    else if (recordBytes > 0)
        torn += after.mid(before.size(), recordBytes) + QByteArray(1024 - recordBytes, '\0');
    QVERIFY(saveBytesFile(path("stock.db"), torn));
    // The stock is set back in each row, so even with the whole record in stock.db there is still
    // work for recover.
    QVERIFY(saveBytesFile(path("stock.data"), stockBefore));

    QStringList stock;
    // recover completes both files whatever part of the record it finds, fills the stock list and
    // removes the redo copy.
    QCOMPARE(store.recover(stock, path("stock.data")), PostingJournal::Recovery::Finished);
    QCOMPARE(bytes("stock.db"), after);
    QCOMPARE(bytes("stock.data"), stockAfter);
    QCOMPARE(stock, m_stock);
    QVERIFY(!QFile::exists(path("stock.db.jnl")));
    // With the redo copy gone, a second run finds nothing to repeat.
    QCOMPARE(store.recover(stock, path("stock.data")), PostingJournal::Recovery::Nothing);
}

QTEST_GUILESS_MAIN(TestDocStore)
#include "tst_docstore.moc"
