/*
 * Checks the "name@address" lines kept in a product folder's img.txt, the dialog that edits them,
 * and the image list that deletes, marks and exports the files. A test writes small files into its
 * own workspace, passes one QStringList of lines through the calls, then compares three things
 * that must agree: the lines in memory, the bytes of img.txt and the files on disk. Dialog accept
 * and a delete that drops a line write img.txt at once, while marking a file changes only the list
 * in memory. The dialog is used in a fixed order: open(), then the setters, then accept() with the
 * image list and the lines.
 */
#include "pages/imagelist.h"
#include "support/workspace.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>

namespace {

// A file counts as marked when this text stands in its name before the first dot.
const QString kItem = QStringLiteral("1A2B3C4D");
// Relative to the workspace root; the trailing slash lets tests append a file name directly.
const QString kFolder = QStringLiteral("data/1A2B3C4D/");

// Takes the list by value, so the caller's copy keeps its order. Used where only the set of names
// matters, not the order in which they were listed.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// A product folder with the given image files (tiny contents; the list does not decode them).
void makeImages(TestWorkspace &ws, const QStringList &names) {
    // A failing QVERIFY returns from this helper only; the calling test then carries on with the
    // failure already recorded.
    QVERIFY(ws.mkdir(kFolder));
    // Three bytes per file, which the list shows as "/1" after the name; the expected entries in
    // the tests depend on that.
    for (const QString &name : names)
        QVERIFY(ws.write(kFolder + name, "img"));
}

} // namespace

// Qt Test runs the private slots in declaration order. A slot ending in _data is not a test
// itself: it supplies the rows for the slot of the same name, which then runs once per row.
class TestImageList : public QObject {
    Q_OBJECT

private slots:
    void addressLines_data();
    void addressLines();
    void renameKeepsThePublishedAddress();
    void dialogAcceptKeepsImgTxtByteForByte();
    void imgTxtWithByteOrderMarkKeepsIt();
    void dialogOpens_data();
    void dialogOpens();
    void dialogSetsAndRemovesAddresses_data();
    void dialogSetsAndRemovesAddresses();
    void dialogTakesOneAddressPerUsedImage();
    void dialogUncheckedMarkRenamesAndKeepsAddress();
    void deleteWithoutAddressLeavesImgTxt();
    void deleteRemovesAddressLine();
    void deleteOfMissingFileSaysSo();
    void markKeys_data();
    void markKeys();
    void failedRenameSaysSo();
    void exportAllReplacesTemp();
};

void TestImageList::addressLines_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("addressed");
    QTest::addColumn<QString>("address");
    QTest::newRow("first of two") << QStringList{"a.jpg@http://x/1", "a.jpg@http://x/2"} << "a.jpg" << true
                                  << "http://x/1";
    QTest::newRow("contains, not addressed") << QStringList{"ba.jpg.old"} << "a.jpg" << false << "";
    QTest::newRow("inside another name") << QStringList{"ba.jpg@http://y"} << "a.jpg" << true << "http://y";
    QTest::newRow("none") << QStringList{"b.jpg@http://y"} << "a.jpg" << false << "";
    QTest::newRow("empty name") << QStringList{"@http://y"} << "" << false << "";
}

// Both functions get the same input, so a row also shows that they agree: an unaddressed name
// comes with an empty address.
void TestImageList::addressLines() {
    QFETCH(QStringList, lines);
    QFETCH(QString, name);
    QFETCH(bool, addressed);
    QFETCH(QString, address);
    QCOMPARE(imageaddress::isAddressed(lines, name), addressed);
    QCOMPARE(imageaddress::addressOf(lines, name), address);
}

