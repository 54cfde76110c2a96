// The shop model's change signals and the product grid's model following them.

#include "shop/catalogue.h"
#include "shop/productsearch.h"
#include "shop/producttablemodel.h"
#include "shop/shopmodel.h"
#include "storage/textfile.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestShopModel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void editsSignalRows();
    void gridRowsFollowEdits();
    void gridFollowsStockAndResets();
    void refusedEditChangesNothing();
    void searchFollowsEdits();
    void replacedListKeepsItsIndex_data();
    void replacedListKeepsItsIndex();
    void categoryListingsFollowEdits();
    void rebuildAnnouncesChangedRows_data();
    void rebuildAnnouncesChangedRows();
    void uploadedFileMatchesWholeRewrite();

private:
    ProductInput input(const QString &name, const QString &price = QStringLiteral("5")) const;
    QStringList items(const ProductTableModel &grid) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ShopModel> m_shop;
};

static const QString kEntry = QStringLiteral("3|文具");

// Qt Test runs this before each test function, so every test starts with an empty shop in a
// directory of its own, without a pending file from an earlier one.
void TestShopModel::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_shop = std::make_unique<ShopModel>(m_dir->path() + u'/');
    // Adding a product depends on the first of these: with 3 it works, with 1 addProduct returns
    // Ignored, as refusedEditChangesNothing shows.
    m_shop->session().rights = {3, 3, 3, 1};
    m_shop->session().workAccount = QStringLiteral("0");
}

static ProductInput productInput(const QString &name, const QString &price) {
    ProductInput in;
    in.categoryEntry = kEntry;
    // The item number is derived from the name and the category alone, so a second input with the
    // same name and another price means the same product. The modify and remove calls below rely
    // on that.
    in.itemNo = ItemNumber(name, kEntry);
    in.name = name;
    in.purchasePrice = QStringLiteral("1");
    in.salePrice = price;
    in.webAddress = QStringLiteral("http://x");
    in.supplier = QStringLiteral("s");
    in.remark = QStringLiteral("正常");
    return in;
}

ProductInput TestShopModel::input(const QString &name, const QString &price) const {
    return productInput(name, price);
}

// The result includes the summary row, which the grid keeps last, so callers take only the leading
// entries.
QStringList TestShopModel::items(const ProductTableModel &grid) const {
    QStringList out;
    for (int r = 0; r < grid.rowCount(); ++r)
        out << grid.text(r, ProductTableModel::ItemColumn);
    return out;
}

void TestShopModel::editsSignalRows() {
    QSignalSpy inserted(m_shop.get(), &ShopModel::productInserted);
    QSignalSpy changed(m_shop.get(), &ShopModel::productChanged);
    QSignalSpy removed(m_shop.get(), &ShopModel::productRemoved);
    QSignalSpy pending(m_shop.get(), &ShopModel::pendingChanged);

    for (const char *name : {"钢笔", "本子", "铅笔"})
        QCOMPARE(m_shop->addProduct(input(QString::fromUtf8(name))), ProductOutcome::Done);
    QCOMPARE(inserted.size(), 3);
    // Each signal names where the new record landed in the sorted list.
    for (const auto &args : inserted) {
        const qsizetype at = args.at(0).value<qsizetype>();
        QVERIFY(at >= 0 && at < m_shop->products().size());
    }
    const QString pen = ItemNumber(QStringLiteral("钢笔"), kEntry);
    QCOMPARE(inserted.last().at(0).value<qsizetype>(),
             m_shop->productIndex(ItemNumber(QStringLiteral("铅笔"), kEntry)));
    QCOMPARE(pending.last().at(0).value<qsizetype>(), 3);
    QCOMPARE(readTextLines(m_shop->workspace().pendingFile()).size(), 3);

    ProductInput changedPen = input(QStringLiteral("钢笔"), QStringLiteral("9"));
    QCOMPARE(m_shop->modifyProduct(changedPen), ProductOutcome::Done);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.last().at(0).value<qsizetype>(), m_shop->productIndex(pen));

    const qsizetype before = m_shop->productIndex(pen);
    QCOMPARE(m_shop->removeProduct(changedPen), ProductOutcome::Done);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.last().at(0).value<qsizetype>(), before);
    QCOMPARE(m_shop->productIndex(pen), -1);
    // The pen was never uploaded: its add, changed in place, goes with the delete.
    QCOMPARE(readTextLines(m_shop->workspace().pendingFile()).size(), 2);
}

