/*
 * Checks the store behind the lists of templates, CSV groups, images, modules and pages, and the
 * import of CSV group tables. The tests lay out files in a temporary workspace, call TemplateStore
 * with an item kind and a name, and compare the lists, messages or bytes that result. For tables,
 * exportLines builds an export, CsvGroupTable::import folds it into rows and sets the
 * placeholders, and save writes it as UTF-16. The exact bytes matter throughout, because encodings
 * and line ends have to survive a load and a save.
 */
#include "support/workspace.h"
#include "templates/csvgroup.h"
#include "templates/templatestore.h"

#include <QTest>

namespace {

// Used where the order within a list is not part of the check, so that the order of files in a
// folder cannot fail a test.
QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

// Writes the mark FF FE and then each code unit with its low byte first, whatever the machine's
// own byte order: "A" (0041) becomes 41 00.
QByteArray utf16(const QString &text) {
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

// A shop-tool export: three header rows and a product row, `columns` cells each.
QStringList exportLines(int rows, int columns) {
    QStringList lines;
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << QStringLiteral("r%1c%2").arg(r + 1).arg(c);
        // The titles go into the third row. The highest index set is 33, so a table with three or
        // more rows needs at least 34 columns.
        if (r == 2) {
            cells[3] = QStringLiteral("宝贝名称");
            cells[7] = QStringLiteral("宝贝价格");
            cells[20] = QStringLiteral("宝贝描述");
            cells[33] = QStringLiteral("商家编码");
        }
        lines << cells.join(u'\t');
    }
    return lines;
}

} // namespace

class TestTemplateStore : public QObject {
    Q_OBJECT

private slots:
    void listsEachKind();
    void listedNameIsNotAFile();
    void saveKeepsEncodingAndDropsOneEmptyLine();
    void naming_data();
    void naming();
    void deletionChecks_data();
    void deletionChecks();
    void removeDeletesTheFile();
    void addressLineOfDeletedImage();
    void csvImportFoldsLines();
    void csvPlaceholders_data();
    void csvPlaceholders();
    void csvSaveKeepsRowShapes();
    void csvNothingToSave();
    void csvImportFileEncodings();
};

// One workspace holds matching names next to near misses for every kind: capital extensions,
// double extensions, other file types and a folder named like a picture.
void TestTemplateStore::listsEachKind() {
    TestWorkspace ws;
    for (const char *f : {"mb/a.b.ini",
                          "mb/tpl.ini",
                          "mb/Up.INI",
                          "mb/g.csv",
                          "mb/g2.CSV",
                          "mb/head.txt",
                          "mb/c.csv.ini",
                          "html/mod.txt",
                          "html/page.ini",
                          "html/both.txt.ini",
                          "img/d.png",
                          "img/d.txt",
                          "image/c.jpg",
                          "image/image.ini",
                          "image/c.gif.ini",
                          "images/root.gif",
                          "images/images.ini",
                          "images/new/a.jpg",
                          "images/new/notes.txt",
                          "images/z/b.bmp"})
        QVERIFY(ws.write(QString::fromUtf8(f), "x"));
    // A folder with a picture's extension must not be listed as a picture.
    QVERIFY(ws.mkdir(QStringLiteral("img/dir.png")));
    const TemplateStore store(ws.path());

    const QStringList templates = store.list(ItemKind::Templates);
    // The page head and the page foot are fixed entries ahead of the files. The foot is listed
    // although no file was written for it.
    QCOMPARE(templates.mid(0, 2), QStringList({"描述页头", "描述页尾"}));
    // Names end at the first dot, so a.b.ini shows as "a". Up.INI is left out because the
    // extension is matched in small letters.
    QCOMPARE(sorted(templates.mid(2)), QStringList({"a", "tpl"}));
    QCOMPARE(sorted(store.list(ItemKind::CsvGroups)), QStringList({"c", "g"})); // c.csv.ini: a group only
    QCOMPARE(store.list(ItemKind::DecorationImages), QStringList{"d.png"});
    QCOMPARE(store.list(ItemKind::CommonImages), QStringList{"c.jpg"});
    // both.txt.ini counts twice, as a module and as a page, since each kind finds its own
    // extension in the name.
    QCOMPARE(sorted(store.list(ItemKind::Modules)), QStringList({"both", "mod"}));
    QCOMPARE(sorted(store.list(ItemKind::Pages)), QStringList({"both", "page"}));
    // Pictures in subfolders come first and carry the folder in their name; those directly in
    // images follow without one.
    const QStringList pageImages = store.list(ItemKind::PageImages);
    QCOMPARE(sorted(pageImages.mid(0, 2)), QStringList({"new/a.jpg", "z/b.bmp"}));
    QCOMPARE(pageImages.mid(2), QStringList{"root.gif"});
    // The settings are a fixed list of eight and depend on no file in the workspace.
    QCOMPARE(store.list(ItemKind::Settings).size(), 8);
}

