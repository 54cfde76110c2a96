// Rendering every product of a 10,000-product shop: descriptions and listing files, with a template
// library of the usual size (templates with modules, blocks, item and image markers, item links).

#include "storage/textfile.h"
#include "templates/engine.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// QM_BENCH_PRODUCTS makes a smaller shop for profiling.
const int kProducts = qEnvironmentVariableIntValue("QM_BENCH_PRODUCTS") > 0
                          ? qEnvironmentVariableIntValue("QM_BENCH_PRODUCTS")
                          : 10000;
// Products take template (i + s) % kTemplates, so with the default shop each template is used by
// about a third of the products.
constexpr int kTemplates = 6;
constexpr int kModules = 8;

// Setup files are written plainly: the atomic save syncs every file, which would dominate setup.
void writeLines(const QString &path, const QStringList &lines) {
    // A failed open is silent: the page would simply be missing when the benchmarks read it.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(encodeLines(lines));
}

QString itemNumber(int i) {
    // Eight upper-case hexadecimal digits, different for each index because the multiplier is odd.
    // Index 7 gives 538453D7 after the 32-bit wrap.
    return QStringLiteral("%1").arg(uint(i) * 2654435761u, 8, 16, QLatin1Char('0')).toUpper();
}

class Catalogue : public ProductLookup {
public:
    std::optional<ProductFacts> findProduct(const QString &itemNo) const override {
        // The key must match exactly, case included, and the catalogue's keys are upper case. The
        // facts are returned as a copy, so the caller holds nothing that points into the hash.
        const auto it = products.constFind(itemNo);
        if (it == products.constEnd())
            return std::nullopt;
        return *it;
    }
    QHash<QString, ProductFacts> products;
};

// The bracketed names at the top are given values that the markup below them uses again. The
// banner names, 0 to 7, are among the 40 that Shop lists in images.ini.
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

QStringList templateLines(int t) {
    // A template refers to two neighbouring modules, each in a different notation; the modulo
    // keeps the numbers within the module files written. Template 5 names m5 and m6.
    QStringList lines{QStringLiteral("<div style=\"width:750px;margin:0 auto;font-size:14px\">"),
                      QStringLiteral("<#--m%1-->").arg(t % kModules),
                      QStringLiteral("[#m%1]").arg((t + 1) % kModules),
                      QStringLiteral("[标题]<!--标题-->"),
                      QStringLiteral("[颜色]#333"),
                      QStringLiteral("[/]")};
    // One arg() call fills every %1 in the string, so the class, the label and the marker get the
    // same number. The names 属性0 to 属性7 must match the values that Shop puts into each page.
    for (int k = 0; k < 8; ++k)
        lines << QStringLiteral("<p class=\"c%1\"><b>属性%1：</b><!--属性%1--></p>").arg(k);
    for (int k = 0; k < 4; ++k)
        lines << QStringLiteral("<p><img src=\"<!--i图%1-->\" style=\"<!--i尺寸-->\"></p>").arg(k);
    // The links name one product in lower case and one in upper case. The highest index used is
    // 55, from template 5 (5 * 11), so a shop of at least 56 products holds all the linked items.
    lines << QStringLiteral("<p><img src=\"<i--@logo%1.png-->\"><img src=\"<@--foot%1.jpg-->\"></p>").arg(t)
          << QStringLiteral("<p>相关：<a href=\"%1\">推荐一</a> <a href=\"%2\">推荐二</a></p>")
                 .arg(itemNumber(t * 7).toLower(), itemNumber(t * 11))
          << QStringLiteral("</div>");
    return lines;
}

struct Shop {
    QTemporaryDir dir;
    QString ws;
    Catalogue catalogue;
    QStringList items;

