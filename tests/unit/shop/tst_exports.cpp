/*
 * Runs the image and CSV exports on a workspace in a temporary folder and compares the files left
 * in temp/ with the returned Report. makeTree lays out the sample products, with file sizes and
 * picture dimensions chosen to fall on either side of the limits set in images(). Workspace paths
 * carry a trailing slash, because relative paths are appended to them directly. An export first
 * clears its own target folder, so a test that exports twice sees just the files of the last run
 * there.
 */
#include "shop/exports.h"
#include "shop/listingfiles.h"
#include "storage/textfile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace exports;

// addColumn and QFETCH keep the mode in a QVariant, which needs the type declared to the meta-type
// system.
Q_DECLARE_METATYPE(exports::Mode)

namespace {
// QFile::open does not create missing folders, so the parent path is made first.
bool put(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The file is PNG whatever ending the path has. fill() is needed because a new QImage holds
// uninitialised pixels.
bool putImage(const QString &path, int w, int h) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image.save(path, "PNG");
}

// Lists plain files directly inside the folder, hidden ones included and sorted by name.
// Sub-folders are left out, which csvAndFailedCopy relies on.
QStringList filesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The text goes in as one element that may hold several lines, so its inner line breaks are
// encoded as they stand.
bool putListing(const QString &path, const QString &text) {
    return put(path, encodeLines({text}, TextEncoding::Utf16LE));
}

// Two products: AAAAAAAA with a 1023-byte undecodable jpg (1 KB), a 10x20 png, an image without its item
// number and one in a sub-folder; BBBBBBBB with a 1024-byte undecodable jpg (2 KB). Both hold a 30x30 png
// of the same name.
void makeTree(const QString &ws) {
    const QString a = ws + "data/AAAAAAAA/", b = ws + "data/BBBBBBBB/";
    put(a + "AAAAAAAA_1.jpg", QByteArray(1023, 'x'));
    putImage(a + "AAAAAAAA_2.png", 10, 20);
    putImage(a + "other.png", 10, 20);
    putImage(a + "sub/AAAAAAAA_3.png", 10, 20);
    putImage(a + "AAAAAAAA-BBBBBBBB.png", 30, 30);
    put(a + "AAAAAAAA.csv", "csv a");
    put(b + "BBBBBBBB_1.jpg", QByteArray(1024, 'x'));
    // One pixel taller than the copy of the same name in AAAAAAAA, so images() can tell which of
    // the two survived.
    putImage(b + "AAAAAAAA-BBBBBBBB.png", 30, 31);
    // Lies beside the export folders, not in one, and has to survive the exports.
    put(ws + "temp/earlier.txt", "from the last export");
}
} // namespace

class TestExports : public QObject {
    Q_OBJECT
private slots:
    void sizeRuleBounds();
    void images_data();
    void images();
    void csvAndFailedCopy();
    void exportsKeepEachOther();
    void combinedListingHasOneHeader();
    void localPicturesCounted();
};

// With both limits at 1 just one size step passes. The results fit bytes / 1024 + 1: 1023 bytes
// give 1 KB and 1024 bytes give 2 KB.
void TestExports::sizeRuleBounds() {
    Rules r;
    r.sizeRule = true;
    r.fromKb = 1;
    r.toKb = 1;
    QVERIFY(sizePasses(r, 1023));
    QVERIFY(!sizePasses(r, 1024));
}

