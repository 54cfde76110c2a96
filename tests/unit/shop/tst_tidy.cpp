/*
 * Tests the upkeep of the document store: compact removes a leading run of expired documents after
 * backing up the database, and orphans lists folders and stock lines whose product no longer
 * exists. The compaction tests write a real database with fill, then call ReadAllRecords, which
 * has to come first because it builds the index that compact works on. The Compaction result tells
 * whether work was due, whether it was done and, if so, where the backup lies.
 */
#include "shop/tidy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestTidy : public QObject {
    Q_OBJECT
private slots:
    void compaction_data();
    void compaction();
    void backupFailureLeavesStore();
    void orphanList();
};

namespace {
const QDate kToday(2025, 2, 1);
constexpr int64_t kOld = 240105101010; // more than 100 days before kToday: no longer live
constexpr int64_t kNew = 250105101010;

QByteArray bytesOf(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// dead documents first, then live ones with two-block texts; returns the live keys.
QList<int64_t> fill(const QString &folder, int dead, int live) {
    BlockDatabase db;
    db.SetDbFile(folder + "stock.db");
    // Creates the empty file before the first append. The temporary QFile closes at the end of the
    // statement, so it does not keep the file open.
    QFile(folder + "stock.db").open(QIODevice::WriteOnly);
    QList<int64_t> keys;
    for (int i = 0; i < dead; ++i)
        db.AppendRecord(1, "old", "", {"old " + QString::number(i)}, kOld + i);
    for (int i = 0; i < live; ++i) {
        db.AppendRecord(2, "new", "", {QString("live %1 ").arg(i).repeated(60)}, kNew + i);
        keys << kNew + i;
    }
    return keys;
}
} // namespace

void TestTidy::compaction_data() {
    QTest::addColumn<int>("dead");
    QTest::addColumn<bool>("compacted");
    // The index of the last leading dead document has to exceed 100: 101 of them end at index 100
    // and are kept, 102 end at 101 and are compacted.
    QTest::newRow("101 dead documents lead: kept") << 101 << false;
    QTest::newRow("102 dead documents lead: compacted") << 102 << true;
}

void TestTidy::compaction() {
    QFETCH(int, dead);
    QFETCH(bool, compacted);
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    const QList<int64_t> live = fill(folder, dead, 3);
    const QByteArray original = bytesOf(folder + "stock.db");
    BlockDatabase db;
    db.SetDbFile(folder + "stock.db");
    QStringList index;
    QCOMPARE(db.ReadAllRecords(index, kToday), BlockDatabase::ReadResult::AllRead);
    QCOMPARE(index.size(), dead + 3);
    QCOMPARE(tidy::leadingDeadEnd(index), dead - 1);
    const QByteArray marked = bytesOf(folder + "stock.db"); // expiry marks the dead ones on reading

    const tidy::Compaction c = tidy::compact(db, index, folder, QDateTime(kToday, QTime(9, 8, 7)));
    QCOMPARE(c.compacted, compacted);
    QCOMPARE(c.due, compacted);
    if (!compacted) {
        // When nothing is due, compact leaves the bytes as the read left them and makes no backup.
        QCOMPARE(bytesOf(folder + "stock.db"), marked);
        QVERIFY(!QDir(folder + "bf").exists() || QDir(folder + "bf").isEmpty());
        QCOMPARE(index.size(), dead + 3);
        return;
    }
    QCOMPARE(c.backup, folder + "bf/stock_20250201090807.db");
    // The backup matches the file after expiry marking, not as fill wrote it.
    QCOMPARE(bytesOf(c.backup), marked);
    QVERIFY(bytesOf(folder + "stock.db").size() < original.size());
    QCOMPARE(index.size(), 3);
    // Every live document reads back, in this run and after a restart.
    for (int64_t key : live) {
        QStringList text;
        // The same db object has to find the texts at their new places after the file has shrunk.
        QVERIFY(db.ReadRecordText(text, key));
        QVERIFY(text.join("").startsWith(QString("live %1 ").arg(key - kNew)));
    }
    BlockDatabase again;
    again.SetDbFile(folder + "stock.db");
    QStringList reread;
    QCOMPARE(again.ReadAllRecords(reread, kToday), BlockDatabase::ReadResult::AllRead);
    QCOMPARE(reread, index);
}

void TestTidy::backupFailureLeavesStore() {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    // 110 dead documents are past the threshold, so a refusal here can only come from the backup.
    fill(folder, 110, 1);
    QFile(folder + "bf").open(QIODevice::WriteOnly); // a file where the backup folder should be
    BlockDatabase db;
    db.SetDbFile(folder + "stock.db");
    QStringList index;
    db.ReadAllRecords(index, kToday);
    // Taken after the read, which already alters the file by marking expired documents.
    const QByteArray before = bytesOf(folder + "stock.db");
    const tidy::Compaction c = tidy::compact(db, index, folder, QDateTime(kToday, QTime(1, 2, 3)));
    QVERIFY(c.due && !c.compacted);
    QVERIFY(c.error.contains("备份失败"));
    QCOMPARE(bytesOf(folder + "stock.db"), before);
    // Without a backup nothing is dropped: 110 + 1 entries remain.
    QCOMPARE(index.size(), 111);
}

void TestTidy::orphanList() {
    const QStringList products{"0|AAAAAAAA}笔}1/2}}", "1|BBBBBBBB}糖}1/2}}"};
    // BBBBBBBB_old is passed over because its first eight characters are a known product; those of
    // DDDDDDDDx are not. list.txt is also eight characters long but is no item number. Stock
    // orphans come last, without their quantity.
    const QStringList data{"AAAAAAAA", "CCCCCCCC", "list.txt", "BBBBBBBB_old", "DDDDDDDDx"};
    const QStringList stock{"000000000000000000", "AAAAAAAA5", "EEEEEEEE2"};
    QCOMPARE(tidy::orphans(data, products, stock),
             QStringList({"CCCCCCCC 文件夹", "DDDDDDDDx 文件夹", "EEEEEEEE 库存"}));
}

QTEST_GUILESS_MAIN(TestTidy)
#include "tst_tidy.moc"