void TestTemplateStore::listedNameIsNotAFile() {
    TestWorkspace ws;
    QVERIFY(ws.write(QStringLiteral("mb/a.b.ini"), "x"));
    const TemplateStore store(ws.path());
    QCOMPARE(store.list(ItemKind::Templates).last(), QStringLiteral("a"));
    QStringList lines;
    // The shown name "a" leads to mb/a.ini, which does not exist. Loading and removing both fail,
    // and the listed file a.b.ini is left untouched.
    QVERIFY(!store.load(ItemKind::Templates, QStringLiteral("a"), lines));
    QVERIFY(!store.remove(ItemKind::Templates, QStringLiteral("a")));
    QVERIFY(ws.exists(QStringLiteral("mb/a.b.ini")));
}

void TestTemplateStore::saveKeepsEncodingAndDropsOneEmptyLine() {
    TestWorkspace ws;
    QVERIFY(ws.write(QStringLiteral("html/u.txt"), "\xEF\xBB\xBF\xE4\xB8\xAD\r\n"));
    const TemplateStore store(ws.path());
    QStringList lines;
    // Starts with a value that differs from the file's encoding, so the save below keeps the UTF-8
    // mark only if load really reported it.
    TextEncoding encoding = TextEncoding::Ansi;
    QVERIFY(store.load(ItemKind::Modules, QStringLiteral("u"), lines, &encoding));
    QCOMPARE(lines, QStringList{"中"});
    // The list now has three lines, the last two empty. One empty line is dropped at the end, so
    // the text line and one empty line are written, each with CR LF.
    QVERIFY(store.save(ItemKind::Modules, QStringLiteral("u"),
                       lines << ""
                             << "",
                       encoding));
    QCOMPARE(ws.read(QStringLiteral("html/u.txt")), QByteArray("\xEF\xBB\xBF\xE4\xB8\xAD\r\n\r\n"));

    QVERIFY(ws.mkdir(QStringLiteral("mb")));
    // No encoding is passed here, and the text comes out as the GBK bytes D6 D0. The head's name
    // leads to head.txt, not to an .ini file named after it.
    QVERIFY(store.save(ItemKind::Templates, TemplateStore::headName(), {QStringLiteral("中"), QString()}));
    QCOMPARE(ws.read(QStringLiteral("mb/head.txt")), QByteArray("\xD6\xD0\r\n"));
}

void TestTemplateStore::naming_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "abc" << true;
    QTest::newRow("Chinese and spaces") << "新 模版 1" << true;
    QTest::newRow("underscore") << "a_b" << true;
    QTest::newRow("empty") << "" << false;
    const QString refused = QStringLiteral(".-!~@#$%^&*()+=/\\[]{}<>;:'?,|\"`");
    // Guards the literal above: the escaped backslash and the escaped quote count as one character
    // each, and a slip in the escaping would silently drop a row.
    QCOMPARE(refused.size(), 31);
    for (QChar c : refused)
        QTest::newRow(qPrintable(QStringLiteral("refused ") + c)) << QStringLiteral("ab") + c + u'c' << false;
}

void TestTemplateStore::naming() {
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(TemplateStore::isValidName(name), valid);
}

void TestTemplateStore::deletionChecks_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");
    using O = DeletionCheck::Outcome;
    // The message names the first product found to use the template, so the expected number also
    // tests which product was met first.
    const auto refusedTemplate = [](const char *item) {
        return QStringLiteral("货号为：%1 的商品引用了此模版，不能删除！").arg(QString::fromUtf8(item));
    };
    const int tpl = int(ItemKind::Templates), csv = int(ItemKind::CsvGroups);
    // The pages use "abcd" only, yet "abc" is refused too: a name counts as used when a section
    // name starts with it. The reverse does not hold, so "abcde" further down may be deleted.
    QTest::newRow("template prefix of a used one")
        << tpl << "abc" << int(O::Refused) << refusedTemplate("AAAA0001");
    QTest::newRow("template in use") << tpl << "abcd" << int(O::Refused) << refusedTemplate("AAAA0001");
    // Both DDDD0004 and BBBB0002 use "x". DDDD0004 is reported because it comes earlier in the
    // catalogue, though later in the alphabet.
    QTest::newRow("first product in catalogue order")
        << tpl << "x" << int(O::Refused) << refusedTemplate("DDDD0004");
    QTest::newRow("template unused") << tpl << "abcde" << int(O::Ask) << "确定要删除模版 abcde 吗？";
    // Head and foot give neither a question nor a refusal, and the message stays empty.
    QTest::newRow("head") << tpl << "描述页头" << int(O::Nothing) << "";
    QTest::newRow("foot") << tpl << "描述页尾" << int(O::Nothing) << "";
    QTest::newRow("CSV group on a first line")
        << csv << "grp" << int(O::Refused) << "货号为：BBBB0002 的商品引用了此CSV，不能删除！";
    // A CSV group is looked for on the first line of a page only. "abcd" occurs further down in
    // the page of AAAA0001, which does not count.
    QTest::newRow("CSV name elsewhere in a page")
        << csv << "abcd" << int(O::Ask) << "确定要删除CSV abcd 吗？";
    QTest::newRow("decoration") << int(ItemKind::DecorationImages) << "d.png" << int(O::Ask)
                                << "确定要删除修饰图 d.png 吗？";
    QTest::newRow("common") << int(ItemKind::CommonImages) << "c.jpg" << int(O::Ask)
                            << "确定要删除公共图 c.jpg 吗？此操作将导致所有引用此图片的显示无效！";
    QTest::newRow("page image") << int(ItemKind::PageImages) << "new/a.jpg" << int(O::Ask)
                                << "确定要删除图片 new/a.jpg 吗？此操作将导致所有引用此图片的显示无效！";
    QTest::newRow("module") << int(ItemKind::Modules) << "m" << int(O::Ask) << "确定要删除模块 m 吗？";
    QTest::newRow("page") << int(ItemKind::Pages) << "p" << int(O::Ask) << "确定要删除页面 p 吗？";
}

