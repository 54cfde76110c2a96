// The texts of cloud sync: change lines applied to the lists, snapshots, the stock text and its "9"
// lines, sealing on the wire, the cloud check reply and downloaded bodies.

#include "shell/snapshotreader.h"
#include "shell/syncformat.h"
#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/textfile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace cloudsync;

namespace {

// Sealing and opening share this one key, so text sealed here with SealData must come back
// unchanged through OpenData, snapshotRecords and readSnapshot.
const QByteArray kKey = "0123456789ABCDEF0123456789ABCDEF";

// Builds a product record whose second field is the item number: product("AAAAAAAA", "a") gives
// "0|AAAAAAAA|a|1|2||". That field is the one a change line's own item number is checked against,
// so passing a different item here makes a record that is refused.
QString product(const QString &item, const QString &name) {
    return QStringLiteral("0|") + item + QStringLiteral("|") + name + QStringLiteral("|1|2||");
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared. A
// slot ending in _data fills a table for the slot of the same name, which then runs once per row;
// it is not a test itself.
class TestSyncFormat : public QObject {
    Q_OBJECT
private slots:
    void applyLine_data();
    void applyLine();
    void insertAllMatchesOneByOne();
    void applyLinesMatchesOneByOne();
    void snapshotRecordsSkipShortAndDamaged();
    void snapshotFileReadsAsItsLines_data();
    void snapshotFileReadsAsItsLines();
    void refreshStock_data();
    void refreshStock();
    void sealedLineOpensBack_data();
    void sealedLineOpensBack();
    void plan_data();
    void plan();
    void stockBody();
    void addressNameAndStamp();
    void visibility_data();
    void visibility();
};

// Each row holds one change line and the three lists expected after it. The lists p, o and s
// repeat the starting lists built in applyLine(), so a row that expects them back says the line
// changed nothing; change both places together.
void TestSyncFormat::applyLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("products");
    QTest::addColumn<QStringList>("orders");
    QTest::addColumn<QStringList>("suppliers");
    // The two items leave a gap, so adding BBBBBBBB must land between them and not at either end.
    const QString a = product("AAAAAAAA", "a"), c = product("CCCCCCCC", "c");
    const QStringList p{a, c};
    const QStringList o{"K1111111}1}x", "K2222222}2}y"};
    const QStringList s{"S1111111}s"};
    // A product line is the operation digit, eight characters of item number, a user name closed
    // by "&", then the record: "0BBBBBBBBbob&0|BBBBBBBB|b|1|2||".
    QTest::newRow("add new product goes to its sorted place")
        << "0BBBBBBBBbob&" + product("BBBBBBBB", "b") << QStringList{a, product("BBBBBBBB", "b"), c} << o
        << s;
    QTest::newRow("add of an existing item replaces it")
        << "0CCCCCCCCbob&" + product("CCCCCCCC", "new") << QStringList{a, product("CCCCCCCC", "new")} << o
        << s;
    QTest::newRow("change") << "1AAAAAAAAbob&" + product("AAAAAAAA", "z")
                            << QStringList{product("AAAAAAAA", "z"), c} << o << s;
    QTest::newRow("change of a missing item does nothing")
        << "1BBBBBBBBbob&" + product("BBBBBBBB", "z") << p << o << s;
    QTest::newRow("delete") << "2AAAAAAAAbob&" << QStringList{c} << o << s;
    QTest::newRow("delete missing") << "2BBBBBBBBbob&" << p << o << s;
    // Order and supplier lines have no user name: the digit and an eight-character key are
    // followed straight by the record, which starts with the same key.
    QTest::newRow("add order") << "3K3333333K3333333}3}z" << p << (o + QStringList{"K3333333}3}z"}) << s;
    QTest::newRow("change order") << "4K2222222K2222222}2}new" << p
                                  << QStringList{"K1111111}1}x", "K2222222}2}new"} << s;
    QTest::newRow("delete order") << "5K1111111" << p << QStringList{"K2222222}2}y"} << s;
    QTest::newRow("add supplier") << "6S2222222S2222222}t" << p << o
                                  << QStringList{"S1111111}s", "S2222222}t"};
    QTest::newRow("change supplier") << "7S1111111S1111111}u" << p << o << QStringList{"S1111111}u"};
    QTest::newRow("delete supplier") << "8S1111111" << p << o << QStringList{};
    QTest::newRow("stock line changes nothing") << "9AAAAAAAA5|" << p << o << s;
    // Item numbers name folders: only 8 of 0-9/A-F are taken, and the record must carry the same one.
    QTest::newRow("add with a path for item number")
        << "0../../xxbob&" + product("../../xx", "b") << p << o << s;
    // The line and its record agree here, so the lower-case letters alone must cause the refusal.
    QTest::newRow("add with lower-case item number")
        << "0bbbbbbbbbob&" + product("bbbbbbbb", "b") << p << o << s;
    QTest::newRow("add whose record names another item")
        << "0BBBBBBBBbob&" + product("../../xx", "b") << p << o << s;
    QTest::newRow("change whose record names another item")
        << "1AAAAAAAAbob&" + product("../../xx", "z") << p << o << s;
}

// Every row starts from freshly built lists, so no row depends on the one before it.
void TestSyncFormat::applyLine() {
    QFETCH(QString, line);
    QStringList products{product("AAAAAAAA", "a"), product("CCCCCCCC", "c")};
    QStringList orders{"K1111111}1}x", "K2222222}2}y"};
    QStringList suppliers{"S1111111}s"};
    applyChangeLine(line, products, orders, suppliers);
    QTEST(products, "products");
    QTEST(orders, "orders");
    QTEST(suppliers, "suppliers");
}

void TestSyncFormat::insertAllMatchesOneByOne() {
    // Equal item numbers: each new record goes before the ones already there.
    const QStringList existing{product("BBBBBBBB", "old"), product("DDDDDDDD", "d")};
    // DDDDDDDD comes twice in the batch and also exists in the list, which makes the order among
    // equals visible.
    const QStringList batch{product("DDDDDDDD", "d1"), product("AAAAAAAA", "a"), product("DDDDDDDD", "d2"),
                            product("BBBBBBBB", "b1"), product("EEEEEEEE", "e")};
    QStringList oneByOne = existing;
    for (const QString &r : batch)
        insertSorted(oneByOne, r);
    QStringList merged = existing;
    insertAllSorted(merged, batch);
    QCOMPARE(merged, oneByOne);
    // Comparing the two methods would not notice both being wrong in the same way, so one position
    // is fixed by hand. The result is a, b1, old, d2, d1, d, e, and the later d2 stands at index
    // 3, before d1.
    QCOMPARE(merged.value(3), product("DDDDDDDD", "d2"));
}

// The rebuild merges the pending lines into the list in one pass; every item, including those a
// snapshot holds twice, must end as applying the lines one by one leaves it.
void TestSyncFormat::applyLinesMatchesOneByOne() {
    // With twelve lines drawn over only five items, the same item is often added, changed and
    // deleted within one batch, where a merge in one pass could differ from applying lines in
    // turn.
    const QStringList items{"11111111", "22222222", "33333333", "44444444", "55555555"};
    // 33333333 is held twice, while 22222222 and 44444444 are absent, so changes and deletes also
    // hit duplicates and missing items.
    const QStringList start{product("11111111", "a"), product("33333333", "c1"), product("33333333", "c2"),
                            product("55555555", "e")};
    // The fixed seed gives the same lines on each run, so a failing round can be repeated.
    QRandomGenerator random(7);
    for (int round = 0; round < 200; ++round) {
        QStringList lines;
        for (int i = 0; i < 12; ++i) {
            const QString item = items.at(random.bounded(items.size()));
            const QString name = QString::number(i);
            // The draw is 0 to 6 and the default takes both 5 and 6, so a valid product add is
            // twice as likely as each other kind.
            switch (random.bounded(7)) {
            case 0:
                lines << "2" + item + "bob&";
                break;
            case 1:
                lines << "1" + item + "bob&" + product(item, name);
                break;
            case 2:
                // "K" and seven digits make the eight-character key: item 22222222 with name 4
                // gives "3K2222222K2222222}4".
                lines << "3K" + item.left(7) + "K" + item.left(7) + "}" + name;
                break;
            case 3:
                lines << "0" + item + "bob&" + product("../../xx", name); // refused
                break;
            case 4:
                lines << "5K" + item.left(7);
                break;
            default:
                lines << "0" + item + "bob&" + product(item, name);
            }
        }
        QStringList products = start, orders{"K1111111}x"}, suppliers;
        qsizetype refused = 0;
        for (const QString &line : lines)
            refused += applyChangeLine(line, products, orders, suppliers) ? 0 : 1;
        QStringList merged = start, mergedOrders{"K1111111}x"}, mergedSuppliers;
        QCOMPARE(applyChangeLines(lines, merged, mergedOrders, mergedSuppliers), refused);
        QCOMPARE(merged, products);
        QCOMPARE(mergedOrders, orders);
    }
}

void TestSyncFormat::snapshotRecordsSkipShortAndDamaged() {
    const QString sealed =
        QString::fromLatin1(SealData(kKey, ansi::fromUnicode(product("AAAAAAAA", "棉衣"))));
    // The first line is the stamp and yields no record. The B line has too little after its item
    // number to open, and the C line is not hex. The D line carries the sealed record of AAAAAAAA,
    // and the expected result shows that the record comes from the sealed part, not from the eight
    // characters in front.
    const QStringList lines{"0102030405", "AAAAAAAA" + sealed, "BBBBBBBB0123456789",
                            "CCCCCCCCnot-hex-at-all!!", "DDDDDDDD" + sealed};
    QCOMPARE(snapshotRecords(lines, kKey),
             QStringList({product("AAAAAAAA", "棉衣"), product("AAAAAAAA", "棉衣")}));
}

void TestSyncFormat::snapshotFileReadsAsItsLines_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Makes one valid snapshot line for a number: 10 becomes item "0000000A", written in clear and
    // followed by its sealed record. The text goes to the ANSI code page before sealing, as
    // snapshotRecords expects.
    const auto sealed = [](int i) {
        const QString item = QStringLiteral("%1").arg(i, 8, 16, QLatin1Char('0')).toUpper();
        return item.toLatin1() +
               SealData(kKey, ansi::fromUnicode(product(item, "棉衣" + QString::number(i))));
    };
    QByteArray served = "0102030405\r\n";
    // Each thousand lines hold one that is not hex and one that is too short, so 20 of the 10000
    // are dropped. The rest must keep their order although worker threads open them.
    for (int i = 0; i < 10000; ++i) // more lines than one batch of opening holds
        served += (i % 1000 == 7   ? QByteArray("CCCCCCCCnot-hex-at-all!!")
                   : i % 1000 == 8 ? "BBBBBBBB01"
                                   : sealed(i)) +
                  "\r\n";
    QTest::newRow("as served") << served;
    // Covers a lone CR, an empty line from the double LF, and a last line that ends with the file.
    QTest::newRow("LF, CR and no last break")
        << "0102030405\n" + sealed(1) + "\r" + sealed(2) + "\n\n" + sealed(3);
    // The literal is split after the mark because a hex escape takes all hex digits that follow;
    // joined, "\xBF" would swallow the stamp's digits.
    QTest::newRow("UTF-8 mark") << "\xEF\xBB\xBF"
                                   "0102030405\r\n" +
                                       sealed(1) + "\r\n";
    // C3 FB is not a valid UTF-8 sequence, so this file cannot be read as UTF-8 throughout, and
    // both ways of reading must still agree on every line.
    QTest::newRow("a GBK line") << "0102030405\r\n" + sealed(1) + "\r\n\xC3\xFB" + sealed(2) + "\r\n";
    QTest::newRow("empty") << QByteArray();
}

