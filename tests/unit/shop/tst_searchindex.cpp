#include "pages/pyindex.h"
#include "shop/productsearch.h"
#include "shop/recorddiff.h"
#include "shop/searchindex.h"
#include "shop/searchindexer.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

class TestSearchIndex : public QObject {
    Q_OBJECT
private slots:
    void editsKeepIndexFresh_data();
    void editsKeepIndexFresh();
    void characterWiseConversionIsExact();
    void diffFindsTheEdits_data();
    void diffFindsTheEdits();
    void catchUpRejoinsOnlyWhatChanged();
    void indexerBuildsBetweenEvents();
};

namespace {

// What converting the record afresh gives, straight from the definitions.
SearchIndex::Entry expectedEntry(const QString &record) {
    SearchIndex::Entry e;
    e.record = record;
    const QString upper = record.toUpper();
    e.exact = upper.isValidUtf16();
    if (e.exact)
        e.upper = upper.toUtf8();
    e.initials = pyindex::initialsText(record).toUpper().toUtf8();
    return e;
}

// The k-th record a test makes; every third carries a character that makes it be converted as a whole
// (the euro sign is one byte 0x80 in GBK, then a character outside the BMP and a lone surrogate).
QString madeRecord(int k) {
    static const QStringList odd{QStringLiteral("€"), QString::fromUtf8("\xF0\x9F\x98\x80"),
                                 QString(QChar(0xDC00)), QStringLiteral("ß↑")};
    QString r = QStringLiteral("%1|%2}中国结笔记本%3}10/20}http://Shop/x}0/商行}正常")
                    .arg(k % 4)
                    .arg(k, 8, 16, QChar(u'0'))
                    .arg(k);
    if (k % 3 == 0)
        r += odd.at((k / 3) % odd.size());
    return r;
}

} // namespace

// The indexed records as converting each afresh makes them.
static void compareEntries(const SearchIndex &index, const QStringList &records, qsizetype count) {
    const QList<SearchIndex::Entry> entries = index.entries();
    QCOMPARE(entries.size(), count);
    for (qsizetype i = 0; i < count; ++i)
        QVERIFY2(entries.at(i) == expectedEntry(records.at(i)), qPrintable(QString::number(i)));
}

// Each row: edits applied one by one to a list of 10 records and an index of blocks of 4 over it.
// "bN" builds N more records, "+i" inserts at i, "-i" removes i, "~i" changes i, "=i" gives i the
// very text of i + 1, "!" replaces the list; a trailing "?" makes the edit one the index is not told of.
// complete: whether the told edits leave the index complete without building further.
void TestSearchIndex::editsKeepIndexFresh_data() {
    QTest::addColumn<QString>("edits");
    QTest::addColumn<bool>("complete");
    QTest::newRow("built") << "b99" << true;
    QTest::newRow("insert at the front") << "b99 +0" << true;
    QTest::newRow("insert at the end") << "b99 +10" << true;
    QTest::newRow("inserts at block boundaries") << "b99 +3 +7" << true;
    QTest::newRow("remove first, middle and last") << "b99 -0 -4 -7" << true;
    QTest::newRow("changes") << "b99 ~0 ~5 ~9" << true;
    QTest::newRow("inserts split a block") << "b99 +4 +4 +4 +4 +4 +4 +4 +4" << true;
    QTest::newRow("removals merge with the next block") << "b99 -2 -2 -2 -2 -2 -2 -2" << true;
    QTest::newRow("removals merge with the block before") << "b99 -9 -8 -7 -6 -5" << true;
    QTest::newRow("remove all, then insert") << "b99 -0 -0 -0 -0 -0 -0 -0 -0 -0 -0 +0 +1 ~0" << true;
    QTest::newRow("the same text twice") << "b99 =3 ~4 =4" << true;
    QTest::newRow("edits within the built part") << "b4 +2 ~1 -3 ~0 b2 +0" << false;
    QTest::newRow("edits past the built part") << "b2 +7 ~5 -6" << false;
    QTest::newRow("insert just after the built part") << "b3 +3" << false;
    QTest::newRow("list replaced during and after the build") << "b4 ! +0 b99 ! b3" << false;
    QTest::newRow("untold insert") << "b99 +4?" << false;
    QTest::newRow("untold change and removal") << "b99 ~7? -2?" << false;
    QTest::newRow("told and untold mixed") << "b99 +4 -2? ~7 +0?" << false;
    QTest::newRow("untold edits during the build") << "b5 +1? -8? ~3" << false;
    QTest::newRow("untold removal next to the same text") << "b99 =0 -1?" << false;
    QTest::newRow("untold removal of all") << "b99 -0? -0? -0? -0? -0? -0? -0? -0? -0? -0?" << false;
    QTest::newRow("untold replacement of the list") << "b99 !?" << false;
}