void TestExports::images_data() {
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<bool>("size");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("unreadable");
    // Same order as filesIn returns: '-' sorts before '_', so the shared name comes first.
    const QStringList all{"AAAAAAAA-BBBBBBBB.png", "AAAAAAAA_1.jpg", "AAAAAAAA_2.png", "BBBBBBBB_1.jpg"};
    QTest::newRow("all marked") << Mode::All << false << false << all << 0;
    QTest::newRow("size passes") << Mode::Passing << true << false
                                 << QStringList{"AAAAAAAA-BBBBBBBB.png", "AAAAAAAA_1.jpg", "AAAAAAAA_2.png"}
                                 << 0;
    QTest::newRow("size fails") << Mode::Failing << true << false << QStringList{"BBBBBBBB_1.jpg"} << 0;
    // The 10x20 png fits the limits and the 30-pixel-wide ones do not. The two jpgs cannot be
    // decoded, so they are counted as unreadable and exported in neither mode.
    QTest::newRow("picture passes") << Mode::Passing << false << true << QStringList{"AAAAAAAA_2.png"} << 2;
    QTest::newRow("both pass") << Mode::Passing << true << true << QStringList{"AAAAAAAA_2.png"} << 2;
    // BBBBBBBB_1.jpg breaks the size rule as well, yet it is missing here: with the picture rule
    // on, an undecodable file is reported instead of being treated as failing.
    QTest::newRow("either fails") << Mode::Failing << true << true << QStringList{"AAAAAAAA-BBBBBBBB.png"}
                                  << 2;
}

void TestExports::images() {
    QFETCH(Mode, mode);
    QFETCH(bool, size);
    QFETCH(bool, picture);
    QFETCH(QStringList, files);
    QFETCH(int, unreadable);
    QTemporaryDir dir;
    const QString ws = dir.path() + "/";
    makeTree(ws);
    Rules r;
    r.sizeRule = size;
    r.fromKb = 1;
    r.toKb = 1;
    r.pictureRule = picture;
    r.minWidth = 5;
    // The limits are inclusive, since the sample png is exactly 10 wide and must pass.
    r.maxWidth = 10;
    r.minHeight = 15;
    r.maxHeight = 25;
    QList<int> steps;
    const Report report = exportImages(ws, {"AAAAAAAA", "BBBBBBBB"}, mode, r,
                                       [&](int done, int count) { steps << done * 10 + count; });
    QCOMPARE(filesIn(imageTarget(ws)), files);
    // One progress call per product, packed into a number as done * 10 + count: 1 of 2 gives 12, 2
    // of 2 gives 22.
    QCOMPARE(steps, QList<int>({12, 22}));
    QCOMPARE(report.unreadable.size(), unreadable);
    const QString text = reportText(imageTarget(ws), report);
    QVERIFY(text.startsWith("导出完成！所有文件已经存放至目录 " + ws + "temp/images/ "));
    if (unreadable)
        QVERIFY(text.contains("无法读取") && text.contains("AAAAAAAA_1.jpg"));
    if (files.contains("AAAAAAAA-BBBBBBBB.png") && mode == Mode::All) {
        // The same name from both products: the last one stays, and the user is told.
        QCOMPARE(report.clashes, QStringList{"AAAAAAAA-BBBBBBBB.png"});
        // Height 31 is the copy from BBBBBBBB, the product listed second.
        QCOMPARE(QImage(ws + "temp/images/AAAAAAAA-BBBBBBBB.png").height(), 31);
        QVERIFY(text.contains("文件名重复"));
    }
}

void TestExports::csvAndFailedCopy() {
    QTemporaryDir dir;
    const QString ws = dir.path() + "/";
    makeTree(ws);
    put(ws + "data/CCCCCCCC/CCCCCCCC.csv", "csv c");
    // A folder where a copy must go: that copy fails, the others go on, and no partial file is left.
    QDir().mkpath(ws + "temp/csv/CCCCCCCC.csv");
    const Report report = exportCsv(ws, {"AAAAAAAA", "BBBBBBBB", "CCCCCCCC"}, {});
    // BBBBBBBB has no CSV file and counts as neither copied nor failed. The combined listing is
    // written as well but is not part of report.copied, which stays at 1.
    QCOMPARE(filesIn(csvTarget(ws)), (QStringList{"AAAAAAAA.csv", CombinedListing::fileName(0)}));
    QCOMPARE(report.copied, 1);
    QCOMPARE(report.failed, QStringList{ws + "data/CCCCCCCC/CCCCCCCC.csv"});
    QVERIFY(reportText(csvTarget(ws), report).contains("复制失败"));
}

