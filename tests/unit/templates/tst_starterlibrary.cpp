// The starter library that a new workspace gets: every template builds a page whose listing file and
// previews are complete, and start-up keeps the library as it is.
#include "pages/pagedocument.h"
#include "shell/startup.h"
#include "storage/textfile.h"
#include "support/workspace.h"
#include "templates/csvgroup.h"
#include "templates/engine.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtTest>

namespace {

// The capital letters matter: the published picture address is expected to hold this number in
// small letters.
const QString kItem = QStringLiteral("1A2B3C4D");
// Names the listing template of the library, mb/<name>.csv, and is also the first line of the
// pages built here.
const QString kGroup = QStringLiteral("上架表格");
const QString kHost = QStringLiteral("http://img.example.com/");

QString seeds() {
    // QM_SEEDS comes from the build and has to be a string literal, since QStringLiteral accepts
    // nothing else.
    return QStringLiteral(QM_SEEDS);
}

// Copies the library with its folder structure. It needs a workspace without these files, because
// QFile::copy does not overwrite and an existing target makes the whole copy fail. Folders without
// files are not carried over.
bool copySeeds(const TestWorkspace &ws) {
    QDirIterator it(seeds(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = ws.file(QDir(seeds()).relativeFilePath(from));
        if (!QDir().mkpath(QFileInfo(to).path()) || !QFile::copy(from, to))
            return false;
    }
    return true;
}

// Markers the engine should have replaced: item, module, page image and image markers, module blocks
// and the listing placeholders.
QStringList leftovers(const QString &text) {
    // Compiled once and shared by the calls. The dot stops at a line break, so a marker is found
    // only when it lies on a single line.
    static const QRegularExpression marker(
        QStringLiteral("<!--.*?-->|<#--.*?-->|<@--.*?-->|<i--.*?-->|\\[#|\\[/\\]|<#>|<\\$>|<!>|<\\.>"));
    QStringList found;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found;
}

// Local files the preview points at that do not exist.
QStringList missingLocalImages(const QString &html) {
    static const QRegularExpression src(QStringLiteral("src=\"([^\"]*)\""));
    QStringList missing;
    for (auto it = src.globalMatch(html); it.hasNext();) {
        const QString file = it.next().captured(1);
        // Web addresses are skipped, not fetched. A relative name would be looked up from the
        // current folder of the process, so previews pass only with paths that hold from there.
        if (!file.startsWith(QLatin1String("http")) && !QFileInfo::exists(file))
            missing << file;
    }
    return missing;
}

// A page with the group line and one section of the template, every item filled: image items with a
// product picture, text items with text holding a "$".
QStringList pageFor(const QString &templateName, const QStringList &templateLines) {
    PageDocument page;
    page.open({kGroup});
    // A negative result means the section was not added. The empty list returned then fails the
    // size check in the calling test.
    if (page.addSection(templateName, &templateLines, 0, QStringLiteral("0101120000")) < 0)
        return {};
    QStringList lines = page.page();
    // Only a line that is nothing but "[...]" counts as an unfilled item, so the group line and
    // the section lines in braces stay as they are. A line such as "[i1]" turns into
    // "[i1]i=p1.jpg", any other item gets the sample text.
    for (QString &line : lines)
        if (line.startsWith(u'[') && line.endsWith(u']'))
            line += line.startsWith(QLatin1String("[i")) ? QStringLiteral("i=p1.jpg")
                                                         : QStringLiteral("特价 $5 包邮");
    return lines;
}

} // namespace

class TestStarterLibrary : public QObject {
    Q_OBJECT
private slots:
    void everyTemplateBuildsAPage_data();
    void everyTemplateBuildsAPage();
    void modulesAndPagesExpand_data();
    void modulesAndPagesExpand();
    void csvGroupHasThePlaceholdersUnderItsTitles();
    void startUpKeepsTheLibrary();
};

void TestStarterLibrary::everyTemplateBuildsAPage_data() {
    QTest::addColumn<QString>("name");
    const QStringList files = QDir(seeds() + QStringLiteral("/mb")).entryList({QStringLiteral("*.ini")});
    // A lower bound on the rows, so that a wrong or empty seeds folder fails here and does not
    // pass with nothing tested.
    QVERIFY(files.size() >= 3);
    for (const QString &f : files)
        QTest::newRow(qPrintable(f)) << f.section(u'.', 0, 0);
}

void TestStarterLibrary::everyTemplateBuildsAPage() {
    QFETCH(QString, name);
    TestWorkspace ws;
    QVERIFY(copySeeds(ws));
    // The pages refer to p1.jpg as the product's own picture. Lending it the library's banner
    // makes the file exist, which the check for missing local images needs.
    QVERIFY(ws.write(QStringLiteral("data/") + kItem + QStringLiteral("/p1.jpg"),
                     ws.read(QStringLiteral("images/starter/banner.jpg"))));
    const QStringList page = pageFor(name, readTextLines(ws.file(QStringLiteral("mb/") + name + ".ini")));
    // The group line and the two lines around the section make three, so anything above that means
    // the template really brought items.
    QVERIFY(page.size() > 3);

    ImageAddressSettings published;
    // "[#]" stands for the item and "[*]" for the file name, so p1.jpg of this item is published
    // as p/1a2b3c4d/p1.jpg under the host.
    published.productPattern = kHost + QStringLiteral("p/[#]/[*]");
    published.commonFolder = kHost + QStringLiteral("c/");
    published.pageFolder = kHost + QStringLiteral("g/");
    const TemplateEngine engine(ws.path(), published);

    const QString description = engine.RenderDescription(kItem, page, {}, false);
    QVERIFY(!description.isEmpty());
    QCOMPARE(leftovers(description), QStringList());
    // The description is meant for publishing, so neither the workspace path nor an image source
    // starting at the file system root may remain in it.
    QVERIFY2(!description.contains(ws.path()) && !description.contains(QLatin1String("src=\"/")),
             qPrintable(description));
    QVERIFY(description.contains(kHost + QStringLiteral("p/1a2b3c4d/p1.jpg")));
    // Item values go in as typed; module text written with "$$" shows one "$".
    QVERIFY(description.contains(QStringLiteral("特价 $5 包邮")));
    QVERIFY(!description.contains(QLatin1String("$$")));

    QVERIFY(engine.WriteListingFile(kItem, kGroup, QStringLiteral("夏季纯棉T恤"), QStringLiteral("59.9"),
                                    page, {}));
    QByteArray bytes = ws.read(QStringLiteral("data/") + kItem + u'/' + kItem + QStringLiteral(".csv"));
    QVERIFY(bytes.startsWith("\xFF\xFE"));
    // The two bytes of the byte order mark, checked just above, are skipped before decoding.
    const QString listing = QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    QCOMPARE(leftovers(listing), QStringList());
    // The product row is the fourth line, after three header rows. value() gives an empty string
    // when the line is missing, so the checks below fail without reading past the end. Splitting
    // at line feeds also requires that the description contains none, or its cell would be cut.
    const QStringList row = listing.split(u'\n').value(3).split(u'\t');
    QVERIFY(row.contains(QStringLiteral("\"夏季纯棉T恤\"")));
    QVERIFY(row.contains(QStringLiteral("59.9")));
    QVERIFY(row.contains(u'"' + kItem + u'"'));
    // Inside a quoted cell each quote is doubled. The description is copied first because
    // replace() changes the string it is called on.
    QVERIFY(row.contains(u'"' + QString(description).replace(u'"', QStringLiteral("\"\"")) + u'"'));

    const std::optional<QStringList> preview = engine.RenderPagePreview(kItem, page, {}, RenderMode::Preview);
    QVERIFY(preview.has_value());
    // Unlike the description, the preview may point at files on disk, and each of them has to
    // exist.
    const QString html = preview->join(u'\n');
    QCOMPARE(leftovers(html), QStringList());
    QCOMPARE(missingLocalImages(html), QStringList());
}

void TestStarterLibrary::modulesAndPagesExpand_data() {
    QTest::addColumn<QString>("file");
    // The kind travels through the data table as an int and is cast back to SourceKind in the
    // test.
    QTest::addColumn<int>("kind");
    // The extension decides the kind: a .txt file in html is a module, everything else there is a
    // page. Rows come from the folder, so an added file is tested without a change here.
    for (const QString &f : QDir(seeds() + QStringLiteral("/html")).entryList(QDir::Files))
        QTest::newRow(qPrintable(f)) << QStringLiteral("html/") + f
                                     << int(f.endsWith(QLatin1String(".txt")) ? SourceKind::Module
                                                                              : SourceKind::Page);
    QTest::newRow("head") << QStringLiteral("mb/head.txt") << int(SourceKind::Head);
    QTest::newRow("foot") << QStringLiteral("mb/bot.txt") << int(SourceKind::Foot);
}

void TestStarterLibrary::modulesAndPagesExpand() {
    QFETCH(QString, file);
    QFETCH(int, kind);
    TestWorkspace ws;
    QVERIFY(copySeeds(ws));
    const QStringList lines = readTextLines(ws.file(file));
    QVERIFY(!lines.isEmpty());
    const TemplateEngine engine(ws.path());
    const QString preview =
        engine.RenderTemplatePreview(lines, SourceKind(kind), RenderMode::Preview).join(u'\n');
    QVERIFY(!preview.trimmed().isEmpty());
    // Module files are rendered on their own here, without a page around them, so nothing but
    // their own content can fill their markers.
    QCOMPARE(leftovers(preview), QStringList());
    QCOMPARE(missingLocalImages(preview), QStringList());
    // Text stored in UTF-8 by mistake would show as other characters here.
    QVERIFY(preview.contains(QRegularExpression(QStringLiteral("[尺码店铺感谢本]"))) ||
            kind == int(SourceKind::Head));
}

void TestStarterLibrary::csvGroupHasThePlaceholdersUnderItsTitles() {
    CsvGroupTable group;
    QVERIFY(group.importFile(seeds() + QStringLiteral("/mb/") + kGroup + QStringLiteral(".csv")));
    // Three header rows and one product row; the titles searched below stand in the third.
    QCOMPARE(group.rows().size(), 4);
    const QStringList titles = group.rows().at(2);
    const QStringList product = group.rows().at(3);
    const QList<std::pair<QString, QString>> expected{
        {QStringLiteral("宝贝名称"), QStringLiteral("\"<!>\"")},
        {QStringLiteral("宝贝价格"), QStringLiteral("<$>")},
        {QStringLiteral("宝贝描述"), QStringLiteral("\"<.>\"")},
        {QStringLiteral("商家编码"), QStringLiteral("\"<#>\"")}};
    for (const auto &[title, placeholder] : expected) {
        // The column is looked up by its title, so columns may move as long as each placeholder
        // stays under its own title.
        const qsizetype column = titles.indexOf(title);
        QVERIFY2(column >= 0, qPrintable(title));
        QCOMPARE(product.value(column), placeholder);
    }
}

void TestStarterLibrary::startUpKeepsTheLibrary() {
    TestWorkspace ws;
    QVERIFY(copySeeds(ws));
    // The bytes are taken before start-up runs, and they must not be empty, or the later
    // comparison would also hold for a file that was never there.
    const QByteArray head = ws.read(QStringLiteral("mb/head.txt"));
    QVERIFY(!head.isEmpty());
    QString error;
    // Both start-up steps run over a workspace that is already filled, which is where an overwrite
    // of existing files would show.
    QVERIFY(startup::createWorkspace(ws.path(), &error));
    QVERIFY(startup::createPageFolders(ws.path(), &error));
    QCOMPARE(ws.read(QStringLiteral("mb/head.txt")), head);
    // The list holds one entry more than there are .ini files in mb.
    QCOMPARE(PageDocument::templateNames(ws.path()).size(),
             1 + QDir(ws.file(QStringLiteral("mb"))).entryList({QStringLiteral("*.ini")}).size());
    QVERIFY(PageDocument::csvGroups(ws.path()).contains(kGroup));
}

QTEST_GUILESS_MAIN(TestStarterLibrary)
#include "tst_starterlibrary.moc"