// The rebuild reads snapshots a line at a time, opening them on worker threads; it must give what
// reading the whole file as lines gives.
void TestSyncFormat::snapshotFileReadsAsItsLines() {
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath("s.dt");
    QFile f(path);
    // Opened without the Text flag, so the line breaks reach the disk exactly as the row gives
    // them.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closing writes out what is still buffered; the readers below open the file by its path and
    // could otherwise see only part of it.
    f.close();
    const QStringList lines = readTextLines(path);
    const Snapshot read = readSnapshot(path, kKey);
    // For an empty file value(0) gives an empty string instead of failing, and the stamp must then
    // be empty as well.
    QCOMPARE(read.stamp, lines.value(0));
    QCOMPARE(read.records, snapshotRecords(lines, kKey));
    // A file that does not exist reads as an empty snapshot.
    const Snapshot missing = readSnapshot(dir.filePath("none.dt"), kKey);
    QVERIFY(missing.stamp.isEmpty() && missing.records.isEmpty());
}

// The first entry of a stock list is its stamp line and is not part of the stock text. The column
// "right" tells whether the stock right is held.
void TestSyncFormat::refreshStock_data() {
    QTest::addColumn<QStringList>("pending");
    QTest::addColumn<QStringList>("stock");
    QTest::addColumn<bool>("right");
    QTest::addColumn<QStringList>("expected");
    const QStringList stock{"000000000000000000", "AAAAAAAA5", "BBBBBBBB7"};
    // Without the right the old "9" line is removed and nothing takes its place.
    QTest::newRow("old stock line without stock right")
        << QStringList{"9"} << stock << false << QStringList{};
    // The other pending lines stay, and the stock goes behind them: first "9@" with the stamp,
    // then "9" with the entries, each closed by "|".
    QTest::newRow("stock line refreshed at the end")
        << QStringList{"9", "5K1111111"} << stock << true
        << QStringList{"5K1111111", "9@1234567890", "9AAAAAAAA5|BBBBBBBB7|"};
    QTest::newRow("no stock line: untouched")
        << QStringList{"5K1111111"} << stock << true << QStringList{"5K1111111"};
    // "9x" shows that a line is taken as stock by its first character, not by being exactly "9".
    QTest::newRow("empty stock is a single 9")
        << QStringList{"9x"} << QStringList{"000000000000000000"} << true << QStringList{"9@1234567890", "9"};
    QStringList big{"000000000000000000"};
    for (int i = 0; i < 100; ++i)
        big << QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')) + "12";
    const QString text = stockText(big);
    // Each of the 100 entries takes 8 + 2 + 1 = 11 characters, 1100 in all, cut into 512, 512 and
    // 76. The first cut falls six characters into an entry, so pieces do not end on entry borders
    // and must be joined before they are split.
    QTest::newRow("pieces of 512") << QStringList{"9"} << big << true
                                   << QStringList{"9@1234567890", "9" + text.left(512),
                                                  "9" + text.mid(512, 512), "9" + text.mid(1024)};
}

