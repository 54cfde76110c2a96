// The product search right after a login's rebuild: its index comes with the lists (built as the
// snapshots were read, then brought in step with the pending lines), and it finds exactly what a plain
// scan of the rebuilt list finds.

#include "shell/synccontroller.h"
#include "shop/productsearch.h"
#include "shop/shopmodel.h"
#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/textfile.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kKey = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");

QString itemOf(int i) {
    return QStringLiteral("%1").arg(i, 8, 16, QChar(u'0')).toUpper();
}

// Chinese names with Latin letters, digits and spaces now and then, and a character converted the slow
// way in some remarks.
QString record(int i, int variant = 0) {
    static const QString hanzi = QStringLiteral("中国结笔记本重型订书机阿长行好啊");
    static const QStringList remarks{"正常", "↑热卖", "缺货€", "😀"};
    QRandomGenerator rng(quint32(i * 7 + variant));
    QString name;
    for (int k = 3 + rng.bounded(5); k > 0; --k)
        name +=
            rng.bounded(5) == 0 ? QChar(u"aBcXyZ 12"[rng.bounded(9)]) : hanzi.at(rng.bounded(hanzi.size()));
    return QStringLiteral("%1|%2}%3}%4/%5}http://Shop/%6}[%7]1/商行}%8")
        .arg(i % 4)
        .arg(itemOf(i), name)
        .arg(rng.bounded(100))
        .arg(rng.bounded(200))
        .arg(i)
        .arg(variant)
        .arg(remarks.at(rng.bounded(remarks.size())));
}

QList<qsizetype> scan(const QStringList &products, const QString &query) {
    QList<qsizetype> found;
    for (qsizetype i = 0; i < products.size(); ++i)
        if (ProductSearch::recordMatches(products.at(i), query))
            found.append(i);
    return found;
}

const QStringList kQueries{"zg", "结", "0000a", "bJ1", "正常", "€", "shop/12", "龘", "x"};

} // namespace

class TestRebuildIndex : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void indexReadyWithTheLists_data();
    void indexReadyWithTheLists();
    void searchWhileIndexPartsAreOut();

private:
    // A product set holding the records of the given item numbers, sealed as the service serves them.
    void writeSet(const QString &name, const QList<int> &items);
    QString path(const QString &rel) const { return m_dir->path() + u'/' + rel; }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ShopModel> m_shop;
    std::unique_ptr<SyncController> m_sync;
};

void TestRebuildIndex::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    for (const char *d : {"cloud", "bf"})
        QDir(m_dir->path()).mkpath(QString::fromLatin1(d));
    saveTextFile(path("stock.data"), {"000000000000000000"});
    m_shop = std::make_unique<ShopModel>(m_dir->path() + u'/');
    m_shop->session().merchant = "10001";
    m_shop->session().workAccount = "alice";
    m_shop->session().rights = {3, 3, 3, 1};
    m_shop->session().dataKey = kKey;
    m_sync = std::make_unique<SyncController>(m_shop.get());
}

void TestRebuildIndex::cleanup() {
    m_sync.reset();
    m_shop.reset();
    m_dir.reset();
}

void TestRebuildIndex::writeSet(const QString &name, const QList<int> &items) {
    QStringList lines{"1111111111"};
    for (int i : items)
        lines << itemOf(i) + QString::fromLatin1(SealData(kKey.toLatin1(), ansi::fromUnicode(record(i))));
    QVERIFY(saveTextFile(path("cloud/10001_" + name + ".dt"), lines));
}

// sets: how the products are split into sets ("one", "apart": two sets of their own item ranges, the
// higher one loaded first, "mixed": two sets taking turns, which the rebuild must merge); pending: the
// change lines on top ("+i" adds product i, "~i" changes it, "-i" removes it, "many" a few hundred of
// each spread over the list); the index must be complete, with postings, the moment the rebuild returns.
void TestRebuildIndex::indexReadyWithTheLists_data() {
    QTest::addColumn<QString>("sets");
    QTest::addColumn<QString>("pending");
    QTest::newRow("snapshot alone") << "one"
                                    << "";
    QTest::newRow("insert near the start, change, remove") << "one"
                                                           << "+1 ~4500 -8990";
    QTest::newRow("insert before all and after all") << "one"
                                                     << "+0 +20000";
    QTest::newRow("many lines spread out") << "one"
                                           << "many";
    QTest::newRow("a damaged line dropped") << "one"
                                            << "damaged";
    QTest::newRow("two sets apart") << "apart"
                                    << "~10 +9001";
    QTest::newRow("two sets mixed") << "mixed"
                                    << "~10";
}