// A listed row keeps showing its product whatever is added, changed or deleted around it.
void TestShopModel::gridRowsFollowEdits() {
    for (const char *name : {"钢笔", "本子"})
        m_shop->addProduct(input(QString::fromUtf8(name)));
    ProductTableModel grid(m_shop.get());
    // Checks every reset and row change the model announces against what it then reports.
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.showProducts({0, 1});
    const QStringList listed = items(grid).mid(0, 2);
    QCOMPARE(grid.rowCount(), 3);
    QCOMPARE(grid.text(2, ProductTableModel::NameColumn), QString("2")); // the summary row

    // New products sort in before and between the listed ones; the rows do not move to them.
    for (const char *name : {"橡皮", "尺子", "胶水", "墨水"})
        m_shop->addProduct(input(QString::fromUtf8(name)));
    QCOMPARE(items(grid).mid(0, 2), listed);
    for (int r = 0; r < 2; ++r) {
        const qsizetype at = m_shop->productIndex(listed.at(r));
        QCOMPARE(grid.text(r, ProductTableModel::NameColumn), parseProduct(m_shop->products().at(at)).name);
    }

    // A modify shows at once, with a change notice for its row alone; a product not listed gives none.
    QSignalSpy dataChanged(&grid, &QAbstractItemModel::dataChanged);
    const QString name0 = grid.text(0, ProductTableModel::NameColumn);
    m_shop->modifyProduct(input(name0, QStringLiteral("42")));
    QCOMPARE(dataChanged.size(), 1);
    QCOMPARE(dataChanged.at(0).at(0).toModelIndex().row(), 0);
    QCOMPARE(dataChanged.at(0).at(1).toModelIndex().row(), 0);
    QCOMPARE(grid.text(0, ProductTableModel::PriceColumn), QString("42"));
    m_shop->addProduct(input(QStringLiteral("订书机")));
    m_shop->modifyProduct(input(QStringLiteral("订书机"), QStringLiteral("7")));
    QCOMPARE(dataChanged.size(), 1);

    // A delete takes its row away; the summary counts what is left.
    QSignalSpy rowsRemoved(&grid, &QAbstractItemModel::rowsRemoved);
    m_shop->removeProduct(input(name0));
    QCOMPARE(rowsRemoved.size(), 1);
    QCOMPARE(items(grid).first(), listed.at(1));
    QCOMPARE(grid.rowCount(), 2);
    QCOMPARE(grid.text(1, ProductTableModel::NameColumn), QString("1"));
}