void TestSyncFormat::refreshStock() {
    QFETCH(QStringList, pending);
    QFETCH(QStringList, stock);
    QFETCH(bool, right);
    refreshStockLines(pending, stock, right, QStringLiteral("1234567890"));
    QTEST(pending, "expected");
}

// The clear part is 13 characters for a product line (digit, eight of item, "bob&") and 9 for an
// order line. A stock line is clear to its end, here 11 characters.
void TestSyncFormat::sealedLineOpensBack_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("plain"); // characters sent as they are
    QTest::newRow("product add") << "0AAAAAAAAbob&" + product("AAAAAAAA", "帽子") << 13;
    QTest::newRow("product delete") << QStringLiteral("2AAAAAAAAbob&") << 13;
    QTest::newRow("order add") << QStringLiteral("3K1111111K1111111}订单") << 9;
    QTest::newRow("order delete") << QStringLiteral("5K1111111") << 9;
    QTest::newRow("stock") << QStringLiteral("9AAAAAAAA5|") << 11;
}

void TestSyncFormat::sealedLineOpensBack() {
    QFETCH(QString, line);
    QFETCH(int, plain);
    const QString wire = sealedLine(line, kKey);
    QCOMPARE(wire.left(plain), line.left(plain));
    // When nothing follows the clear part, as in a delete, the line must go out unchanged, without
    // an empty sealed part.
    if (plain == line.size()) {
        QCOMPARE(wire, line);
        return;
    }
    QVERIFY(wire != line);
    // Undoes the sealing by hand: the rest is opened with the key and read from the ANSI code
    // page, so the Chinese names test the conversion too.
    QCOMPARE(ansi::toUnicode(OpenData(kKey, wire.mid(plain).toLatin1())), line.mid(plain));
}

