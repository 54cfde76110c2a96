/*
 * Checks which records a product search finds, by plain text without regard to case or by pinyin
 * initials, and that it returns their positions in list order. ProductSearch works on a list that
 * the tests go on changing, so its cached texts and index must keep up both with edits it is told
 * about and with edits it is not. ProductSearch::recordMatches, asked record by record, is the
 * yardstick for the larger tests. SearchIndexer builds the same index on worker threads and
 * signals when it is done. The random data comes from fixed seeds, so a failure can be repeated.
 */
#include "shop/productsearch.h"
#include "shop/searchindexer.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

class TestSearch : public QObject {
    Q_OBJECT
private slots:
    void textMatch_data();
    void textMatch();
    void pinyinable_data();
    void pinyinable();
    void categoryFilter_data();
    void categoryFilter();
    void searchAgreesWithRecordMatch();
    void searchSeesEdits();
    void indexedSearchMatchesReference_data();
    void indexedSearchMatchesReference();
    void workerBuiltIndexMatchesReference();
    void gridRows();
};

// The catalogue writes into the list it was given, so filling it fills the list returned here.
// Several tests rely on the order: the records stand at positions 0 to 3, in categories 1, 2, 1
// and 9.
static QStringList sample() {
    QStringList products;
    Catalogue c(products);
    c.insert("1|AAAA0001}笔记本电脑}3000/3999}http://shop/bj}[1234ABCD]7/联想}正常");
    c.insert("2|AAAA0002}中国结}5/9}http://shop/zg}0/小店}↑热卖");
    c.insert("1|AAAA0003}Notebook cover}20/35}http://x/abc}0/ABC Trading}正常");
    c.insert("9|AAAA0004}重型订书机}40/60}w}0/s}缺货");
    return products;
}

void TestSearch::textMatch_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("empty lists nothing") << "" << QStringList{};
    QTest::newRow("plain chinese") << "笔记" << QStringList{"AAAA0001"};
    // A query that mixes Chinese with letters is not tried as pinyin, so 中g does not find 中国
    // although g would be the initial of 国.
    QTest::newRow("chinese, not pinyin-able") << "中g" << QStringList{};
    QTest::newRow("pinyin initials") << "bjb" << QStringList{"AAAA0001"};
    QTest::newRow("pinyin in upper case") << "BJBDN" << QStringList{"AAAA0001"};
    // The first record matches through its scan code 1234ABCD, the third through its address and
    // its owner ABC Trading.
    QTest::newRow("pinyin or plain text in any field") << "abc" << QStringList{"AAAA0001", "AAAA0003"};
    // 重 can be read zhong or chong. Only the first reading counts, so 重型订 is found as zxd, and the
    // next row expects nothing for cxd.
    QTest::newRow("first reading only") << "zxd" << QStringList{"AAAA0004"};
    QTest::newRow("second reading not used") << "cxd" << QStringList{};
    QTest::newRow("item number") << "aaaa0002" << QStringList{"AAAA0002"};
    QTest::newRow("scan code") << "1234abcd" << QStringList{"AAAA0001"};
    QTest::newRow("case-insensitive text") << "NOTEBOOK" << QStringList{"AAAA0003"};
    QTest::newRow("pinyin with space") << "n c" << QStringList{};
    QTest::newRow("mark") << "↑" << QStringList{"AAAA0002"};
    // The search runs over the raw record, separators included. The first record is left out
    // because its scan code stands between the brace and the owner part.
    QTest::newRow("separators match too") << "}0/" << QStringList{"AAAA0002", "AAAA0003", "AAAA0004"};
    QTest::newRow("category id and bar") << "9|" << QStringList{"AAAA0004"};
    // These are the initials of 正常, the remark of the first and third records: pinyin covers the
    // whole record, not just the name.
    QTest::newRow("pinyin of the remark") << "zc" << QStringList{"AAAA0001", "AAAA0003"};
    QTest::newRow("does not span records") << "正常1|" << QStringList{};
}

void TestSearch::textMatch() {
    QFETCH(QString, query);
    QFETCH(QStringList, items);
    const QStringList products = sample();
    QStringList found;
    // Positions are turned into item numbers, so that the expected lists stay readable and a
    // failure names the product.
    for (qsizetype i : ProductSearch(products).search(query))
        found << Catalogue::itemNoOf(products.at(i));
    QCOMPARE(found, items);
}

void TestSearch::pinyinable_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("pinyinable");
    // Expected is true only for text made of ASCII letters, digits and spaces. An empty query is
    // not pinyin, and neither is a full-width letter, though it looks like a Latin one.
    QTest::newRow("letters") << "BJ" << true;
    QTest::newRow("digits and spaces") << "A1 2" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("punctuation") << "A-B" << false;
    QTest::newRow("chinese") << "中A" << false;
    QTest::newRow("full-width letter") << "Ａ" << false;
}

