// The page editor's page operations: sections placed, opened, committed and deleted; the group line;
// the gallery page and the addresses its browser may go to.

#include "pages/pagedocument.h"

#include <QTest>

// These tests work on lists of lines in memory and need no files. A section runs from "{name}" to
// "{/name}" with "[key]value" lines between, and an optional group line stands before the first
// one. Section numbers are positions in chooser(): 0 is the source view and sections count from 1,
// so adding or deleting a section shifts the numbers of those behind it.
class TestPageDocument : public QObject {
    Q_OBJECT
private slots:
    void openListsSectionHeaders();
    void addSectionPlacing_data();
    void addSectionPlacing();
    void templateMarkersBecomeKeys();
    void itemsOpenAndCommit();
    void freeCodeAndRefusals();
    void deleting();
    void groupLine_data();
    void groupLine();
    void thumbnails_data();
    void thumbnails();
    void galleryPaging();
    void navigation_data();
    void navigation();
};

// The group line is at index 0, section a-1 at 1 to 3 and b-2 at 4 to 6. The expected pages below
// are cut from this list by those positions; mid(0, 4), for example, ends just after the footer of
// a-1.
static const QStringList kPage{"服装", "{a-1}", "[t]x", "{/a-1}", "{b-2}", "[p]y", "{/b-2}"};

void TestPageDocument::openListsSectionHeaders() {
    PageDocument doc;
    doc.open(kPage);
    QCOMPARE(doc.chooser(), (QStringList{"显示源代码", "a-1", "b-2"}));
    doc.open({"{a-1}"}); // a page of one line lists nothing
    QCOMPARE(doc.chooser(), QStringList{"显示源代码"});
}

void TestPageDocument::addSectionPlacing_data() {
    QTest::addColumn<QStringList>("page");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("chooser");
    // Without a template the new section is an empty header and footer, named by a star and the
    // stamp passed in, here "9".
    const QStringList n{"{*9}", "{/*9}"};
    QTest::newRow("source view: first, after the group line")
        << kPage << 0 << (QStringList{"服装"} + n + kPage.mid(1))
        << QStringList{"显示源代码", "*9", "a-1", "b-2"};
    QTest::newRow("middle section: after its footer") << kPage << 1 << (kPage.mid(0, 4) + n + kPage.mid(4))
                                                      << QStringList{"显示源代码", "a-1", "*9", "b-2"};
    QTest::newRow("last section: at the end")
        << kPage << 2 << (kPage + n) << QStringList{"显示源代码", "a-1", "b-2", "*9"};
    QTest::newRow("no section yet") << QStringList{"CSV"} << 0 << (QStringList{"CSV"} + n)
                                    << QStringList{"显示源代码", "*9"};
    // The first line is now a header, so the new section goes to index 0 instead of after it.
    const QStringList noGroup = kPage.mid(1);
    QTest::newRow("no group line: at the very start")
        << noGroup << 0 << (n + noGroup) << QStringList{"显示源代码", "*9", "a-1", "b-2"};
}

void TestPageDocument::addSectionPlacing() {
    QFETCH(QStringList, page);
    QFETCH(int, chosen);
    QFETCH(QStringList, after);
    QFETCH(QStringList, chooser);
    PageDocument doc;
    doc.open(page);
    // The return value is the new section's place in the chooser, right behind the chosen entry:
    // with a-1 chosen (1), the new one becomes 2 and b-2 moves to 3.
    QCOMPARE(doc.addSection(QString(), nullptr, chosen, "9"), chosen + 1);
    QCOMPARE(doc.page(), after);
    QCOMPARE(doc.chooser(), chooser);
}

void TestPageDocument::templateMarkersBecomeKeys() {
    PageDocument doc;
    doc.open({"CSV"});
    // Each marker becomes a "[key]" line in order of first appearance. title occurs twice but
    // gives one line, and the marker with nothing inside gives "[]".
    const QStringList tpl{"<p><!--title--></p><!--img1-->", "<b><!--title--></b>", "<!---->"};
    QCOMPARE(doc.addSection("衬衫", &tpl, 0, "1215"), 1);
    QCOMPARE(doc.page(), (QStringList{"CSV", "{衬衫-1215}", "[title]", "[img1]", "[]", "{/衬衫-1215}"}));
    const QStringList empty;
    // A template without lines is refused with -1. The chooser still has two entries, the source
    // view and the section added before.
    QCOMPARE(doc.addSection("空", &empty, 1, "1216"), -1);
    QCOMPARE(doc.chooser().size(), 2);
}

