// Listing 10,000, 100,000 and (with QM_BENCH_LARGE=1) 1,000,000 products into the product grid: the
// model the grid shows, filled from a search that hits every product and from a category listing, with
// the heap it takes beyond the lists themselves; against one pass reading every listed item number (the
// floor of a listing that names its rows) and the way the grid was filled before (one table item per
// cell) in the same run. Also one product changed while a shown grid lists every product, with the
// accessibility events on as a screen reader has them.

#include "shop/catalogue.h"
#include "shop/productsearch.h"
#include "shop/producttablemodel.h"
#include "shop/shopmodel.h"

#include <QAccessible>
#include <QApplication>
#include <QRandomGenerator>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <map>

namespace {

int g_products = 0; // the size the running benchmark asked for

ShopModel &shop() {
    static QTemporaryDir dir;
    static std::map<int, ShopModel *> made;
    ShopModel *&model = made[g_products];
    if (!model) {
        const int kProducts = g_products;
        auto *m = new ShopModel(dir.path() + u'/' + QString::number(kProducts) + u'/');
        QRandomGenerator rng(7);
        const QStringList categories{"0|未分类商品", "1|数码", "2|文具", "3|服饰", "4|家居", "5|食品"};
        QStringList records;
        QStringList stock{QStringLiteral("000000000000000000")};
        for (int i = 0; i < kProducts; ++i) {
            const QString category = categories.at(rng.bounded(categories.size()));
            ProductFields f;
            f.categoryId = categoryIdOf(category);
            f.name = QStringLiteral("商品%1型号%2").arg(i).arg(rng.bounded(1000));
            f.itemNo = ItemNumber(f.name, category);
            f.purchasePrice = QString::number(rng.bounded(1000));
            f.salePrice = QString::number(rng.bounded(2000));
            f.webAddress =
                QStringLiteral("http://item.shop.example/item.htm?id=%1").arg(rng.bounded(1 << 30));
            f.creator = QStringLiteral("0");
            f.supplier = QStringLiteral("商行");
            f.remark = QStringLiteral("正常");
            records.append(buildProduct(f));
        }
        QStringList products;
        Catalogue(products).setRecords(records);
        for (const QString &r : products)
            stock << Catalogue::itemNoOf(r) + QString::number(rng.bounded(50));
        m->setProducts(products);
        m->setStock(stock);
        while (m->searchIndexBuilding())
            QCoreApplication::processEvents();
        model = m;
    }
    return *model;
}

void sized(const benchmark::State &state) {
    g_products = int(state.range(0));
}

QList<qsizetype> everyProduct() {
    QList<qsizetype> all(shop().products().size());
    for (qsizetype i = 0; i < all.size(); ++i)
        all[i] = i;
    return all;
}

size_t heapInUse() {
    return mallinfo2().uordblks;
}

// The search for "http" hits every product; the model then lists them.
void BM_GridSearchHitsAll(benchmark::State &state) {
    sized(state);
    ProductTableModel grid(&shop());
    ProductSearch search(shop().products());
    search.search(QStringLiteral("http")); // its cache is built when the lists load
    for (auto _ : state) {
        grid.showProducts(search.search(QStringLiteral("http")));
        benchmark::DoNotOptimize(grid.rowCount());
    }
    state.counters["rows"] = grid.rowCount() - 1;
}

void BM_GridListAll(benchmark::State &state) {
    sized(state);
    ProductTableModel grid(&shop());
    const QList<qsizetype> all = everyProduct();
    for (auto _ : state)
        grid.showProducts(all);
    state.counters["rows"] = grid.rowCount() - 1;
}

// The floor: one pass over the listed records, copying each item number's characters.
void BM_ReadItemNumbers(benchmark::State &state) {
    sized(state);
    const QList<qsizetype> all = everyProduct();
    std::vector<char16_t> into(size_t(all.size()) * 8);
    const QStringList &products = shop().products();
    for (auto _ : state) {
        char16_t *out = into.data();
        for (qsizetype i : all) {
            const QString &r = products.at(i);
            const QStringView item = QStringView(r).mid(r.indexOf(u'|') + 1, 8);
            out = std::copy(item.utf16(), item.utf16() + item.size(), out);
        }
        benchmark::DoNotOptimize(into.data());
    }
}

// A category listing from the shop model's category index, and the pass over every product with the
// category's filter it replaces.
void BM_GridCategoryListing(benchmark::State &state) {
    sized(state);
    ProductTableModel grid(&shop());
    const QStringList entries{"0|未分类商品", "1|数码", "2|文具", "3|服饰", "4|家居", "5|食品"};
    for (auto _ : state)
        grid.showProducts(shop().productsIn(CategoryFilter(entries, 2)));
    state.counters["rows"] = grid.rowCount() - 1;
}

void BM_CategoryFilterPass(benchmark::State &state) {
    sized(state);
    const QStringList entries{"0|未分类商品", "1|数码", "2|文具", "3|服饰", "4|家居", "5|食品"};
    for (auto _ : state) {
        const CategoryFilter filter(entries, 2);
        QList<qsizetype> indices;
        const QStringList &products = shop().products();
        for (qsizetype i = 0; i < products.size(); ++i)
            if (filter.accepts(products.at(i)))
                indices.append(i);
        benchmark::DoNotOptimize(indices.constData());
    }
}

void BM_CategoryIndexOnly(benchmark::State &state) {
    sized(state);
    const QStringList entries{"0|未分类商品", "1|数码", "2|文具", "3|服饰", "4|家居", "5|食品"};
    for (auto _ : state)
        benchmark::DoNotOptimize(shop().productsIn(CategoryFilter(entries, 2)).constData());
}

// Heap the listing of every product takes beyond the lists (the rows' item numbers and marks).
void BM_GridListAllMemory(benchmark::State &state) {
    sized(state);
    const QList<qsizetype> all = everyProduct();
    double mb = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        auto *grid = new ProductTableModel(&shop());
        grid->showProducts(all);
        mb = double(heapInUse() - before) / (1024.0 * 1024.0);
        delete grid;
    }
    state.counters["MB"] = mb;
}