void TestSearch::pinyinable() {
    QFETCH(QString, query);
    QFETCH(bool, pinyinable);
    QCOMPARE(ProductSearch::isPinyinable(query), pinyinable);
}

void TestSearch::categoryFilter_data() {
    // The position in the category list, not the id: 3 selects the entry 12|文具.
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("items");
    // The brace occurs in each record, so the filter alone decides what is found. Ids 2 and 9 have
    // no entry in the list, and their products show up under the uncategorised entry.
    QTest::newRow("uncategorised shows unknown ids") << 0 << "}" << QStringList{"AAAA0002", "AAAA0004"};
    QTest::newRow("category 1") << 1 << "}" << QStringList{"AAAA0001", "AAAA0003"};
    QTest::newRow("category 1 with text") << 1 << "cover" << QStringList{"AAAA0003"};
    QTest::newRow("category 12 is not 1") << 3 << "}" << QStringList{};
    QTest::newRow("empty query") << 1 << "" << QStringList{};
}

void TestSearch::categoryFilter() {
    QFETCH(int, selected);
    QFETCH(QString, query);
    QFETCH(QStringList, items);
    const QStringList products = sample();
    // Category 2 and 9 are not in the list; "12" must not catch products of "1" or the other way.
    const QStringList entries{"0|未分类商品", "1|数码", "3+|组合", "12|文具"};
    const CategoryFilter filter(entries, selected);
    QStringList found;
    for (qsizetype i : ProductSearch(products).search(query, filter))
        found << Catalogue::itemNoOf(products.at(i));
    QCOMPARE(found, items);
}

// The byte-level search over the cached texts must give exactly what the plain definition gives.
void TestSearch::searchAgreesWithRecordMatch() {
    // Mixes both letter cases, separators, characters with several readings and marks. Characters
    // are drawn as single UTF-16 units, so besides the lone surrogate the two halves of the emoji
    // can also turn up apart from each other.
    const QString alphabet = QStringLiteral("abcXYZ019 }|/中国笔记本重阿长行好啊丂亐，↑€") + QChar(0xD800) +
                             QString::fromUtf8("\xF0\x9F\x98\x80");
    QRandomGenerator rng(42);
    // The upper bound of bounded() is exclusive, hence the + 1: lengths run from 0 to maxLength,
    // and empty queries are tried too.
    const auto randomText = [&](int maxLength) {
        QString s;
        const int length = rng.bounded(maxLength + 1);
        for (int i = 0; i < length; ++i)
            s += alphabet.at(rng.bounded(alphabet.size()));
        return s;
    };
    QStringList products;
    Catalogue c(products);
    // The item number is the counter as 8 hexadecimal digits, so it is unique: 171 gives 000000AB.
    // toUpper() applies to this head only; the random text keeps its case.
    for (int i = 0; i < 300; ++i)
        c.insert(QStringLiteral("%1|%2}").arg(rng.bounded(4)).arg(i, 8, 16, QChar('0')).toUpper() +
                 randomText(16));
    // One object serves all 400 queries, so after the first they run on texts that are already
    // cached.
    const ProductSearch search(products);
    for (int q = 0; q < 400; ++q) {
        const QString query = randomText(3);
        QList<qsizetype> expected;
        for (qsizetype i = 0; i < c.size(); ++i)
            if (ProductSearch::recordMatches(c.record(i), query))
                expected.append(i);
        QCOMPARE(search.search(query), expected);
    }
}

// The cached texts must follow every change of the list, whoever makes it.
void TestSearch::searchSeesEdits() {
    QStringList products = sample();
    Catalogue c(products);
    // Made once, before the edits, and not told about a single one of them. Each search below has
    // to notice by itself what has changed in the list.
    const ProductSearch search(products);
    QCOMPARE(search.search("zgj").size(), 1);
    c.remove(c.find("AAAA0002").index);
    QCOMPARE(search.search("zgj").size(), 0);
    c.insert("1|AAAA0009}中国结大}1/2}w}0/s}正常");
    // Three records are left after the removal, so the new one lands at position 3.
    QCOMPARE(search.search("zgj"), QList<qsizetype>{3});
    // Changed in place, and changed to a text of the same length.
    products[3].replace(QStringLiteral("中国结大"), QStringLiteral("笔记本子"));
    // The old and the new name both have four characters, so neither the size of the list nor the
    // length of the record gives the change away.
    QCOMPARE(search.search("zgj").size(), 0);
    QCOMPARE(search.search("bjbz"), QList<qsizetype>{3});
    // The assignment makes both records share one string buffer, as QString copies do. Each must
    // still be found at its own position.
    products[0] = products.at(3);
    QCOMPARE(search.search("bjbz"), (QList<qsizetype>{0, 3}));
    // The whole list is replaced by a shorter one, so texts kept for the old positions 1 to 3 must
    // not produce hits.
    products = QStringList{"0|AAAA0001}中国}1/2}w}0/s}r"};
    QCOMPARE(search.search("zg"), QList<qsizetype>{0});
    products.clear();
    QCOMPARE(search.search("zg").size(), 0);
}

