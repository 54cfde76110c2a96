/*
 * Checks TemplateEngine from outside: tests write files into a workspace or copy a fixture there,
 * render through an engine built on that folder, and compare the result with exact text or bytes.
 * Templates and listing groups are read from mb/, modules from html/, and a product's page and
 * listing file live in its folder under data/. The golden table covers whole products, while the
 * other tests pin single rules such as parameter replacement, "$" handling, quoting and size
 * limits. Each test sets up its own workspace, so no state passes from one to the next.
 */
#include "maplookup.h"
#include "storage/textfile.h"
#include "support/workspace.h"
#include "templates/engine.h"
#include "templates/textlimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <optional>

namespace {

// Lets a test write a list of lines as one string. Empty parts are kept, so "a||b" stands for
// three lines with an empty one in the middle.
QStringList bar(const QString &joined) {
    return joined.split(u'|');
}

// A file that cannot be opened yields a text that no rendering should equal. Returning empty bytes
// would let a case that expects empty output pass without its fixture.
QByteArray fixtureBytes(const QString &relative) {
    QFile f(TestWorkspace::fixturesFolder() + QStringLiteral("/templates/") + relative);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing fixture>");
}

// A strict reader of the listing's TAB-separated rows: a quote opens a cell only at its start, a quote
// inside a quoted cell is written twice, a closing quote is followed by a TAB or the row's end.
std::optional<QList<QStringList>> readStrictCsv(const QString &text) {
    // Starts with one empty row, because cells are added to rows.last().
    QList<QStringList> rows{{}};
    QString cell;
    qsizetype i = 0;
    // Runs once more with i equal to the size, so that the last cell is stored too. For a, TAB, b
    // the cells end at i = 1 and i = 3, and i = 4 ends the loop. A text ending in LF gets a
    // further row with one empty cell.
    while (i <= text.size()) {
        if (i < text.size() && text.at(i) == u'"') {
            // Starts after the opening quote. TAB and LF are ordinary characters in here; an
            // undoubled quote ends the cell, and the end of the text makes it invalid.
            for (++i;; ++i) {
                if (i >= text.size())
                    return std::nullopt;
                if (text.at(i) != u'"') {
                    cell += text.at(i);
                } else if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    // Two quotes in a row stand for one, and the extra step below keeps the second
                    // from being taken as the closing quote.
                    cell += u'"';
                    ++i;
                } else {
                    break;
                }
            }
            // i stands on the closing quote here; what follows it must be a separator or the end
            // of the text.
            ++i;
            if (i < text.size() && text.at(i) != u'\t' && text.at(i) != u'\n')
                return std::nullopt;
        } else {
            while (i < text.size() && text.at(i) != u'\t' && text.at(i) != u'\n') {
                // A bare cell may hold neither a quote nor a CR, so a name with quotes inside that
                // was written without quoting is refused here.
                if (text.at(i) == u'"' || text.at(i) == u'\r')
                    return std::nullopt;
                cell += text.at(i++);
            }
        }
        rows.last() << cell;
        cell.clear();
        if (i < text.size() && text.at(i) == u'\n')
            rows.append(QStringList());
        // Steps over the separator, or past the end of the text, which finishes the loop.
        ++i;
    }
    return rows;
}

} // namespace

class TestEngine : public QObject {
    Q_OBJECT

private slots:
    void golden_data();
    void golden();
    void moduleParameters_data();
    void moduleParameters();
    void blockTextIsAReplacementTemplate();
    void markersInsideBlockTextExpand();
    void unclosedBlockKeepsTheRest();
    void blockOfModuleMadeOnlyOfDefaults();
    void pagePreviewShowsNothing_data();
    void pagePreviewShowsNothing();
    void templatePreviewByKind();
    void linksNeedACatalogue();
    void listingWithoutGroupLeavesFileAlone();
    void listingReplacesOldFile();
    void keptLineBreaksBreakThePage();
    void listingIsValidCsv_data();
    void listingIsValidCsv();
    void expansionGrowthIsBounded();
    void editedFilesTakeEffectAtNextRender();
};

