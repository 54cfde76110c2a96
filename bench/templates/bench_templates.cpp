// Rendering every product of a shop of 10,000 and 100,000 products (1,000,000 with QM_BENCH_LARGE=1):
// descriptions and listing files, with a template library of the usual size (templates with modules,
// blocks, item and image markers, item links). Each is shown beside its floor from the same run:
// reading the product's page and address list (descriptions), and that plus writing the listing's
// bytes (listing files); x_floor_cpu is the ratio of CPU times. Listings are rewritten with a changed
// price each run, except in the run that changes nothing.

#include "benchscale.h"
#include "storage/textfile.h"
#include "templates/engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Product i uses templates i % 6 and (i + 1) % 6, so product 5 renders t5 and t0. Template t in
// turn names modules t % 8 and (t + 1) % 8.
constexpr int kTemplates = 6;
constexpr int kModules = 8;

// Setup files are written plainly: the atomic save syncs every file, which would dominate setup.
void writeLines(const QString &path, const QStringList &lines) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(encodeLines(lines));
}

QString itemNumber(int i) {
    // The multiplier is odd, so multiplying modulo 2^32 maps distinct indexes to distinct numbers
    // and no two products share a folder. The result is padded to eight digits: 0 gives 00000000,
    // 1 gives 9E3779B1 and 2 wraps to 3C6EF362.
    return QStringLiteral("%1").arg(uint(i) * 2654435761u, 8, 16, QLatin1Char('0')).toUpper();
}

// The engines keep working through a pointer to this object, so the shop that holds it has to stay
// alive as long as they do.
class Catalogue : public ProductLookup {
public:
    std::optional<ProductFacts> findProduct(const QString &itemNo) const override {
        // A const lookup adds no entry for an unknown number, which is answered with nullopt
        // instead.
        const auto it = products.constFind(itemNo);
        if (it == products.constEnd())
            return std::nullopt;
        return *it;
    }
    QHash<QString, ProductFacts> products;
};

// The bracketed lines at the top give values for names that the HTML below repeats, and the single
// "-" line sets the preview apart. The banner number runs from 0 to 7, so each banner named here
// has an entry in images/images.ini.
QStringList moduleLines(int m) {
    return {QStringLiteral("[标题]模块%1").arg(m),
            QStringLiteral("[颜色]#c00"),
            QStringLiteral("[宽度]750"),
            QStringLiteral("<table width=\"[宽度]\" style=\"border:1px solid [颜色]\"><tr><td>"),
            QStringLiteral("<h3 style=\"color:[颜色]\">[标题]</h3>"),
            QStringLiteral("<img src=\"<@--banner%1.jpg-->\" width=\"[宽度]\">").arg(m),
            QStringLiteral("</td></tr></table>"),
            QStringLiteral("-"),
            QStringLiteral("<div class=\"preview\">[标题]</div>")};
}

// The names and counts used here have to stay in step with the pages that Shop writes: eight 属性
// values, four i图 pictures and one i尺寸 line. The two modules are named with different marker
// forms, so both forms are exercised.
QStringList templateLines(int t) {
    QStringList lines{QStringLiteral("<div style=\"width:750px;margin:0 auto;font-size:14px\">"),
                      QStringLiteral("<#--m%1-->").arg(t % kModules),
                      QStringLiteral("[#m%1]").arg((t + 1) % kModules),
                      QStringLiteral("[标题]<!--标题-->"),
                      QStringLiteral("[颜色]#333"),
                      QStringLiteral("[/]")};
    for (int k = 0; k < 8; ++k)
        lines << QStringLiteral("<p class=\"c%1\"><b>属性%1：</b><!--属性%1--></p>").arg(k);
    for (int k = 0; k < 4; ++k)
        lines << QStringLiteral("<p><img src=\"<!--i图%1-->\" style=\"<!--i尺寸-->\"></p>").arg(k);
    // The logo has an entry in image/image.ini, while the foot picture is in neither address list.
    // The links reach at most products 35 and 55, so they name catalogue entries in a shop of 56
    // products or more. One is written in lower case, unlike the catalogue's keys.
    lines << QStringLiteral("<p><img src=\"<i--@logo%1.png-->\"><img src=\"<@--foot%1.jpg-->\"></p>").arg(t)
          << QStringLiteral("<p>相关：<a href=\"%1\">推荐一</a> <a href=\"%2\">推荐二</a></p>")
                 .arg(itemNumber(t * 7).toLower(), itemNumber(t * 11))
          << QStringLiteral("</div>");
    return lines;
}