// Only the first line of the old name is rewritten, in place, and its address is untouched; the
// second "a.jpg" line keeps the old name. With no line for the name, rename() returns false.
void TestImageList::renameKeepsThePublishedAddress() {
    QStringList lines{"x.png@http://p", "a.jpg@http://cdn/a.jpg", "a.jpg@http://second"};
    QVERIFY(imageaddress::rename(lines, QStringLiteral("a.jpg"), QStringLiteral("1A2B3C4Da.jpg")));
    QCOMPARE(lines, QStringList({"x.png@http://p", "1A2B3C4Da.jpg@http://cdn/a.jpg", "a.jpg@http://second"}));
    QVERIFY(!imageaddress::rename(lines, QStringLiteral("zz.jpg"), QStringLiteral("y.jpg")));
}

// Follows img.txt through a full round trip: PageData decodes the GBK bytes into page.imageLines,
// the dialog shows the address, and accept() must leave the same bytes behind, CR LF included.
void TestImageList::dialogAcceptKeepsImgTxtByteForByte() {
    TestWorkspace ws;
    makeImages(ws, {"a.jpg", "b.png"});
    // GBK text (图片 = CD BC C6 AC) and CR LF line ends.
    const QByteArray img(
        "a.jpg@http://img.example.com/\xCD\xBC\xC6\xAC/a.jpg\r\nb.png@http://img.example.com/b.png\r\n");
    QVERIFY(ws.write(kFolder + QStringLiteral("img.txt"), img));
    ProductPage page;
    QVERIFY(PageData(ws.path()).open(kItem, page));
    QCOMPARE(page.imageLines.first(), QStringLiteral("a.jpg@http://img.example.com/图片/a.jpg"));

    ProductImageList images(ws.path(), kItem);
    images.refresh();
    ImageAddressDialog dialog;
    // The dialog takes the address from the line for a.jpg. Filling the field this way does not
    // count as input, so typed() stays false.
    dialog.open(QStringLiteral("a.jpg"), kItem, page.imageLines, images.entries(), {});
    QCOMPARE(dialog.address(), QStringLiteral("http://img.example.com/图片/a.jpg"));
    QVERIFY(!dialog.typed());
    QVERIFY(dialog.accept(images, page.imageLines));
    QCOMPARE(ws.read(kFolder + QStringLiteral("img.txt")), img);

    // A changed address is written back in the same encoding.
    dialog.open(QStringLiteral("b.png"), kItem, page.imageLines, images.entries(), {});
    // Only the b.png line may change. The a.jpg line is compared too, because its GBK bytes must
    // survive the rewriting of the whole file.
    dialog.setAddress(QStringLiteral("http://img.example.com/新.png"));
    QVERIFY(dialog.accept(images, page.imageLines));
    QCOMPARE(ws.read(kFolder + QStringLiteral("img.txt")),
             QByteArray("a.jpg@http://img.example.com/\xCD\xBC\xC6\xAC/a.jpg\r\n"
                        "b.png@http://img.example.com/\xD0\xC2.png\r\n"));
}

// A file that starts with the UTF-8 byte order mark must stay UTF-8, mark included. There is no
// line for a.jpg yet, so accept() appends one, and the old content must come back unchanged in
// front of it.
void TestImageList::imgTxtWithByteOrderMarkKeepsIt() {
    TestWorkspace ws;
    makeImages(ws, {"a.jpg"});
    // "한" has no GBK form: written as GBK it would turn into "?" and the address would be lost.
    const QByteArray before("\xEF\xBB\xBF"
                            "b.jpg@http://x/\xE2\x82\xAC\r\n");
    QVERIFY(ws.write(kFolder + QStringLiteral("img.txt"), before));
    ProductPage page;
    QVERIFY(PageData(ws.path()).open(kItem, page));
    ProductImageList images(ws.path(), kItem);
    images.refresh();
    ImageAddressDialog dialog;
    dialog.open(QStringLiteral("a.jpg"), kItem, page.imageLines, images.entries(), {});
    dialog.setAddress(QStringLiteral("http://x/한"));
    QVERIFY(dialog.accept(images, page.imageLines));
    QCOMPARE(ws.read(kFolder + QStringLiteral("img.txt")),
             before + QByteArray("a.jpg@http://x/\xED\x95\x9C\r\n"));
}