// Each row renders one product (or template) of a workspace under tests/fixtures/templates/<case>/ws
// and compares with the expected file beside it; "{WS}" there stands for the workspace folder.
void TestEngine::golden_data() {
    QTest::addColumn<QString>("caseName");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");
    // Converts the UTF-8 literals for every row. The meaning of args depends on op: "quotes" for
    // describe; group, name and price for listing; the file to show for a template view.
    auto row = [](const char *name, const char *c, const char *op, const char *item, QStringList args,
                  const char *expected) {
        QTest::newRow(name) << QString::fromUtf8(c) << QString::fromUtf8(op) << QString::fromUtf8(item)
                            << args << QString::fromUtf8(expected);
    };
    row("group line, two templates, free code", "sections", "describe", "AAAA0001", {}, "AAAA0001.txt");
    row("quotes doubled", "sections", "describe", "AAAA0001", {"quotes"}, "AAAA0001.quoted.txt");
    row("header first, stray line, missing items", "sections", "describe", "AAAA0002", {}, "AAAA0002.txt");
    row("group line only", "sections", "describe", "AAAA0003", {}, "AAAA0003.txt");
    row("missing template empties all", "missing-template", "describe", "BBBB0001", {}, "BBBB0001.txt");
    row("empty template empties all", "missing-template", "describe", "BBBB0002", {}, "BBBB0002.txt");
    // An empty description does not stop the listing: the call must succeed and the file must
    // match.
    row("listing with empty description", "missing-template", "listing", "BBBB0001", {"g", "N", "1"},
        "BBBB0001.csv");
    row("modules export", "modules", "describe", "CCCC0001", {}, "CCCC0001.txt");
    row("modules source view", "modules", "page-export", "CCCC0001", {}, "CCCC0001.export.txt");
    row("modules preview with head and foot", "modules", "page-preview", "CCCC0001", {},
        "CCCC0001.preview.txt");
    row("image references export", "images", "describe", "AB000001", {}, "AB000001.txt");
    row("image references preview", "images", "page-preview", "AB000001", {}, "AB000001.preview.txt");
    row("image settings unset", "images-local", "describe", "AB000001", {}, "AB000001.txt");
    row("item links", "links", "describe", "AB12CD34", {}, "AB12CD34.txt");
    // There is no item here, so golden() reads from "data//"; its template branch does not use the
    // two lists read there.
    row("item links in template view", "links", "template-export", "", {"mb/links.ini"},
        "links.template.txt");
    row("listing file bytes", "listing", "listing", "EEEE0001", {"shop", "Cup <.>", "9.9"}, "EEEE0001.csv");
    row("listing of two-line group", "listing", "listing", "1A2B3C4D", {"simple", "Cup", "9.9"},
        "1A2B3C4D.csv");
    row("mixed text", "mixed-text", "describe", "AB12CD34", {}, "AB12CD34.txt");
    row("mixed text, quotes doubled", "mixed-text", "describe", "AB12CD34", {"quotes"},
        "AB12CD34.quoted.txt");
    row("mixed text listing", "mixed-text", "listing", "AB12CD34", {"mix", "杯子 \"大\" 😀", "$9.9"},
        "AB12CD34.csv");
    row("mixed text preview", "mixed-text", "page-preview", "AB12CD34", {}, "AB12CD34.preview.txt");
}