// A complete workspace in a temporary folder that is deleted with the object. The items list keeps
// the order of creation, so each pass over the shop visits the products in the same order.
struct Shop {
    QTemporaryDir dir;
    QString ws;
    Catalogue catalogue;
    QStringList items;

    explicit Shop(int products) {
        // The slash at the end matters, because relative paths are appended to ws directly.
        ws = dir.path() + u'/';
        QDir root(dir.path());
        // The folders come first, since opening a file for writing does not create its parent
        // folder.
        for (const char *f : {"mb", "html", "image", "images", "default", "data"})
            root.mkpath(QString::fromUtf8(f));
        saveTextFile(ws + "default/img.txt",
                     {"http://img.example.com/[#]/[*]", "http://img.example.com/common/", "0"});
        QStringList pageImages, commonImages;
        // The 200 entries hold just 40 different names, each five times: entry 40 repeats
        // banner0.jpg with the same address.
        for (int i = 0; i < 200; ++i)
            pageImages << QStringLiteral("banner%1.jpg@http://img.example.com/p/%1.jpg").arg(i % 40);
        for (int i = 0; i < 100; ++i)
            commonImages << QStringLiteral("logo%1.png@http://img.example.com/c/%1.png").arg(i);
        saveTextFile(ws + "images/images.ini", pageImages);
        // A real image file is needed here, because the i尺寸 line of each page section refers to
        // size.png.
        QImage(120, 80, QImage::Format_RGB32).save(ws + "image/size.png");
        saveTextFile(ws + "image/image.ini", commonImages);
        for (int m = 0; m < kModules; ++m)
            saveTextFile(ws + QStringLiteral("html/m%1.txt").arg(m), moduleLines(m));
        for (int t = 0; t < kTemplates; ++t)
            saveTextFile(ws + QStringLiteral("mb/t%1.ini").arg(t), templateLines(t));
        // The sample row has 62 columns. Four of them hold marker texts in place of the plain v0,
        // v2 and so on. The file's base name, shop, is also the first line of each page and the
        // name that writeListings passes on.
        QStringList titles, product;
        for (int c = 0; c < 62; ++c) {
            titles << QStringLiteral("col%1").arg(c);
            product << QStringLiteral("v%1").arg(c);
        }
        product[1] = "\"<!>\"";
        product[7] = "<$>";
        product[20] = "\"<.>\"";
        product[33] = "\"<#>\"";
        const QString csv =
            QStringLiteral("version 1.00\ntitle\n") + titles.join(u'\t') + u'\n' + product.join(u'\t');
        // The file is UTF-16 with a little-endian byte order mark. The length is passed
        // explicitly, and each QChar is then appended as its two bytes in memory, which agrees
        // with the mark on a little-endian machine: 'v' becomes 76 00.
        QByteArray bytes("\xFF\xFE", 2);
        for (QChar ch : csv + QStringLiteral("\r\n"))
            bytes += QByteArray(reinterpret_cast<const char *>(&ch), 2);
        saveBytesFile(ws + "mb/shop.csv", bytes);

        for (int i = 0; i < products; ++i) {
            const QString item = itemNumber(i);
            items << item;
            // The price has one decimal, so that writeListings can append a second: product 301
            // gets 1.9, which is later written as 1.90 or 1.91.
            catalogue.products.insert(item,
                                      {QStringLiteral("商品%1").arg(i), QStringLiteral("%1.9").arg(i % 300),
                                       QStringLiteral("http://shop.example.com/item?id=%1").arg(i)});
            const QString folder = ws + "data/" + item + u'/';
            root.mkpath(folder);
            QStringList page{QStringLiteral("shop")};
            for (int s = 0; s < 2; ++s) {
                // The second part is padded to two digits, so product 5 gets the sections
                // t5-0101120000 and t0-0101120001. The closing line must repeat the same header.
                const QString header = QStringLiteral("t%1-01011200%2")
                                           .arg((i + s) % kTemplates)
                                           .arg(s, 2, 10, QLatin1Char('0'));
                page << u'{' + header + u'}' << QStringLiteral("[标题]新款商品 %1 \"热卖\"").arg(i);
                for (int k = 0; k < 8; ++k)
                    page << QStringLiteral("[属性%1]规格说明 %1，材质优良，尺寸齐全").arg(k);
                for (int k = 0; k < 4; ++k)
                    page << QStringLiteral("[i图%1]i=IMG%1.JPG").arg(k);
                page << QStringLiteral("[i尺寸]i=p:@size.png") << QStringLiteral("{/") + header + u'}';
            }
            page << QStringLiteral("{*0101120059}") << QStringLiteral("<p>售后服务说明……</p>")
                 << QStringLiteral("{/*0101120059}");
            writeLines(folder + "0.txt", page);
            // The page names IMG0 to IMG3 but only the first two are listed, so each section also
            // has two pictures without an address here.
            writeLines(folder + "img.txt", {"IMG0.JPG@http://img.example.com/x/0.jpg",
                                            "IMG1.JPG@http://img.example.com/x/1.jpg"});
        }
    }
};