void TestPageDocument::itemsOpenAndCommit() {
    PageDocument doc;
    // "\\n" in the source is a backslash and an n in the page line, not a real line break. That
    // pair is how a value of several lines fits on one page line.
    doc.open({"CSV", "{s-1}", "[title]短", "[pii]i=a.jpg", "[note]第一行\\n第二行", "{/s-1}"});
    QCOMPARE(doc.openSection(1), QString("s-1"));
    const auto rows = doc.gridRows();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).key, QString("title"));
    // The grid adds the dots even to a value of a single character, so shown must not be taken for
    // the stored value.
    QCOMPARE(rows.at(0).shown, QString("短..."));

    // Items count from 0 within the open section, so 2 is the note and 3 is past the end. Its
    // stored \n pair splits the value into two lines and switches keepBreaks on.
    const auto note = doc.item(2);
    QVERIFY(note && note->keepBreaks && !note->image);
    QCOMPARE(note->lines, (QStringList{"第一行", "第二行"}));
    QVERIFY(doc.item(0)->image); // "title" holds an i
    QVERIFY(!doc.item(3));

    // Kept breaks are stored with \n between the lines; otherwise run together.
    QCOMPARE(doc.commitItem("note", {"甲", "乙"}, true, 1), PageDocument::Commit::Done);
    QCOMPARE(doc.page().at(4), QString("[note]甲\\n乙"));
    // With breaks off the lines are joined with nothing between them, so committing the item this
    // way loses where they were split.
    QCOMPARE(doc.commitItem("note", {"甲", "乙"}, false, 1), PageDocument::Commit::Done);
    QCOMPARE(doc.page().at(4), QString("[note]甲乙"));
    // An image reference under a key with "ii" is a page image.
    QCOMPARE(doc.commitItem("pii", {"i=b.jpg"}, false, 1), PageDocument::Commit::Done);
    QCOMPARE(doc.page().at(3), QString("[pii]i=p:b.jpg"));
    // A reference that already carries "p:" must not get a second one, so committing the same
    // value again leaves it as it is.
    QCOMPARE(doc.commitItem("pii", {"i=p:c.jpg"}, false, 1), PageDocument::Commit::Done);
    QCOMPARE(doc.page().at(3), QString("[pii]i=p:c.jpg"));
}

void TestPageDocument::freeCodeAndRefusals() {
    PageDocument doc;
    doc.open({"CSV", "{*1}", "<p>old</p>", "{/*1}", "{s-2}", "[k]v", "{/s-2}"});
    QVERIFY(PageDocument::isFreeCode(doc.openSection(1)));
    // The code replaces what lies between header and footer and may change the number of lines:
    // one old line becomes two here, and the sections behind move down by one.
    QCOMPARE(doc.commitFreeCode("*1", {"<p>新</p>", "<br>"}), PageDocument::Commit::Done);
    QCOMPARE(doc.page().mid(1, 4), (QStringList{"{*1}", "<p>新</p>", "<br>", "{/*1}"}));
    const QStringList before = doc.page();
    // Ignored covers two double quotes in a row, an opening brace and empty code. None of these
    // may change the page, which the last comparison checks against the copy taken above.
    QCOMPARE(doc.commitFreeCode("*1", {"a\"\"b"}), PageDocument::Commit::Ignored);
    QCOMPARE(doc.commitFreeCode("*1", {"{x"}), PageDocument::Commit::Ignored);
    QCOMPARE(doc.commitFreeCode("*1", {""}), PageDocument::Commit::Ignored);
    QCOMPARE(doc.commitFreeCode("*gone", {"x"}), PageDocument::Commit::SectionMissing);
    doc.openSection(2);
    // The section number passed in decides, not the section that is open: s-2 is open and has the
    // key k, but there is no section 7.
    QCOMPARE(doc.commitItem("k", {"x"}, false, 7), PageDocument::Commit::SectionMissing);
    QCOMPARE(doc.page(), before);
}

void TestPageDocument::deleting() {
    PageDocument doc;
    doc.open(kPage);
    QVERIFY(doc.deleteSection(1));
    // Header, items and footer go together, and b-2 moves up from number 2 to 1.
    QCOMPARE(doc.page(), (QStringList{"服装", "{b-2}", "[p]y", "{/b-2}"}));
    QCOMPARE(doc.chooser(), (QStringList{"显示源代码", "b-2"}));
    // Entry 0 is the source view and not a section, so it cannot be deleted.
    QVERIFY(!doc.deleteSection(0));
    doc.deleteAll();
    // Deleting everything also drops the group 服装: the page falls back to the single line CSV.
    QCOMPARE(doc.page(), QStringList{"CSV"});
    QCOMPARE(doc.chooser(), QStringList{"显示源代码"});
}