// Only the part before the first dot decides: "a.1A2B3C4D.jpg" is judged by "a" and so is not
// marked.
void TestImageList::dialogOpens_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("marked");
    QTest::newRow("item number before the dot") << "1A2B3C4D0101120000.jpg" << true;
    QTest::newRow("item number in the middle") << "x1A2B3C4Dy.png" << true;
    QTest::newRow("only after the first dot") << "a.1A2B3C4D.jpg" << false;
    QTest::newRow("working picture") << "a.jpg" << false;
}

// Opens the dialog without any address lines and without touching the disk. The entry
// "other.jpg/3" is passed in but the page text does not mention it, so used() must hold only the
// tested file, with its "/1" removed.
void TestImageList::dialogOpens() {
    QFETCH(QString, file);
    QFETCH(bool, marked);
    ImageAddressDialog dialog;
    dialog.open(file, kItem, {}, {file + QStringLiteral("/1"), QStringLiteral("other.jpg/3")},
                {QStringLiteral("[图]i=") + file});
    QCOMPARE(dialog.marked(), marked);
    QCOMPARE(dialog.fileName(), file);
    QVERIFY(dialog.address().isEmpty());
    QVERIFY(dialog.listLines().isEmpty());
    QCOMPARE(dialog.used(), QStringList{file});
}

// Covers what an address edit can do to img.txt: a new name goes to the end, a known name is
// replaced where it stands, and an empty address removes the line. "first file" starts from an
// img.txt of zero bytes.
void TestImageList::dialogSetsAndRemovesAddresses_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("appended") << QByteArray("b.jpg@http://b\r\n") << "http://a"
                              << QByteArray("b.jpg@http://b\r\na.jpg@http://a\r\n");
    QTest::newRow("first file") << QByteArray() << "http://a" << QByteArray("a.jpg@http://a\r\n");
    QTest::newRow("replaced") << QByteArray("a.jpg@http://old\r\nb.jpg@http://b\r\n") << "http://a"
                              << QByteArray("a.jpg@http://a\r\nb.jpg@http://b\r\n");
    QTest::newRow("emptied, removed")
        << QByteArray("a.jpg@http://old\r\nb.jpg@http://b\r\n") << "" << QByteArray("b.jpg@http://b\r\n");
    QTest::newRow("last line removed") << QByteArray("a.jpg@http://old\r\n") << "" << QByteArray();
}

// The lines come from PageData rather than being built by hand, so each row runs the whole path
// from file to list to dialog and back to the file.
void TestImageList::dialogSetsAndRemovesAddresses() {
    QFETCH(QByteArray, before);
    QFETCH(QString, address);
    QFETCH(QByteArray, after);
    TestWorkspace ws;
    makeImages(ws, {"a.jpg", "b.jpg"});
    QVERIFY(ws.write(kFolder + QStringLiteral("img.txt"), before));
    ProductPage page;
    QVERIFY(PageData(ws.path()).open(kItem, page));
    ProductImageList images(ws.path(), kItem);
    images.refresh();
    ImageAddressDialog dialog;
    dialog.open(QStringLiteral("a.jpg"), kItem, page.imageLines, images.entries(), {});
    dialog.setAddress(address);
    QVERIFY(dialog.accept(images, page.imageLines));
    QCOMPARE(ws.read(kFolder + QStringLiteral("img.txt")), after);
}