// The reply is an address, "|", and a list of name-stamp pairs, each closed by a comma; the local
// list has the same form. A name is queued when its two stamps differ.
void TestSyncFormat::plan_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QStringList>("queue");
    const QString pre = "http://h:1/cloud/";
    QTest::newRow("all equal fetches nothing") << pre + "|a-0101010101,b-0000000000,d-0202020202,"
                                               << "a-0101010101,b-0000000000,d-0202020202," << QStringList{};
    // A local stamp of all zeros stands for a snapshot not yet held, so any other stamp in the
    // reply queues it.
    QTest::newRow("missing snapshot of d")
        << pre + "|a-0101010101,d-0303030303,"
        << "a-0101010101,d-0000000000," << QStringList{pre + "7_d.txt?new"};
    // a and c differ and d is equal, so two addresses are queued, a before c.
    QTest::newRow("changed in order")
        << pre + "|a-1111111111,c-2222222222,d-0202020202,"
        << "a-0101010101,c-0000000000,d-0202020202," << QStringList{pre + "7_a.txt?new", pre + "7_c.txt?new"};
}

void TestSyncFormat::plan() {
    QFETCH(QString, reply);
    QFETCH(QString, local);
    QTEST(planDownloads(reply, local, "7").queue, "queue");
}

void TestSyncFormat::stockBody() {
    // Lines of the body are joined before splitting: an entry may be cut across lines.
    QCOMPARE(stockFromBody({"AAAAAAAA5|BBBB", "BBBB7|tail"}, "0102030405"),
             QStringList({"000000000102030405", "AAAAAAAA5", "BBBBBBBB7"}));
    QCOMPARE(stockFromBody({}, "0102030405"), QStringList{"000000000102030405"});
    // The body's own first line gives way to the stamp passed in, so 9999999999 does not survive.
    QCOMPARE(snapshotFromBody({"9999999999", "x"}, "0102030405"), QStringList({"0102030405", "x"}));
}