void TestPageDocument::groupLine_data() {
    QTest::addColumn<QStringList>("page");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("replaces the group line")
        << QStringList{"CSV", "{a}"} << "服装" << QStringList{"服装", "{a}"};
    // The first line counts as a header once it contains a brace, even behind other text, so it is
    // kept and the group goes above it. Replacing it would leave a footer without its header.
    QTest::newRow("inserted before a header")
        << QStringList{"x{a}", "{/a}"} << "服装" << QStringList{"服装", "x{a}", "{/a}"};
    QTest::newRow("empty page") << QStringList{} << "服装" << QStringList{"服装"};
}

void TestPageDocument::groupLine() {
    QFETCH(QStringList, page);
    QFETCH(QString, group);
    QFETCH(QStringList, after);
    PageDocument doc;
    doc.open(page);
    doc.setGroup(group);
    QCOMPARE(doc.page(), after);
    QCOMPARE(doc.groupLine(), group);
}

// The longer side is brought down to 150 and the shorter one is scaled with it, plus one: 200 *
// 150 / 300 is 100, shown as 101. A square gets 150 on both sides without the extra one, and an
// image that already fits keeps its size.
void TestPageDocument::thumbnails_data() {
    QTest::addColumn<QSize>("natural");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("wide") << QSize(300, 200) << QSize(150, 101);
    QTest::newRow("tall") << QSize(200, 300) << QSize(101, 150);
    QTest::newRow("square") << QSize(300, 300) << QSize(150, 150);
    QTest::newRow("small") << QSize(120, 80) << QSize(120, 80);
}

void TestPageDocument::thumbnails() {
    QFETCH(QSize, natural);
    QFETCH(QSize, shown);
    QCOMPARE(gallery::thumbnailSize(natural), shown);
}

void TestPageDocument::galleryPaging() {
    QStringList images;
    for (int i = 0; i < 100; ++i)
        images << QStringLiteral("图%1.jpg").arg(i);
    // Natural sizes come through a callback, so the gallery can be built without image files. With
    // 300 by 200 for all of them, the tiles are 150 by 101.
    const auto size = [](const QString &) { return QSize(300, 200); };
    QString html = gallery::page(images, 0, "/ws/image/", size);
    // A gallery page holds 100 images. Exactly 100 need no page links, and the one added below
    // starts a second page.
    QVERIFY(!html.contains("页码"));
    QCOMPARE(html.count("<img "), 100);
    QVERIFY(html.contains("width=150 height=101 alt=\"300*200\""));
    images << "图100.jpg";
    html = gallery::page(images, 1, "/ws/image/", size);
    QCOMPARE(html.count("页码："), 2);
    // Links count pages from 0 while the labels count from 1, and the current page's label is
    // bold.
    QVERIFY(html.contains("<a href=\"page:0\">[1]</a>&nbsp;<a href=\"page:1\"><b>[2]</b></a>&nbsp;"));
    QCOMPARE(html.count("<img "), 1);
    // The tile's link leads back to the image's name.
    const QString link = "img:" + gallery::code("图100.jpg");
    QVERIFY(html.contains("href=\"" + link + "\""));
    // code() and classify() must stay each other's inverse, also for names that are not ASCII.
    QCOMPARE(gallery::classify(link).image, QString("图100.jpg"));
}

// Of these addresses only the blank page is let through to the browser. "page:" and "copy:" are
// commands for the program, and the rest is cancelled. The slash after the 3 must not disturb the
// page number, and a crop needs all four numbers.
void TestPageDocument::navigation_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("kind");
    QTest::newRow("blank") << "about:blank" << int(gallery::Navigation::Allow);
    QTest::newRow("page") << "page:3/" << int(gallery::Navigation::GalleryPage);
    QTest::newRow("crop") << "copy:1,2,30,40" << int(gallery::Navigation::Crop);
    QTest::newRow("crop without four numbers") << "copy:1,2" << int(gallery::Navigation::Cancel);
    QTest::newRow("ordinary link") << "http://example.com/" << int(gallery::Navigation::Cancel);
    QTest::newRow("file") << "file:///etc/passwd" << int(gallery::Navigation::Cancel);
}

void TestPageDocument::navigation() {
    QFETCH(QString, address);
    QFETCH(int, kind);
    const gallery::Navigation n = gallery::classify(address);
    QCOMPARE(int(n.kind), kind);
    // The page number and the crop are checked just for the kind of address that carries them.
    if (n.kind == gallery::Navigation::GalleryPage)
        QCOMPARE(n.pageNumber, 3);
    if (n.kind == gallery::Navigation::Crop)
        QCOMPARE(n.crop, (QList<int>{1, 2, 30, 40}));
}

QTEST_GUILESS_MAIN(TestPageDocument)
#include "tst_pagedocument.moc"