// A catalogue of a few blocks: Chinese names with Latin letters in both cases, digits and spaces, item
// numbers, scan codes,
// marks in the remarks, and now and then a character converted the slow way.
static QStringList generated(int count) {
    const QString hanzi = QStringLiteral("中国结笔记本重型订书机阿长行好啊丂亐");
    const QStringList remarks{"正常", "↑热卖", "↓降价", "缺货€", "ß包邮", "😀"};
    // The seed is fixed and count only ends the loop, so a longer list starts with the same
    // records as a shorter one. The tests use this to get new records: generated(1510).mid(1500)
    // is ten that generated(1500) does not have.
    QRandomGenerator rng(11);
    QStringList records;
    for (int i = 0; i < count; ++i) {
        QString name;
        // Names have 3 to 8 characters. About one in five is drawn from the nine Latin letters,
        // digits and space, the others from the Chinese text.
        for (int k = 3 + rng.bounded(6); k > 0; --k)
            name += rng.bounded(5) == 0 ? QChar(u"aBcXyZ 12"[rng.bounded(9)])
                                        : hanzi.at(rng.bounded(hanzi.size()));
        // Chained arg() calls fill the lowest marker left, so a percent sign followed by a digit
        // in a name or remark would be taken for a marker. The characters used here include none.
        // The item number is in lower case and the scan code in upper case, so queries in either
        // case are put to the test.
        records.append(QStringLiteral("%1|%2}%3}%4/%5}http://Shop/%6}[%7]1/商行}%8")
                           .arg(rng.bounded(4))
                           .arg(i, 8, 16, QChar(u'0'))
                           .arg(name)
                           .arg(rng.bounded(100))
                           .arg(rng.bounded(200))
                           .arg(i)
                           .arg(QString::number(0xA0000000u + quint32(i), 16).toUpper())
                           .arg(remarks.at(rng.bounded(remarks.size()))));
    }
    return records;
}

void TestSearch::indexedSearchMatchesReference_data() {
    QTest::addColumn<QString>("query");
    // Rows hold only the query. What it should find is worked out by recordMatches during the
    // test, so a new query needs no expected list.
    QTest::newRow("empty") << "";
    QTest::newRow("pinyin initials") << "zg";
    QTest::newRow("pinyin initials in capitals") << "ZG";
    QTest::newRow("pinyin of three characters") << "jjb";
    QTest::newRow("pinyin with a digit") << "z1";
    QTest::newRow("pinyin with a space") << " z";
    QTest::newRow("pinyin and a latin letter") << "jc";
    QTest::newRow("pinyin after a mark") << "rm";
    QTest::newRow("pinyin-like but not ascii") << QString(QChar(0x212A)); // the Kelvin sign lowers to k
    // Record 42 has this number, 2a in hexadecimal. The scan code asked for below belongs to
    // record 31, A0000000 plus 1F.
    QTest::newRow("item number") << "0000002a";
    QTest::newRow("item number in capitals") << "0000002A";
    QTest::newRow("scan code") << "a000001f";
    QTest::newRow("chinese") << "笔记";
    QTest::newRow("chinese and latin") << "中c";
    QTest::newRow("mixed case latin") << "xYz";
    QTest::newRow("up mark") << "↑";
    QTest::newRow("down mark") << "↓";
    // Upper-casing turns this one character into two, so a comparison by way of capitals would
    // change lengths. Both forms are asked for.
    QTest::newRow("sharp s") << "ß";
    QTest::newRow("its capitals") << "SS";
    QTest::newRow("euro sign") << "€";
    QTest::newRow("outside the BMP") << "😀";
    // The first half of the emoji above, asked for on its own.
    QTest::newRow("lone surrogate") << QString(QChar(0xD83D));
    // This query and 正常1| below would hit where one record ends and the next begins, if the texts
    // were searched as one run with or without a line break between them.
    QTest::newRow("line break") << "正常\n1|";
    QTest::newRow("web address") << "HTTP://SHOP/12";
    QTest::newRow("across records") << "正常1|";
    QTest::newRow("one chinese character") << "结";
    QTest::newRow("one letter") << "y";
    QTest::newRow("one digit") << "7";
    QTest::newRow("no hit, chinese") << "结中国";
    QTest::newRow("no hit, pinyin") << "qqx";
    QTest::newRow("no hit, one character") << "龘";
}