void TestEngine::golden() {
    QFETCH(QString, caseName);
    QFETCH(QString, op);
    QFETCH(QString, item);
    QFETCH(QStringList, args);
    QFETCH(QString, expected);

    TestWorkspace ws;
    QVERIFY(ws.copyFixture(QStringLiteral("templates/") + caseName + QStringLiteral("/ws")));
    // The lookup is handed to the engine by address, so it is declared first and outlives it. A
    // case without products.txt gets the substitute text of fixtureBytes as its single line.
    const MapLookup lookup(QString::fromUtf8(fixtureBytes(caseName + QStringLiteral("/products.txt")))
                               .split(u'\n', Qt::SkipEmptyParts));
    const TemplateEngine engine(ws.path(), ImageAddressSettings::load(ws.path()), &lookup);
    const QByteArray expectedBytes = fixtureBytes(caseName + u'/' + expected);
    // The workspace path is known only at run time, so the expected text carries a placeholder for
    // it. The listing branch compares raw bytes instead, because encoding and byte order mark
    // count there, and gets no such replacement.
    const QString expectedText = QString::fromUtf8(expectedBytes).replace(QStringLiteral("{WS}"), ws.path());
    const QString folder = QStringLiteral("data/") + item + u'/';
    const QStringList page = readTextLines(ws.file(folder + QStringLiteral("0.txt")));
    const QStringList images = readTextLines(ws.file(folder + QStringLiteral("img.txt")));

    if (op == QStringLiteral("describe")) {
        // Only the item number is passed, so the engine has to find the page and image list in the
        // workspace by itself.
        QCOMPARE(engine.RenderDescription(item, args.contains(QStringLiteral("quotes"))), expectedText);
    } else if (op == QStringLiteral("listing")) {
        QVERIFY(engine.WriteListingFile(item, args[0], args[1], args[2], page, images));
        QCOMPARE(ws.read(folder + item + QStringLiteral(".csv")), expectedBytes);
    } else {
        std::optional<QStringList> lines;
        if (op == QStringLiteral("page-preview"))
            lines = engine.RenderPagePreview(item, page, images, RenderMode::Preview);
        else if (op == QStringLiteral("page-export"))
            lines = engine.RenderPagePreview(item, page, images, RenderMode::Export);
        else
            lines = engine.RenderTemplatePreview(
                readTextLines(ws.file(args[0])), SourceKind::Template,
                op == QStringLiteral("template-export") ? RenderMode::Export : RenderMode::Preview);
        QVERIFY(lines.has_value());
        QStringList want = expectedText.split(u'\n');
        want.removeLast(); // every expected line ends in LF
        QCOMPARE(*lines, want);
    }
}

void TestEngine::moduleParameters_data() {
    // Lines are joined with "|". A leading run of "[key]value" lines sets parameters; a line
    // starting with "-" splits the body into the part for export above it and the part for preview
    // below it.
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("exportPart");
    QTest::addColumn<QString>("previewPart");
    // The first line is no parameter, so nothing is interpreted: even the "-" line stays.
    QTest::newRow("no parameters: unchanged") << "x[a]|-|[a]"
                                              << "x[a]|-|[a]"
                                              << "x[a]|-|[a]";
    QTest::newRow("empty first line: unchanged") << "|[a]1|x[a]"
                                                 << "|[a]1|x[a]"
                                                 << "|[a]1|x[a]";
    // With a = 1 and b = 2, the part above "-" gives "A1B2" and loses its empty lines, while the
    // part below gives "P1", an empty line and "Q".
    QTest::newRow("parts split at first dash line") << "[a]1|[b]2||A[a]B[b]||-|P[a]||Q"
                                                    << "A1B2"
                                                    << "P1||Q";
    // Both modes use the whole body. The empty line directly after the parameters is dropped even
    // in preview, while the one between x and y survives there.
    QTest::newRow("no separator: empty lines only in preview") << "[a]1||x[a]||y[a]"
                                                               << "x1|y1"
                                                               << "x1||y1";
    // With nothing below the separator both results are empty, export too, although a body line
    // stands above it.
    QTest::newRow("separator last: nothing") << "[a]1|body [a]|-"
                                             << ""
                                             << "";
    // A line that merely begins with "-" separates as well. Nothing stands above it, so export is
    // empty.
    QTest::newRow("separator first body line") << "[a]1|-x|P[a]"
                                               << ""
                                               << "P1";
    // The key is "[标题]" with its brackets and the value is "新[品]"; the second pair of brackets is
    // plain text.
    QTest::newRow("key is through the first ]") << "[标题]新[品]|<h>[标题]</h>"
                                                << "<h>新[品]</h>"
                                                << "<h>新[品]</h>";
    // The line still counts as part of the head, so it is missing from the output, and "[abc" in
    // the body stays as it is.
    QTest::newRow("line without ] sets nothing") << "[abc|x[abc"
                                                 << "x[abc"
                                                 << "x[abc";
    // In parameter order; a value is not searched for earlier keys again.
    QTest::newRow("only parameters: they are the body") << "[a]1|[b]x[a]"
                                                        << "11|x[a]x1"
                                                        << "11|x[a]x1";
}

