/*
 * Drives PageData against real files, with TemplateEngine and ProductHandover joining in where a
 * page is saved. Tests that touch the disk build their own TestWorkspace, lay files under
 * data/<item number>/ and mb/, run an operation and then compare the bytes left behind, so the
 * file formats are pinned along with the return values. The item number ties the parts together:
 * it names the product folder and the listing file, fills a group template and serves as the mark
 * inside image names. Several tests also check what must not change, such as an existing listing,
 * a file already under the wanted name, or the workspace after a refused item number.
 */
#include "pages/pagedata.h"
#include "pages/producthandover.h"
#include "support/workspace.h"
#include "templates/engine.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTest>

namespace {

// Eight characters, digits and capital letters. Both the length and the case matter: the refusal
// rows show a seven-character and a lower-case variant being turned down, and newImageName() below
// cuts off exactly eight characters.
const QString kItem = QStringLiteral("1A2B3C4D");

// Gives the bytes of a UTF-16 file: the mark FF FE, then each code unit with its low byte first,
// so "a" becomes 61 00. The group files are written in this form and the listing is expected back
// in it.
QByteArray utf16(const QString &text) {
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

// The name must be ten digits followed by rest and nothing else. The escape keeps the dot of
// ".jpg" literal; without it any character would match there.
bool isStamped(const QString &name, const QString &rest) {
    return QRegularExpression(QStringLiteral("^\\d{10}") + QRegularExpression::escape(rest) + u'$')
        .match(name)
        .hasMatch();
}

} // namespace

class TestPageData : public QObject {
    Q_OBJECT

private slots:
    void openCreatesWhatIsMissing();
    void openReadsExistingFiles();
    void openFailsWithoutDataFolder();
    void refusesWhatIsNoItemNumber_data();
    void refusesWhatIsNoItemNumber();
    void imageEntries_data();
    void imageEntries();
    void saveWritesListingOnlyForAGroup_data();
    void saveWritesListingOnlyForAGroup();
    void handoverParts_data();
    void handoverParts();
    void newImageName();
    void referenceMark_data();
    void referenceMark();
    void failedRenameKeepsName();
};

// The data folder is there but the product's own folder is not, so open() has to make the folder
// and both text files.
void TestPageData::openCreatesWhatIsMissing() {
    TestWorkspace ws;
    QVERIFY(ws.mkdir(QStringLiteral("data")));
    const PageData data(ws.path());
    // The expected path joins ws.path() and "data/" directly, which relies on ws.path() ending in
    // a slash. The product folder ends in one too, so a file name can be appended to it.
    QCOMPARE(data.productFolder(kItem), ws.path() + QStringLiteral("data/1A2B3C4D/"));

    ProductPage page;
    QVERIFY(data.open(kItem, page));
    QCOMPARE(ws.read(QStringLiteral("data/1A2B3C4D/img.txt")), QByteArray());
    QVERIFY(ws.exists(QStringLiteral("data/1A2B3C4D/img.txt")));
    // The new page file holds the line CSV, yet pageLines comes back empty: the caller is not
    // handed that placeholder as page content.
    QCOMPARE(ws.read(QStringLiteral("data/1A2B3C4D/0.txt")), QByteArray("CSV\r\n"));
    QVERIFY(page.pageLines.isEmpty());

    // The first save of the page therefore has no group line.
    const TemplateEngine engine(ws.path());
    // Saving replaces the whole file. Because CSV is not among the lines passed in, it is gone
    // afterwards, and each line is written with its own CR LF.
    QVERIFY(data.savePage(engine, kItem, QStringLiteral("1"), QStringLiteral("n"),
                          {QStringLiteral("{t-0101000000}"), QStringLiteral("{/t-0101000000}")}, {}));
    QCOMPARE(ws.read(QStringLiteral("data/1A2B3C4D/0.txt")),
             QByteArray("{t-0101000000}\r\n{/t-0101000000}\r\n"));
}

void TestPageData::openReadsExistingFiles() {
    TestWorkspace ws;
    // EF BB BF is the UTF-8 byte order mark and E4 B8 AD is 中. The mark decides the encoding
    // reported below and must not show up in the first line, which has to be plain "g".
    QVERIFY(ws.write(QStringLiteral("data/1A2B3C4D/0.txt"), "\xEF\xBB\xBF"
                                                            "g\r\n{\xE4\xB8\xAD-1}\r\n"));
    QVERIFY(ws.write(QStringLiteral("data/1A2B3C4D/img.txt"), "a.jpg@http://x/a.jpg\r\n"));
    // 1500 bytes give the size 2 in the entry below: 1500 / 1024 is 1 in whole numbers, plus one.
    QVERIFY(ws.write(QStringLiteral("data/1A2B3C4D/a.jpg"), QByteArray(1500, 'x')));
    ProductPage page;
    QVERIFY(PageData(ws.path()).open(kItem, page));
    QCOMPARE(page.pageLines, QStringList({"g", "{中-1}"}));
    QCOMPARE(page.pageEncoding, TextEncoding::Utf8);
    QCOMPARE(page.imageLines, QStringList{"a.jpg@http://x/a.jpg"});
    QCOMPARE(page.imageEntries, QStringList{"a.jpg/2"});
}

// open() makes a missing product folder but not a missing data folder. It must fail with a message
// and leave the data folder unmade.
void TestPageData::openFailsWithoutDataFolder() {
    TestWorkspace ws;
    ProductPage page;
    QString error;
    QVERIFY(!PageData(ws.path()).open(kItem, page, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!ws.exists(QStringLiteral("data")));
}

// The number after the slash is the size in whole units of 1024 bytes plus one, not a rounding up:
// 0 and 1023 give 1, 1024 already gives 2, and 3000 gives 3. An empty entry means that the file is
// not listed.
void TestPageData::imageEntries_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("entry");
    QTest::newRow("empty") << "a.jpg" << 0 << "a.jpg/1";
    QTest::newRow("one byte") << "a.png" << 1 << "a.png/1";
    QTest::newRow("1023 bytes") << "a.gif" << 1023 << "a.gif/1";
    QTest::newRow("1024 bytes") << "a.bmp" << 1024 << "a.bmp/2";
    // The extension counts wherever it stands in the name, and its case matters: this file is
    // listed although it ends in .bak, while a.JPG is not.
    QTest::newRow("extension inside the name") << "a.jpg.bak" << 3000 << "a.jpg.bak/3";
    QTest::newRow("not an image") << "a.txt" << 10 << "";
    QTest::newRow("upper-case extension") << "a.JPG" << 10 << "";
}

void TestPageData::imageEntries() {
    QFETCH(QString, name);
    QFETCH(int, bytes);
    QFETCH(QString, entry);
    TestWorkspace ws;
    QVERIFY(ws.write(QStringLiteral("data/1A2B3C4D/") + name, QByteArray(bytes, 'x')));
    const QStringList entries = PageData(ws.path()).imageEntries(kItem);
    QCOMPARE(entries, entry.isEmpty() ? QStringList() : QStringList{entry});
    // entryFileName() has to undo the size suffix. Without an entry there is nothing to take
    // apart, and first() must not be called on an empty list.
    if (!entry.isEmpty())
        QCOMPARE(PageData::entryFileName(entries.first()), name);
}

// The listing is written when the first line names a group whose file exists in mb and has no
// brace in it. A file for "g{x" is supplied on purpose, so in that row the brace alone, and not a
// missing file, holds the listing back.
void TestPageData::saveWritesListingOnlyForAGroup_data() {
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<bool>("written");
    QTest::newRow("group") << "g" << true;
    QTest::newRow("no group chosen") << "CSV" << false;
    QTest::newRow("section header") << "{t-1}" << false;
    QTest::newRow("brace inside the line") << "g{x" << false;
    QTest::newRow("group file missing") << "other" << false;
    QTest::newRow("empty page") << "" << false;
}

void TestPageData::saveWritesListingOnlyForAGroup() {
    QFETCH(QString, firstLine);
    QFETCH(bool, written);
    TestWorkspace ws;
    // In the template <#> stands for the item number, <$> for the price and <!> for the name, so
    // "a<#>" becomes "a1A2B3C4D" and "<$>|<!>" becomes "9.9|Cup". The lone line feed must survive
    // as it is.
    QVERIFY(ws.write(QStringLiteral("mb/g.csv"), utf16(QStringLiteral("a<#>\n<$>|<!>\r\n"))));
    QVERIFY(ws.write(QStringLiteral("mb/g{x.csv"), utf16(QStringLiteral("x\r\n"))));
    // A known old content makes an untouched listing recognisable: where no group applies, these
    // three bytes must still be there.
    QVERIFY(ws.write(QStringLiteral("data/1A2B3C4D/1A2B3C4D.csv"), "old"));
    const QStringList page = firstLine.isEmpty() ? QStringList() : QStringList{firstLine};
    const ProductHandover cup = ProductHandover::parse(QStringLiteral("1A2B3C4D|9.9|Cup"));
    const TemplateEngine engine(ws.path());
    QVERIFY(PageData(ws.path()).savePage(engine, cup.itemNo, cup.price, cup.name, page, {}));
    // The page file is written in every row, whether or not a listing follows. An empty page gives
    // an empty file, not a blank line.
    QCOMPARE(ws.read(QStringLiteral("data/1A2B3C4D/0.txt")),
             page.isEmpty() ? QByteArray() : (firstLine + "\r\n").toUtf8());
    QCOMPARE(ws.read(QStringLiteral("data/1A2B3C4D/1A2B3C4D.csv")),
             written ? utf16(QStringLiteral("a1A2B3C4D\n9.9|Cup\r\n")) : QByteArray("old"));
}

// The price lies between the first two bars and the name takes the rest, further bars included.
// With a single bar the remainder goes to the name and the price stays empty, so "1A2B3C4D|9.9"
// has the name "9.9".
void TestPageData::handoverParts_data() {
    QTest::addColumn<QString>("handover");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "1A2B3C4D|9.9|Cup"
                           << "9.9"
                           << "Cup";
    QTest::newRow("bar in the name") << "1A2B3C4D|12|Cup|Big"
                                     << "12"
                                     << "Cup|Big";
    QTest::newRow("empty fields") << "1A2B3C4D||"
                                  << ""
                                  << "";
    QTest::newRow("no second bar") << "1A2B3C4D|9.9"
                                   << ""
                                   << "9.9";
}

void TestPageData::handoverParts() {
    QFETCH(QString, handover);
    QFETCH(QString, price);
    QFETCH(QString, name);
    const ProductHandover h = ProductHandover::parse(handover);
    QCOMPARE(h.itemNo, QStringLiteral("1A2B3C4D"));
    QCOMPARE(h.price, price);
    QCOMPARE(h.name, name);
}

void TestPageData::newImageName() {
    // mid(8) drops the item number, which leaves ten digits and the extension.
    QVERIFY(isStamped(PageData::newImageName(kItem, QStringLiteral(".jpg")).mid(8), QStringLiteral(".jpg")));
    QVERIFY(PageData::newImageName(kItem, QStringLiteral(".png")).startsWith(kItem));
}

// The mark is the item number itself inside the file name. Setting puts it in front unless the
// name already contains it anywhere; removing takes out all occurrences.
void TestPageData::referenceMark_data() {
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after"); // "*" stands for a short stamp
    QTest::newRow("set") << true << "a.jpg"
                         << "1A2B3C4Da.jpg";
    QTest::newRow("set when present") << true << "x1A2B3C4D.jpg"
                                      << "x1A2B3C4D.jpg";
    // Taking the mark out leaves just ".jpg", which is no usable name, so ten digits go in front
    // of the extension.
    QTest::newRow("remove leaving an extension") << false << "1A2B3C4D.jpg"
                                                 << "*.jpg";
    QTest::newRow("remove every occurrence") << false << "1A2B3C4Dcat1A2B3C4D.png"
                                             << "cat.png";
    QTest::newRow("remove when absent") << false << "cat.png"
                                        << "cat.png";
}

void TestPageData::referenceMark() {
    QFETCH(bool, set);
    QFETCH(QString, before);
    QFETCH(QString, after);
    TestWorkspace ws;
    QVERIFY(ws.write(QStringLiteral("data/1A2B3C4D/") + before, "img"));
    const PageData data(ws.path());
    const QString name = set ? data.setReferenceMark(kItem, before) : data.removeReferenceMark(kItem, before);
    // The table cannot know the digits of a stamp, so rows with "*" are checked for their shape
    // and the others for the exact name.
    if (after.startsWith(u'*'))
        QVERIFY2(isStamped(name, after.mid(1)), qPrintable(name));
    else
        QCOMPARE(name, after);
    QCOMPARE(ws.read(QStringLiteral("data/1A2B3C4D/") + name), QByteArray("img"));
    // A changed name must mean a rename and not a copy, so the old file has to be gone. With an
    // unchanged name the same file must stay, hence the condition.
    if (name != before)
        QVERIFY(!ws.exists(QStringLiteral("data/1A2B3C4D/") + before));
}

// The wanted name is already taken. The call must return the old name, so that the caller goes on
// pointing at a file that exists, and neither file may be overwritten.
void TestPageData::failedRenameKeepsName() {
    TestWorkspace ws;
    QVERIFY(ws.write(QStringLiteral("data/1A2B3C4D/a.jpg"), "new"));
    QVERIFY(ws.write(QStringLiteral("data/1A2B3C4D/1A2B3C4Da.jpg"), "old"));
    QCOMPARE(PageData(ws.path()).setReferenceMark(kItem, QStringLiteral("a.jpg")), QStringLiteral("a.jpg"));
    QCOMPARE(ws.read(QStringLiteral("data/1A2B3C4D/1A2B3C4Da.jpg")), QByteArray("old"));
    QCOMPARE(ws.read(QStringLiteral("data/1A2B3C4D/a.jpg")), QByteArray("new"));
}

// The first three rows are eight characters long, like a real item number, so a check of the
// length alone would let them through as paths.
void TestPageData::refusesWhatIsNoItemNumber_data() {
    QTest::addColumn<QString>("itemNo");
    QTest::newRow("parent folders") << "../../ab";
    QTest::newRow("absolute") << "/tmp/abc";
    QTest::newRow("lower case") << "1a2b3c4d";
    QTest::newRow("too short") << "1A2B3C4";
    QTest::newRow("empty") << "";
}

void TestPageData::refusesWhatIsNoItemNumber() {
    QFETCH(QString, itemNo);
    TestWorkspace ws;
    // The data folder is made first, so that a failure of open() comes from the item number and
    // not from the missing folder tested above.
    QVERIFY(QDir(ws.path()).mkpath("data"));
    const PageData data(ws.path());
    QVERIFY(data.productFolder(itemNo).isEmpty());
    ProductPage page;
    QString error;
    QVERIFY(!data.open(itemNo, page, &error));
    // The message has to name the item number (货号), which tells this refusal from other reasons
    // for failing.
    QVERIFY(error.contains(QStringLiteral("货号")));
    TemplateEngine engine(ws.path());
    QVERIFY(!data.savePage(engine, itemNo, "1", "x", {"CSV"}, {}));
    // Nothing was made anywhere under the workspace.
    QDirIterator it(ws.path(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList made;
    while (it.hasNext())
        made << it.next();
    QCOMPARE(made, QStringList{QDir(ws.path()).filePath("data")});
}

QTEST_GUILESS_MAIN(TestPageData)
#include "tst_pagedata.moc"
