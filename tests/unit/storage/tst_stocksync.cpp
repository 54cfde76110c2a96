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
    void appendWritesWhatARewriteWould_data();
    void appendWritesWhatARewriteWould();
    void appendStoppedHalfWayIsWrittenOnce_data();
    void appendStoppedHalfWayIsWrittenOnce();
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

static QByteArray bytesOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

static void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

void TestStockSync::appendWritesWhatARewriteWould_data() {
    QTest::addColumn<QByteArray>("before"); // empty: no file
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QStringList>("added");
    const QStringList lines{"0ABCDEF01a&3|ABCDEF01|名称", "", "9\xF0\x9F\x98\x80", "5K1111111"};
    QTest::newRow("no file") << QByteArray() << false << lines;
    QTest::newRow("empty file") << QByteArray() << true << lines;
    QTest::newRow("lines ending in CR LF") << encodeLines({"3K1}x", "名"}) << true << lines;
    QTest::newRow("nothing added") << encodeLines({"3K1}x"}) << true << QStringList{};
    // Files not in the written form are put into it, as a rewrite would.
    QTest::newRow("last line without its break") << QByteArray("3K1}x\r\n4K1}y") << true << lines;
    QTest::newRow("LF only") << QByteArray("3K1}x\n4K1}y\n") << true << lines;
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF"
                                              "3K1}\xE5\x90\x8D\r\n")
                                << true << lines;
    QTest::newRow("a lone CR at the end") << QByteArray("3K1}x\r") << true << lines;
}

// A sequence of appends leaves the bytes a rewrite with the old lines and the new ones would leave.
void TestStockSync::appendWritesWhatARewriteWould() {
    QFETCH(QByteArray, before);
    QFETCH(bool, exists);
    QFETCH(QStringList, added);
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    if (exists)
        writeBytes(folder + "update.upd", before);
    QStringList expected = readTextLines(folder + "update.upd");
    for (int round = 0; round < 3; ++round) {
        FileBatch batch(folder);
        batch.append("update.upd", added.mid(round));
        batch.add("up.upd", {});
        QVERIFY(batch.commit());
        expected << added.mid(round);
        QCOMPARE(bytesOf(folder + "update.upd"), encodeLines(expected));
    }
    QVERIFY(!QFile::exists(FileBatch::journalPath(folder)));
}

void TestStockSync::appendStoppedHalfWayIsWrittenOnce_data() {
    QTest::addColumn<QByteArray>("left"); // what the file holds after the old bytes when the stop came
    QTest::newRow("before the append") << QByteArray();
    QTest::newRow("torn inside a line") << QByteArray("3K2}y\r\n4K");
    QTest::newRow("torn inside a character") << QByteArray("3K2}y\r\n4K2}\xC3");
    QTest::newRow("after the whole append") << QByteArray("3K2}y\r\n4K2}\xC3\xFB\r\n");
}

void TestStockSync::appendStoppedHalfWayIsWrittenOnce() {
    QFETCH(QByteArray, left);
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    const QByteArray old = encodeLines({"3K1}x"});
    writeBytes(folder + "update.upd", old + left);
    saveTextFile(folder + "up.upd", {"3K2}y", "4K2}名"});
    saveTextFile(FileBatch::journalPath(folder),
                 {"2 +" + QString::number(old.size()) + " update.upd", "3K2}y", "4K2}名", "0 up.upd", "END"});
    QVERIFY(FileBatch::recover(folder));
    QCOMPARE(bytesOf(folder + "update.upd"), encodeLines({"3K1}x", "3K2}y", "4K2}名"}));
    QCOMPARE(readTextLines(folder + "up.upd"), QStringList{});
    QVERIFY(!QFile::exists(FileBatch::journalPath(folder)));
}

QTEST_GUILESS_MAIN(TestStockSync)
#include "tst_stocksync.moc"