void TestEngine::moduleParameters() {
    QFETCH(QString, module);
    QFETCH(QString, exportPart);
    QFETCH(QString, previewPart);
    auto joined = [](const QStringList &l) { return l.join(u'|'); };
    // The last row shows the order of replacement. Key [a] first turns "[a]1" into "11" and
    // "[b]x[a]" into "[b]x1"; then [b] makes that "x[a]x1", whose new "[a]" stays because that key
    // is already done.
    QCOMPARE(joined(ApplyModuleParameters(bar(module), RenderMode::Export)), exportPart);
    QCOMPARE(joined(ApplyModuleParameters(bar(module), RenderMode::Preview)), previewPart);
}

void TestEngine::blockTextIsAReplacementTemplate() {
    TestWorkspace ws;
    // On disk the second line is x$1y$$[a] followed by two backslashes and z. The block sets a to
    // 2 over the default 1. Read as a replacement, $1 names no group and vanishes, $$ gives one $,
    // and the two backslashes give one. Text after "[/]" on its own line is lost.
    QVERIFY(ws.write(QStringLiteral("html/m.txt"), "[a]1\r\nx$1y$$[a]\\\\z\r\n"));
    const TemplateEngine engine(ws.path());
    QCOMPARE(engine.ExpandTemplate(bar("pre|[#m]|[a]2|[/] dropped|post"), RenderMode::Export),
             bar("pre|xy$2\\z|post"));
}

void TestEngine::markersInsideBlockTextExpand() {
    TestWorkspace ws;
    // The marker for n stands in m's own text, so block text has to go through marker expansion as
    // well. The two lines of n arrive joined by CR LF inside one list element.
    QVERIFY(ws.write(QStringLiteral("html/m.txt"), "[a]1\r\n<i>[a]</i><#--n-->\r\n"));
    QVERIFY(ws.write(QStringLiteral("html/n.txt"), "N1\r\nN2\r\n"));
    const TemplateEngine engine(ws.path());
    QCOMPARE(engine.ExpandTemplate(bar("[#m]|[a]A|[/]"), RenderMode::Export),
             QStringList{"<i>A</i>N1\r\nN2"});
}

void TestEngine::unclosedBlockKeepsTheRest() {
    TestWorkspace ws;
    QVERIFY(ws.write(QStringLiteral("html/m.txt"), "[a]1\r\nM[a]\r\n"));
    const TemplateEngine engine(ws.path());
    // A block without "[/]" is left as written, its opening line included; treating the rest of
    // the template as its content would lose "b".
    QCOMPARE(engine.ExpandTemplate(bar("a|[#m]|[a]v|b"), RenderMode::Export), bar("a|[#m]|[a]v|b"));
    // A closed block before it is still expanded.
    QCOMPARE(engine.ExpandTemplate(bar("[#m]|[a]2|[/]|[#m]|x"), RenderMode::Export), bar("M2|[#m]|x"));
}

void TestEngine::blockOfModuleMadeOnlyOfDefaults() {
    TestWorkspace ws;
    QVERIFY(ws.write(QStringLiteral("html/defaults.txt"), "[a]1\r\n[b]2\r\n"));
    QVERIFY(ws.write(QStringLiteral("html/empty.txt"), ""));
    const TemplateEngine engine(ws.path());
    // A module applied on its own shows its parameter lines when it has nothing else; in a block
    // they must not appear as text. The block's own p line is no parameter and is kept.
    const QStringList withDefaults =
        engine.ExpandTemplate(bar("[#defaults]|<p>|[/]|tail"), RenderMode::Export);
    // It adds no body, exactly like an empty module, and the rest of the template is intact.
    QCOMPARE(withDefaults, engine.ExpandTemplate(bar("[#empty]|<p>|[/]|tail"), RenderMode::Export));
    QCOMPARE(withDefaults, bar("<p>|tail"));
}