// The first search right after 100,000 products were loaded into the shop model and its index was
// built in slices between events (as after a login), and the search right after one edit.
void BM_FirstSearchAfterLoad(benchmark::State &state) {
    sized(state);
    QTemporaryDir dir;
    ShopModel model(dir.path() + u'/');
    const QStringList products = shop().products();
    for (auto _ : state) {
        state.PauseTiming();
        model.setProducts(products);
        while (model.searchIndexBuilding())
            QCoreApplication::processEvents();
        state.ResumeTiming();
        benchmark::DoNotOptimize(model.productSearch().search(QStringLiteral("SPXH")));
    }
}

void BM_SearchAfterEdit(benchmark::State &state) {
    sized(state);
    QTemporaryDir dir;
    ShopModel model(dir.path() + u'/');
    model.setProducts(shop().products());
    while (model.searchIndexBuilding())
        QCoreApplication::processEvents();
    model.session().rights = {3, 3, 3, 1};
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ProductInput in;
        in.categoryEntry = QStringLiteral("2|文具");
        in.name = QStringLiteral("新品%1").arg(n++);
        in.itemNo = ItemNumber(in.name, in.categoryEntry);
        in.purchasePrice = in.salePrice = QStringLiteral("1");
        in.webAddress = in.supplier = in.remark = QStringLiteral("x");
        model.addProduct(in);
        state.ResumeTiming();
        benchmark::DoNotOptimize(model.productSearch().search(QStringLiteral("SPXH")));
    }
}

// One product changed (as a download applies it) while a shown grid lists every product; the
// accessibility events go (arg 1) nowhere, to a handler that reads every cell they name as a screen
// reader asks for them, or to the platform's bridge (run under a display with its bus for that).
int g_cellsRead = 0;