void TestSearchIndex::editsKeepIndexFresh() {
    QFETCH(QString, edits);
    QFETCH(bool, complete);
    int made = 0;
    QStringList records;
    for (; made < 10; ++made)
        records.append(madeRecord(made));
    SearchIndex index(records, 4);
    bool untold = false;
    for (const QString &edit : edits.split(u' ')) {
        const bool tell = !edit.endsWith(u'?');
        untold |= !tell;
        const qsizetype i = QStringView(edit).mid(1).toString().remove(u'?').toLongLong();
        QVERIFY(edit.front() == u'b' || edit.front() == u'!' || i < records.size() + (edit.front() == u'+'));
        switch (edit.front().unicode()) {
        case u'b':
            index.buildSome(i);
            break;
        case u'+':
            records.insert(i, madeRecord(made++));
            if (tell)
                index.recordInserted(i);
            break;
        case u'-':
            records.removeAt(i);
            if (tell)
                index.recordRemoved(i);
            break;
        case u'~':
        case u'=':
            records[i] = edit.front() == u'~' ? madeRecord(made++) : records.at(i + 1);
            if (tell)
                index.recordChanged(i);
            break;
        case u'!':
            records = QStringList{madeRecord(made), madeRecord(made + 1), madeRecord(made + 2)};
            made += 3;
            if (tell)
                index.reset();
            break;
        }
        // After told edits the index holds a leading part of the list, exactly.
        if (!untold)
            compareEntries(index, records, index.indexedCount());
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("after ") + edit));
    }
    if (complete)
        QVERIFY(index.inStep());
    // Untold edits need the repair a search makes first.
    if (untold)
        index.sync();
    else
        while (!index.buildSome(2)) {
        }
    QVERIFY(index.inStep());
    compareEntries(index, records, records.size());

    // Hits land on the right records across blocks.
    for (const QString &needle : {QStringLiteral("ZGJBJB"), QStringLiteral("0000000"), QStringLiteral("€")}) {
        std::vector<char> plain(size_t(records.size())), initials(size_t(records.size()));
        index.scan(needle.toUtf8(), false, plain);
        index.scan(needle.toUtf8(), true, initials);
        for (qsizetype i = 0; i < records.size(); ++i) {
            const SearchIndex::Entry e = expectedEntry(records.at(i));
            QCOMPARE(bool(plain[size_t(i)]), e.upper.contains(needle.toUtf8()));
            QCOMPARE(bool(initials[size_t(i)]), e.initials.contains(needle.toUtf8()));
        }
    }
}

// Records are mostly converted character by character; that must equal converting the whole text,
// including for characters whose case mapping grows, that GBK lacks or holds as one high byte.
void TestSearchIndex::characterWiseConversionIsExact() {
    const QString alphabet =
        QStringLiteral("abcXYZ019 }|/\n中国笔记本重阿长行好啊丂亐，↑↓€ßŉΐﬀİıé①‰Ａ々〇ÿ") + QChar(0xD800) +
        QChar(0xDC00) + QChar(0x80) + QChar(0xFFFF) + QString::fromUtf8("\xF0\x9F\x98\x80");
    QRandomGenerator rng(7);
    QStringList records;
    for (int k = 0; k < 3000; ++k) {
        QString r;
        const int length = rng.bounded(12);
        for (int i = 0; i < length; ++i)
            r += alphabet.at(rng.bounded(alphabet.size()));
        records.append(r);
    }
    SearchIndex index(records, 64);
    QVERIFY(index.buildSome(records.size()));
    const QList<SearchIndex::Entry> entries = index.entries();
    QCOMPARE(entries.size(), records.size());
    for (qsizetype i = 0; i < records.size(); ++i)
        QVERIFY2(entries.at(i) == expectedEntry(records.at(i)), qPrintable(records.at(i)));
}

// Each row: edits of a list of 300 records, "+i" a new record inserted at i, "+i*n" n of them, "-i"
// record i removed, "-i*n" n of them, "~i" record i replaced, ">i:j" record i moved to j, "=i" record i
// given the very data of record i + 1; changed: the records the hunks insert and remove, -1 when more
// than most would be.
void TestSearchIndex::diffFindsTheEdits_data() {
    QTest::addColumn<QString>("edits");
    QTest::addColumn<int>("most");
    QTest::addColumn<int>("changed");
    QTest::newRow("nothing") << "" << 10 << 0;
    QTest::newRow("insert near the start") << "+1" << 10 << 1;
    QTest::newRow("insert at both ends") << "+0 +301" << 10 << 2;
    QTest::newRow("insert, change and remove apart") << "+2 ~150 -298" << 10 << 4;
    QTest::newRow("a long insertion") << "+5*1000" << 2000 << 1000;
    QTest::newRow("a long removal") << "-5*200" << 2000 << 200;
    QTest::newRow("a record moved far") << ">10:250" << 10 << 2;
    QTest::newRow("the same data twice") << "=7 =8" << 10 << 2;
    QTest::newRow("all removed") << "-0*300" << 1000 << 300;
    QTest::newRow("more than most") << "+5*1000" << 500 << -1;
    QTest::newRow("everything replaced") << "-0*300 +0*300" << 100 << -1;
}