// The name is what stands between "_" and ".txt", and it then picks the stamp out of the list. A
// name that is not listed gives an empty stamp.
void TestSyncFormat::addressNameAndStamp() {
    QCOMPARE(nameOfAddress("http://127.0.0.1:8080/cloud/10001_d.txt?new"), QStringLiteral("d"));
    QCOMPARE(stampFor("d", "a-1111111111,d-2222222222,"), QStringLiteral("2222222222"));
    QCOMPARE(stampFor("e", "a-1111111111,"), QString());
}

// Each hidden row sets just one digit to zero and the seen rows set just one above zero, which
// pins the digit each name depends on: the first for c and d, the second for a, the third for b.
void TestSyncFormat::visibility_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("seen");
    QTest::newRow("orders hidden") << "a"
                                   << "3031" << false;
    QTest::newRow("orders") << "a"
                            << "0300" << true;
    QTest::newRow("suppliers hidden") << "b"
                                      << "3301" << false;
    QTest::newRow("stock follows products") << "c"
                                            << "0331" << false;
    QTest::newRow("stock") << "c"
                           << "1000" << true;
    QTest::newRow("product set") << "d"
                                 << "2000" << true;
}

void TestSyncFormat::visibility() {
    QFETCH(QString, name);
    QFETCH(QString, rights);
    Session s;
    // Each character becomes one right by position, so a row needs at least four digits.
    for (int i = 0; i < 4; ++i)
        s.rights[size_t(i)] = rights.at(i).digitValue();
    QTEST(visible(name, s), "seen");
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSyncFormat)
#include "tst_syncformat.moc"