void TestEngine::pagePreviewShowsNothing_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("mode");
    // Nothing is rendered from a page of a single line, even though template t exists.
    QTest::newRow("one line") << "{t-1}" << int(RenderMode::Preview);
    // The section of the existing template t does not save the result: one missing template is
    // enough.
    QTest::newRow("missing template") << "CSV|{t-1}|{/t-1}|{gone-1}|{/gone-1}" << int(RenderMode::Export);
    // A line outside any section gives no output, and this workspace has no head or foot that
    // could be shown around it.
    QTest::newRow("empty output without head and foot") << "CSV|stray" << int(RenderMode::Preview);
}

void TestEngine::pagePreviewShowsNothing() {
    QFETCH(QString, page);
    QFETCH(int, mode);
    TestWorkspace ws;
    QVERIFY(ws.write(QStringLiteral("mb/t.ini"), "T\r\n"));
    const TemplateEngine engine(ws.path());
    // The engine returns no value rather than an empty list, which lets a caller tell "nothing to
    // show" from a rendered page.
    QVERIFY(!engine.RenderPagePreview(QStringLiteral("AAAA0001"), bar(page), {}, RenderMode(mode)));
}

void TestEngine::templatePreviewByKind() {
    TestWorkspace ws;
    QVERIFY(ws.write(QStringLiteral("html/m.txt"), "M\r\n"));
    const TemplateEngine engine(ws.path());
    const QStringList lines = bar("<#--m--><@--a.png--><!--k--><i--x.png-->");
    // path() ends with a separator, so the folder name can be appended directly.
    const QString img = ws.path() + QStringLiteral("images/a.png");
    // A page resolves both the module and the image marker; in a module, head or foot the module
    // marker is left while the image is still resolved. The other two markers stay in all four
    // kinds.
    QCOMPARE(engine.RenderTemplatePreview(lines, SourceKind::Page, RenderMode::Preview),
             QStringList{"M" + img + "<!--k--><i--x.png-->"});
    for (SourceKind kind : {SourceKind::Module, SourceKind::Head, SourceKind::Foot})
        QCOMPARE(engine.RenderTemplatePreview(lines, kind, RenderMode::Preview),
                 QStringList{"<#--m-->" + img + "<!--k--><i--x.png-->"});
    // A module is previewed as the page shows it: its text read as a replacement.
    const QStringList prices{QStringLiteral("仅售$$5起，满$99"), QStringLiteral("减\\\\1")};
    // $$ becomes $, whereas in "$99" the first 9 is taken as the number of a group that does not
    // exist, which leaves a single "9". Both modes must agree on this.
    for (RenderMode view : {RenderMode::Preview, RenderMode::Export})
        QCOMPARE(engine.RenderTemplatePreview(prices, SourceKind::Module, view),
                 (QStringList{QStringLiteral("仅售$5起，满9"), QStringLiteral("减\\1")}));
}

void TestEngine::linksNeedACatalogue() {
    TestWorkspace ws;
    const QString text = QStringLiteral("<a href=\"AB12CD34\">");
    // Without a lookup the text comes back unchanged, link included.
    QCOMPARE(TemplateEngine(ws.path()).RewriteItemLinks(text), text);
    MapLookup lookup;
    lookup.add(QStringLiteral("AB12CD34"), QStringLiteral("http://x/$1"));
    // The address is inserted like every pass replacement.
    QCOMPARE(TemplateEngine(ws.path(), {}, &lookup).RewriteItemLinks(text),
             QStringLiteral("<a href=\"http://x/\">"));
}

