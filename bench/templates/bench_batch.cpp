// Batch operations over the page files of a 10,000-product shop, each against reading and writing the
// same files unchanged (the floor any batch pays), and "CSV 更新" against reading the pages and writing
// listing files of the same size. Peak RSS is reported as a counter of the last benchmark.

#include "storage/textfile.h"
#include "templates/batchops.h"
#include "templates/engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// An unset, non-numeric, zero or negative value fails the test, and the shop then has 10,000
// products.
const int kProducts = qEnvironmentVariableIntValue("QM_BENCH_PRODUCTS") > 0
                          ? qEnvironmentVariableIntValue("QM_BENCH_PRODUCTS")
                          : 10000;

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
    Shop() {
        // Paths are built by plain concatenation from here on, so root must end in a slash.
        root = dir.path() + u'/';
        for (const char *f : {"mb", "html", "images", "default", "data"})
            QDir(root).mkpath(QString::fromLatin1(f));
        writePlain(
            root + QStringLiteral("mb/促销.ini"),
            encodeLines({QStringLiteral("<div><h1>[标题]</h1>"), QStringLiteral("<img src=\"[主图]\">"),
                         QStringLiteral("<p>[说明] [尺码]</p></div>")}));
        writePlain(root + QStringLiteral("mb/参数.ini"),
                   encodeLines({QStringLiteral("<ul><li>[产地]</li><li>[颜色]</li></ul>")}));
        // UTF-16 little-endian mark. The text after it is copied as the host's own 16-bit units,
        // so mark and text agree on a little-endian machine.
        QByteArray csv("\xFF\xFE", 2);
        const QString group = QStringLiteral(
            "version 1.00\ntitle\tprice\tdesc\tid\n标题\t价格\t描述\t编码\n<!>\t<$>\t<.>\t<#>\r\n");
        // size() counts 16-bit units, so the byte count is twice that.
        csv.append(reinterpret_cast<const char *>(group.utf16()), group.size() * 2);
        writePlain(root + QStringLiteral("mb/g.csv"), csv);
        for (int i = 0; i < kProducts; ++i) {
            const QString item = itemNumber(i);
            QDir(root).mkpath(QStringLiteral("data/") + item);
            writePlain(root + QStringLiteral("data/") + item + QStringLiteral("/0.txt"),
                       encodeLines(pageLines(i)));
            writePlain(root + QStringLiteral("data/") + item + QStringLiteral("/img.txt"), {});
            // The item number is also the folder name, which is how page() finds the file again.
            products.append({item, QStringLiteral("商品%1").arg(i), QStringLiteral("99")});
        }
    }
    QString page(const batch::Product &p) const {
        return root + QStringLiteral("data/") + p.itemNo + QStringLiteral("/0.txt");
    }
};

Shop &shop() {
    // Built on the first call, which each benchmark makes before its timed loop, and then shared:
    // what one benchmark leaves in the pages is what the next one starts from. The temporary
    // folder goes when the static is destroyed at exit.
    static Shop s;
    return s;
}

void peak(benchmark::State &state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, so 204800 becomes 200. It is a high-water mark of the
    // whole process and does not fall, so a figure includes whatever ran earlier.
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
}

// The floor: every page read and written back unchanged, plainly and through the atomic save the batch
// uses.
void BM_ReadWritePlain(benchmark::State &state) {
    Shop &s = shop();
    for (auto _ : state)
        for (const batch::Product &p : s.products) {
            QFile f(s.page(p));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = f.readAll();
            // Closed first because writePlain truncates the same path; the page is already held in
            // bytes.
            f.close();
            writePlain(s.page(p), bytes);
        }
    peak(state);
}
BENCHMARK(BM_ReadWritePlain)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_ReadWriteAtomic(benchmark::State &state) {
    Shop &s = shop();
    for (auto _ : state)
        for (const batch::Product &p : s.products) {
            QStringList lines;
            loadTextFile(s.page(p), lines);
            saveTextFile(s.page(p), lines);
        }
    peak(state);
}
BENCHMARK(BM_ReadWriteAtomic)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_Operation(benchmark::State &state) {
    Shop &s = shop();
    // Entry 0 is empty so that the benchmark argument, 1 to 8, is the index itself. Entries 1 to 4
    // and 6 give the same old and new text. Entry 7 names the item 材质 to add and entry 8 the same
    // item to remove, so their order matters. The image entry's main1.jpg occurs in products 1,
    // 51, 101 and so on, 200 of 10,000 pages.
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
    const batch::Params &p = params[state.range(0)];
    for (auto _ : state) {
        // A new runner for each pass, its construction timed with the work.
        batch::Runner runner(s.root);
        runner.start(p, s.products, nullptr);
        runner.runAll();
    }
    peak(state);
}
BENCHMARK(BM_Operation)->DenseRange(1, 8)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// "CSV 更新" renders each description; its floor reads the page and writes a listing file of the size
// the update writes.
void BM_CsvReadWriteFloor(benchmark::State &state) {
    Shop &s = shop();
    // Made once outside the loop so that only the writing is timed.
    const QByteArray listing(2400, 'x');
    for (auto _ : state)
        for (const batch::Product &p : s.products) {
            QStringList lines;
            loadTextFile(s.page(p), lines);
            writePlain(s.root + QStringLiteral("data/") + p.itemNo + u'/' + p.itemNo + QStringLiteral(".csv"),
                       listing);
        }
    peak(state);
}
BENCHMARK(BM_CsvReadWriteFloor)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_CsvUpdate(benchmark::State &state) {
    Shop &s = shop();
    // Made before the timed loop, so its setup is not measured, and it outlives the runners that
    // are given its address.
    const TemplateEngine engine(s.root);
    for (auto _ : state) {
        batch::Runner runner(s.root);
        runner.start({batch::CsvUpdate, QStringLiteral("g"), {}, {}}, s.products, &engine);
        runner.runAll();
    }
    peak(state);
}
BENCHMARK(BM_CsvUpdate)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