// Cold, built in slices, after told edits and after untold edits: always what each record's own match
// gives.
void TestSearch::indexedSearchMatchesReference() {
    QFETCH(QString, query);
    QStringList products = generated(1500);
    // Captures the list by reference, so each call judges the list as it is at that moment, after
    // the edits made so far.
    const auto reference = [&] {
        QList<qsizetype> found;
        for (qsizetype i = 0; i < products.size(); ++i)
            if (ProductSearch::recordMatches(products.at(i), query))
                found.append(i);
        return found;
    };
    QCOMPARE(ProductSearch(products).search(query), reference());

    ProductSearch search(products);
    // buildSome() does a slice of the work and returns true once nothing is left, so the loop ends
    // with a complete index.
    while (!search.buildSome(100)) {
    }
    QCOMPARE(search.search(query), reference());

    // Ten records that are not in the list yet, as both calls draw from the same seed.
    const QStringList more = generated(1510).mid(1500);
    products.insert(7, more.at(0));
    // Each edit is told right after it is made and before the next one, because the positions
    // refer to the list as it stands then. A removal is told with the position the record had.
    search.recordInserted(7);
    products[700] = more.at(1);
    search.recordChanged(700);
    products.removeAt(1200);
    search.recordRemoved(1200);
    products.append(more.at(2));
    search.recordInserted(products.size() - 1);
    QCOMPARE(search.search(query), reference());

    // These edits are not told. One insertion and one removal leave the list at 1501 records, so
    // its size does not show that anything happened.
    products.insert(0, more.at(3));
    products[900] = more.at(4);
    products.removeAt(300);
    QCOMPARE(search.search(query), reference());
}

static QList<qsizetype> referenceSearch(const QStringList &products, const QString &query) {
    QList<qsizetype> found;
    for (qsizetype i = 0; i < products.size(); ++i)
        if (ProductSearch::recordMatches(products.at(i), query))
            found.append(i);
    return found;
}

// Built in parts on worker threads, searched while parts are still out, and with an edit told before
// the parts arrive: always what each record's own match gives.
void TestSearch::workerBuiltIndexMatchesReference() {
    // Covers pinyin, single characters, item numbers and scan codes, mixed case, and a character
    // that the generated records do not contain.
    const QStringList queries{"zg", "结", "a000", "0000abc", "bJ1", "正常", "龘", "xy"};
    QStringList products = generated(40000);
    // The order of declaration matters: locals are destroyed in reverse, so the indexer goes
    // before the search it works on, and the search before the list.
    ProductSearch search(products);
    SearchIndexer indexer(search);
    QSignalSpy built(&indexer, &SearchIndexer::built);
    indexer.start();
    QVERIFY(indexer.isBuilding());
    // Keeps the event loop running while it waits, for up to 20 seconds, and goes on as soon as
    // the signal has been counted.
    QTRY_COMPARE_WITH_TIMEOUT(built.size(), 1, 20000);
    QVERIFY(search.isIndexComplete());
    for (const QString &query : queries)
        QCOMPARE(search.search(query), referenceSearch(products, query));

    // A search while parts are out waits for them and leaves the index complete.
    search.reset();
    indexer.start();
    // No waiting for the signal here: the search is asked straight after the start and has to give
    // the full result at once.
    QCOMPARE(search.search(queries.at(0)), referenceSearch(products, queries.at(0)));
    QVERIFY(search.isIndexComplete());
    // The signal still comes once for this start, although the search has already completed the
    // index.
    QTRY_COMPARE_WITH_TIMEOUT(built.size(), 2, 20000);

    search.reset();
    indexer.start();
    // Inserting at the front moves each record by one, so parts built for the old positions would
    // be off by one unless the edit is taken into account. The last record of a list one longer is
    // one that products does not hold.
    products.insert(0, generated(40001).last());
    search.recordInserted(0);
    products[30000] = generated(40002).last();
    search.recordChanged(30000);
    QTRY_COMPARE_WITH_TIMEOUT(built.size(), 3, 20000);
    QVERIFY(search.isIndexComplete());
    for (const QString &query : queries)
        QCOMPARE(search.search(query), referenceSearch(products, query));
}

void TestSearch::gridRows() {
    // The grid shows item number, name, sale price, address, stock, remark and row number. Of
    // 3000/3999 only the part after the slash appears, and the scan code and owner are left out.
    QCOMPARE(gridRow("1|AAAA0001}笔记本}3000/3999}http://a}[1234ABCD]7/联想}正常", "5", 1),
             (QStringList{"AAAA0001", "笔记本", "3999", "http://a", "5", "正常", "1"}));
    // With false as the last argument the record starts at the item number, without the category
    // id and bar in front.
    QCOMPARE(gridRow("AAAA0001}n}1/2}w}0/s}r", "0", 12, false),
             (QStringList{"AAAA0001", "n", "2", "w", "0", "r", "12"}));
}

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
