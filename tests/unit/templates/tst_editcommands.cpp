/*
 * Checks the functions of namespace editcmd, which work on strings and lists of lines handed to
 * them: numbering and removing tag ids, building the text inserted for a module or an image,
 * refusing insertions, maintaining "key@value" lines, searching, and paging thumbnails.
 * Table-driven cases come in pairs: a slot ending in _data fills the rows, then QtTest calls the
 * slot of the same name once per row. The cases share no state and need no order, but inside a
 * case later steps often build on the list left by earlier ones.
 */
#include "storage/ansi.h"
#include "storage/codecs.h"
#include "templates/editcommands.h"

#include <QTest>

using namespace editcmd;

class TestEditCommands : public QObject {
    Q_OBJECT
private slots:
    void idKeyIsLowerCrcOfNameAndKind() {
        // The kind's number is appended straight to the name, so "促销" and 2 are hashed as "促销2" in
        // the ANSI encoding, and the result is lower-cased.
        QCOMPARE(idKey(QStringLiteral("促销"), 2),
                 CrcText(ansi::fromUnicode(QStringLiteral("促销2"))).toLower());
        QVERIFY(idKey(QStringLiteral("a"), 6) != idKey(QStringLiteral("a"), 7));
    }

    void tagIdsNumbersAcrossLines() {
        const QStringList lines{QStringLiteral("<div class=\"a\"><div>"),
                                QStringLiteral("x<img src=\"p.jpg\">"), QStringLiteral("<div>")};
        // One counter runs through all lines and counts matching tags only: the two divs of the
        // first line get 1 and 2, the img line none, the last div 3. The id goes directly after
        // the tag name, before attributes already there.
        const QStringList once = tagIds(lines, TagKind::Div, QStringLiteral("k"));
        QCOMPARE(once,
                 (QStringList{QStringLiteral("<div id=\"dk_1\" class=\"a\"><div id=\"dk_2\">"),
                              QStringLiteral("x<img src=\"p.jpg\">"), QStringLiteral("<div id=\"dk_3\">")}));
        // A second run gives every div a second id; removing takes all of them, and the user's own.
        const QStringList twice = tagIds(once, TagKind::Div, QStringLiteral("k"));
        QCOMPARE(twice.first(),
                 QStringLiteral("<div id=\"dk_1\" id=\"dk_1\" class=\"a\"><div id=\"dk_2\" id=\"dk_2\">"));
        // The img gets an id that tagIds did not write. The result must still equal the untouched
        // input, so removal may not depend on the prefix or the key.
        QStringList withOwn = twice;
        withOwn[1] = QStringLiteral("x<img id=\"mine\" src=\"p.jpg\">");
        QCOMPARE(removeIds(withOwn), lines);
        // The letter before the key follows the tag kind: d for div, i for img, t for table. The
        // count starts at 1 again in each call.
        QCOMPARE(tagIds(lines, TagKind::Img, QStringLiteral("k"))[1],
                 QStringLiteral("x<img id=\"ik_1\" src=\"p.jpg\">"));
        QCOMPARE(tagIds({QStringLiteral("<table border=1>")}, TagKind::Table, QStringLiteral("k")).first(),
                 QStringLiteral("<table id=\"tk_1\" border=1>"));
    }

    void moduleInsertion_data() {
        QTest::addColumn<QStringList>("module");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("inserted");
        // The text before the insertion point already ends in an opened marker, so the bare name
        // is enough; wrapping it again would nest one marker in another.
        QTest::newRow("after <#--") << QStringList{QStringLiteral("x")} << QStringLiteral("ab<#--")
                                    << QStringLiteral("m");
        QTest::newRow("plain") << QStringList{QStringLiteral("x")} << QStringLiteral("ab")
                               << QStringLiteral("<#--m-->");
        QTest::newRow("too short for a marker")
            << QStringList{QStringLiteral("x")} << QStringLiteral("--") << QStringLiteral("<#--m-->");
        // Only the run of bracket lines at the head of the module counts as parameters. "[标题]默认"
        // and "[色]红" are copied with their defaults into a block; the run ends at the p line, so
        // "[late]" stays out.
        QTest::newRow("parameters") << QStringList{QStringLiteral("[标题]默认"), QStringLiteral("[色]红"),
                                                   QStringLiteral("<p>[标题]</p>"), QStringLiteral("[late]")}
                                    << QString() << QStringLiteral("[#m]\r\n[标题]默认\r\n[色]红\r\n[/]");
    }
    void moduleInsertion() {
        QFETCH(QStringList, module);
        QFETCH(QString, before);
        QFETCH(QString, inserted);
        // The qualifier is needed: inside the class, the slot of the same name hides the function
        // that the using directive brings in.
        QCOMPARE(editcmd::moduleInsertion(QStringLiteral("m"), module, before), inserted);
    }