// Pasting a list gives one address to each image the page uses. The order comes from the entries,
// not the page text: d.jpg is mentioned before c.jpg, yet used() returns a, c, d.
void TestImageList::dialogTakesOneAddressPerUsedImage() {
    TestWorkspace ws;
    makeImages(ws, {"a.jpg"});
    ProductImageList images(ws.path(), kItem);
    // Entries in list order; the page uses a, c and d but not b.
    const QStringList entries{"a.jpg/1", "b.jpg/1", "c.jpg/1", "d.jpg/2"};
    const QStringList pageLines{"{t-0101120000}", "[图]i=a.jpg", "[图二]i=d.jpg", "<img src=c.jpg>",
                                "{/t-0101120000}"};
    QStringList lines{"old"};
    ImageAddressDialog dialog;
    dialog.open(QStringLiteral("a.jpg"), kItem, lines, entries, pageLines);
    QCOMPARE(dialog.used(), QStringList({"a.jpg", "c.jpg", "d.jpg"}));
    dialog.setListLines({"https://x/1.jpg", "c.jpg@http://kept", "ftp://y/3"});
    QVERIFY(dialog.accept(images, lines));
    QCOMPARE(lines, QStringList({"a.jpg@https://x/1.jpg", "c.jpg@http://kept", "d.jpg@ftp://y/3"}));
    QCOMPARE(ws.read(kFolder + QStringLiteral("img.txt")),
             QByteArray("a.jpg@https://x/1.jpg\r\nc.jpg@http://kept\r\nd.jpg@ftp://y/3\r\n"));

    // A count that does not match the used images leaves the pasted list alone.
    dialog.open(QStringLiteral("a.jpg"), kItem, lines, entries, pageLines);
    // One line against three used images: the pasted text is ignored, but accept() still returns
    // true and the three lines from before stay.
    dialog.setListLines({"http://only/one"});
    QVERIFY(dialog.accept(images, lines));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.first(), QStringLiteral("a.jpg@https://x/1.jpg"));
}

// Taking the item number out of "1A2B3C4D.jpg" would leave only ".jpg", so a ten-digit stamp
// becomes the name. The address line must follow the file to its new name and keep its place in
// the list.
void TestImageList::dialogUncheckedMarkRenamesAndKeepsAddress() {
    TestWorkspace ws;
    const QString marked = kItem + QStringLiteral(".jpg");
    makeImages(ws, {marked, "b.jpg"});
    QStringList lines{"b.jpg@http://b", marked + QStringLiteral("@http://m")};
    ProductImageList images(ws.path(), kItem);
    images.refresh();
    ImageAddressDialog dialog;
    dialog.open(marked, kItem, lines, images.entries(), {});
    QVERIFY(dialog.marked());
    dialog.setMarked(false);
    QVERIFY(dialog.accept(images, lines));

    // The stamp cannot be known beforehand, so the new name is read back from the dialog and used
    // in the checks below.
    const QString now = dialog.fileName();
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{10}\\.jpg$")).match(now).hasMatch());
    QVERIFY(ws.exists(kFolder + now));
    QVERIFY(!ws.exists(kFolder + marked));
    QCOMPARE(lines, QStringList({"b.jpg@http://b", now + QStringLiteral("@http://m")}));
    QCOMPARE(ws.read(kFolder + QStringLiteral("img.txt")),
             QStringLiteral("b.jpg@http://b\r\n%1@http://m\r\n").arg(now).toLatin1());
    // No refresh() is called after accept(), so this also shows that the rename reaches the list's
    // entries.
    QCOMPARE(sorted(images.entries()), sorted({now + QStringLiteral("/1"), QStringLiteral("b.jpg/1")}));
}

// Deleting an image without an address line must not rewrite img.txt at all, since a rewrite would
// change bytes that have nothing to do with that image.
void TestImageList::deleteWithoutAddressLeavesImgTxt() {
    TestWorkspace ws;
    makeImages(ws, {"a.jpg", "b.jpg"});
    // LF line ends: any rewrite would show as CR LF.
    QVERIFY(ws.write(kFolder + QStringLiteral("img.txt"), "b.jpg@http://b\n"));
    QStringList lines{"b.jpg@http://b"};
    ProductImageList images(ws.path(), kItem);
    images.refresh();
    // The question shows the entry as listed, with its "/1".
    QCOMPARE(ProductImageList::deleteQuestion(QStringLiteral("a.jpg/1")),
             QStringLiteral("确定要删除图片 a.jpg/1 吗？"));
    QVERIFY(images.deleteImage(QStringLiteral("a.jpg/1"), lines));
    QVERIFY(!ws.exists(kFolder + QStringLiteral("a.jpg")));
    QCOMPARE(images.entries(), QStringList{"b.jpg/1"});
    QCOMPARE(ws.read(kFolder + QStringLiteral("img.txt")), QByteArray("b.jpg@http://b\n"));
}