void TestSearchIndex::diffFindsTheEdits() {
    QFETCH(QString, edits);
    QFETCH(int, most);
    QFETCH(int, changed);
    QStringList before;
    for (int k = 0; k < 300; ++k)
        before.append(madeRecord(k));
    QStringList after = before;
    int made = 300;
    for (const QString &edit : edits.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList args = edit.mid(1).split(QRegularExpression(QStringLiteral("[*:]")));
        const qsizetype i = args.at(0).toLongLong();
        const int n = edit.contains(u'*') ? args.at(1).toInt() : 1;
        for (int k = 0; k < n; ++k) {
            switch (edit.front().unicode()) {
            case u'+':
                after.insert(i + k, madeRecord(made++));
                break;
            case u'-':
                after.removeAt(i);
                break;
            case u'~':
                after[i] = madeRecord(made++);
                break;
            case u'>':
                after.move(i, args.at(1).toLongLong());
                break;
            case u'=':
                after[i] = after.at(i + 1);
                break;
            }
        }
    }
    std::vector<const QString *> held;
    for (const QString &r : before)
        held.push_back(&r);
    const std::optional<std::vector<recorddiff::Hunk>> hunks = recorddiff::diff(held, after, most);
    QCOMPARE(hunks.has_value(), changed >= 0);
    if (!hunks)
        return;
    // The hunks turn the old list into the new one, keeping only records that are the same data.
    QStringList rebuilt = before;
    int total = 0;
    for (const recorddiff::Hunk &h : *hunks) {
        rebuilt.remove(h.at, h.removed);
        for (qsizetype k = 0; k < h.inserted; ++k)
            rebuilt.insert(h.at + k, after.at(h.at + k));
        total += int(h.removed + h.inserted);
    }
    QCOMPARE(rebuilt.size(), after.size());
    for (qsizetype k = 0; k < after.size(); ++k)
        QVERIFY2(recorddiff::sameText(rebuilt.at(k), after.at(k)), qPrintable(QString::number(k)));
    QCOMPARE(total, changed);
}

// A list indexed whole, then edited untold at a few places far apart: catching up counts only those
// places, every block keeps postings, and the index equals converting afresh.
void TestSearchIndex::catchUpRejoinsOnlyWhatChanged() {
    QStringList records;
    for (int k = 0; k < 4000; ++k)
        records.append(madeRecord(k));
    SearchIndex index(records, 64);
    QVERIFY(index.buildSome(records.size()));
    QCOMPARE(index.blocksWithPostings().first, index.blocksWithPostings().second);
    const QList<SearchIndex::Entry> before = index.entries();

    records.insert(1, madeRecord(5000));
    records[2000] = madeRecord(5001);
    records.removeAt(3990);
    QVERIFY(!index.catchUp(2)); // four records changed
    QCOMPARE(index.entries(), before);
    QVERIFY(index.catchUp(100));
    QVERIFY(index.inStep());
    compareEntries(index, records, records.size());
    const auto [with, blocks] = index.blocksWithPostings();
    QCOMPARE(with, blocks);

    const QString needle = QStringLiteral("ZGJBJB5001");
    std::vector<char> hit(size_t(records.size()));
    index.scan(needle.toUtf8(), true, hit);
    QCOMPARE(std::count(hit.begin(), hit.end(), 1), 1);
    QVERIFY(hit[2000]);
}

// The indexer lets other events run between its slices and leaves a complete index behind.
void TestSearchIndex::indexerBuildsBetweenEvents() {
    QStringList records;
    for (int k = 0; k < 5000; ++k)
        records.append(madeRecord(k));
    ProductSearch search(records);
    SearchIndexer indexer(search);
    QSignalSpy built(&indexer, &SearchIndexer::built);
    // Another zero-timer, as painting and input would be, counts its turns while the index is unfinished.
    int turnsWhileBuilding = 0;
    QTimer other;
    other.setInterval(0);
    connect(&other, &QTimer::timeout, this, [&] { turnsWhileBuilding += search.isIndexComplete() ? 0 : 1; });
    indexer.start();
    other.start();
    QVERIFY(indexer.isBuilding());
    QTRY_COMPARE(built.size(), 1);
    QVERIFY(turnsWhileBuilding > 0);
    QVERIFY(!indexer.isBuilding());
    QVERIFY(search.isIndexComplete());
    other.stop();

    // Started again after the list is replaced.
    records = QStringList{madeRecord(1), madeRecord(2)};
    search.reset();
    QVERIFY(!search.isIndexComplete());
    indexer.start();
    QTRY_COMPARE(built.size(), 2);
    QVERIFY(search.isIndexComplete());
    QCOMPARE(search.search(QStringLiteral("zgjbjb2")), QList<qsizetype>{1});
}

QTEST_GUILESS_MAIN(TestSearchIndex)
#include "tst_searchindex.moc"