void TestEngine::listingWithoutGroupLeavesFileAlone() {
    TestWorkspace ws;
    QVERIFY(ws.write(QStringLiteral("data/AAAA0001/AAAA0001.csv"), "old"));
    const TemplateEngine engine(ws.path());
    // mb/ has no nogroup.csv, which is not an error: the call returns true and leaves the earlier
    // file byte for byte.
    QVERIFY(engine.WriteListingFile(QStringLiteral("AAAA0001"), QStringLiteral("nogroup"),
                                    QStringLiteral("n"), QStringLiteral("1"), {}, {}));
    QCOMPARE(ws.read(QStringLiteral("data/AAAA0001/AAAA0001.csv")), QByteArray("old"));
}

void TestEngine::listingReplacesOldFile() {
    TestWorkspace ws;
    QVERIFY(ws.write(QStringLiteral("mb/g.csv"), "<#>\r\n"));
    QVERIFY(ws.write(QStringLiteral("data/AAAA0001/AAAA0001.csv"), "old"));
    const TemplateEngine engine(ws.path());
    QVERIFY(engine.WriteListingFile(QStringLiteral("AAAA0001"), QStringLiteral("g"), {}, {}, {}, {}));
    // UTF-16LE with a byte order mark: 2 bytes, then 8 characters of the number and CR LF at 2
    // bytes each, 22 in total. The length is passed because the data holds zero bytes. The literal
    // is split because \xFE followed by A, or \0 followed by a digit, would be read as one longer
    // escape.
    QCOMPARE(ws.read(QStringLiteral("data/AAAA0001/AAAA0001.csv")), QByteArray("\xFF\xFE"
                                                                               "A\0A\0A\0A\0"
                                                                               "0\0"
                                                                               "0\0"
                                                                               "0\0"
                                                                               "1\0\r\0\n\0",
                                                                               22));
    // Nothing but the listing may remain in the folder, so a temporary file used on the way has to
    // be gone.
    QCOMPARE(QDir(ws.file(QStringLiteral("data/AAAA0001"))).entryList(QDir::Files),
             QStringList{"AAAA0001.csv"});
    // Other users must be able to read the listing; a file created with private permissions and
    // moved into place would fail here.
    QVERIFY(QFileInfo(ws.file(QStringLiteral("data/AAAA0001/AAAA0001.csv"))).permissions() &
            QFileDevice::ReadOther);
    // No product folder: the failure is reported.
    QVERIFY(!engine.WriteListingFile(QStringLiteral("BBBB0002"), QStringLiteral("g"), {}, {}, {}, {}));
}

void TestEngine::keptLineBreaksBreakThePage() {
    TestWorkspace ws;
    QVERIFY(ws.write(QStringLiteral("mb/t.ini"), "<p><!--k--></p>\r\n"));
    QVERIFY(ws.write(QStringLiteral("mb/g.csv"), "\"<.>\"\r\n"));
    QVERIFY(ws.mkdir(QStringLiteral("data/AAAA0001")));
    // Stored as the editor keeps it: backslash-n between the lines.
    const QStringList page{QStringLiteral("g"), QStringLiteral("{t-1}"), QStringLiteral("[k]第一行\\n第二行"),
                           QStringLiteral("{/t-1}")};
    const TemplateEngine engine(ws.path());
    const QString html = QStringLiteral("<p>第一行<br>第二行</p>");
    // This overload takes the page as an argument, so the product folder needs no 0.txt. The
    // stored backslash-n has to become a br tag in the description, the preview and the listing
    // alike.
    QCOMPARE(engine.RenderDescription(QStringLiteral("AAAA0001"), page, {}, false), html);
    const std::optional<QStringList> preview =
        engine.RenderPagePreview(QStringLiteral("AAAA0001"), page, {}, RenderMode::Preview);
    // contains() on a list compares whole elements, so the description must form one line of the
    // preview by itself.
    QVERIFY(preview && preview->contains(html));
    QVERIFY(engine.WriteListingFile(QStringLiteral("AAAA0001"), QStringLiteral("g"), {}, {}, page, {}));
    // The four characters of the br tag in UTF-16LE; the length is explicit because of the zero
    // bytes between them.
    QVERIFY(ws.read(QStringLiteral("data/AAAA0001/AAAA0001.csv")).contains(QByteArray("<\0b\0r\0>\0", 8)));
    // Item values and free code are plain text: a "$" in them stays.
    const QStringList dollars{QStringLiteral("{t-1}"), QStringLiteral("[k]$5 \\1"), QStringLiteral("{/t-1}"),
                              QStringLiteral("{*-2}"), QStringLiteral("满$99"),     QStringLiteral("{/*-2}")};
    // Read as a replacement, as module text is, "$5" would vanish and "$99" would shrink to "9".
    // The section and the free code are joined without a break.
    QCOMPARE(engine.RenderDescription(QStringLiteral("AAAA0001"), dollars, {}, false),
             QStringLiteral("<p>$5 \\1</p>满$99"));
}