// No img.txt is written beforehand, so the file compared at the end was created by deleteImage()
// from the remaining lines.
void TestImageList::deleteRemovesAddressLine() {
    TestWorkspace ws;
    makeImages(ws, {"a.jpg", "b.jpg"});
    QStringList lines{"a.jpg@http://a", "b.jpg@http://b"};
    ProductImageList images(ws.path(), kItem);
    images.refresh();
    QVERIFY(images.deleteImage(QStringLiteral("b.jpg/1"), lines));
    QCOMPARE(lines, QStringList{"a.jpg@http://a"});
    QCOMPARE(ws.read(kFolder + QStringLiteral("img.txt")), QByteArray("a.jpg@http://a\r\n"));
}

// When the file cannot be deleted, the call returns false, names the file in the error and leaves
// both the lines and the disk as they were. The caller never asks for a refresh(), yet the entries
// checked at the end must show what is in the folder.
void TestImageList::deleteOfMissingFileSaysSo() {
    TestWorkspace ws;
    makeImages(ws, {"a.jpg"});
    QStringList lines{"gone.jpg@http://g"};
    ProductImageList images(ws.path(), kItem);
    QString error;
    QVERIFY(!images.deleteImage(QStringLiteral("gone.jpg/1"), lines, &error));
    QVERIFY(error.contains(QStringLiteral("gone.jpg")));
    QCOMPARE(lines, QStringList{"gone.jpg@http://g"}); // its address stays with the file it names
    QVERIFY(!ws.exists(kFolder + QStringLiteral("img.txt")));
    QCOMPARE(images.entries(), QStringList{"a.jpg/1"});
}

// "=" puts the item number in front of the name and "-" takes it out; a name already in the wanted
// state stays as it is. The expectation is a regular expression because "1A2B3C4D.png" without the
// number gets a stamp whose digits vary.
void TestImageList::markKeys_data() {
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected"); // regular expression of the name afterwards
    QTest::newRow("= marks") << true << "a.jpg"
                             << "^1A2B3C4Da\\.jpg$";
    QTest::newRow("= on a marked name") << true << "x1A2B3C4D.jpg"
                                        << "^x1A2B3C4D\\.jpg$";
    QTest::newRow("- unmarks") << false << "1A2B3C4Da.jpg"
                               << "^a\\.jpg$";
    QTest::newRow("- stamps a bare extension") << false << "1A2B3C4D.png"
                                               << "^\\d{10}\\.png$";
    QTest::newRow("- on a working picture") << false << "a.jpg"
                                            << "^a\\.jpg$";
}

// setMark() and removeMark() return the name the file has afterwards, whether or not it changed.
// That name must then agree with the disk, the entries and the second address line.
void TestImageList::markKeys() {
    QFETCH(bool, set);
    QFETCH(QString, file);
    QFETCH(QString, expected);
    TestWorkspace ws;
    makeImages(ws, {file});
    QStringList lines{"z.jpg@http://z", file + QStringLiteral("@http://f")};
    ProductImageList images(ws.path(), kItem);
    images.refresh();
    const QString now = set ? images.setMark(file + QStringLiteral("/1"), lines)
                            : images.removeMark(file + QStringLiteral("/1"), lines);
    QVERIFY2(QRegularExpression(expected).match(now).hasMatch(), qPrintable(now));
    QVERIFY(ws.exists(kFolder + now));
    QCOMPARE(images.entries(), QStringList{now + QStringLiteral("/1")});
    QCOMPARE(lines, QStringList({"z.jpg@http://z", now + QStringLiteral("@http://f")}));
    QVERIFY(!ws.exists(kFolder + QStringLiteral("img.txt"))); // in memory until the next write
}