    Shop() {
        ws = dir.path() + u'/';
        QDir root(dir.path());
        for (const char *f : {"mb", "html", "image", "images", "default", "data"})
            root.mkpath(QString::fromUtf8(f));
        saveTextFile(ws + "default/img.txt",
                     {"http://img.example.com/[#]/[*]", "http://img.example.com/common/", "0"});
        QStringList pageImages, commonImages;
        for (int i = 0; i < 200; ++i)
            pageImages << QStringLiteral("banner%1.jpg@http://img.example.com/p/%1.jpg").arg(i % 40);
        for (int i = 0; i < 100; ++i)
            commonImages << QStringLiteral("logo%1.png@http://img.example.com/c/%1.png").arg(i);
        saveTextFile(ws + "images/images.ini", pageImages);
        // The pages name size.png in their [i尺寸] value. The image folder must exist by now, as
        // QImage::save does not create folders.
        QImage(120, 80, QImage::Format_RGB32).save(ws + "image/size.png");
        saveTextFile(ws + "image/image.ini", commonImages);
        for (int m = 0; m < kModules; ++m)
            saveTextFile(ws + QStringLiteral("html/m%1.txt").arg(m), moduleLines(m));
        for (int t = 0; t < kTemplates; ++t)
            saveTextFile(ws + QStringLiteral("mb/t%1.ini").arg(t), templateLines(t));
        QStringList titles, product;
        // 62 columns of filler; the four cells set below replace v1, v7, v20 and v33 by markers.
        // Three of them keep their double quotes as part of the cell text, the one in column 7 has
        // none.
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
        QByteArray bytes("\xFF\xFE", 2);
        // Each character goes out as the two bytes it has in memory, which agrees with the FF FE
        // mark on a little-endian host.
        for (QChar ch : csv + QStringLiteral("\r\n"))
            bytes += QByteArray(reinterpret_cast<const char *>(&ch), 2);
        saveBytesFile(ws + "mb/shop.csv", bytes);

        for (int i = 0; i < kProducts; ++i) {
            const QString item = itemNumber(i);
            items << item;
            // Prices repeat after 300 products: index 301 gets 1.9. The hash and the items list
            // are filled together, so a number in items is found in the catalogue.
            catalogue.products.insert(item,
                                      {QStringLiteral("商品%1").arg(i), QStringLiteral("%1.9").arg(i % 300),
                                       QStringLiteral("http://shop.example.com/item?id=%1").arg(i)});
            const QString folder = ws + "data/" + item + u'/';
            root.mkpath(folder);
            QStringList page{QStringLiteral("shop")};
            for (int s = 0; s < 2; ++s) {
                // The two blocks of a page use neighbouring templates, and the block counter is
                // padded to two digits. Product 5 gets t5-0101120000 and t0-0101120001. The
                // closing line below must repeat the header exactly.
                const QString header = QStringLiteral("t%1-01011200%2")
                                           .arg((i + s) % kTemplates)
                                           .arg(s, 2, 10, QLatin1Char('0'));
                page << u'{' + header + u'}' << QStringLiteral("[标题]新款商品 %1 \"热卖\"").arg(i);
                for (int k = 0; k < 8; ++k)
                    page << QStringLiteral("[属性%1]规格说明 %1，材质优良，尺寸齐全").arg(k);
                // Four pictures are named here, while img.txt below gives addresses for IMG0 and
                // IMG1 only, so the pages hold both listed and unlisted pictures.
                for (int k = 0; k < 4; ++k)
                    page << QStringLiteral("[i图%1]i=IMG%1.JPG").arg(k);
                page << QStringLiteral("[i尺寸]i=p:@size.png") << QStringLiteral("{/") + header + u'}';
            }
            // This block has a star in place of a template name, and its number ends in 59, which
            // the counters 00 and 01 above do not reach.
            page << QStringLiteral("{*0101120059}") << QStringLiteral("<p>售后服务说明……</p>")
                 << QStringLiteral("{/*0101120059}");
            writeLines(folder + "0.txt", page);
            writeLines(folder + "img.txt", {"IMG0.JPG@http://img.example.com/x/0.jpg",
                                            "IMG1.JPG@http://img.example.com/x/1.jpg"});
        }
    }
};

Shop &shop() {
    // The first benchmark to run pays for the setup, before its timed loop starts; later ones
    // reuse the same files.
    static Shop s;
    return s;
}

void BM_RenderDescriptionAll(benchmark::State &state) {
    Shop &s = shop();
    // The engine keeps working on the shop's folder and catalogue, which live until exit and so
    // outlast it. Built outside the loop, its setup is not timed.
    const TemplateEngine engine(s.ws, ImageAddressSettings::load(s.ws), &s.catalogue);
    qsizetype bytes = 0;
    for (auto _ : state) {
        for (const QString &item : s.items)
            bytes += engine.RenderDescription(item, false).size();
    }
    // The sum runs over all iterations, so it is divided by iterations times products to give the
    // mean for one description.
    state.counters["chars/product"] = double(bytes) / double(state.iterations() * kProducts);
}
BENCHMARK(BM_RenderDescriptionAll)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_WriteListingFileAll(benchmark::State &state) {
    Shop &s = shop();
    const TemplateEngine engine(s.ws, ImageAddressSettings::load(s.ws), &s.catalogue);
    for (auto _ : state) {
        for (const QString &item : s.items) {
            const QString folder = s.ws + "data/" + item + u'/';
            // operator[] would insert an empty entry for an unknown item; that cannot happen here,
            // since items holds only numbers the catalogue has. With no insertion the reference
            // stays valid.
            const ProductFacts &p = s.catalogue.products[item];
            // Both files are read inside the timed loop, so the time covers reading a product as
            // well as writing its listing.
            engine.WriteListingFile(item, QStringLiteral("shop"), p.name, p.salePrice,
                                    readTextLines(folder + "0.txt"), readTextLines(folder + "img.txt"));
        }
    }
}
BENCHMARK(BM_WriteListingFileAll)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

BENCHMARK_MAIN();
