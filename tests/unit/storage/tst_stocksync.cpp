// The stock merge (what a workstation moved since its base, added to the shop's stock) and the
// journal that writes the files of one sync step together.

#include "storage/filebatch.h"
#include "storage/stocktext.h"
#include "storage/textfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using stocktext::merge;

class TestStockSync : public QObject {
    Q_OBJECT
private slots:
    void mergeMoves_data();
    void mergeMoves();
    void baseLine();
    void batchWritesAllOrNone();
    void batchTakesPathsInsideItsFolder();
    void batchLeftByAStopIsFinished();
};

void TestStockSync::mergeMoves_data() {
    QTest::addColumn<QStringList>("current");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("base");
    QTest::addColumn<QStringList>("expected");
    const QStringList base{"AAAAAAAA10", "BBBBBBBB4"};
    QTest::newRow("both stations moved one item")
        << QStringList{"AAAAAAAA7", "BBBBBBBB4"} << QStringList{"AAAAAAAA15", "BBBBBBBB4"} << base
        << QStringList{"AAAAAAAA12", "BBBBBBBB4"};
    QTest::newRow("an item others changed and this station did not keeps theirs")
        << QStringList{"AAAAAAAA10", "BBBBBBBB1"} << base << base << QStringList{"AAAAAAAA10", "BBBBBBBB1"};
    QTest::newRow("a new item counts from 0, sorted in")
        << QStringList{"BBBBBBBB4", "CCCCCCCC2"} << QStringList{"AAAAAAAA10", "BBBBBBBB4", "0AAAAAAA3"}
        << base << QStringList{"0AAAAAAA3", "BBBBBBBB4", "CCCCCCCC2"};
    QTest::newRow("below zero") << QStringList{"AAAAAAAA1", "BBBBBBBB4"}
                                << QStringList{"AAAAAAAA5", "BBBBBBBB4"} << base
                                << QStringList{"AAAAAAAA-4", "BBBBBBBB4"};
    QTest::newRow("not a whole number: the sent entry wins")
        << QStringList{"AAAAAAAA7", "BBBBBBBB4"} << QStringList{"AAAAAAAAx", "BBBBBBBB4"} << base
        << QStringList{"AAAAAAAAx", "BBBBBBBB4"};
    QTest::newRow("an item the sent stock lacks is left alone")
        << QStringList{"AAAAAAAA7", "BBBBBBBB4"} << QStringList{"BBBBBBBB4"} << base
        << QStringList{"AAAAAAAA7", "BBBBBBBB4"};
}

void TestStockSync::mergeMoves() {
    QFETCH(QStringList, current);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, base);
    QTEST(merge(current, sent, base), "expected");
}

void TestStockSync::baseLine() {
    QCOMPARE(stocktext::baseLine("2701021030"), QStringLiteral("9@2701021030"));
    QCOMPARE(stocktext::baseIdOf("9@0A0B0C0D"), QStringLiteral("0A0B0C0D"));
    QCOMPARE(stocktext::baseIdOf("9AAAAAAAA5|"), QString());
    for (const char *bad : {"", "123", "0a0b0c0d", "27010210301", "2701O21030"})
        QVERIFY2(!stocktext::isBaseId(QString::fromLatin1(bad)), bad);
    QCOMPARE(stocktext::entriesOf("AAAAAAAA5|BBBBBBBB7|tail"), QStringList({"AAAAAAAA5", "BBBBBBBB7"}));
    QCOMPARE(stocktext::textOf({"AAAAAAAA5", "BBBBBBBB7"}), QStringLiteral("AAAAAAAA5|BBBBBBBB7|"));
}

void TestStockSync::batchWritesAllOrNone() {
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    saveTextFile(folder + "one.txt", {"old"});
    FileBatch batch(folder);
    batch.add("one.txt", {"new", "两行"});
    batch.add("two.txt", {});
    QVERIFY(batch.commit());
    QCOMPARE(readTextLines(folder + "one.txt"), QStringList({"new", "两行"}));
    QVERIFY(QFile::exists(folder + "two.txt"));
    QVERIFY(!QFile::exists(FileBatch::journalPath(folder)));

    // A journal that cannot be written changes nothing.
    QDir(folder).mkdir("sync.jnl");
    FileBatch refused(folder);
    refused.add("one.txt", {"never"});
    QVERIFY(!refused.commit());
    QCOMPARE(readTextLines(folder + "one.txt"), QStringList({"new", "两行"}));
}

void TestStockSync::batchTakesPathsInsideItsFolder() {
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    QDir(folder).mkdir("blocked");
    FileBatch batch(folder);
    batch.add(folder + "one.txt", {"a"});
    batch.add(folder + "blocked", {"b"});
    QVERIFY(!batch.commit());
    QCOMPARE(readTextLines(folder + "one.txt"), QStringList({"a"}));
    // The journal names them relative to the folder, so its recovery writes them there.
    QCOMPARE(readTextLines(FileBatch::journalPath(folder)),
             QStringList({"1 one.txt", "a", "1 blocked", "b", "END"}));
    QVERIFY(QDir(folder).rmdir("blocked"));
    QVERIFY(FileBatch::recover(folder));
    QCOMPARE(readTextLines(folder + "blocked"), QStringList({"b"}));
}

void TestStockSync::batchLeftByAStopIsFinished() {
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    saveTextFile(folder + "up.upd", {"3K1111111K1111111}x"});
    // The journal of a batch stopped before it wrote its files, and one cut off before its end mark.
    saveTextFile(FileBatch::journalPath(folder), {"0 up.upd", "2 update.upd", "3K1", "9@0A0B0C0D", "END"});
    QVERIFY(FileBatch::recover(folder));
    QCOMPARE(readTextLines(folder + "up.upd"), QStringList{});
    QCOMPARE(readTextLines(folder + "update.upd"), QStringList({"3K1", "9@0A0B0C0D"}));
    QVERIFY(!QFile::exists(FileBatch::journalPath(folder)));

    saveTextFile(FileBatch::journalPath(folder), {"1 up.upd", "lost"});
    QVERIFY(FileBatch::recover(folder));
    QCOMPARE(readTextLines(folder + "up.upd"), QStringList{});
    // A damaged journal never writes outside the folder.
    saveTextFile(FileBatch::journalPath(folder), {"1 ../escape.txt", "x", "END"});
    QVERIFY(FileBatch::recover(folder));
    QVERIFY(!QFile::exists(dir.path() + "/../escape.txt"));
}

QTEST_GUILESS_MAIN(TestStockSync)
#include "tst_stocksync.moc"