// One shop at a time: the next size replaces it, so the disk holds one.
Shop &shop(int products) {
    static std::unique_ptr<Shop> s;
    if (!s || s->items.size() != products) {
        // Assigning the new shop directly would build it before the old one is destroyed, and both
        // would be on disk for a while. A reference returned earlier for another size is invalid
        // from here on.
        s.reset();
        s = std::make_unique<Shop>(products);
    }
    return *s;
}

QString folderOf(const Shop &s, const QString &item) {
    return s.ws + QStringLiteral("data/") + item + u'/';
}

// The floor benchmarks fill these and later ones read them. If a floor has no recorded time,
// measure leaves the ratio out.
benchscale::Floor readFloor, writeFloor;

// What a render reads of its own: the product's page file and image address list.
void BM_ReadPagesFloor(benchmark::State &state) {
    Shop &s = shop(int(state.range(0)));
    qsizetype lines = 0;
    benchscale::measure(state, int(state.range(0)), &readFloor, nullptr, [&] {
        for (const QString &item : s.items) {
            const QString folder = folderOf(s, item);
            lines += readTextLines(folder + QStringLiteral("0.txt")).size();
            lines += readTextLines(folder + QStringLiteral("img.txt")).size();
        }
    });
    benchmark::DoNotOptimize(lines);
}

// Each render checks the files it uses against the disk (a single render, as the copy bar does).
void BM_RenderDescription(benchmark::State &state) {
    Shop &s = shop(int(state.range(0)));
    // The engine is built outside the measured body, so its construction is not counted. Each
    // repetition calls this function again and therefore starts with a new engine.
    const TemplateEngine engine(s.ws, ImageAddressSettings::load(s.ws), &s.catalogue);
    qsizetype chars = 0;
    benchscale::measure(state, int(state.range(0)), nullptr, &readFloor, [&] {
        for (const QString &item : s.items)
            chars += engine.RenderDescription(item, false).size();
    });
    state.counters["chars/product"] = double(chars) / double(state.iterations() * s.items.size());
}

// The same renders in one batch, which checks each file once.
void BM_RenderDescriptionBatch(benchmark::State &state) {
    Shop &s = shop(int(state.range(0)));
    const TemplateEngine engine(s.ws, ImageAddressSettings::load(s.ws), &s.catalogue);
    qsizetype chars = 0;
    benchscale::measure(state, int(state.range(0)), nullptr, &readFloor, [&] {
        // The batch lives inside the measured body, so it covers exactly one pass over the shop
        // and its own cost is counted.
        const RenderBatch batch(engine);
        for (const QString &item : s.items)
            chars += engine.RenderDescription(item, false).size();
    });
    state.counters["chars/product"] = double(chars) / double(state.iterations() * s.items.size());
}

// changed: every listing gets a price other than the one it holds, so every file is rewritten.
void writeListings(const Shop &s, const TemplateEngine &engine, bool changed = true) {
    // The counter is shared by all callers, and its parity picks the last digit of the price. A
    // price of 5.9 is written as 5.91 in the first changed run and 5.90 in the second. With
    // changed false the previous digit is used again.
    static int run = 0;
    if (changed)
        ++run;
    const QString suffix = QString::number(run % 2);
    for (const QString &item : s.items) {
        const QString folder = folderOf(s, item);
        const ProductFacts &p = s.catalogue.products[item];
        engine.WriteListingFile(item, QStringLiteral("shop"), p.name, p.salePrice + suffix,
                                readTextLines(folder + QStringLiteral("0.txt")),
                                readTextLines(folder + QStringLiteral("img.txt")));
    }
}