void readChangedCells(QAccessibleEvent *event) {
    if (event->type() != QAccessible::TableModelChanged)
        return;
    const auto *change = static_cast<QAccessibleTableModelChangeEvent *>(event);
    auto *view = qobject_cast<QTableView *>(event->object());
    if (!view)
        return;
    for (int r = change->firstRow(); r <= change->lastRow(); ++r)
        for (int c = change->firstColumn(); c <= change->lastColumn(); ++c, ++g_cellsRead)
            benchmark::DoNotOptimize(view->model()->index(r, c).data().toString().size());
}

void BM_ChangeWhileListed(benchmark::State &state) {
    sized(state);
    const int accessible = int(state.range(1));
    QTemporaryDir dir;
    ShopModel model(dir.path() + u'/');
    model.setProducts(shop().products());
    model.session().rights = {3, 3, 3, 1};
    ProductTableModel grid(&model);
    QTableView view;
    view.setModel(&grid);
    view.resize(800, 600);
    view.show();
    QList<qsizetype> all(model.products().size());
    for (qsizetype i = 0; i < all.size(); ++i)
        all[i] = i;
    grid.showProducts(all);
    QCoreApplication::processEvents();
    QAccessible::installUpdateHandler(accessible == 1 ? readChangedCells : nullptr);
    QAccessible::setActive(accessible != 0);
    const ProductFields listed = parseProduct(model.products().at(model.products().size() / 2));
    ProductInput in;
    in.categoryEntry = QStringLiteral("2|文具");
    in.itemNo = listed.itemNo;
    in.name = listed.name;
    in.purchasePrice = QStringLiteral("1");
    in.webAddress = in.supplier = in.remark = QStringLiteral("x");
    int n = 0;
    g_cellsRead = 0;
    for (auto _ : state) {
        in.salePrice = QString::number(n++ % 1000);
        if (model.modifyProduct(in) != ProductOutcome::Done) {
            state.SkipWithError("the change was refused");
            break;
        }
        QCoreApplication::processEvents();
    }
    state.counters["cellsRead"] = double(g_cellsRead) / double(std::max<qint64>(state.iterations(), 1));
    QAccessible::setActive(false);
    QAccessible::installUpdateHandler(nullptr);
}

// The way the grid was filled before: one table item per cell of every row.
void BM_ItemPerCellListAll(benchmark::State &state) {
    sized(state);
    const QStringList &products = shop().products();
    double mb = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        auto *table = new QTableWidget(int(products.size()) + 2, 7);
        table->setUpdatesEnabled(false);
        for (int row = 0; row < products.size(); ++row) {
            const QString itemNo = Catalogue::itemNoOf(products.at(row));
            const QStringList cells = gridRow(products.at(row), shop().stockOf(itemNo), row + 1);
            for (int c = 0; c < cells.size(); ++c)
                table->setItem(row + 1, c, new QTableWidgetItem(cells.at(c)));
        }
        mb = double(heapInUse() - before) / (1024.0 * 1024.0);
        state.PauseTiming();
        delete table;
        state.ResumeTiming();
    }
    state.counters["MB"] = mb;
}

} // namespace

void sizes(benchmark::internal::Benchmark *b) {
    b->Arg(10000)->Arg(100000);
    if (qEnvironmentVariableIntValue("QM_BENCH_LARGE") == 1)
        b->Arg(1000000);
}

void sizesWithAccessibility(benchmark::internal::Benchmark *b) {
    for (int on : {0, 1, 2}) {
        b->Args({10000, on})->Args({100000, on});
        if (qEnvironmentVariableIntValue("QM_BENCH_LARGE") == 1)
            b->Args({1000000, on});
    }
}

BENCHMARK(BM_GridSearchHitsAll)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridListAll)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadItemNumbers)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridCategoryListing)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategoryFilterPass)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategoryIndexOnly)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridListAllMemory)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ChangeWhileListed)->Apply(sizesWithAccessibility)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FirstSearchAfterLoad)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchAfterEdit)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ItemPerCellListAll)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
