// Product search over generated catalogues of 10,000, 100,000 and (with QM_BENCH_LARGE=1) 1,000,000
// products, against a plain memmem over the same record text in the same run (the floor an index must
// beat); and its index: the build on one thread and on the worker threads, one slice of it, and the
// first search after the build, after an edit and after an import.

#include "shop/productsearch.h"
#include "shop/searchindexer.h"
#include "shop/shopmodel.h"
#include "storage/ansi.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <map>
#include <memory>

namespace {

// A random GB2312 first-level character (lead 0xB0-0xD7, trail 0xA1-0xFE; D7FA-D7FE are unassigned).
QString randomHanzi(QRandomGenerator &rng) {
    const int lead = 0xB0 + rng.bounded(40);
    const int trail = 0xA1 + rng.bounded(lead == 0xD7 ? 89 : 94);
    return ansi::toUnicode(QByteArray(1, char(lead)) + char(trail));
}

const QStringList &catalogue(int kProducts) {
    static std::map<int, QStringList> made;
    QStringList &c = made[kProducts];
    if (c.isEmpty()) {
        QRandomGenerator rng(2024);
        const QStringList categories{"0|未分类商品", "1|数码", "2|文具", "3|服饰", "4|家居", "5|食品"};
        const QStringList remarks{"正常", "缺货", "包邮", "下架"};
        QStringList records;
        records.reserve(kProducts);
        for (int i = 0; i < kProducts; ++i) {
            QString name;
            const int length = 6 + rng.bounded(20);
            for (int k = 0; k < length; ++k)
                name += rng.bounded(8) == 0 ? QString(QChar(u'A' + rng.bounded(26))) : randomHanzi(rng);
            const QString category = categories.at(rng.bounded(categories.size()));
            ProductFields f;
            f.categoryId = categoryIdOf(category);
            f.itemNo = ItemNumber(name + QString::number(i), category);
            f.name = name;
            f.purchasePrice = QString::number(rng.bounded(1000));
            f.salePrice = QString::number(rng.bounded(2000));
            f.webAddress =
                QStringLiteral("http://item.shop.example/item.htm?id=%1").arg(rng.bounded(1 << 30));
            f.creator = QString::number(rng.bounded(20));
            f.supplier = randomHanzi(rng) + randomHanzi(rng) + QStringLiteral("商行");
            f.remark = remarks.at(rng.bounded(remarks.size()));
            records.append(buildProduct(f));
        }
        Catalogue(c).setRecords(records);
    }
    return c;
}

int products(const benchmark::State &state) {
    return int(state.range(0));
}

// The same records as one text, as a plain scan would see them.
const QByteArray &plainText(int count) {
    static std::map<int, QByteArray> made;
    QByteArray &text = made[count];
    if (text.isEmpty())
        text = catalogue(count).join(u'\n').toUtf8();
    return text;
}

void searchBench(benchmark::State &state, const QString &query) {
    const ProductSearch search(catalogue(products(state)));
    qsizetype hits = search.search(query).size(); // warms the per-record cache
    for (auto _ : state) {
        const QList<qsizetype> found = search.search(query);
        hits = found.size();
        benchmark::DoNotOptimize(found.constData());
    }
    state.counters["hits"] = double(hits);
}

void BM_FullSearchText(benchmark::State &state) {
    searchBench(state, QStringLiteral("商行"));
}
void BM_FullSearchRare(benchmark::State &state) {
    searchBench(state, QStringLiteral("国家"));
}
void BM_OneCharacter(benchmark::State &state) {
    searchBench(state, QStringLiteral("国"));
}
void BM_ItemNumber(benchmark::State &state) {
    searchBench(state, QStringLiteral("id=12345"));
}
void BM_PinyinSearch(benchmark::State &state) {
    searchBench(state, QStringLiteral("zgs"));
}

void memmemBench(benchmark::State &state, const QString &query) {
    const QByteArray &text = plainText(products(state));
    const QByteArray needle = query.toUtf8();
    long hits = 0;
    for (auto _ : state) {
        hits = 0;
        const char *p = text.constData();
        size_t left = size_t(text.size());
        while (const void *at = memmem(p, left, needle.constData(), size_t(needle.size()))) {
            ++hits;
            const char *next = static_cast<const char *>(at) + needle.size();
            left -= size_t(next - p);
            p = next;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
}

void BM_MemmemText(benchmark::State &state) {
    memmemBench(state, QStringLiteral("商行"));
}
void BM_MemmemRare(benchmark::State &state) {
    memmemBench(state, QStringLiteral("国家"));
}
void BM_MemmemOneCharacter(benchmark::State &state) {
    memmemBench(state, QStringLiteral("国"));
}
void BM_MemmemItemNumber(benchmark::State &state) {
    memmemBench(state, QStringLiteral("id=12345"));
}
void BM_MemmemPinyin(benchmark::State &state) {
    memmemBench(state, QStringLiteral("ZGS"));
}

// The whole index built up front, in the slices a GUI owner runs between events.
constexpr qsizetype kSlice = 1000;

void buildIndex(ProductSearch &search) {
    while (!search.buildSome(kSlice)) {
    }
}

void BM_IndexBuild(benchmark::State &state) {
    const QStringList &records = catalogue(products(state));
    for (auto _ : state) {
        ProductSearch search(records);
        buildIndex(search);
        benchmark::DoNotOptimize(&search);
    }
    SearchIndex index(records);
    index.buildSome(records.size());
    state.counters["MB"] = double(index.bytesUsed()) / 1e6;
    state.counters["postingsMB"] = double(index.postingBytes()) / 1e6;
}

// As the shop model builds it after a load: in parts on the worker threads, wall time until ready and
// the first search answered.
void BM_IndexBuildOnWorkers(benchmark::State &state) {
    const QStringList &records = catalogue(products(state));
    for (auto _ : state) {
        ProductSearch search(records);
        SearchIndexer indexer(search);
        QSignalSpy built(&indexer, &SearchIndexer::built);
        indexer.start();
        if (!built.wait(120000))
            state.SkipWithError("the index was not built");
        benchmark::DoNotOptimize(search.search(QStringLiteral("zgs")).size());
    }
}

// One slice: the longest the event loop waits for the index.
void BM_IndexSlice(benchmark::State &state) {
    ProductSearch search(catalogue(products(state)));
    for (auto _ : state) {
        if (search.buildSome(kSlice)) {
            state.PauseTiming();
            search.reset();
            state.ResumeTiming();
        }
    }
}

// A search typed right as the list loads, the parts still out on the workers: it waits for them.
void BM_SearchAsListLoads(benchmark::State &state) {
    const QStringList &records = catalogue(products(state));
    for (auto _ : state) {
        ProductSearch search(records);
        SearchIndexer indexer(search);
        indexer.start();
        benchmark::DoNotOptimize(search.search(QStringLiteral("zgs")).size());
    }
}

// The first search once the index is built.
void BM_FirstSearchAfterBuild(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto search = std::make_unique<ProductSearch>(catalogue(products(state)));
        buildIndex(*search);
        state.ResumeTiming();
        benchmark::DoNotOptimize(search->search(QStringLiteral("zgs")).size());
        state.PauseTiming();
        search.reset();
        state.ResumeTiming();
    }
}

// A record in the middle changed, inserted or removed and the index told, then a search.
QString editedCopy(const QString &record) {
    QString edited = record;
    edited.replace(QStringLiteral("}"), QStringLiteral("} "));
    return edited;
}

void BM_SearchAfterToldEdit(benchmark::State &state) {
    QStringList products = catalogue(::products(state));
    ProductSearch search(products);
    buildIndex(search);
    const qsizetype middle = products.size() / 2;
    const QString original = products.at(middle);
    int round = 0;
    for (auto _ : state) {
        switch (round++ % 3) {
        case 0:
            products[middle] = editedCopy(original);
            search.recordChanged(middle);
            break;
        case 1:
            products.remove(middle);
            search.recordRemoved(middle);
            break;
        default:
            products.insert(middle, original);
            search.recordInserted(middle);
            break;
        }
        benchmark::DoNotOptimize(search.search(QStringLiteral("zgs")).size());
    }
}

// The same after an edit nobody told the index of: the search finds the changed record itself.
void BM_SearchAfterUntoldEdit(benchmark::State &state) {
    QStringList products = catalogue(::products(state));
    const ProductSearch search(products);
    search.search(QStringLiteral("zgs"));
    for (auto _ : state) {
        products[0] = QString(products.at(0)); // a new string with the same text
        products[0].detach();
        benchmark::DoNotOptimize(search.search(QStringLiteral("zgs")).size());
    }
}

// An import into a loaded list: the list replaced by the same records with 100 new ones spread through
// it; the first search right after. The index is caught up where the new records fall, not rebuilt.
void BM_FirstSearchAfterImport(benchmark::State &state) {
    const QStringList &records = catalogue(products(state));
    QTemporaryDir dir;
    ShopModel shop(dir.path() + u'/');
    shop.setProducts(records);
    while (shop.searchIndexBuilding())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    double replace = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QStringList imported = shop.products();
        for (int k = 0; k < 100; ++k) {
            const qsizetype at = imported.size() * k / 100;
            imported.insert(at, editedCopy(imported.at(at)) + QString::number(round));
        }
        ++round;
        QElapsedTimer clock;
        clock.start();
        shop.setProducts(imported);
        replace += double(clock.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
        benchmark::DoNotOptimize(shop.productSearch().search(QStringLiteral("zgs")).size());
    }
    state.counters["replace_ms"] = benchmark::Counter(replace, benchmark::Counter::kAvgIterations);
    state.counters["rebuilt_afresh"] = shop.searchIndexBuilding() ? 1 : 0;
}

// Without an index built beforehand: the first search converts every record itself.
void BM_PinyinSearchCold(benchmark::State &state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ProductSearch(catalogue(products(state))).search(QStringLiteral("zgs")).size());
    }
}

void sizes(benchmark::internal::Benchmark *b) {
    b->Arg(10000)->Arg(100000);
    if (qEnvironmentVariableIntValue("QM_BENCH_LARGE") == 1)
        b->Arg(1000000);
}

} // namespace

BENCHMARK(BM_FullSearchText)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemmemText)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullSearchRare)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemmemRare)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneCharacter)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemmemOneCharacter)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PinyinSearch)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemmemPinyin)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemNumber)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemmemItemNumber)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexBuild)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_IndexBuildOnWorkers)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SearchAsListLoads)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_IndexSlice)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSearchAfterBuild)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchAfterToldEdit)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchAfterUntoldEdit)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSearchAfterImport)
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_PinyinSearchCold)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv); // the worker-built index arrives through the event loop
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