// Reading the page and address list and replacing the listing file with bytes of its size.
void BM_ListingFloor(benchmark::State &state) {
    Shop &s = shop(int(state.range(0)));
    // One listing serves as the sample for all products, as their texts differ by a few characters
    // only. If it does not exist yet, the listings are written first, outside the measured part.
    const QString first = folderOf(s, s.items.first()) + s.items.first() + QStringLiteral(".csv");
    if (!QFileInfo::exists(first))
        writeListings(s, TemplateEngine(s.ws, ImageAddressSettings::load(s.ws), &s.catalogue));
    QFile sample(first);
    sample.open(QIODevice::ReadOnly);
    const QByteArray bytes = sample.readAll();
    benchscale::measure(state, int(state.range(0)), &writeFloor, nullptr, [&] {
        for (const QString &item : s.items) {
            const QString folder = folderOf(s, item);
            benchmark::DoNotOptimize(readTextLines(folder + QStringLiteral("0.txt")));
            benchmark::DoNotOptimize(readTextLines(folder + QStringLiteral("img.txt")));
            // Afterwards each listing holds the first product's bytes, so a later repetition can
            // still take its sample from the first file.
            replaceFileUnsynced(folder + item + QStringLiteral(".csv"), bytes);
        }
    });
}

void BM_WriteListingFile(benchmark::State &state) {
    Shop &s = shop(int(state.range(0)));
    const TemplateEngine engine(s.ws, ImageAddressSettings::load(s.ws), &s.catalogue);
    benchscale::measure(state, int(state.range(0)), nullptr, &writeFloor, [&] { writeListings(s, engine); });
}

// Run again with nothing changed: the listings already hold what would be written.
void BM_WriteListingFileUnchanged(benchmark::State &state) {
    Shop &s = shop(int(state.range(0)));
    const TemplateEngine engine(s.ws, ImageAddressSettings::load(s.ws), &s.catalogue);
    // This untimed pass brings the files to the current price digit, so the measured pass meets
    // its own output even when this benchmark is run alone.
    writeListings(s, engine, false);
    benchscale::measure(state, int(state.range(0)), nullptr, &writeFloor, [&] {
        const RenderBatch batch(engine);
        writeListings(s, engine, false);
    });
}

void BM_WriteListingFileBatch(benchmark::State &state) {
    Shop &s = shop(int(state.range(0)));
    const TemplateEngine engine(s.ws, ImageAddressSettings::load(s.ws), &s.catalogue);
    // The work is the same as in BM_WriteListingFile apart from the batch around it, so the two
    // results can be compared directly.
    benchscale::measure(state, int(state.range(0)), nullptr, &writeFloor, [&] {
        const RenderBatch batch(engine);
        writeListings(s, engine);
    });
}

} // namespace

int main(int argc, char **argv) {
    // Grouped by size, so each shop is built once and its floors run just before the rest.
    for (const int n : benchscale::sizes()) {
        // The size of 10,000 is repeated three times, and its floor is the median of three. From
        // 100,000 on there is one repetition, whose time is the floor itself.
        const int reps = n >= 100000 ? 1 : 3;
        using Bench = void (*)(benchmark::State &);
        // The order matters: BM_ReadPagesFloor has to precede the two description benchmarks, and
        // BM_ListingFloor the three that write listings, or they would find no floor for their
        // size.
        const std::pair<const char *, Bench> benches[] = {
            {"BM_ReadPagesFloor", BM_ReadPagesFloor},
            {"BM_RenderDescription", BM_RenderDescription},
            {"BM_RenderDescriptionBatch", BM_RenderDescriptionBatch},
            {"BM_ListingFloor", BM_ListingFloor},
            {"BM_WriteListingFile", BM_WriteListingFile},
            {"BM_WriteListingFileBatch", BM_WriteListingFileBatch},
            {"BM_WriteListingFileUnchanged", BM_WriteListingFileUnchanged},
        };
        // One iteration is already a pass over the whole shop, so the count is fixed at 1 and the
        // library does not search for a suitable one.
        for (const auto &[name, fn] : benches)
            benchmark::RegisterBenchmark(name, fn)
                ->Arg(n)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(reps);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