    void imageInsertionInRootAndFolder() {
        QCOMPARE(imageInsertion(QStringLiteral("a.jpg"), QString()), QStringLiteral("<@--a.jpg-->"));
        QCOMPARE(imageInsertion(QStringLiteral("top/b.jpg"), QStringLiteral("x")),
                 QStringLiteral("<@--top/b.jpg-->"));
        QCOMPARE(imageInsertion(QStringLiteral("a.jpg"), QStringLiteral("<@--")), QStringLiteral("a.jpg"));
    }

    void insertRefusal_data() {
        // Enum values travel as int and are cast back in the test; an empty refusal means that the
        // insertion is allowed.
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refusal");
        const int image = int(InsertEntry::PageImage), module = int(InsertEntry::Module),
                  text = int(InsertEntry::TextItem), code = int(InsertEntry::CodeLibrary);
        QTest::newRow("address list") << module << 8 << "images.ini"
                                      << "该文件不可插入代码！";
        QTest::newRow("code in address list") << code << 5 << "image.ini"
                                              << "该文件不可插入代码！";
        QTest::newRow("image in module") << image << 6 << "m"
                                         << "";
        QTest::newRow("module in module") << module << 6 << "m"
                                          << "模块中不可插入此代码！";
        // Head and foot share kind 2 with ordinary templates and are told apart by name: "描述页尾"
        // refuses a text item that the template "t" accepts.
        QTest::newRow("module in head") << module << 2 << "描述页头"
                                        << "模块中不可插入此代码！";
        QTest::newRow("item in foot") << text << 2 << "描述页尾"
                                      << "模块中不可插入此代码！";
        QTest::newRow("item in page") << text << 7 << "p"
                                      << "非模版文件不可插入模版项目！";
        QTest::newRow("item with nothing open") << text << 0 << ""
                                                << "非模版文件不可插入模版项目！";
        QTest::newRow("item in template") << text << 2 << "t"
                                          << "";
        QTest::newRow("module in page") << module << 7 << "p"
                                        << "";
    }
    void insertRefusal() {
        QFETCH(int, entry);
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        const std::optional<ItemKind> open = kind ? std::optional(ItemKind(kind)) : std::nullopt; // 0: none
        // value_or turns "no refusal" into an empty string, so that it can be compared with the
        // column.
        QCOMPARE(editcmd::insertRefusal(InsertEntry(entry), {open, name}).value_or(QString()), refusal);
    }

    void codeLibraryKeepsOrRunsTogetherBreaks() {
        QStringList library{QStringLiteral("y@old")};
        // With the last argument false the lines are joined without a break, "a" and "b" becoming
        // "ab". A mark that is not yet in the library is appended.
        QVERIFY(
            setLibraryEntry(library, QStringLiteral("x"), {QStringLiteral("a"), QStringLiteral("b")}, false));
        QCOMPARE(library, (QStringList{QStringLiteral("y@old"), QStringLiteral("x@ab")}));
        // A known mark has its line replaced in place. A kept break is stored as the two
        // characters backslash and n, so the entry stays on one line, and libraryCode turns it
        // back into CR LF.
        QVERIFY(
            setLibraryEntry(library, QStringLiteral("x"), {QStringLiteral("a"), QStringLiteral("b")}, true));
        QCOMPARE(library.at(1), QStringLiteral("x@a\\nb"));
        QCOMPARE(libraryCode(library.at(1)), QStringLiteral("a\r\nb"));
        QCOMPARE(libraryMarks(library), (QStringList{QStringLiteral("y"), QStringLiteral("x")}));
        // Empty code deletes the entry; the call returns false when there is nothing to delete, as
        // for "z" below.
        QVERIFY(setLibraryEntry(library, QStringLiteral("y"), {}, false));
        QCOMPARE(library, QStringList{QStringLiteral("x@a\\nb")});
        QVERIFY(!setLibraryEntry(library, QStringLiteral("z"), {}, false));
    }

    void findWalksOccurrencesThenStops() {
        const QString text = QStringLiteral("ab ab ab");
        qsizetype at = findNext(text, QStringLiteral("ab"), 0, 0, 0);
        QList<qsizetype> seen;
        while (at >= 0) {
            seen << at;
            // Passes the match just found as the selection, with the caret at its end: after 0 the
            // calls give 3, then 6, then a negative value that ends the loop.
            at = findNext(text, QStringLiteral("ab"), at + 2, at, at + 2);
        }
        QCOMPARE(seen, (QList<qsizetype>{0, 3, 6}));
        // A selection that is not the needle: the search starts at the caret.
        QCOMPARE(findNext(text, QStringLiteral("ab"), 1, 0, 1), 3);
    }

