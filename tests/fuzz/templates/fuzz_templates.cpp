// Feeds arbitrary templates, modules, pages, address lists and settings to the template engine.
// The input is split at 0x01 bytes into the workspace files below, written into a scratch workspace.

#include "storage/textfile.h"
#include "templates/csvgroup.h"
#include "templates/engine.h"
#include "templates/replacement.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {

// Piece i of the split input goes to entry i, so moving an entry changes what a saved input means.
// The first piece, mb/t.ini, is also read back and rendered as a bare template.
const char *const kFiles[] = {
    "mb/t.ini",          "html/m.txt",      "html/n.txt",      "data/AB12CD34/0.txt", "data/AB12CD34/img.txt",
    "images/images.ini", "image/image.ini", "default/img.txt", "mb/head.txt",         "mb/g.csv",
};

// Knows one product, whose number must match the data folder in kFiles; any other number takes the
// path for an unknown product.
class OneProduct : public ProductLookup {
public:
    std::optional<ProductFacts> findProduct(const QString &itemNo) const override {
        if (itemNo != QStringLiteral("AB12CD34"))
            return std::nullopt;
        // The address carries $& and $_, which are substitution marks in regular expression
        // replacements, so looked-up text holding them reaches the engine too.
        return ProductFacts{QStringLiteral("n"), QStringLiteral("1"), QStringLiteral("http://s/$&$_")};
    }
};

// Made once per process and reused by each run; the folder goes when the static QTemporaryDir is
// destroyed at exit. The path ends in a slash because callers append relative names directly.
const QString &workspace() {
    static QTemporaryDir dir;
    static const QString path = [] {
        for (const char *folder : {"mb", "html", "data/AB12CD34", "images", "image", "default"})
            QDir(dir.path()).mkpath(QString::fromUtf8(folder));
        return dir.path() + u'/';
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 64 * 1024)
        return 0;
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\x01');
    const QString ws = workspace();
    // An input with three pieces fills the first three files and empties the other seven, so no
    // text lingers from the run before. Pieces past the tenth are ignored.
    for (size_t i = 0; i < std::size(kFiles); ++i) {
        QFile f(ws + QString::fromUtf8(kFiles[i]));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(qsizetype(i) < parts.size() ? parts.at(qsizetype(i)) : QByteArray());
    }

    // Built after the files are written, because the settings are loaded from them, and products
    // is declared first so that it outlives the engine holding its address. Results are discarded:
    // only a crash or a sanitizer report fails a run.
    const OneProduct products;
    const TemplateEngine engine(ws, ImageAddressSettings::load(ws), &products);
    const QString item = QStringLiteral("AB12CD34");
    const QStringList page = readTextLines(ws + QStringLiteral("data/AB12CD34/0.txt"));
    const QStringList images = readTextLines(ws + QStringLiteral("data/AB12CD34/img.txt"));
    const QStringList tmpl = readTextLines(ws + QStringLiteral("mb/t.ini"));

    (void)engine.RenderDescription(item, false);
    (void)engine.RenderDescription(item, page, images, true);
    (void)engine.RenderPagePreview(item, page, images, RenderMode::Preview);
    (void)engine.RenderPagePreview(item, page, images, RenderMode::Export);
    for (RenderMode mode : {RenderMode::Preview, RenderMode::Export}) {
        (void)engine.RenderTemplatePreview(tmpl, SourceKind::Template, mode);
        (void)engine.RenderTemplatePreview(tmpl, SourceKind::Module, mode);
        (void)ApplyModuleParameters(readTextLines(ws + QStringLiteral("html/m.txt")), mode);
    }
    (void)engine.WriteListingFile(item, QStringLiteral("g"), QStringLiteral("n<.>"), QStringLiteral("1"),
                                  page, images);
    (void)CsvGroupTable::import(page).serialise();
    // The first template line serves both as the context's first member and as the text to expand,
    // and first() needs a non-empty list.
    if (!tmpl.isEmpty()) {
        MatchContext context{tmpl.first(), [] { return QStringLiteral("b"); },
                             [] { return QStringLiteral("a"); }, [] { return QStringLiteral("w"); }};
        (void)expandReplacement(tmpl.first(), context, 1 << 20);
    }
    return 0;
}