void TestRebuildIndex::indexReadyWithTheLists() {
    QFETCH(QString, sets);
    QFETCH(QString, pending);
    // Item numbers 2, 4, 6, ... so that insertions find gaps; more than two batches of lines.
    constexpr int kCount = 9000;
    QList<int> all, low, high, even, odd;
    for (int k = 0; k < kCount; ++k) {
        const int item = 2 * (k + 1);
        all << item;
        (k < kCount / 2 ? low : high) << item;
        (k % 2 ? odd : even) << item;
    }
    if (sets == u"one") {
        m_shop->session().cloudFileNames = "d,";
        writeSet("d", all);
    } else {
        m_shop->session().cloudFileNames = "d,e,";
        writeSet("d", sets == u"apart" ? high : even);
        writeSet("e", sets == u"apart" ? low : odd);
    }
    if (pending == u"damaged") {
        // A line that does not open loses only its record: the index holds one record too many.
        QStringList lines = readTextLines(path("cloud/10001_d.dt"));
        lines[100] = lines.at(100).left(20) + "ZZ" + lines.at(100).mid(22);
        saveTextFile(path("cloud/10001_d.dt"), lines);
    }
    QStringList lines;
    const auto line = [&](QChar op, int item) {
        const QString r = record(item, 1);
        lines << op + itemOf(item) + "alice&" + (op == u'2' ? QString() : r);
    };
    if (pending == u"many") {
        for (int k = 0; k < 300; ++k) {
            const int at = 2 * (1 + k * (kCount / 300));
            line(u'0', at + 1);
            line(u'1', at + 2);
            line(u'2', at + 4);
        }
    } else if (pending != u"damaged") {
        for (const QString &edit : pending.split(u' ', Qt::SkipEmptyParts)) {
            const int item = edit.mid(1).toInt();
            line(edit.front() == u'+' ? u'0' : edit.front() == u'~' ? u'1' : u'2', item);
        }
    }
    m_shop->setPending(lines);

    m_sync->Button16Click();
    const QStringList products = m_shop->products();
    QVERIFY(products.size() > kCount - 400);
    QVERIFY(!m_shop->searchIndexBuilding());
    const ProductSearch &search = m_shop->productSearch();
    QVERIFY(search.isIndexComplete());
    // Blocks joined again after the pending lines keep postings, so searches stay quick.
    const auto [with, blocks] = search.blocksWithPostings();
    QVERIFY(blocks > 0);
    QCOMPARE(with, blocks);
    for (const QString &query : kQueries)
        QCOMPARE(search.search(query), scan(products, query));
    QVERIFY(search.isIndexComplete());
}

// A list that shares nothing with the one indexed (a new catalogue taken in) is indexed on the worker
// threads, and a search typed before their parts are in answers as a scan would.
void TestRebuildIndex::searchWhileIndexPartsAreOut() {
    constexpr int kCount = 24000; // enough for the index to be built in parts
    QStringList records;
    for (int k = 0; k < kCount; ++k)
        records << record(k + 1);
    m_shop->setProducts(records);
    QVERIFY(m_shop->searchIndexBuilding());
    const QStringList products = m_shop->products();
    const ProductSearch &search = m_shop->productSearch();
    QCOMPARE(search.search(kQueries.at(0)), scan(products, kQueries.at(0)));
    QVERIFY(search.isIndexComplete());
    for (const QString &query : kQueries)
        QCOMPARE(search.search(query), scan(products, query));
}

QTEST_GUILESS_MAIN(TestRebuildIndex)
#include "tst_rebuildindex.moc"