void TestShopModel::gridFollowsStockAndResets() {
    m_shop->addProduct(input(QStringLiteral("钢笔")));
    const QString pen = ItemNumber(QStringLiteral("钢笔"), kEntry);
    ProductTableModel grid(m_shop.get());
    // Checks every reset and row change the model announces against what it then reports.
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.showProducts({0});
    QCOMPARE(grid.text(0, ProductTableModel::StockColumn), QString("0"));
    m_shop->setStock({QStringLiteral("000000000000000000"), pen + QStringLiteral("12")});
    QCOMPARE(grid.text(0, ProductTableModel::StockColumn), QString("12"));

    // A list replaced with one more product in front: the row still shows its product.
    const QStringList before = m_shop->products();
    QStringList replaced = before;
    replaced.prepend(QStringLiteral("3|00000000}前面}1/2}w}0/s}正常"));
    m_shop->setProducts(replaced);
    QCOMPARE(grid.text(0, ProductTableModel::ItemColumn), pen);
    QCOMPARE(grid.text(0, ProductTableModel::NameColumn), QStringLiteral("钢笔"));
    m_shop->setProducts(before);
    grid.showProducts({0});

    // Marks stay with their row; a rebuild without the product drops the row.
    grid.setMarked(0, true);
    QCOMPARE(grid.text(0, ProductTableModel::NumberColumn), QString("1√"));
    m_shop->setProducts({});
    QCOMPARE(grid.rowCount(), 1);
    QCOMPARE(grid.text(0, ProductTableModel::NameColumn), QString("0"));

    // The packed list view: item column yellow only for items of the catalogue.
    m_shop->addProduct(input(QStringLiteral("钢笔")));
    grid.showListLines(
        {pen + QStringLiteral("}钢笔}1/5}w}0/s}正常"), QStringLiteral("ABCDEF01}别的}1/2}w}0/s}正常")});
    QVERIFY(grid.listView());
    QCOMPARE(grid.index(0, 0).data(Qt::BackgroundRole).value<QColor>(), ProductTableModel::kSelected);
    QCOMPARE(grid.index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    QCOMPARE(grid.listLineAt(1).left(8), QString("ABCDEF01"));
}

void TestShopModel::refusedEditChangesNothing() {
    QSignalSpy inserted(m_shop.get(), &ShopModel::productInserted);
    m_shop->setUploadInProgress(true);
    QCOMPARE(m_shop->addProduct(input(QStringLiteral("钢笔"))), ProductOutcome::Uploading);
    m_shop->setUploadInProgress(false);
    m_shop->session().rights[0] = 1; // read only
    QCOMPARE(m_shop->addProduct(input(QStringLiteral("钢笔"))), ProductOutcome::NoRight);
    QVERIFY(inserted.isEmpty());
    QVERIFY(m_shop->products().isEmpty());
    QVERIFY(!QFileInfo::exists(m_shop->workspace().pendingFile()));
}

// The search index is built after a load and told of each edit: searches find what the list holds.
void TestShopModel::searchFollowsEdits() {
    QStringList records;
    // Ascending hexadecimal item numbers within a single category keep record i at position i, so
    // 货品2999 is expected at 2999.
    for (int i = 0; i < 3000; ++i)
        records << QStringLiteral("3|%1}货品%2}1/2}w}0/s}正常").arg(0x10000000 + i, 8, 16).toUpper().arg(i);
    m_shop->setProducts(records);
    QVERIFY(m_shop->searchIndexBuilding());
    // The index is built in turns of the event loop, which QTRY_VERIFY keeps running while it
    // waits; a plain QVERIFY would not let it finish.
    QTRY_VERIFY(!m_shop->searchIndexBuilding());
    const ProductSearch &search = m_shop->productSearch();
    QCOMPARE(search.search(QStringLiteral("货品2999")), QList<qsizetype>{2999});

    m_shop->addProduct(input(QStringLiteral("钢笔")));
    // Where the pen lands depends on its derived item number, so the position is asked for rather
    // than written down.
    const qsizetype pen = m_shop->productIndex(ItemNumber(QStringLiteral("钢笔"), kEntry));
    QCOMPARE(search.search(QStringLiteral("钢笔")), QList<qsizetype>{pen});
    QCOMPARE(search.search(QStringLiteral("GB")), QList<qsizetype>{pen}); // pinyin initials
    m_shop->modifyProduct(input(QStringLiteral("钢笔"), QStringLiteral("77")));
    QCOMPARE(search.search(QStringLiteral("钢笔")), QList<qsizetype>{pen});
    m_shop->removeProduct(input(QStringLiteral("钢笔")));
    QVERIFY(search.search(QStringLiteral("钢笔")).isEmpty());
    // The other records must still be found after the edits around them.
    QCOMPARE(search.search(QStringLiteral("货品2999")).size(), 1);
}

void TestShopModel::replacedListKeepsItsIndex_data() {
    QTest::addColumn<bool>("alike");
    QTest::newRow("a few records added and changed") << true;
    QTest::newRow("another list") << false;
}

// A list replaced by one much like it (an import) keeps its index, brought in step at once; another
// list gets a fresh one. Either way searches find what the list holds.
void TestShopModel::replacedListKeepsItsIndex() {
    QFETCH(bool, alike);
    const auto record = [](int i, const QString &name) {
        return QStringLiteral("3|%1}%2}1/2}w}0/s}正常").arg(0x10000000 + i, 8, 16).toUpper().arg(name);
    };
    QStringList records;
    for (int i = 0; i < 3000; ++i)
        records << record(2 * i, QStringLiteral("货品%1").arg(i));
    m_shop->setProducts(records);
    QTRY_VERIFY(!m_shop->searchIndexBuilding());
    QStringList list;
    if (alike) {
        list = m_shop->products();
        list.insert(1, record(1, QStringLiteral("新到钢笔")));
        list[2500] = record(4998, QStringLiteral("改名钢笔"));
        list.append(record(7000, QStringLiteral("末尾钢笔")));
    } else {
        for (int i = 0; i < 3000; ++i)
            list << record(2 * i, QStringLiteral("钢笔%1").arg(i));
    }
    m_shop->setProducts(list);
    QCOMPARE(m_shop->searchIndexBuilding(), !alike);
    const ProductSearch &search = m_shop->productSearch();
    for (const QString &query : {QStringLiteral("钢笔"), QStringLiteral("GB"), QStringLiteral("货品2499")}) {
        QList<qsizetype> expected;
        for (qsizetype i = 0; i < list.size(); ++i)
            if (ProductSearch::recordMatches(list.at(i), query))
                expected << i;
        QCOMPARE(search.search(query), expected);
    }
}

// Each category's listing, uncategorised included, is what a pass over the list with its filter gives,
// through adds, a move to another category, deletes and a replaced list.
void TestShopModel::categoryListingsFollowEdits() {
    const QStringList entries{"0|未分类商品", "1|数码", "3|文具", "12|服饰"};
    const auto check = [&] {
        for (qsizetype e = 0; e < entries.size(); ++e) {
            const CategoryFilter filter(entries, e);
            QList<qsizetype> expected;
            for (qsizetype i = 0; i < m_shop->products().size(); ++i)
                if (filter.accepts(m_shop->products().at(i)))
                    expected.append(i);
            QCOMPARE(m_shop->productsIn(filter), expected);
        }
    };
    const auto inCategory = [](const QString &name, const QString &entry) {
        ProductInput in = productInput(name, QStringLiteral("5"));
        in.categoryEntry = entry;
        in.itemNo = ItemNumber(name, entry);
        return in;
    };
    QCOMPARE(m_shop->addProduct(inCategory("钢笔", "3|文具")), ProductOutcome::Done);
    QCOMPARE(m_shop->addProduct(inCategory("手机", "1|数码")), ProductOutcome::Done);
    check();
    for (const char *name : {"本子", "耳机", "衬衫", "胶水"})
        QCOMPARE(m_shop->addProduct(
                     inCategory(QString::fromUtf8(name), name[0] == char(0xE8) ? "12|服饰" : "1|数码")),
                 ProductOutcome::Done);
    QCOMPARE(m_shop->addProduct(inCategory("旧货", "7|已删类")), ProductOutcome::Done);
    check();
    ProductInput moved = inCategory("手机", "1|数码");
    moved.categoryEntry = QStringLiteral("3|文具");
    QCOMPARE(m_shop->modifyProduct(moved), ProductOutcome::Done);
    check();
    QCOMPARE(m_shop->removeProduct(inCategory("钢笔", "3|文具")), ProductOutcome::Done);
    check();
    QStringList replaced = m_shop->products();
    replaced.removeFirst();
    m_shop->setProducts(replaced);
    check();
}

void TestShopModel::rebuildAnnouncesChangedRows_data() {
    QTest::addColumn<int>("renamed");
    QTest::addColumn<bool>("added");
    QTest::addColumn<bool>("reset");
    QTest::newRow("two records changed") << 2 << false << false;
    QTest::newRow("nothing changed") << 0 << false << false;
    QTest::newRow("a record added") << 0 << true << true;
    QTest::newRow("most records changed") << 400 << false << true;
}

void TestShopModel::rebuildAnnouncesChangedRows() {
    // A download that changed a few records is told row by row: the grid and the search index keep
    // everything else.
    QFETCH(int, renamed);
    QFETCH(bool, added);
    QFETCH(bool, reset);
    auto record = [](int i, const QString &name) {
        return QStringLiteral("3|%1}%2}1/2}w}0/s}正常").arg(0x10000000 + i, 8, 16).toUpper().arg(name);
    };
    QStringList records;
    for (int i = 0; i < 500; ++i)
        records << record(i, QStringLiteral("货品%1号").arg(i));
    m_shop->setProducts(records);
    QTRY_VERIFY(!m_shop->searchIndexBuilding());
    QSignalSpy resets(m_shop.get(), &ShopModel::productsReset),
        rows(m_shop.get(), &ShopModel::productChanged);
    QStringList list = m_shop->products();
    for (int i = 0; i < renamed; ++i)
        list[i] = record(i, QStringLiteral("新名%1号").arg(i));
    if (added)
        list << record(600, QStringLiteral("新货"));
    m_shop->replaceSyncedLists(list, {}, {});
    QCOMPARE(resets.size(), reset ? 1 : 0);
    QCOMPARE(rows.size(), reset ? 0 : renamed);
    QTRY_VERIFY(!m_shop->searchIndexBuilding());
    // The index holds the new names and no longer the old ones.
    const ProductSearch &search = m_shop->productSearch();
    QCOMPARE(search.search(QStringLiteral("新名1号")).size(), renamed > 1 ? 1 : 0);
    QCOMPARE(search.search(QStringLiteral("货品1号")).size(), renamed > 1 ? 0 : 1);
}

// update.upd grows by each finished upload and is emptied by a download; after every step its bytes are
// those of writing all its lines out again, as it was once kept.
void TestShopModel::uploadedFileMatchesWholeRewrite() {
    QDir(m_dir->path()).mkpath("bf");
    const QString path = m_dir->path() + "/update.upd";
    QStringList all;
    const auto check = [&] {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), encodeLines(all));
    };
    const auto upload = [&](qsizetype count) {
        all << m_shop->pending().mid(0, count);
        QVERIFY(m_shop->confirmUploaded(int(count), "0A0A0A0A", "0B0B0B0B"));
    };
    for (const char *name : {"钢笔", "本子"})
        QCOMPARE(m_shop->addProduct(input(QString::fromUtf8(name))), ProductOutcome::Done);
    upload(2);
    check();
    QCOMPARE(m_shop->modifyProduct(input(QStringLiteral("钢笔"), QStringLiteral("9"))), ProductOutcome::Done);
    QCOMPARE(m_shop->addProduct(input(QStringLiteral("铅笔😀"))), ProductOutcome::Done);
    upload(1); // part of the pending lines; the rest waits for the next upload
    check();
    QCOMPARE(m_shop->pending().size(), 1);
    upload(1);
    check();

    QVERIFY(m_shop->applyDownload({}, {}));
    all.clear();
    check();
    QCOMPARE(m_shop->addProduct(input(QStringLiteral("橡皮"))), ProductOutcome::Done);
    upload(1);
    check();

    // A file written by other means (LF breaks) is written out whole in the usual form, as before.
    QFile hand(path);
    QVERIFY(hand.open(QIODevice::WriteOnly | QIODevice::Truncate));
    hand.write("3K1111111K1111111}x\n");
    hand.close();
    all = QStringList{"3K1111111K1111111}x"};
    QCOMPARE(m_shop->addProduct(input(QStringLiteral("尺子"))), ProductOutcome::Done);
    upload(1);
    check();
}

QTEST_GUILESS_MAIN(TestShopModel)
#include "tst_shopmodel.moc"