void TestTemplateStore::deletionChecks() {
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    TestWorkspace ws;
    QVERIFY(ws.write(QStringLiteral("data/AAAA0001/0.txt"),
                     "CSV\r\n[k]{abcd-0101\r\n{abcd-0101}\r\n{/abcd-0101}\r\n"));
    QVERIFY(ws.write(QStringLiteral("data/BBBB0002/0.txt"), "grp\r\n{x-1}\r\n{/x-1}\r\n"));
    QVERIFY(ws.write(QStringLiteral("data/DDDD0004/0.txt"), "{x-2}\r\n{/x-2}\r\n"));
    // CCCC0003 has no folder at all.
    const QStringList catalogue{"CCCC0003", "AAAA0001", "DDDD0004", "BBBB0002"};
    const DeletionCheck check = TemplateStore(ws.path()).checkDeletion(ItemKind(kind), name, catalogue);
    QCOMPARE(int(check.outcome), outcome);
    QCOMPARE(check.message, message);
}

void TestTemplateStore::removeDeletesTheFile() {
    TestWorkspace ws;
    QVERIFY(ws.write(QStringLiteral("images/new/a.jpg"), "x"));
    QVERIFY(ws.write(QStringLiteral("mb/head.txt"), "x"));
    const TemplateStore store(ws.path());
    QVERIFY(store.remove(ItemKind::PageImages, QStringLiteral("new/a.jpg")));
    QVERIFY(!ws.exists(QStringLiteral("images/new/a.jpg")));
    // The head cannot be removed: the call reports failure and the file stays, even though it
    // exists.
    QVERIFY(!store.remove(ItemKind::Templates, TemplateStore::headName()));
    QVERIFY(ws.exists(QStringLiteral("mb/head.txt")));
}

void TestTemplateStore::addressLineOfDeletedImage() {
    // The line has to begin with the name, so "xc.jpg@1" survives a search for "c.jpg". Just one
    // line goes per call, the first that fits, which leaves "c.jpg@3".
    QStringList common{"xc.jpg@1", "c.jpg@2", "c.jpg@3"};
    QVERIFY(TemplateStore::removeAddressLine(ItemKind::CommonImages, QStringLiteral("c.jpg"), common));
    QCOMPARE(common, QStringList({"xc.jpg@1", "c.jpg@3"}));
    QStringList pages{"x/new/a.jpg@1", "new/a.jpg@2"};
    QVERIFY(TemplateStore::removeAddressLine(ItemKind::PageImages, QStringLiteral("new/a.jpg"), pages));
    QCOMPARE(pages, QStringList{"new/a.jpg@2"});
    // Without a matching line the result is false, which tells the caller that nothing was taken
    // out.
    QStringList none{"a@1"};
    QVERIFY(!TemplateStore::removeAddressLine(ItemKind::CommonImages, QStringLiteral("b"), none));
}

void TestTemplateStore::csvImportFoldsLines() {
    // The first three lines stay rows of their own, and everything after them is joined into the
    // fourth with nothing in between. "p2" and "more" thus become one cell, as do "cells" and
    // "end", which leaves three cells.
    const CsvGroupTable table = CsvGroupTable::import({"h1", "h2\tx", "h3", "p1\tp2", "more\tcells", "end"});
    QCOMPARE(table.rows().size(), 4);
    QCOMPARE(table.rows().at(3), QStringList({"p1", "p2more", "cellsend"}));
    QCOMPARE(table.rows().at(1).size(), 2);
}