void TestEngine::listingIsValidCsv_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("quotes and comma") << QStringLiteral("羊毛围巾 \"冬季\" 加厚,保暖");
    QTest::newRow("tab") << QStringLiteral("围巾\t加厚");
    // Inside a quoted cell these two quotes are doubled and meet the cell's own, which makes three
    // in a row at each end.
    QTest::newRow("quote at both ends") << QStringLiteral("\"围巾\"");
    // Placeholders that arrive with the name must stay text; a second pass over the finished row
    // would put the number and the description into it.
    QTest::newRow("placeholder in the name") << QStringLiteral("<#> \"<.>\"");
}

void TestEngine::listingIsValidCsv() {
    QFETCH(QString, name);
    TestWorkspace ws;
    // The header row, then a product row with quoted and bare cells, as the platform's own files have.
    QVERIFY(ws.write(QStringLiteral("mb/g.csv"),
                     "title\tprice\n\"<!>\"\t<$>\t\"<.>\"\t\"<#>\"\t<!>\t\"a \"\"b\"\" <!>\"\r\n"));
    QVERIFY(ws.write(QStringLiteral("mb/t.ini"), "<p class=\"x\"><!--k--></p>\r\n"));
    // The name also serves as the item's value, so the same awkward characters reach the
    // description, next to the quotes of its class attribute.
    const QStringList page{QStringLiteral("g"), QStringLiteral("{t-1}"), QStringLiteral("[k]") + name,
                           QStringLiteral("{/t-1}")};
    QVERIFY(ws.mkdir(QStringLiteral("data/AAAA0001")));
    QVERIFY(TemplateEngine(ws.path()).WriteListingFile(QStringLiteral("AAAA0001"), QStringLiteral("g"), name,
                                                       QStringLiteral("9.9"), page, {}));
    const QByteArray bytes = ws.read(QStringLiteral("data/AAAA0001/AAAA0001.csv"));
    // Guarantees at least 6 bytes: 2 of byte order mark and 4 of CR LF. Both are cut off below,
    // since the reader refuses the CR and would turn a final LF into an extra row.
    QVERIFY(bytes.startsWith("\xFF\xFE") && bytes.endsWith(QByteArray("\r\0\n\0", 4)));
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 6) / 2);
    const std::optional<QList<QStringList>> rows = readStrictCsv(text);
    QVERIFY2(rows.has_value(), qPrintable(text));
    const QString description = QStringLiteral("<p class=\"x\">") + name + QStringLiteral("</p>");
    // The cells that are bare in the group must come back whole too, so a value needing quotes has
    // to get them even where the group has none. The last cell mixes fixed text with the name, and
    // its doubled quotes read as single ones.
    QCOMPARE(*rows, (QList<QStringList>{{QStringLiteral("title"), QStringLiteral("price")},
                                        {name, QStringLiteral("9.9"), description, QStringLiteral("AAAA0001"),
                                         name, QStringLiteral("a \"b\" ") + name}}));
}

