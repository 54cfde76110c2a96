// Importing a 10,000-row spreadsheet into a shop that already holds 10,000 products: reading the file,
// checking every row and writing products, up.upd and stock.data; against a floor measured in the same
// run (reading the file, splitting it into cells and writing the same number of bytes to up.upd). The
// peak memory of the import above the loaded lists is a counter. The platform's export, whose rows each
// also write a page file, is measured against the file system's own cost of those folders and files.

#include "shop/catalogue.h"
#include "shop/productimport.h"
#include "shop/shopmodel.h"
#include "storage/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>
#include <malloc.h>
#include <string>

namespace {

constexpr int kRows = 10000;
const QString kEntry = QStringLiteral("2|文具");

QString sheetText() {
    QString text = QStringLiteral("商品名称,单件进价,售价,网页地址,供货,备注,库存\r\n");
    for (int i = 0; i < kRows; ++i)
        text += QStringLiteral(
                    "\"秋冬加厚保暖围巾 男女通用, %1号\",%2,%3,http://item.shop.example/item.htm?id=%4,"
                    "华东商行,正常,%5\r\n")
                    .arg(i)
                    .arg(10 + i % 50)
                    .arg(30 + i % 70)
                    .arg(100000 + i)
                    .arg(i % 9);
    return text;
}

QStringList existingProducts() {
    QStringList records;
    for (int i = 0; i < kRows; ++i) {
        ProductFields f;
        f.categoryId = QStringLiteral("2");
        f.name = QStringLiteral("已有商品 %1").arg(i);
        f.itemNo = ItemNumber(f.name, kEntry);
        f.purchasePrice = QStringLiteral("5");
        f.salePrice = QStringLiteral("9");
        f.webAddress = QStringLiteral("http://item.shop.example/item.htm?id=%1").arg(i);
        f.creator = QStringLiteral("0");
        f.supplier = QStringLiteral("华东商行");
        f.remark = QStringLiteral("正常");
        records << buildProduct(f);
    }
    QStringList sorted;
    Catalogue(sorted).setRecords(records);
    return sorted;
}

const QString &sheetPath() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("sheet.csv"));
        QFile f(p);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray("\xEF\xBB\xBF") + sheetText().toUtf8());
        return p;
    }();
    return path;
}

// kB from /proc/self/status.
long statusKb(const char *key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size()));
    return 0;
}

// Gives freed heap back first, so that the peak counts only what the import itself touches.
void resetPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_ImportRows(benchmark::State &state) {
    const QStringList existing = existingProducts();
    double peakMb = 0;
    qsizetype imported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto shop = std::make_unique<ShopModel>(dir.path() + u'/');
        shop->session().rights = {3, 3, 3, 1};
        shop->session().workAccount = QStringLiteral("1");
        shop->addCategory(kEntry);
        shop->setProducts(existing);
        shop->setStock({QStringLiteral("000000000000000000")});
        resetPeak();
        const long before = statusKb("VmRSS:");
        state.ResumeTiming();

        ImportTable table;
        readImportTable(sheetPath(), table, nullptr);
        ImportOptions options;
        options.columns = guessColumns(table.titles);
        options.targetCategory = kEntry;
        const ImportPlan plan = planImport(table, options, shop->importContext());
        const bool done = shop->importProducts(plan) == ImportOutcome::Done;

        state.PauseTiming();
        peakMb = double(statusKb("VmHWM:") - before) / 1024.0;
        imported = done ? plan.products.size() : -1;
        shop.reset();
        state.ResumeTiming();
    }
    state.counters["imported"] = double(imported);
    state.counters["peak_MB_above_lists"] = peakMb;
}

// The platform's own export (UTF-16, tab, titles on row 3): every product also gets its description
// as the free-code section of a new page file.
void BM_ImportPlatformExportWithPages(benchmark::State &state) {
    static QTemporaryDir source;
    static const QString path = [] {
        QString text = QStringLiteral(
            "version 1.00\ntitle\tprice\tnum\tdescription\n宝贝名称\t宝贝价格\t宝贝数量\t宝贝描述\n");
        for (int i = 0; i < kRows; ++i)
            text += QStringLiteral("\"加厚保暖围巾 %1号\"\t%2\t%3\t\"<p style=\"\"color:red\"\">羊毛 "
                                   "%1</p>\n<img src=\"\"http://img.example/%1.jpg\"\">\"\n")
                        .arg(i)
                        .arg(30 + i % 70)
                        .arg(i % 9);
        const QString p = source.filePath(QStringLiteral("export.csv"));
        QFile f(p);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray("\xFF\xFE") +
                    QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));
        return p;
    }();
    qsizetype pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto shop = std::make_unique<ShopModel>(dir.path() + u'/');
        shop->session().rights = {3, 3, 3, 1};
        state.ResumeTiming();

        ImportTable table;
        readImportTable(path, table, nullptr);
        ImportOptions options;
        options.columns = guessColumns(table.titles);
        options.targetCategory = QStringLiteral("0|未分类商品");
        options.defaultPurchasePrice = QStringLiteral("0");
        options.defaultWebAddress = QStringLiteral("http://shop.example/");
        const ImportPlan plan = planImport(table, options, shop->importContext());
        shop->importProducts(plan);
        const int failed = writeDescriptionPages(dir.path() + u'/', plan, QStringLiteral("0102030405"));

        state.PauseTiming();
        pages = plan.products.size() - failed;
        shop.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = double(pages);
}

// The least any import does: read the file, split it into rows and cells, write up.upd's bytes.
void BM_FloorReadSplitWrite(benchmark::State &state) {
    const QByteArray pendingBytes = QByteArray(int(QFile(sheetPath()).size() * 2), 'x');
    QTemporaryDir dir;
    for (auto _ : state) {
        QFile f(sheetPath());
        f.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(f.readAll());
        qsizetype cells = 0;
        for (const QString &line : text.split(QStringLiteral("\r\n")))
            cells += line.split(u',').size();
        benchmark::DoNotOptimize(cells);
        saveBytesFile(dir.filePath(QStringLiteral("up.upd")), pendingBytes);
    }
}

// The file system's part of the pages: a folder and a small file (written beside, renamed) per product,
// then one sync.
void BM_FloorPageFiles(benchmark::State &state) {
    const QByteArray page(200, 'x');
    for (auto _ : state) {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("data")));
        for (int i = 0; i < kRows; ++i) {
            const QString folder = dir.filePath(QStringLiteral("data/%1").arg(i, 8, 16, QLatin1Char('0')));
            QDir().mkdir(folder);
            replaceFileUnsynced(folder + QStringLiteral("/0.txt"), page);
        }
        syncFileSystem(dir.path());
    }
}

} // namespace

BENCHMARK(BM_ImportRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPlatformExportWithPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorReadSplitWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorPageFiles)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
