// Batch operations over the page files of a shop of 10,000 and 100,000 products (1,000,000 with
// QM_BENCH_LARGE=1), each against reading and writing the same files unchanged (the floor any batch
// pays), and "CSV 更新" against reading the pages and writing listing files of the same bytes; the
// ratio of CPU times is x_floor_cpu (x_replace_floor_cpu: against the same with each listing replaced
// atomically, as the batch must). Every listing gets a changed price in each "CSV 更新" run but the
// last, which changes nothing. Peak RSS is reported as a counter.

#include "benchscale.h"
#include "storage/textfile.h"
#include "templates/batchops.h"
#include "templates/engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <sys/resource.h>

namespace {

QString itemNumber(int i) {
    // Multiplying by an odd constant modulo 2^32 maps different indexes to different numbers, so
    // no two products share a folder; the unsigned arithmetic makes the wrap-around well defined.
    // Index 1 gives 9E3779B1, index 2 wraps to 3C6EF362, and index 0 is padded to 00000000.
    return QStringLiteral("%1").arg(uint(i) * 2654435761u, 8, 16, QLatin1Char('0')).toUpper();
}

void writePlain(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    // A file that cannot be opened is passed over without a message.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// The first line is the base name of the mb/g.csv that Shop writes, and the two blocks are named
// after mb/促销.ini and mb/参数.ini with the product index added. BM_Operation names these same words,
// so a change here must be matched in its params table.
QStringList pageLines(int i) {
    return {QStringLiteral("g"),
            QStringLiteral("{促销-%1}").arg(i),
            QStringLiteral("[标题]春季新款 %1 号").arg(i),
            QStringLiteral("[主图]i=main%1.jpg").arg(i % 50),
            QStringLiteral("[说明]纯棉面料，舒适透气，多色可选"),
            QStringLiteral("[尺码]S M L XL"),
            QStringLiteral("{/促销-%1}").arg(i),
            QStringLiteral("{参数-%1}").arg(i),
            QStringLiteral("[产地]杭州"),
            QStringLiteral("[颜色]红"),
            QStringLiteral("{/参数-%1}").arg(i),
            QStringLiteral("<p>店铺说明：七天无理由退换</p>")};
}

struct Shop {
    QTemporaryDir dir;
    QString root;
    QList<batch::Product> products;
    explicit Shop(int count) {
        root = dir.path() + u'/';
        for (const char *f : {"mb", "html", "images", "default", "data"})
            QDir(root).mkpath(QString::fromLatin1(f));
        writePlain(
            root + QStringLiteral("mb/促销.ini"),
            encodeLines({QStringLiteral("<div><h1>[标题]</h1>"), QStringLiteral("<img src=\"[主图]\">"),
                         QStringLiteral("<p>[说明] [尺码]</p></div>")}));
        writePlain(root + QStringLiteral("mb/参数.ini"),
                   encodeLines({QStringLiteral("<ul><li>[产地]</li><li>[颜色]</li></ul>")}));
        QByteArray csv("\xFF\xFE", 2);
        const QString group = QStringLiteral(
            "version 1.00\ntitle\tprice\tdesc\tid\n标题\t价格\t描述\t编码\n<!>\t<$>\t<.>\t<#>\r\n");
        csv.append(reinterpret_cast<const char *>(group.utf16()), group.size() * 2);
        writePlain(root + QStringLiteral("mb/g.csv"), csv);
        for (int i = 0; i < count; ++i) {
            const QString item = itemNumber(i);
            QDir(root).mkpath(QStringLiteral("data/") + item);
            writePlain(root + QStringLiteral("data/") + item + QStringLiteral("/0.txt"),
                       encodeLines(pageLines(i)));
            writePlain(root + QStringLiteral("data/") + item + QStringLiteral("/img.txt"), {});
            products.append({item, QStringLiteral("商品%1").arg(i), QStringLiteral("99")});
        }
    }
    QString page(const batch::Product &p) const {
        return root + QStringLiteral("data/") + p.itemNo + QStringLiteral("/0.txt");
    }
};

// One shop at a time: the next size replaces it, so the disk holds one.
Shop &shop(int count) {
    static std::unique_ptr<Shop> s;
    if (!s || s->products.size() != count) {
        s.reset();
        s = std::make_unique<Shop>(count);
    }
    return *s;
}

void peak(benchmark::State &state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, so 204800 becomes 200. It is a high-water mark of the
    // whole process and does not fall, so a figure includes whatever ran earlier.
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
}

QString listingOf(const Shop &s, const batch::Product &p) {
    return s.root + QStringLiteral("data/") + p.itemNo + u'/' + p.itemNo + QStringLiteral(".csv");
}

benchscale::Floor pageFloor, csvFloor, csvReplaceFloor;

// The floor: every page read and written back unchanged, plainly.
void BM_ReadWritePlain(benchmark::State &state) {
    Shop &s = shop(int(state.range(0)));
    benchscale::measure(state, int(state.range(0)), &pageFloor, nullptr, [&] {
        for (const batch::Product &p : s.products) {
            QFile f(s.page(p));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = f.readAll();
            f.close();
            writePlain(s.page(p), bytes);
        }
    });
    peak(state);
}

// The same through the replacement the batch uses (written beside, renamed over, one sync at the end).
void BM_ReadWriteReplace(benchmark::State &state) {
    Shop &s = shop(int(state.range(0)));
    benchscale::measure(state, int(state.range(0)), nullptr, &pageFloor, [&] {
        for (const batch::Product &p : s.products) {
            QStringList lines;
            loadTextFile(s.page(p), lines);
            replaceFileUnsynced(s.page(p), encodeLines(lines));
        }
        syncFileSystem(s.root + QStringLiteral("data"));
    });
    peak(state);
}

void BM_Operation(benchmark::State &state) {
    Shop &s = shop(int(state.range(0)));
    static const batch::Params params[] = {
        {},
        {batch::RenameTemplate, QStringLiteral("促销"), {}, QStringLiteral("促销")},
        {batch::TemplateText, QStringLiteral("促销"), QStringLiteral("纯棉"), QStringLiteral("纯棉")},
        {batch::TemplateImage, QStringLiteral("促销"), QStringLiteral("i=main1.jpg"),
         QStringLiteral("i=main1.jpg")},
        {batch::ItemName, QStringLiteral("促销"), QStringLiteral("尺码"), QStringLiteral("尺码")},
        {batch::ItemValue, QStringLiteral("参数"), QStringLiteral("颜色"), QStringLiteral("蓝")},
        {batch::RenameCsv, QStringLiteral("g"), {}, QStringLiteral("g")},
        {batch::AddItem, QStringLiteral("参数"), {}, QStringLiteral("材质")},
        {batch::RemoveItem, QStringLiteral("参数"), {}, QStringLiteral("材质")},
    };
    const batch::Params &p = params[state.range(1)];
    benchscale::measure(state, int(state.range(0)), nullptr, &pageFloor, [&] {
        batch::Runner runner(s.root);
        runner.start(p, s.products, nullptr);
        runner.runAll();
    });
    peak(state);
}

// "CSV 更新" renders each description; its floor reads the page and address list and writes the
// listing's bytes plainly.
void BM_CsvReadWriteFloor(benchmark::State &state) {
    Shop &s = shop(int(state.range(0)));
    if (!QFileInfo::exists(listingOf(s, s.products.first()))) {
        const TemplateEngine engine(s.root);
        batch::Runner runner(s.root);
        runner.start({batch::CsvUpdate, QStringLiteral("g"), {}, {}}, s.products.mid(0, 1), &engine);
        runner.runAll();
    }
    QFile sample(listingOf(s, s.products.first()));
    sample.open(QIODevice::ReadOnly);
    const QByteArray listing = sample.readAll();
    // The batch replaces listings that exist; so does the floor, also when it runs only once.
    if (!QFileInfo::exists(listingOf(s, s.products.last())))
        for (const batch::Product &p : s.products)
            writePlain(listingOf(s, p), listing);
    benchscale::measure(state, int(state.range(0)), &csvFloor, nullptr, [&] {
        for (const batch::Product &p : s.products) {
            QStringList lines;
            loadTextFile(s.page(p), lines);
            benchmark::DoNotOptimize(
                readTextLines(s.root + QStringLiteral("data/") + p.itemNo + QStringLiteral("/img.txt")));
            writePlain(listingOf(s, p), listing);
        }
    });
    state.counters["listing_bytes"] = double(listing.size());
    peak(state);
}

// The same, but each listing replaced as the batch replaces it (written beside, renamed over): what an
// atomic replacement costs on this file system, beside the plain write above.
void BM_CsvReadReplaceFloor(benchmark::State &state) {
    Shop &s = shop(int(state.range(0)));
    QFile sample(listingOf(s, s.products.first()));
    sample.open(QIODevice::ReadOnly);
    const QByteArray listing = sample.readAll();
    benchscale::measure(state, int(state.range(0)), &csvReplaceFloor, nullptr, [&] {
        for (const batch::Product &p : s.products) {
            QStringList lines;
            loadTextFile(s.page(p), lines);
            benchmark::DoNotOptimize(
                readTextLines(s.root + QStringLiteral("data/") + p.itemNo + QStringLiteral("/img.txt")));
            replaceFileUnsynced(listingOf(s, p), listing);
        }
        syncFileSystem(s.root + QStringLiteral("data"));
    });
    peak(state);
}

// The products with a price other than their listings hold (changed), or with the last one used.
QList<batch::Product> priced(const Shop &s, bool changed) {
    static int run = 0;
    if (changed)
        ++run;
    QList<batch::Product> out = s.products;
    for (batch::Product &p : out)
        p.price += QString::number(run % 2);
    return out;
}

void BM_CsvUpdate(benchmark::State &state) {
    Shop &s = shop(int(state.range(0)));
    const TemplateEngine engine(s.root);
    const double cpu = benchscale::measure(state, int(state.range(0)), nullptr, &csvFloor, [&] {
        batch::Runner runner(s.root);
        runner.start({batch::CsvUpdate, QStringLiteral("g"), {}, {}}, priced(s, true), &engine);
        runner.runAll();
    });
    benchscale::compare(state, "x_replace_floor_cpu", cpu, csvReplaceFloor);
    peak(state);
}

// Run again with nothing changed: every listing already holds what would be written.
void BM_CsvUpdateUnchanged(benchmark::State &state) {
    Shop &s = shop(int(state.range(0)));
    const TemplateEngine engine(s.root);
    benchscale::measure(state, int(state.range(0)), nullptr, &csvFloor, [&] {
        batch::Runner runner(s.root);
        runner.start({batch::CsvUpdate, QStringLiteral("g"), {}, {}}, priced(s, false), &engine);
        runner.runAll();
    });
    peak(state);
}

// As the batch panel runs it: slices on the event loop, progress reported after each.
void BM_CsvUpdateEventLoop(benchmark::State &state) {
    Shop &s = shop(int(state.range(0)));
    const TemplateEngine engine(s.root);
    benchscale::measure(state, int(state.range(0)), nullptr, &csvFloor, [&] {
        batch::Runner runner(s.root);
        QObject::connect(&runner, &batch::Runner::finished, qApp, &QCoreApplication::quit);
        runner.start({batch::CsvUpdate, QStringLiteral("g"), {}, {}}, priced(s, true), &engine);
        QCoreApplication::exec();
    });
    peak(state);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Grouped by size, so each shop is built once and its floors run just before the rest.
    for (const int n : benchscale::sizes()) {
        const int reps = n >= 100000 ? 1 : 3;
        const auto add = [&](const char *name, void (*fn)(benchmark::State &)) {
            return benchmark::RegisterBenchmark(name, fn)
                ->Arg(n)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(reps);
        };
        add("BM_ReadWritePlain", BM_ReadWritePlain);
        add("BM_ReadWriteReplace", BM_ReadWriteReplace);
        for (int op = batch::RenameTemplate; op <= batch::RemoveItem; ++op)
            benchmark::RegisterBenchmark("BM_Operation", BM_Operation)
                ->Args({n, op})
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(reps);
        add("BM_CsvReadWriteFloor", BM_CsvReadWriteFloor);
        add("BM_CsvReadReplaceFloor", BM_CsvReadReplaceFloor);
        add("BM_CsvUpdate", BM_CsvUpdate);
        add("BM_CsvUpdateEventLoop", BM_CsvUpdateEventLoop);
        add("BM_CsvUpdateUnchanged", BM_CsvUpdateUnchanged);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