void TestTemplateStore::csvPlaceholders_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("placed");
    QTest::newRow("4 rows, 62 columns") << 4 << 62 << true;
    // Fifty columns are the fewest that get placeholders; the next row, with 49, shows the other
    // side of the limit.
    QTest::newRow("4 rows, 50 columns") << 4 << 50 << true;
    QTest::newRow("4 rows, 49 columns") << 4 << 49 << false;
    QTest::newRow("3 rows") << 3 << 62 << false;
    // Lines four to six merge into one row. Each join fuses two cells, so 3 * 62 - 2 = 184 cells
    // remain, and the columns under the titles keep their positions.
    QTest::newRow("folded into 4 rows") << 6 << 62 << true;
}

void TestTemplateStore::csvPlaceholders() {
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(bool, placed);
    const QStringList lines = exportLines(rows, columns);
    const CsvGroupTable table = CsvGroupTable::import(lines);
    // With three rows there is no fourth, and value() then returns an empty list, which the
    // refused case below expects.
    const QStringList product = table.rows().value(3);
    if (!placed) {
        // Where no placeholders are set, the product row has to come through exactly as it was
        // exported.
        QCOMPARE(product, rows > 3 ? lines.at(3).split(u'\t') : QStringList());
        return;
    }
    // The price placeholder alone has no quotes; the other three carry them as part of the cell.
    QCOMPARE(product.at(3), QStringLiteral("\"<!>\""));
    QCOMPARE(product.at(7), QStringLiteral("<$>"));
    QCOMPARE(product.at(20), QStringLiteral("\"<.>\""));
    QCOMPARE(product.at(33), QStringLiteral("\"<#>\""));
    // A cell without a known title above it keeps its exported content.
    QCOMPARE(product.at(4), QStringLiteral("r4c4"));
}

void TestTemplateStore::csvSaveKeepsRowShapes() {
    TestWorkspace ws;
    QStringList lines = exportLines(4, 62);
    // The first row shrinks to a single cell. It must be saved that way, not padded to the 62
    // columns of the others.
    lines[0] = QStringLiteral("version");
    const CsvGroupTable table = CsvGroupTable::import(lines);
    QVERIFY(ws.mkdir(QStringLiteral("mb")));
    QCOMPARE(table.save(ws.file(QStringLiteral("mb/g.csv"))), CsvGroupTable::SaveResult::Saved);
    QStringList expectedRows = lines;
    QStringList product = lines[3].split(u'\t');
    product[3] = QStringLiteral("\"<!>\"");
    product[7] = QStringLiteral("<$>");
    product[20] = QStringLiteral("\"<.>\"");
    product[33] = QStringLiteral("\"<#>\"");
    expectedRows[3] = product.join(u'\t');
    // Rows are separated by a bare LF, and only the end of the file gets CR LF.
    QCOMPARE(ws.read(QStringLiteral("mb/g.csv")), utf16(expectedRows.join(u'\n') + QStringLiteral("\r\n")));
}

void TestTemplateStore::csvNothingToSave() {
    TestWorkspace ws;
    const QString file = ws.file(QStringLiteral("mb/g.csv"));
    // A table without rows is skipped, which is a result of its own and not an error, and no file
    // is created.
    QCOMPARE(CsvGroupTable().save(file), CsvGroupTable::SaveResult::Skipped);
    QCOMPARE(CsvGroupTable::import({}).save(file), CsvGroupTable::SaveResult::Skipped);
    QVERIFY(!ws.exists(QStringLiteral("mb/g.csv")));
}

void TestTemplateStore::csvImportFileEncodings() {
    TestWorkspace ws;
    // The same table in two encodings: UTF-16 with its mark and a bare LF between the rows, then
    // GBK without a mark and with CR LF. Both have to give the same rows, with no empty one from
    // the final line end.
    QVERIFY(ws.write(QStringLiteral("u.csv"), utf16(QStringLiteral("标题\ta\nx\r\n"))));
    QVERIFY(ws.write(QStringLiteral("g.csv"), "\xB1\xEA\xCC\xE2\ta\r\nx\r\n"));
    for (const char *name : {"u.csv", "g.csv"}) {
        CsvGroupTable table;
        QVERIFY(table.importFile(ws.file(QString::fromUtf8(name))));
        QCOMPARE(table.rows(), QList<QStringList>({{"标题", "a"}, {"x"}}));
    }
    CsvGroupTable table;
    // A file that cannot be read makes the import return false.
    QVERIFY(!table.importFile(ws.file(QStringLiteral("missing.csv"))));
}

QTEST_GUILESS_MAIN(TestTemplateStore)
#include "tst_templatestore.moc"