    void imageAddressLines() {
        QStringList lines{QStringLiteral("top/a.jpg@http://x/a"), QStringLiteral("a.jpg@http://x/b")};
        // The part before "@" must equal the name: "top/a.jpg" comes first and ends in "a.jpg",
        // but is not taken.
        QCOMPARE(imageAddress(lines, QStringLiteral("a.jpg")), QStringLiteral("http://x/b"));
        QVERIFY(setImageAddress(lines, QStringLiteral("a.jpg"), QStringLiteral("http://y")));
        QCOMPARE(lines.at(1), QStringLiteral("a.jpg@http://y"));
        // An unknown name is appended, so the list grows from two lines to three.
        QVERIFY(setImageAddress(lines, QStringLiteral("c.jpg"), QStringLiteral("http://c")));
        QCOMPARE(lines.size(), 3);
        // An empty address removes the first line that contains the name, even another image's.
        QVERIFY(setImageAddress(lines, QStringLiteral("a.jpg"), QString()));
        QCOMPARE(lines.first(), QStringLiteral("a.jpg@http://y"));
        QVERIFY(!setImageAddress(lines, QStringLiteral("zz.jpg"), QString()));
    }

    void batchAddresses_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("first");
        // A folder below the page images puts its own name before the file name; the two image
        // folders themselves add nothing.
        QTest::newRow("page image sub-folder") << "/w/images/new"
                                               << "new/a.jpg@u1";
        QTest::newRow("page images") << "/w/images"
                                     << "a.jpg@u1";
        QTest::newRow("common images") << "/w/image"
                                       << "a.jpg@u1";
    }
    void batchAddresses() {
        QFETCH(QString, folder);
        QFETCH(QString, first);
        const auto lines = batchAddressLines(folder, {QStringLiteral("a.jpg"), QStringLiteral("b.png")},
                                             {QStringLiteral("u1"), QStringLiteral("u2")});
        QVERIFY(lines);
        QCOMPARE(lines->first(), first);
        // Names and addresses are paired by position, so unequal counts give no result, whether
        // there are too few addresses or too many.
        QVERIFY(!batchAddressLines(folder, {QStringLiteral("a.jpg")}, {}));
        QVERIFY(!batchAddressLines(folder, {QStringLiteral("a.jpg")},
                                   {QStringLiteral("1"), QStringLiteral("2")}));
    }

    void thumbnailPaging() {
        ThumbnailSource s;
        // A page holds 100 names and pages are numbered from 0, so 250 names make three pages and
        // page 2 shows p200 to p249.
        for (int i = 0; i < 250; ++i)
            s.names << QStringLiteral("p%1.jpg").arg(i);
        s.folder = QStringLiteral("images/");
        s.linkScheme = QStringLiteral("image:");
        // An image that has a "name@address" line gets the red class; p201 is the second
        // thumbnail, at index 4 of the page.
        s.marking = {QStringLiteral("p201.jpg@http://x")};
        // size supplies the picture's own dimensions for the alt text "300*200", shown the display
        // size for width and height. token shapes the link target alone, hence P200.JPG in href
        // beside p200.jpg in src.
        s.size = [](const QString &) { return QSize(300, 200); };
        s.shown = [](const QSize &) { return QSize(150, 101); };
        s.token = [](const QString &n) { return n.toUpper(); };
        const QStringList page = thumbnailPage(s, 2);
        // head, paging, div, 50 thumbnails, closing div, paging again
        QCOMPARE(page.size(), 55);
        const QString paging =
            QStringLiteral("页码：<a href=\"page:0\">[1]</a>&nbsp;<a href=\"page:1\">[2]</a>&nbsp;"
                           "<a href=\"page:2\"><b>[3]</b></a>&nbsp;");
        QCOMPARE(page.at(1), QStringLiteral("<p>") + paging + QStringLiteral("</p>"));
        QCOMPARE(page.at(3),
                 QStringLiteral("<div style=\"border:1px solid #000000;width:164px; height:180px; "
                                "float:left\"><div style=\"width:162px;height:162px;padding:5px;\">"
                                "<a href=\"image:P200.JPG\"><img src=\"images/p200.jpg\" width=150 "
                                "height=101 alt=\"300*200\"></a></div><div>&nbsp;<a "
                                "href=\"image:P200.JPG\" >p200.jpg</a></div></div>"));
        QVERIFY(page.at(4).contains(QStringLiteral("class=\"red\">p201.jpg")));
        QCOMPARE(page.last(), QStringLiteral("<br><div><p>") + paging + QStringLiteral("</p></div>"));
        // Head, div, 100 thumbnails and the closing div make 103 lines; a 101st name would bring
        // the two paging lines back.
        s.names = s.names.mid(0, 100);
        QCOMPARE(thumbnailPage(s, 0).size(), 103); // exactly 100: no paging
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The .moc file is included
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestEditCommands)
#include "tst_editcommands.moc"