void TestEngine::expansionGrowthIsBounded() {
    // Parameter values, item values and repeated closing lines that each double the text.
    TestWorkspace ws;
    QByteArray module;
    // Line i gives [p i] the value of two keys [p i+1]. Replaced in order, a single [p0] would
    // become 2, 4, 8 and at last 2^40 copies of [p40], about 10^12, if nothing stopped it.
    for (int i = 0; i < 40; ++i)
        module += QStringLiteral("[p%1][p%2][p%2]\r\n").arg(i).arg(i + 1).toUtf8();
    module += "[p0]\r\n";
    QVERIFY(ws.write(QStringLiteral("html/m.txt"), module));
    QVERIFY(ws.write(QStringLiteral("mb/t.ini"), "<#--m--><!--k0-->\r\n"));
    QStringList page{QStringLiteral("{t-1}")};
    // The same doubling through item values: k0 stands for two markers of k1, and so on up to k40,
    // which has no value.
    for (int i = 0; i < 40; ++i)
        page << QStringLiteral("[k%1]<!--k%2--><!--k%2-->").arg(i).arg(i + 1);
    for (int i = 0; i < 40; ++i)
        page << QStringLiteral("{/t-1}");
    const TemplateEngine engine(ws.path());
    const QString out = engine.RenderDescription(QStringLiteral("AAAA0001"), page, {}, false);
    // The limit must cut the growth short, not throw the whole description away.
    QVERIFY(!out.isEmpty());
    // The ceiling is twice the limit, so a last step may overshoot the limit itself but the text
    // cannot go on doubling.
    QVERIFY(out.size() <= 2 * kMaxTextLength);

    // A free-code section of empty lines closed ten thousand times.
    QStringList empties{QStringLiteral("{*1")};
    for (int i = 0; i < 1000; ++i)
        empties << QString();
    // Were the section emitted at each closing line, 1000 times 10000 would make ten million
    // lines. Empty lines add no characters of their own, so the number of lines is what has to be
    // checked.
    for (int i = 0; i < 10000; ++i)
        empties << QStringLiteral("{/*1");
    const std::optional<QStringList> lines =
        engine.RenderPagePreview(QStringLiteral("AAAA0001"), empties, {}, RenderMode::Export);
    QVERIFY(lines.has_value());
    QVERIFY(lines->size() <= kMaxTextLength);
}

// Runs the slots under a QCoreApplication. The macro needs just the class definition above, so a
// slot can be defined after it.
QTEST_GUILESS_MAIN(TestEngine)
void TestEngine::editedFilesTakeEffectAtNextRender() {
    TestWorkspace ws;
    const QString module = QStringLiteral("html/n.txt");
    QVERIFY(ws.write(module, "AB\r\n"));
    // One engine serves all the steps below, so whatever it remembers about html/n.txt has to be
    // checked against the file at each rendering.
    const TemplateEngine engine(ws.path());
    const QStringList page = bar("x<#--n-->");
    QCOMPARE(engine.ExpandTemplate(page, RenderMode::Export), QStringList{"xAB"});

    // Saved anew (a new file replaces the old one).
    QVERIFY(ws.write(module, "CD\r\n"));
    QCOMPARE(engine.ExpandTemplate(page, RenderMode::Export), QStringList{"xCD"});

    // Rewritten in place with the same size, later.
    QFile f(ws.path() + module);
    // ReadWrite neither truncates nor replaces the file: "EF" and CR LF overwrite the 4 bytes
    // already there.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QCOMPARE(f.write("EF\r\n"), qint64(4));
    // Path and size are as before, so the modification time is what can reveal the change; five
    // seconds ahead keeps it distinct even where file times are coarse. setFileTime needs the file
    // to be open.
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    QCOMPARE(engine.ExpandTemplate(page, RenderMode::Export), QStringList{"xEF"});

    // Removed: the marker stays as it is.
    QVERIFY(QFile::remove(ws.path() + module));
    // Text remembered from the earlier renderings must not fill the marker once the file is gone.
    QCOMPARE(engine.ExpandTemplate(page, RenderMode::Export), page);
}

#include "tst_engine.moc"