// setMark() on a.jpg would produce "1A2B3C4Da.jpg", which exists. It must return the old name,
// fill the error and leave the address line alone.
void TestImageList::failedRenameSaysSo() {
    TestWorkspace ws;
    // The marked name is taken already, so the rename cannot happen.
    makeImages(ws, {"a.jpg", "1A2B3C4Da.jpg"});
    QStringList lines{"a.jpg@http://a"};
    ProductImageList images(ws.path(), kItem);
    images.refresh();
    QString error;
    QCOMPARE(images.setMark(QStringLiteral("a.jpg/1"), lines, &error), QStringLiteral("a.jpg"));
    QVERIFY(error.contains(QStringLiteral("a.jpg")));
    QCOMPARE(lines, QStringList{"a.jpg@http://a"});
    // Cleared so that an empty string afterwards proves the next call reported nothing.
    error.clear();
    images.setMark(QStringLiteral("1A2B3C4Da.jpg/1"), lines, &error); // already marked: nothing to do
    QVERIFY(error.isEmpty());

    // The dialog keeps the new address under the old name and reports the rename.
    ImageAddressDialog dialog;
    dialog.open(QStringLiteral("a.jpg"), kItem, lines, images.entries(), {});
    dialog.setMarked(true);
    dialog.setAddress(QStringLiteral("http://new"));
    // A false result does not mean nothing was done: the address is already in img.txt under the
    // old name, and only the rename failed.
    QVERIFY(!dialog.accept(images, lines, &error));
    QVERIFY(error.contains(QStringLiteral("无法重命名")));
    QCOMPARE(ws.read(kFolder + QStringLiteral("img.txt")), QByteArray("a.jpg@http://new\r\n"));
    QCOMPARE(ws.read(kFolder + QStringLiteral("1A2B3C4Da.jpg")), QByteArray("img"));
}

// temp must hold exactly the product folder's files afterwards: old.txt goes, the stale a.jpg is
// overwritten, and 0.txt is copied although it is no image. The folder is read by exportAll()
// itself, as refresh() is not called here.
void TestImageList::exportAllReplacesTemp() {
    TestWorkspace ws;
    makeImages(ws, {"a.jpg"});
    QVERIFY(ws.write(kFolder + QStringLiteral("0.txt"), "CSV\r\n"));
    QVERIFY(ws.write(QStringLiteral("temp/old.txt"), "old"));
    QVERIFY(ws.write(QStringLiteral("temp/a.jpg"), "stale"));
    ProductImageList images(ws.path(), kItem);
    const QString message = images.exportAll();
    QCOMPARE(message, QStringLiteral("当前全部文件已拷贝至 ") +
                          QDir::toNativeSeparators(ws.file(QStringLiteral("temp/"))));
    QCOMPARE(sorted(QDir(ws.file(QStringLiteral("temp"))).entryList(QDir::Files)),
             QStringList({"0.txt", "a.jpg"}));
    QCOMPARE(ws.read(QStringLiteral("temp/a.jpg")), QByteArray("img"));
    QCOMPARE(ws.read(QStringLiteral("temp/0.txt")), QByteArray("CSV\r\n"));

    // A pipe in the folder is no file to copy (reading it would wait for ever).
    QCOMPARE(::mkfifo(QFile::encodeName(ws.file(kFolder + QStringLiteral("pipe"))).constData(), 0600), 0);
    images.exportAll();
    QVERIFY(!ws.exists(QStringLiteral("temp/pipe")));
    QVERIFY(ws.exists(QStringLiteral("temp/a.jpg")));
}

// Generates main() with a QCoreApplication, so no display is needed. The moc include below it is
// required because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestImageList)
#include "tst_imagelist.moc"