void TestExports::exportsKeepEachOther() {
    QTemporaryDir dir;
    const QString ws = dir.path() + "/";
    makeTree(ws);
    // Must be gone afterwards, because the CSV export starts from an empty folder of its own.
    put(ws + "temp/csv/stale.csv", "from the last csv export");
    QVERIFY(exportCsv(ws, {"AAAAAAAA"}, {}).error.isEmpty());
    QVERIFY(exportImages(ws, {"AAAAAAAA"}, Mode::All, {}, {}).error.isEmpty());
    QVERIFY(exportImages(ws, {"BBBBBBBB"}, Mode::All, {}, {}).error.isEmpty());
    // Each export replaces only its own folder; what else is in temp/ stays.
    QCOMPARE(filesIn(ws + "temp"), QStringList{"earlier.txt"});
    QCOMPARE(filesIn(csvTarget(ws)), (QStringList{"AAAAAAAA.csv", CombinedListing::fileName(0)}));
    // The pictures exported for AAAAAAAA one call earlier are gone; the shared name now comes from
    // BBBBBBBB.
    QCOMPARE(filesIn(imageTarget(ws)), (QStringList{"AAAAAAAA-BBBBBBBB.png", "BBBBBBBB_1.jpg"}));
}

void TestExports::combinedListingHasOneHeader() {
    QTemporaryDir dir;
    const QString ws = dir.path() + "/";
    // Three header lines. The first and third products share them, so their rows are joined under
    // one copy, in the order the products were passed.
    const QString header = "v1\nname\tprice\n宝贝名称\t宝贝价格";
    QVERIFY(putListing(listingFile(ws, "AAAAAAAA"), header + "\n\"a\"\t1"));
    QVERIFY(putListing(listingFile(ws, "BBBBBBBB"), "other\n\"x\"\t3"));
    QVERIFY(putListing(listingFile(ws, "CCCCCCCC"), header + "\n\"c \"\"q\"\"\"\t2"));
    const Report report = exportCsv(ws, {"AAAAAAAA", "BBBBBBBB", "CCCCCCCC"}, {});
    QVERIFY(report.failed.isEmpty());
    QCOMPARE(readListing(csvTarget(ws) + CombinedListing::fileName(0)),
             header + "\n\"a\"\t1\n\"c \"\"q\"\"\"\t2");
    // A product of another group keeps its own header, in a file of its own.
    QCOMPARE(readListing(csvTarget(ws) + CombinedListing::fileName(1)), QString("other\n\"x\"\t3"));
    QCOMPARE(CombinedListing::fileName(1), QString("全部商品-2.csv"));
    // Reads the raw bytes, because the byte order mark and the final line break have to be checked
    // in their encoded form.
    const QByteArray bytes = [&] {
        QFile f(csvTarget(ws) + CombinedListing::fileName(0));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The length 4 is given because the encoded CR LF contains zero bytes, at which a plain C
    // string would end.
    QVERIFY(bytes.startsWith("\xFF\xFE") && bytes.endsWith(QByteArray("\r\0\n\0", 4)));
}

void TestExports::localPicturesCounted() {
    QTemporaryDir dir;
    const QString ws = dir.path() + "/";
    // Both addresses point into the workspace, one under data/ and one under images/, so the count
    // is 2. The quotes are doubled because the markup sits inside a quoted CSV field.
    QVERIFY(putListing(listingFile(ws, "AAAAAAAA"), "\"<img src=\"\"" + ws +
                                                        "data/AAAAAAAA/a.jpg\"\"><img src=\"\"" + ws +
                                                        "images/banner.jpg\"\">\""));
    QVERIFY(putListing(listingFile(ws, "BBBBBBBB"), "\"<img src=\"\"http://img.example.com/b.jpg\"\">\""));
    const QList<LocalPictures> local = localPictures(ws, {"AAAAAAAA", "BBBBBBBB", "CCCCCCCC"});
    // BBBBBBBB uses a web address and CCCCCCCC has no listing at all; neither gets an entry.
    QCOMPARE(local.size(), 1);
    QCOMPARE(local.first().item, QString("AAAAAAAA"));
    QCOMPARE(local.first().count, 2);
}

QTEST_GUILESS_MAIN(TestExports)
#include "tst_exports.moc"
