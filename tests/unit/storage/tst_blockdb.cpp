#include "storage/blockdb.h"
#include "storage/fstream.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Expected record bytes, laid out field by field with plain byte writes.
QByteArray record(uint32_t blocks, uint8_t status, int64_t key, uint8_t kind, const QByteArray &head1,
                  const QByteArray &head2, const QByteArray &text) {
    // Zeros pad the record to whole blocks. Head text 1 has 46 bytes, from offset 18 to 64, and
    // head text 2 has 250, from 68 to 318. The text starts at 322, which leaves 702 bytes in the
    // first block.
    QByteArray r(int(blocks) * 1024, '\0');
    const auto put = [&](int at, uint64_t value, int width) {
        for (int i = 0; i < width; ++i)
            r[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    put(0, blocks, 4);
    r[4] = char(status);
    put(5, uint64_t(key), 8);
    r[13] = char(kind);
    put(14, uint64_t(head1.size()), 4);
    r.replace(18, head1.size(), head1);
    put(64, uint64_t(head2.size()), 4);
    r.replace(68, head2.size(), head2);
    put(318, uint64_t(text.size()), 4);
    r.replace(322, text.size(), text);
    return r;
}

// Lines whose ANSI text (each line plus CR LF) is exactly `size` bytes.
QStringList linesOfSize(int size) {
    QStringList lines;
    while (size > 0) {
        // A piece of 100 is split off only if at least 2 bytes remain for the next CR LF: 102
        // becomes 100 and 2, while 101 is used up as one line. A size of 1 cannot be built.
        const int n = size > 101 ? 100 : size;
        lines << QString(n - 2, QChar(u'x'));
        size -= n;
    }
    return lines;
}

// A key is a date and time written as yymmddhhmmss. This one lies 15 days before kToday, so its
// record stays live.
constexpr int64_t kKey = 240305101010;
const QDate kToday(2024, 3, 20);

} // namespace

class TestBlockDb : public QObject {
    Q_OBJECT

private slots:
    void init();
    void recordLayout_data();
    void recordLayout();
    void refusals_data();
    void refusals();
    void resultCodes_data();
    void resultCodes();
    void damagedHeadKeepsEarlierLines();
    void expiry();
    void duplicateKeyUntilExpired();
    void recordTextAndKind();
    void startBlockOf_data();
    void startBlockOf();
    void scansBeginAtStartBlock();
    void cutBeforeStart();
    void streamSemantics();
    void streamGrows();

private:
    QByteArray dbBytes() const;
    void setDbBytes(const QByteArray &bytes);
    // Three records of 1, 2 and 1 blocks with keys kKey, kKey+1, kKey+2.
    void appendThree();

    QTemporaryDir m_dir;
    QString m_path;
    BlockDatabase m_db;
};

// Runs before each test and each data row. The new object matters as much as the empty file, since
// it drops the start block set by an earlier test.
void TestBlockDb::init() {
    m_path = m_dir.filePath("stock.db");
    setDbBytes({});
    m_db = BlockDatabase();
    m_db.SetDbFile(m_path);
}

QByteArray TestBlockDb::dbBytes() const {
    QFile f(m_path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void TestBlockDb::setDbBytes(const QByteArray &bytes) {
    QFile f(m_path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

void TestBlockDb::appendThree() {
    // AppendRecord returns the number of blocks written. The second record needs 322 + 800 = 1122
    // bytes, so two blocks; the three records start at blocks 0, 1 and 3, and the file ends at 4.
    QCOMPARE(m_db.AppendRecord(1, "a", "", {"l1"}, kKey), 1);
    QCOMPARE(m_db.AppendRecord(2, "b", "", linesOfSize(800), kKey + 1), 2);
    QCOMPARE(m_db.AppendRecord(3, "c", "", {"l3"}, kKey + 2), 1);
}

// The count is (322 + size) / 1024 + 1 in whole numbers: 701 gives 1023 and one block, 702 gives
// exactly 1024 and already takes a second, and 10240 gives 10562 and eleven.
void TestBlockDb::recordLayout_data() {
    QTest::addColumn<int>("textSize");
    QTest::addColumn<int>("blocks");
    QTest::newRow("small") << 4 << 1;
    QTest::newRow("701 fills one block") << 701 << 1;
    QTest::newRow("702 takes two") << 702 << 2;
    QTest::newRow("10240 takes eleven") << 10240 << 11;
}

void TestBlockDb::recordLayout() {
    QFETCH(int, textSize);
    QFETCH(int, blocks);
    const QByteArray head1 = QByteArray("\xB9\xA9\xBB\xF5\xC9\xCC") + QByteArray(40, 'h'); // 46 bytes
    const QByteArray head2(250, 'r');
    const QStringList lines = linesOfSize(textSize);
    QByteArray text;
    for (const QString &l : lines)
        text += l.toLatin1() + "\r\n";
    QCOMPARE(text.size(), textSize);

    const QByteArray first = record(1, 1, kKey - 1, 9, "first", "", "one\r\n");
    setDbBytes(first);
    QCOMPARE(m_db.AppendRecord(2, head1, head2, lines, kKey), blocks);
    QCOMPARE(dbBytes(), first + record(uint32_t(blocks), 1, kKey, 2, head1, head2, text));

    QStringList index;
    QCOMPARE(m_db.ReadAllRecords(index, kToday), BlockDatabase::ReadResult::AllRead);
    QCOMPARE(index.size(), 2);
    QCOMPARE(index[0], QString("1|1|240305101009|first|9||5"));
    QCOMPARE(index[1], QString::fromUtf8("1|%1|240305101010|供货商%2|2|%3|%4")
                           .arg(blocks)
                           .arg(QString(40, QChar(u'h')), QString(250, QChar(u'r')))
                           .arg(textSize));
}

// The sizes are one byte past what is accepted: 10240 for the text, 46 and 250 for the head texts.
// A refusal returns 0 and leaves the file byte for byte as it was.
void TestBlockDb::refusals_data() {
    QTest::addColumn<QByteArray>("head1");
    QTest::addColumn<QByteArray>("head2");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("text of 10241 bytes") << QByteArray() << QByteArray() << linesOfSize(10241);
    QTest::newRow("no lines") << QByteArray() << QByteArray() << QStringList();
    QTest::newRow("head text 1 of 47") << QByteArray(47, 'a') << QByteArray() << QStringList{"x"};
    QTest::newRow("head text 2 of 251") << QByteArray() << QByteArray(251, 'a') << QStringList{"x"};
    QTest::newRow("duplicate live key") << QByteArray() << QByteArray() << QStringList{"x"};
}

void TestBlockDb::refusals() {
    QFETCH(QByteArray, head1);
    QFETCH(QByteArray, head2);
    QFETCH(QStringList, lines);
    QCOMPARE(m_db.AppendRecord(1, "", "", {"y"}, kKey - 5), 1);
    const QByteArray before = dbBytes();
    const bool duplicate = QByteArray(QTest::currentDataTag()).startsWith("duplicate");
    QCOMPARE(m_db.AppendRecord(1, head1, head2, lines, duplicate ? kKey - 5 : kKey), 0);
    QCOMPARE(dbBytes(), before);
}

// A read returns 2 for a complete scan, 1 when it stops at damage and 0 when the file has not even
// one block. An append returns 0 when its own scan meets damage, so nothing is written behind a
// broken record.
void TestBlockDb::resultCodes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("readResult");
    QTest::addColumn<int>("appendResult");
    const QByteArray good = record(1, 1, kKey, 1, "", "", "x\r\n");
    QTest::newRow("empty") << QByteArray() << 0 << 1;
    QTest::newRow("shorter than a block") << QByteArray(1000, '\0') << 0 << 0;
    QTest::newRow("1500 bytes") << QByteArray(1500, '\0') << 1 << 0;
    QTest::newRow("good plus a tail") << good + QByteArray(10, '\0') << 1 << 0;
    QTest::newRow("block count 0") << QByteArray(1024, '\0') << 1 << 0;
    QTest::newRow("block count 12") << record(12, 1, kKey, 1, "", "", "") << 1 << 0;
    // Length damage is found by a full read only; appends check block counts and keys.
    QTest::newRow("head text 1 of 47") << record(1, 1, kKey, 1, QByteArray(47, 'a'), "", "") << 1 << 1;
    QTest::newRow("text size 10241") << record(11, 1, kKey, 1, "", "", QByteArray(10241, 'a')) << 1 << 1;
    QTest::newRow("good") << good << 2 << 1;
}

void TestBlockDb::resultCodes() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, readResult);
    QFETCH(int, appendResult);
    setDbBytes(bytes);
    QStringList index;
    QCOMPARE(int(m_db.ReadAllRecords(index, kToday)), readResult);
    if (readResult == 0)
        QVERIFY(index.isEmpty());
    QCOMPARE(m_db.AppendRecord(1, "", "", {"z"}, kKey + 7), appendResult);
    if (appendResult == 0)
        QCOMPARE(dbBytes(), bytes);
    else
        QCOMPARE(dbBytes().size(), bytes.size() + 1024);
}

void TestBlockDb::damagedHeadKeepsEarlierLines() {
    QByteArray bad = record(1, 1, kKey + 1, 1, "", QByteArray(250, 'b'), "");
    bad[64] = char(251);
    setDbBytes(record(1, 1, kKey, 1, "", "", "") + bad + record(1, 1, kKey + 2, 1, "", "", ""));
    QStringList index{"kept"};
    QCOMPARE(m_db.ReadAllRecords(index, kToday), BlockDatabase::ReadResult::Damaged);
    QCOMPARE(index, (QStringList{"kept", "1|1|240305101010||1||0"}));

    QFile::remove(m_path);
    QCOMPARE(m_db.ReadAllRecords(index, kToday), BlockDatabase::ReadResult::TooShort);
    QCOMPARE(m_db.AppendRecord(1, "", "", {"z"}, kKey), 0);
    QVERIFY(!QFile::exists(m_path));
}

void TestBlockDb::expiry() {
    // Today's day number is 8990; 240313 is 100 days back, 240312 is 101.
    const QDate today(2024, 6, 20);
    const QByteArray old = record(1, 1, 240312000000, 1, "", "", "");
    const QByteArray edge = record(1, 1, 240313235959, 1, "", "", "");
    const QByteArray dead = record(1, 0, 240620000000, 1, "", "", "");
    setDbBytes(old + edge + dead);

    for (int pass = 0; pass < 2; ++pass) {
        QStringList index;
        QCOMPARE(m_db.ReadAllRecords(index, today), BlockDatabase::ReadResult::AllRead);
        QCOMPARE(index,
                 (QStringList{"0|1|240312000000||1||0", "1|1|240313235959||1||0", "0|1|240620000000||1||0"}));
        QByteArray expected = old + edge + dead;
        expected[4] = '\0';
        QCOMPARE(dbBytes(), expected);
    }
}

void TestBlockDb::duplicateKeyUntilExpired() {
    const int64_t key = 240101080000;
    QCOMPARE(m_db.AppendRecord(1, "", "", {"a"}, key), 1);
    QCOMPARE(m_db.AppendRecord(1, "", "", {"b"}, key), 0);
    QStringList index;
    QCOMPARE(m_db.ReadAllRecords(index, QDate(2024, 4, 20)), BlockDatabase::ReadResult::AllRead);
    QCOMPARE(index.first().left(2), QString("0|"));
    QCOMPARE(m_db.AppendRecord(1, "", "", {"b"}, key), 1);
    QCOMPARE(dbBytes().size(), 2048);

    // Only the live one is found.
    QStringList text;
    QVERIFY(m_db.ReadRecordText(text, key));
    QCOMPARE(text, QStringList{"b"});
}

void TestBlockDb::recordTextAndKind() {
    const QStringList lines{QString::fromUtf8("商品A|2|9.5"), "", QString::fromUtf8("€")};
    QCOMPARE(m_db.AppendRecord(1, "", "", {"first"}, kKey), 1);
    QCOMPARE(m_db.AppendRecord(2, "", "", lines, kKey + 1), 1);

    QStringList text{"old"};
    QVERIFY(m_db.ReadRecordText(text, kKey + 1));
    QCOMPARE(text, lines);
    QVERIFY(!m_db.ReadRecordText(text, kKey + 9));
    QCOMPARE(text, lines);

    const QByteArray before = dbBytes();
    QVERIFY(m_db.SetRecordKind(4, kKey + 1));
    QVERIFY(!m_db.SetRecordKind(4, kKey + 9));
    QByteArray expected = before;
    // The second record starts at 1024 and its kind is the byte at offset 13; nothing else in the
    // file may change.
    expected[1024 + 13] = 4;
    QCOMPARE(dbBytes(), expected);

    // A text running past the end of the file is damage, not a shorter document.
    setDbBytes(record(1, 1, kKey, 1, "", "", "").replace(318, 2, QByteArray("\xFF\x03", 2)));
    // The size field now says 1023, so the text would end at 322 + 1023 = 1345 in a file of 1024
    // bytes.
    QVERIFY(!m_db.ReadRecordText(text, kKey));
}

void TestBlockDb::startBlockOf_data() {
    QTest::addColumn<QStringList>("index");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("block");
    QTest::addColumn<QString>("found");
    const QStringList index{"1|1|240305101010|a|1||4", "1|2|240305101011|b|2||800",
                            "0|11|240305101012|c|3||9000"};
    QTest::newRow("empty index") << QStringList() << 2 << "" << 0 << "";
    QTest::newRow("n -1") << index << -1 << "b" << 0 << "";
    QTest::newRow("after line 0") << index << 0 << "" << 1 << "";
    QTest::newRow("after last line") << index << 2 << "" << 14 << "";
    QTest::newRow("found later line") << index << 0 << "101011" << 1 << index[1];
    QTest::newRow("found last line") << index << 0 << "|c|" << 3 << index[2];
    QTest::newRow("found first line") << index << 2 << "101010" << 0 << index[0];
    QTest::newRow("not found goes to end") << index << 0 << "nowhere" << 14 << "";
}

void TestBlockDb::startBlockOf() {
    QFETCH(QStringList, index);
    QFETCH(int, n);
    QFETCH(QString, search);
    QFETCH(int, block);
    QFETCH(QString, found);
    // None of the rows expects 99 or "stale", so a result that is not written shows up.
    m_db.SetStartBlock(99);
    QString line = "stale";
    m_db.StartBlockOf(index, n, search, line);
    QCOMPARE(m_db.startBlock(), block);
    QCOMPARE(line, found);
}

void TestBlockDb::scansBeginAtStartBlock() {
    appendThree();
    QStringList index;
    QCOMPARE(m_db.ReadAllRecords(index, kToday), BlockDatabase::ReadResult::AllRead);
    QCOMPARE(index.size(), 3);

    QString found;
    m_db.StartBlockOf(index, 0, "101011", found);
    QCOMPARE(m_db.startBlock(), 1);
    QStringList partial;
    QCOMPARE(m_db.ReadAllRecords(partial, kToday), BlockDatabase::ReadResult::AllRead);
    QCOMPARE(partial, index.mid(1));
    QStringList text;
    QVERIFY(!m_db.ReadRecordText(text, kKey));
    QVERIFY(m_db.ReadRecordText(text, kKey + 2));
    QVERIFY(!m_db.SetRecordKind(4, kKey));

    // No line matches: the scan starts at the end and finds nothing.
    m_db.StartBlockOf(index, 0, "nowhere", found);
    QVERIFY(!m_db.ReadRecordText(text, kKey + 2));
    QVERIFY(!m_db.SetRecordKind(4, kKey + 2));
}

// The bytes from the start block on go to stock.db in the given folder, which may be the store's
// own. Of four blocks, a start of 5 is refused and a start of 4 leaves an empty file. The start
// block is not reset by the cut, so it must be set anew before the shortened file is read.
void TestBlockDb::cutBeforeStart() {
    appendThree();
    const QByteArray all = dbBytes();
    QCOMPARE(all.size(), 4096);
    QTemporaryDir out;

    m_db.SetStartBlock(3);
    QVERIFY(m_db.CutBeforeStart(out.path()));
    QFile cut(out.filePath("stock.db"));
    QVERIFY(cut.open(QIODevice::ReadOnly));
    QCOMPARE(cut.readAll(), all.mid(3 * 1024));
    cut.close();

    m_db.SetStartBlock(5);
    QVERIFY(!m_db.CutBeforeStart(m_dir.path()));
    QCOMPARE(dbBytes(), all);

    m_db.SetStartBlock(4);
    QVERIFY(m_db.CutBeforeStart(m_dir.path() + "/"));
    QCOMPARE(dbBytes(), QByteArray());
    QCOMPARE(m_db.startBlock(), 4);
}

void TestBlockDb::streamSemantics() {
    using Origin = TFStream::SeekOrigin;
    setDbBytes("0123456789");
    TFStream s(m_path);
    QVERIFY(s.ok());
    QCOMPARE(s.Size(), 10);
    char buf[16] = {};
    QCOMPARE(s.Read(buf, 4), 4);
    QCOMPARE(QByteArray(buf, 4), QByteArray("0123"));
    QCOMPARE(s.Seek(-3, Origin::End), 7);
    QCOMPARE(s.Read(buf, 16), 3);
    QCOMPARE(QByteArray(buf, 3), QByteArray("789"));
    QCOMPARE(s.Read(buf, 1), 0);
    QCOMPARE(s.Seek(-12, Origin::Current), -2);
    QCOMPARE(s.Read(buf, 4), 0);
    QCOMPARE(s.Seek(5, Origin(7)), -2);                    // unknown origin leaves the position
    QCOMPARE(s.Seek(0x100000002LL, Origin::Beginning), 2); // only the low 32 bits count
    QCOMPARE(s.Read(buf, -1), 0);
    QCOMPARE(s.Seek(8, Origin::Beginning), 8);
    QCOMPARE(s.write("abcd", 4), 2); // never grows the file
    QCOMPARE(s.Position(), 10);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(s.Data()), s.Size()), QByteArray("01234567ab"));
}

void TestBlockDb::streamGrows() {
    {
        // The inner scope closes the stream before the file is read back.
        TFStream empty(m_path);
        QVERIFY(empty.ok());
        QCOMPARE(empty.Size(), 0);
        QVERIFY(empty.Data() == nullptr);
        char c;
        QCOMPARE(empty.Read(&c, 1), 0);
        // addbyte lengthens the file by that many zero bytes and leaves the position alone: 3 and
        // then 2 make 5, with "xy" over the first two.
        QVERIFY(empty.addbyte(3));
        QCOMPARE(empty.Size(), 3);
        QCOMPARE(empty.Position(), 0);
        QCOMPARE(empty.write("xy", 2), 2);
        QVERIFY(empty.addbyte(2));
        QCOMPARE(empty.Position(), 2);
        QVERIFY(!empty.addbyte(-1));
    }
    QCOMPARE(dbBytes(), QByteArray("xy\0\0\0", 5));
    QVERIFY(!TFStream(m_dir.filePath("missing")).ok());
    QVERIFY(!TFStream(m_dir.path()).ok());
}

QTEST_GUILESS_MAIN(TestBlockDb)
#include "tst_blockdb.moc"
