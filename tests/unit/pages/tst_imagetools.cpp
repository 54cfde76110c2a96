/*
 * Checks the image work area, the overlay picture laid over it, dragging to scroll, and the
 * functions that read, copy and list image files. The work area keeps an unmarked base image, the
 * picture on show and a target size. Loading, scaling and cropping set all three, corner marks are
 * drawn from the base into the picture, and saving writes the picture plus an overlay that is
 * passed in separately. The test images use flat colours, so that single pixels at worked-out
 * positions show where a part ended up. Failing calls are checked for leaving the earlier picture
 * in place.
 */
#include "pages/imageoverlay.h"
#include "pages/imagetools.h"
#include "storage/stamps.h"
#include "support/workspace.h"

#include <QDir>
#include <QImageReader>
#include <QRegularExpression>
#include <QTest>

namespace {

// Stands at the front of the names given to saved and copied pictures, before the ten-digit stamp.
const QString kItem = QStringLiteral("1A2B3C4D");

// Four flat quadrants, so a scaled or cropped picture can be checked by the colour at known points.
QImage quadrants(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           x < w / 2 ? (y < h / 2 ? 0xffff0000 : 0xff00ff00)
                                     : (y < h / 2 ? 0xff0000ff : 0xffffff00));
    return image;
}

// Uses ARGB32 so that a transparent colour keeps its alpha value.
QImage flat(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Compares red, green and blue only; alpha is ignored. The default tolerance of 3 allows for
// rounding when a picture is scaled.
bool near(QRgb a, QRgb b, int tolerance = 3) {
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Forces alpha to opaque so pixels of RGB32 and ARGB32 images compare by colour alone. A fully
// transparent black pixel therefore reads as opaque black, not as white.
QRgb at(const QImage &image, int x, int y) {
    return image.pixel(x, y) | 0xff000000;
}

// Creates the parent folders first, since QImage::save does not. The file format follows from the
// extension in the name.
bool saveImage(TestWorkspace &ws, const QString &relative, const QImage &image) {
    QDir().mkpath(QFileInfo(ws.file(relative)).absolutePath());
    return image.save(ws.file(relative));
}

// Hidden and system files are listed too, so a leftover temporary file shows up even if its name
// starts with a dot.
QStringList filesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

// Tests build their own work area or overlay, so they share no picture. The exception is the image
// reader's allocation limit, which holds for the whole process and must be put back by the test
// that changes it.
class TestImageTools : public QObject {
    Q_OBJECT

private slots:
    void targetFields_data();
    void targetFields();
    void scale_data();
    void scale();
    void scaleNeedsANewTarget();
    void squareNeedsKeepProportion();
    void hugeSizesAreRefused();
    void cornerMarksSitInTheirCorners();
    void cornerMarkSizeLimit_data();
    void cornerMarkSizeLimit();
    void unreadableMarkKeepsPicture();
    void showFileKeepsPictureOnBadInput_data();
    void showFileKeepsPictureOnBadInput();
    void transparencyShowsWhite();
    void contentDecidesTheFormat();
    void pictureAboveReaderLimitSaysSo();
    void cropCutsTheRectangle();
    void cropAddress_data();
    void cropAddress();
    void saveWritesNamedImage_data();
    void saveWritesNamedImage();
    void saveDrawsOnlyAShownOverlayPicture();
    void saveIntoMissingFolderLeavesNothing();
    void saveInTheSameSecondKeepsTheEarlierPicture();
    void overlayZoom_data();
    void overlayZoom();
    void overlayNeedsPointerAndPicture();
    void overlayDrag();
    void panScrollsAgainstThePointer();
    void loadCopiesUnderTheNamingRule_data();
    void loadCopiesUnderTheNamingRule();
    void loadOfMissingFileFails();
    void decorationNames();
    void cropFileIsTheBmpPicture();
};

// With proportions kept, entering one side works out the other: width 200 on 400 x 300 gives 300 *
// 200 / 400 = 150. The division truncates, so width 100 on 400 x 3 gives 0.75 and thus 0. In that
// case, and for an entered 0, the other side is left as it was. Text that is not a plain number
// changes nothing.
void TestImageTools::targetFields_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("widthField");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<int>("otherField"); // -1: the other field is not rewritten

    QTest::newRow("width keeps proportion")
        << QSize(400, 300) << true << true << "200" << QSize(200, 150) << 150;
    QTest::newRow("height keeps proportion")
        << QSize(333, 100) << true << false << "100" << QSize(333, 100) << 333;
    QTest::newRow("free width") << QSize(400, 300) << false << true << "200" << QSize(200, 300) << -1;
    QTest::newRow("letters ignored") << QSize(400, 300) << true << true << "20a" << QSize(400, 300) << -1;
    QTest::newRow("empty ignored") << QSize(400, 300) << true << false << "" << QSize(400, 300) << -1;
    QTest::newRow("sign ignored") << QSize(400, 300) << true << true << "-5" << QSize(400, 300) << -1;
    QTest::newRow("zero taken, no follow") << QSize(400, 300) << true << true << "0" << QSize(0, 300) << -1;
    QTest::newRow("height rounds to 0") << QSize(400, 3) << true << true << "100" << QSize(100, 3) << -1;
}

// Pasting sets the target to the picture's size, which is the starting point of every row.
// enterWidth() and enterHeight() return the number to write into the other field, or no value if
// that field stays; value_or(-1) makes this comparable.
void TestImageTools::targetFields() {
    QFETCH(QSize, picture);
    QFETCH(bool, keep);
    QFETCH(bool, widthField);
    QFETCH(QString, text);
    QFETCH(QSize, target);
    QFETCH(int, otherField);

    ImageWorkArea area(QDir::tempPath());
    QVERIFY(area.paste(quadrants(picture.width(), picture.height())));
    QCOMPARE(area.targetSize(), picture);
    area.setKeepProportion(keep);
    const auto other = widthField ? area.enterWidth(text) : area.enterHeight(text);
    QCOMPARE(other.value_or(-1), otherField);
    QCOMPARE(area.targetSize(), target);
}

// With square on, the side is the longer side of the target and the picture is centred. 200 x 150
// becomes 200 x 200 with (200 - 150) / 2 = 25 rows above; 101 x 300 becomes 300 x 300 with 199 / 2
// = 99 columns on the left and 100 on the right.
void TestImageTools::scale_data() {
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<bool>("square");
    QTest::addColumn<QSize>("result");
    QTest::addColumn<QPoint>("offset"); // where the scaled picture sits

    QTest::newRow("plain") << QSize(400, 300) << QSize(200, 150) << false << QSize(200, 150) << QPoint(0, 0);
    QTest::newRow("square, wide") << QSize(400, 300) << QSize(200, 150) << true << QSize(200, 200)
                                  << QPoint(0, 25);
    QTest::newRow("square, tall, up")
        << QSize(100, 300) << QSize(101, 300) << true << QSize(300, 300) << QPoint(99, 0);
    QTest::newRow("stretch") << QSize(400, 300) << QSize(90, 300) << false << QSize(90, 300) << QPoint(0, 0);
}

// Reaches an arbitrary target through the two size fields, scales, and then checks the size, the
// placement and the fill colour around the picture.
void TestImageTools::scale() {
    QFETCH(QSize, source);
    QFETCH(QSize, target);
    QFETCH(bool, square);
    QFETCH(QSize, result);
    QFETCH(QPoint, offset);

    ImageWorkArea area(QDir::tempPath());
    area.paste(quadrants(source.width(), source.height()));
    area.setSquare(square);
    area.setSwatchColour(QColor(0x12, 0x34, 0x56));
    area.enterWidth(QString::number(target.width()));
    // Keeping proportions must be off here, or entering the height would change the width just
    // set. In the "stretch" row, width 90 first gives a height of 67, which is then replaced by
    // 300.
    area.setKeepProportion(false);
    area.enterHeight(QString::number(target.height()));
    area.setKeepProportion(true);
    // Switching off keep proportion has also switched off square, so it has to be set again, and
    // only after keep proportion is back on.
    area.setSquare(square);
    QVERIFY(area.scale());

    const QImage &p = area.picture();
    QCOMPARE(p.size(), result);
    QCOMPARE(area.targetSize(), result);
    QCOMPARE(area.baseImage().size(), result);
    // A point well inside each quadrant of the scaled picture keeps its colour.
    const int qx = target.width() / 4, qy = target.height() / 4;
    QVERIFY(near(at(p, offset.x() + qx, offset.y() + qy), 0xffff0000));
    QVERIFY(near(at(p, offset.x() + 3 * qx, offset.y() + qy), 0xff0000ff));
    QVERIFY(near(at(p, offset.x() + qx, offset.y() + 3 * qy), 0xff00ff00));
    QVERIFY(near(at(p, offset.x() + 3 * qx, offset.y() + 3 * qy), 0xffffff00));
    const QRgb swatch = 0xff123456;
    // Probes both edges of the picture: with 25 rows above a height of 150, rows 24 and 175 must
    // show the swatch colour and row 25 must not. A shift by one row would fail.
    if (offset.y() > 0) {
        QCOMPARE(at(p, result.width() / 2, offset.y() - 1), swatch);
        QCOMPARE(at(p, result.width() / 2, offset.y() + target.height()), swatch);
        QVERIFY(at(p, result.width() / 2, offset.y()) != swatch);
    }
    // The same for the sides: with an offset of 99 and a width of 101, columns 98 and 200 belong
    // to the fill and column 99 to the picture.
    if (offset.x() > 0) {
        QCOMPARE(at(p, offset.x() - 1, result.height() / 2), swatch);
        QCOMPARE(at(p, offset.x() + target.width(), result.height() / 2), swatch);
        QVERIFY(at(p, offset.x(), result.height() / 2) != swatch);
    }
}

// scale() returns false when it has nothing to do: no picture, a target equal to the current size,
// or a side of 0. Keeping proportions is off for the last case, so the target there is 0 x 30.
void TestImageTools::scaleNeedsANewTarget() {
    ImageWorkArea area(QDir::tempPath());
    QVERIFY(!area.scale()); // empty
    area.paste(quadrants(40, 30));
    QVERIFY(!area.scale()); // target is the picture's size
    area.setKeepProportion(false);
    area.enterWidth(QStringLiteral("0"));
    QVERIFY(!area.scale());
    QCOMPARE(area.picture().size(), QSize(40, 30));
}

// Oversized requests are turned down with a message by both scale() and crop(), and the picture
// stays as pasted. Keeping proportions is on, so the width of 2000000 also raises the height, to
// 1500000.
void TestImageTools::hugeSizesAreRefused() {
    ImageWorkArea area(QDir::tempPath());
    area.paste(quadrants(40, 30));
    area.enterWidth(QStringLiteral("2000000"));
    QString error;
    QVERIFY(!area.scale(&error));
    QVERIFY(error.contains(QStringLiteral("20000")));
    error.clear();
    QVERIFY(!area.crop(QRect(0, 0, 30, 1000000), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(area.picture(), quadrants(40, 30));
}

// Square depends on keep proportion: turning the latter off clears it, and it cannot be set while
// the latter is off. The scaling test relies on this order.
void TestImageTools::squareNeedsKeepProportion() {
    ImageWorkArea area(QDir::tempPath());
    area.setSquare(true);
    QVERIFY(area.square());
    area.setKeepProportion(false);
    QVERIFY(!area.square());
    area.setSquare(true);
    QVERIFY(!area.square());
}

// Marks are given by file name and looked up in the img folder under the work area's root. Marks
// of different shapes are used, so one placed by the wrong side's length would miss its corner.
void TestImageTools::cornerMarksSitInTheirCorners() {
    TestWorkspace ws;
    QVERIFY(saveImage(ws, QStringLiteral("img/red.png"), flat(10, 20, 0xffff0000)));
    QVERIFY(saveImage(ws, QStringLiteral("img/blue.png"), flat(30, 10, 0xff0000ff)));
    ImageWorkArea area(ws.path());
    area.paste(flat(100, 80, 0xffffffff));
    area.setCornerMark(Corner::TopLeft, QStringLiteral("red.png"));
    area.setCornerMark(Corner::TopRight, QStringLiteral("blue.png"));
    area.setCornerMark(Corner::BottomLeft, QStringLiteral("blue.png"));
    area.setCornerMark(Corner::BottomRight, QStringLiteral("red.png"));
    QVERIFY(area.applyCornerMarks());

    const QImage &p = area.picture();
    const QRgb red = 0xffff0000, blue = 0xff0000ff, white = 0xffffffff;
    struct Probe {
        int x, y;
        QRgb colour;
    };
    // For each corner, two probes are the outermost pixels of the mark and two lie just outside
    // it. The blue mark, 30 wide on a picture 100 wide, covers columns 70 to 99, so column 69 must
    // still be white.
    const Probe probes[] = {
        {0, 0, red},     {9, 19, red},   {10, 0, white},  {0, 20, white},  // top left 10 x 20
        {70, 0, blue},   {99, 9, blue},  {69, 0, white},  {99, 10, white}, // top right 30 x 10
        {0, 70, blue},   {29, 79, blue}, {30, 79, white}, {0, 69, white},  // bottom left 30 x 10
        {90, 60, red},   {99, 79, red},  {89, 79, white}, {99, 59, white}, // bottom right 10 x 20
        {50, 40, white},
    };
    for (const Probe &probe : probes)
        QVERIFY2(at(p, probe.x, probe.y) == probe.colour,
                 qPrintable(QStringLiteral("%1,%2").arg(probe.x).arg(probe.y)));
    QCOMPARE(at(area.baseImage(), 0, 0), white); // the base stays unmarked

    // An empty name clears that corner. The marks are drawn again from the unmarked base, which is
    // why the old red one vanishes while the bottom right one is still there.
    area.setCornerMark(Corner::TopLeft, QString());
    QVERIFY(area.applyCornerMarks());
    QCOMPARE(at(area.picture(), 0, 0), white); // no mark left behind
    QCOMPARE(at(area.picture(), 99, 79), red);
}

// The picture is 50 x 40. A mark of exactly that size is allowed, and one pixel more in either
// direction is too much.
void TestImageTools::cornerMarkSizeLimit_data() {
    QTest::addColumn<QSize>("mark");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("exact size") << QSize(50, 40) << true;
    QTest::newRow("one wider") << QSize(51, 40) << false;
    QTest::newRow("one taller") << QSize(50, 41) << false;
}

// Marks are all or nothing. The small mark is green, so a run that stopped halfway would leave
// green at (0, 0), which neither expected colour allows.
void TestImageTools::cornerMarkSizeLimit() {
    QFETCH(QSize, mark);
    QFETCH(bool, drawn);
    TestWorkspace ws;
    QVERIFY(saveImage(ws, QStringLiteral("img/small.png"), flat(5, 5, 0xff00ff00)));
    QVERIFY(saveImage(ws, QStringLiteral("img/big.png"), flat(mark.width(), mark.height(), 0xffff0000)));
    ImageWorkArea area(ws.path());
    area.paste(flat(50, 40, 0xffffffff));
    // The first mark fits; a later one that does not cancels all of them.
    area.setCornerMark(Corner::TopLeft, QStringLiteral("small.png"));
    area.setCornerMark(Corner::BottomRight, QStringLiteral("big.png"));
    QString error;
    // A mark that is too large gives false with an empty error, unlike an unreadable mark, which
    // gives false with a message. A caller has to tell the two apart by the text.
    QCOMPARE(area.applyCornerMarks(&error), drawn);
    QVERIFY(error.isEmpty()); // too large is not an error message
    // Drawn, the full-size mark covers the small one too; cancelled, neither is there.
    QCOMPARE(at(area.picture(), 0, 0), drawn ? 0xffff0000 : 0xffffffff);
    QCOMPARE(at(area.picture(), 49, 39), drawn ? 0xffff0000 : 0xffffffff);
}

// Applies a good mark first, then adds a broken one. The second call must fail, name the broken
// file and leave the red mark from the first call on show.
void TestImageTools::unreadableMarkKeepsPicture() {
    TestWorkspace ws;
    QVERIFY(ws.write(QStringLiteral("img/broken.png"), QByteArray("\x89PNG not really", 15)));
    QVERIFY(saveImage(ws, QStringLiteral("img/red.png"), flat(4, 4, 0xffff0000)));
    ImageWorkArea area(ws.path());
    QVERIFY(!area.applyCornerMarks()); // empty work area
    area.paste(flat(20, 20, 0xffffffff));
    area.setCornerMark(Corner::TopLeft, QStringLiteral("red.png"));
    QVERIFY(area.applyCornerMarks());
    area.setCornerMark(Corner::BottomRight, QStringLiteral("broken.png"));
    QString error;
    QVERIFY(!area.applyCornerMarks(&error));
    QVERIFY(error.contains(QStringLiteral("broken.png")));
    QCOMPARE(at(area.picture(), 0, 0), 0xffff0000u); // what it showed before
}

// The length 10 is given explicitly because the bytes contain a zero, where a plain string would
// end.
void TestImageTools::showFileKeepsPictureOnBadInput_data() {
    QTest::addColumn<QByteArray>("bytes"); // empty: no file at all
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not an image") << QByteArray("hello");
    QTest::newRow("cut jpeg") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
}

// A failed showFile() must keep the target size as well as the picture: the width 15 entered
// before is still there. The message tells a missing file from one that exists but cannot be
// decoded.
void TestImageTools::showFileKeepsPictureOnBadInput() {
    QFETCH(QByteArray, bytes);
    TestWorkspace ws;
    if (!bytes.isEmpty())
        QVERIFY(ws.write(QStringLiteral("x.jpg"), bytes));
    ImageWorkArea area(ws.path());
    area.paste(quadrants(30, 20));
    area.setKeepProportion(false);
    area.enterWidth(QStringLiteral("15"));
    QString error;
    QVERIFY(!area.showFile(ws.file(QStringLiteral("x.jpg")), &error));
    QVERIFY(error.contains(QStringLiteral("x.jpg")));
    QVERIFY(error.contains(bytes.isEmpty() ? QStringLiteral("找不到") : QStringLiteral("无法读取")));
    QCOMPARE(area.picture(), quadrants(30, 20));
    QCOMPARE(area.targetSize(), QSize(15, 20));
}

// PNG keeps the alpha channel, so the file really holds transparent pixels. Their colour value is
// black, so merely dropping the alpha would give black at (0, 0); white shows that the image was
// laid on a white ground.
void TestImageTools::transparencyShowsWhite() {
    TestWorkspace ws;
    QImage image = flat(6, 4, 0x00000000);
    image.setPixel(1, 1, 0xff0000ff);
    QVERIFY(saveImage(ws, QStringLiteral("t.png"), image));
    ImageWorkArea area(ws.path());
    QVERIFY(area.showFile(ws.file(QStringLiteral("t.png"))));
    QCOMPARE(area.picture().size(), QSize(6, 4));
    QCOMPARE(area.targetSize(), QSize(6, 4));
    QCOMPARE(at(area.picture(), 0, 0), 0xffffffffu);
    QCOMPARE(at(area.picture(), 1, 1), 0xff0000ffu);
}

void TestImageTools::contentDecidesTheFormat() {
    // Pictures saved from web pages often carry the wrong extension.
    TestWorkspace ws;
    QVERIFY(ws.write(QStringLiteral("p.jpg"), QByteArray()));
    // The explicit "png" overrides the extension, giving PNG content under a .jpg name.
    QVERIFY(quadrants(8, 6).save(ws.file(QStringLiteral("p.jpg")), "png"));
    ImageWorkArea area(ws.path());
    QString error;
    QVERIFY2(area.showFile(ws.file(QStringLiteral("p.jpg")), &error), qPrintable(error));
    QCOMPARE(area.picture(), quadrants(8, 6));
}

// A 1024 x 1024 picture at 4 bytes per pixel needs 4 MB, above the limit of 2 MB set here. The
// read must fail with a message that states the picture's dimensions.
void TestImageTools::pictureAboveReaderLimitSaysSo() {
    TestWorkspace ws;
    QVERIFY(saveImage(ws, QStringLiteral("big.png"), flat(1024, 1024, 0xff000000))); // 4 MB decoded
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(2);
    QString error;
    const QImage image = readImageFile(ws.file(QStringLiteral("big.png")), &error);
    // Restored before the checks, because a failing QVERIFY returns at once and would leave the
    // low limit in force for the tests after this one.
    QImageReader::setAllocationLimit(limit);
    QVERIFY(image.isNull());
    QVERIFY2(error.contains(QStringLiteral("1024×1024")), qPrintable(error));
}

// The colours of a 100 x 80 picture change at (50, 40). With the cut starting at (40, 30) that
// point moves to (10, 10), so the probes around it show an offset of even one pixel. The cut also
// becomes the new base and target size.
void TestImageTools::cropCutsTheRectangle() {
    ImageWorkArea area(QDir::tempPath());
    area.paste(quadrants(100, 80));
    QVERIFY(area.crop(QRect(40, 30, 30, 20)));
    const QImage &p = area.picture();
    QCOMPARE(p.size(), QSize(30, 20));
    QCOMPARE(area.targetSize(), QSize(30, 20));
    QCOMPARE(area.baseImage(), p);
    QCOMPARE(at(p, 0, 0), 0xffff0000u);   // (40, 30)
    QCOMPARE(at(p, 9, 9), 0xffff0000u);   // (49, 39)
    QCOMPARE(at(p, 10, 9), 0xff0000ffu);  // (50, 39)
    QCOMPARE(at(p, 9, 10), 0xff00ff00u);  // (49, 40)
    QCOMPARE(at(p, 29, 19), 0xffffff00u); // (69, 49)

    // The picture is now 30 x 20, so only 10 x 10 pixels of this rectangle lie inside it. The size
    // asked for is kept and the rest is white.
    QVERIFY(area.crop(QRect(20, 10, 20, 20))); // runs past the picture's edge
    QCOMPARE(at(area.picture(), 9, 9), 0xffffff00u);
    QCOMPARE(at(area.picture(), 10, 10), 0xffffffffu);
    QVERIFY(!area.crop(QRect(0, 0, 0, 5)));
}

// An answer is "copy:" followed by left, top, width and height. A wrong count, text that is not
// numeric, a width of 0 or another prefix is refused.
void TestImageTools::cropAddress_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QRect>("rect"); // null: refused
    QTest::newRow("page answer") << "copy:10,20,30,40" << QRect(10, 20, 30, 40);
    QTest::newRow("too few") << "copy:1,2,3" << QRect();
    QTest::newRow("not numbers") << "copy:a,b,c,d" << QRect();
    QTest::newRow("empty size") << "copy:0,0,0,5" << QRect();
    QTest::newRow("other address") << "http://x/1,2,3,4" << QRect();
}

void TestImageTools::cropAddress() {
    QFETCH(QString, address);
    QFETCH(QRect, rect);
    // A refusal returns no value, which becomes the null rectangle the rows use for it.
    QCOMPARE(ImageWorkArea::parseCropAddress(address).value_or(QRect()), rect);
}

void TestImageTools::saveWritesNamedImage_data() {
    QTest::addColumn<ImageFormat>("format");
    QTest::addColumn<QString>("extension");
    QTest::newRow("jpg") << ImageFormat::Jpeg << ".jpg";
    QTest::newRow("png") << ImageFormat::Png << ".png";
}

// The saved file must hold what is on show, marks included, under a name made of item number,
// stamp and extension. The returned entry is that name plus a size, in the form the image list
// uses.
void TestImageTools::saveWritesNamedImage() {
    QFETCH(ImageFormat, format);
    QFETCH(QString, extension);
    TestWorkspace ws;
    QVERIFY(saveImage(ws, QStringLiteral("img/mark.png"), flat(8, 8, 0xff000000)));
    const QString folder = ws.file(QStringLiteral("data/1A2B3C4D"));
    QVERIFY(QDir().mkpath(folder));
    ImageWorkArea area(ws.path());
    area.paste(quadrants(64, 48));
    area.setCornerMark(Corner::BottomRight, QStringLiteral("mark.png"));
    QVERIFY(area.applyCornerMarks());

    QString error;
    const QString entry = area.save(folder, kItem, format, {}, {}, &error);
    QVERIFY2(!entry.isEmpty(), qPrintable(error));
    const QString name = entry.section(u'/', 0, 0);
    QVERIFY(
        QRegularExpression(QStringLiteral("^1A2B3C4D\\d{10}\\") + extension + u'$').match(name).hasMatch());
    QCOMPARE(filesIn(folder), QStringList{name}); // no temporary file left
    const QFileInfo info(folder + u'/' + name);
    // The size is in whole kilobytes plus one, so it is never 0: 1000 bytes give 1 and 2048 bytes
    // give 3.
    QCOMPARE(entry, name + u'/' + QString::number(info.size() / 1024 + 1));

    const QImage saved(info.filePath());
    QCOMPARE(saved.size(), QSize(64, 48));
    // JPEG is lossy and needs some room; PNG must match exactly.
    const int tolerance = format == ImageFormat::Jpeg ? 8 : 0;
    QVERIFY(near(at(saved, 10, 10), 0xffff0000, tolerance));
    QVERIFY(near(at(saved, 50, 10), 0xff0000ff, tolerance));
    // The 8 x 8 mark on a 64 x 48 picture starts at (56, 40), so (60, 44) is inside it and (50,
    // 36), checked next, is outside.
    QVERIFY(near(at(saved, 60, 44), 0xff000000, tolerance)); // the mark is saved
    QVERIFY(near(at(saved, 50, 36), 0xffffff00, tolerance));
    QCOMPARE(at(area.baseImage(), 60, 44), 0xffffff00u);
    if (format == ImageFormat::Jpeg) {
        QImageReader reader(info.filePath());
        QCOMPARE(reader.format(), QByteArray("jpeg"));
    }
}

// The overlay joins the picture only in the saved file. Until an image is chosen, forSave() is
// null even though the overlay is visible, and it is null again after remove().
void TestImageTools::saveDrawsOnlyAShownOverlayPicture() {
    TestWorkspace ws;
    const QString folder = ws.file(QStringLiteral("data/1A2B3C4D"));
    QVERIFY(QDir().mkpath(folder));
    ImageWorkArea area(ws.path());
    area.paste(flat(40, 40, 0xffffffff));
    ImageOverlay overlay;
    overlay.place(QPoint(5, 6));
    QVERIFY(overlay.forSave().isNull()); // the white square is no picture
    QVERIFY(overlay.choose(flat(10, 10, 0xff00ff00)));
    const QString shown = area.save(folder, kItem, ImageFormat::Png, overlay.forSave(), overlay.pos());
    QVERIFY(!shown.isEmpty());
    const QImage withOverlay(folder + u'/' + shown.section(u'/', 0, 0));
    // A 10 x 10 overlay at (5, 6) covers columns 5 to 14 and rows 6 to 15. The first and last
    // covered pixels are checked, then their neighbours to the right and left. The work area's own
    // picture stays white.
    QCOMPARE(at(withOverlay, 5, 6), 0xff00ff00u);
    QCOMPARE(at(withOverlay, 14, 15), 0xff00ff00u);
    QCOMPARE(at(withOverlay, 15, 15), 0xffffffffu);
    QCOMPARE(at(withOverlay, 4, 6), 0xffffffffu);
    QCOMPARE(at(area.picture(), 5, 6), 0xffffffffu);

    overlay.remove();
    QVERIFY(overlay.forSave().isNull());
}

// save() does not create the product folder. It returns an empty string for an empty work area as
// well as for a missing folder, and in neither case does anything appear on disk.
void TestImageTools::saveIntoMissingFolderLeavesNothing() {
    TestWorkspace ws;
    ImageWorkArea area(ws.path());
    QVERIFY(area.save(ws.file(QStringLiteral("data/1A2B3C4D")), kItem, ImageFormat::Png).isEmpty()); // empty
    area.paste(flat(4, 4, 0xffffffff));
    QString error;
    QVERIFY(area.save(ws.file(QStringLiteral("data/1A2B3C4D")), kItem, ImageFormat::Jpeg, {}, {}, &error)
                .isEmpty());
    QVERIFY(error.contains(QStringLiteral("无法保存图片")));
    QVERIFY(!ws.exists(QStringLiteral("data")));
}

// Names carry a stamp in whole seconds, so a second save in the same second would hit an existing
// name. Taking the next two seconds as well makes the clash happen even if the clock ticks on
// before save() runs. The new picture must get a free name of the same pattern.
void TestImageTools::saveInTheSameSecondKeepsTheEarlierPicture() {
    TestWorkspace ws;
    QVERIFY(ws.mkdir(QStringLiteral("data/1A2B3C4D")));
    const QString folder = ws.file(QStringLiteral("data/1A2B3C4D"));
    // Pictures saved a moment ago, under this second's name and the next two.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList earlier;
    for (int s = 0; s < 3; ++s) {
        earlier.append(kItem + shortStamp(now.addSecs(s)) + QStringLiteral(".png"));
        QVERIFY(ws.write(QStringLiteral("data/1A2B3C4D/") + earlier.last(), "earlier"));
    }
    ImageWorkArea area(ws.path());
    area.paste(flat(4, 4, 0xffffffff));
    const QString name = area.save(folder, kItem, ImageFormat::Png).section(u'/', 0, 0);
    QVERIFY(QRegularExpression(QStringLiteral("^1A2B3C4D\\d{10}\\.png$")).match(name).hasMatch());
    QVERIFY(!earlier.contains(name));
    for (const QString &e : earlier)
        QCOMPARE(ws.read(QStringLiteral("data/1A2B3C4D/") + e), QByteArray("earlier"));
    QCOMPARE(QImage(folder + u'/' + name).size(), QSize(4, 4));
}

// Each step changes the size by a twentieth of the original, and negative steps enlarge it. For 40
// x 20, step 1 gives 40 * 19 / 20 = 38 by 19, and -20 doubles it. Steps stop at -20 and 20. Step
// 11 would give a height of 9, which is not shown: the step counts on while the size stays at 20 x
// 10.
void TestImageTools::overlayZoom_data() {
    QTest::addColumn<int>("turns"); // wheel turns; negative toward the user
    QTest::addColumn<int>("step");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("twice at -20") << -20 << -20 << QSize(80, 40);
    QTest::newRow("kept at -20") << -25 << -20 << QSize(80, 40);
    QTest::newRow("one step") << 1 << 1 << QSize(38, 19);
    QTest::newRow("half") << 10 << 10 << QSize(20, 10);
    QTest::newRow("9 not shown, step kept") << 11 << 11 << QSize(20, 10);
    QTest::newRow("to the end") << 30 << 20 << QSize(20, 10);
}

void TestImageTools::overlayZoom() {
    QFETCH(int, turns);
    QFETCH(int, step);
    QFETCH(QSize, shown);
    ImageOverlay overlay;
    overlay.place(QPoint(0, 0));
    QVERIFY(overlay.choose(quadrants(40, 20)));
    for (int i = 0; i < qAbs(turns); ++i)
        overlay.wheel(turns < 0 ? -120 : 120);
    QCOMPARE(overlay.zoomStep(), step);
    QCOMPARE(overlay.size(), shown);
    QCOMPARE(overlay.displayed().size(), shown);
    QVERIFY(near(at(overlay.displayed(), 1, 1), 0xffff0000)); // scaled, not cropped
    QVERIFY(near(at(overlay.displayed(), shown.width() - 2, shown.height() - 2), 0xffffff00));
}

// The wheel works only with a picture chosen and the pointer over the overlay, and a refused turn
// leaves the step at 0. After that, one step takes 20 x 20 to 20 * 21 / 20 = 21. place() already
// counts the pointer as over the overlay; leave() and enter() change that.
void TestImageTools::overlayNeedsPointerAndPicture() {
    ImageOverlay overlay;
    overlay.place(QPoint(3, 4));
    QCOMPARE(overlay.size(), QSize(80, 80));
    QVERIFY(overlay.isVisible() && overlay.pointerOver() && !overlay.hasImage());
    QVERIFY(!overlay.wheel(-120)); // no picture yet
    QVERIFY(overlay.choose(flat(20, 20, 0xff000000)));
    overlay.leave();
    QVERIFY(!overlay.wheel(-120));
    QCOMPARE(overlay.zoomStep(), 0);
    overlay.enter();
    QVERIFY(overlay.wheel(-120));
    QCOMPARE(overlay.size(), QSize(21, 21));
    overlay.reset();
    QVERIFY(!overlay.isVisible() && !overlay.hasImage() && overlay.zoomStep() == 0);
    QString error;
    // After reset(), a file that cannot be read must give a message and leave the overlay without
    // a picture.
    QVERIFY(!overlay.choose(QStringLiteral("/nonexistent/o.png"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!overlay.hasImage());
}

// Movement counts from the point of the press, not from move to move. From (100, 100) to (110, 90)
// is (10, -10), which takes the overlay from (10, 10) to (20, 0). Adding up both moves as full
// distances would give (25, -2) instead.
void TestImageTools::overlayDrag() {
    ImageOverlay overlay;
    overlay.place(QPoint(10, 10));
    QVERIFY(!overlay.move(QPoint(500, 500))); // no button held
    overlay.press(QPoint(100, 100));
    QVERIFY(overlay.move(QPoint(105, 98)));
    QVERIFY(overlay.move(QPoint(110, 90)));
    overlay.release();
    QVERIFY(!overlay.move(QPoint(0, 0)));
    QCOMPARE(overlay.pos(), QPoint(20, 0));
}

// The pointer's distance from the press is multiplied by 800 / 800 or 600 / 300 and subtracted
// from the scroll position. Across, 70 - 60 = 10 gives 50 - 10 = 40; down, 30 - 40 = -10 with
// factor 2 gives 50 + 20 = 70. The last argument picks the horizontal or vertical part of the
// press point. A range of 0 returns the position unchanged, as there is nothing to divide by.
void TestImageTools::panScrollsAgainstThePointer() {
    WorkAreaPan pan;
    QCOMPARE(pan.scrolled(50, 800, 800, 70, true), 50); // not pressed
    pan.press(QPoint(60, 40));
    QCOMPARE(pan.scrolled(50, 800, 800, 70, true), 40);
    QCOMPARE(pan.scrolled(50, 600, 300, 30, false), 70); // extent div range = 2
    QCOMPARE(pan.scrolled(50, 600, 0, 30, false), 50);
    pan.release();
    QCOMPARE(pan.scrolled(50, 800, 800, 0, true), 50);
}

// Only the text after the last dot counts as the extension, so "a.b.png" gives ".png"; ".jpeg" is
// shortened to ".jpg".
void TestImageTools::loadCopiesUnderTheNamingRule_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("extension");
    QTest::newRow("gif") << "pic.gif"
                         << ".gif";
    QTest::newRow("png") << "a.b.png"
                         << ".png";
    QTest::newRow("jpeg") << "photo.jpeg"
                          << ".jpg";
}

// Copying neither decodes nor checks the content, so plain text passes as a picture and must
// arrive byte for byte. The listing at the end shows that nothing but the named copy was left in
// the folder.
void TestImageTools::loadCopiesUnderTheNamingRule() {
    QFETCH(QString, source);
    QFETCH(QString, extension);
    TestWorkspace ws;
    const QByteArray bytes("any bytes: the copy is not decoded");
    QVERIFY(ws.write(QStringLiteral("elsewhere/") + source, bytes));
    QVERIFY(ws.mkdir(QStringLiteral("data/1A2B3C4D")));
    const QString folder = ws.file(QStringLiteral("data/1A2B3C4D"));
    const QString name = copyImageIntoFolder(ws.file(QStringLiteral("elsewhere/") + source), folder, kItem);
    QVERIFY(
        QRegularExpression(QStringLiteral("^1A2B3C4D\\d{10}\\") + extension + u'$').match(name).hasMatch());
    QCOMPARE(ws.read(QStringLiteral("data/1A2B3C4D/") + name), bytes);
    QCOMPARE(filesIn(folder), QStringList{name});
}

// The target folder exists here, so the failure comes from the source alone. The result is empty,
// the message names the source, and no empty file stays behind.
void TestImageTools::loadOfMissingFileFails() {
    TestWorkspace ws;
    QVERIFY(ws.mkdir(QStringLiteral("data/1A2B3C4D")));
    QString error;
    QVERIFY(copyImageIntoFolder(ws.file(QStringLiteral("gone.png")), ws.file(QStringLiteral("data/1A2B3C4D")),
                                kItem, &error)
                .isEmpty());
    QVERIFY(error.contains(QStringLiteral("gone.png")));
    QVERIFY(filesIn(ws.file(QStringLiteral("data/1A2B3C4D"))).isEmpty());
}

// The extension may stand anywhere in the name, so "e.png.bak" is listed. GIF files, other files
// and a folder called f.png are not. The names are sorted first because the order is not part of
// what is tested.
void TestImageTools::decorationNames() {
    TestWorkspace ws;
    for (const char *name : {"a.jpg", "b.png", "c.bmp", "d.gif", "notes.txt", "e.png.bak"})
        QVERIFY(ws.write(QStringLiteral("img/") + QLatin1String(name), "x"));
    QVERIFY(ws.mkdir(QStringLiteral("img/f.png")));
    QStringList names = decorationImageNames(ws.path());
    names.sort();
    QCOMPARE(names, QStringList({"a.jpg", "b.png", "c.bmp", "e.png.bak"}));
}

// Goes through the three outcomes in turn: no picture, no temp folder, success. The folder is not
// created by writeCropFile(), so it must exist before the call, and the file name in it is fixed.
void TestImageTools::cropFileIsTheBmpPicture() {
    TestWorkspace ws;
    ImageWorkArea area(ws.path());
    QString error;
    QVERIFY(area.writeCropFile(&error).isEmpty());
    area.paste(quadrants(30, 20));
    QVERIFY(area.writeCropFile(&error).isEmpty()); // no temp folder
    QVERIFY(!error.isEmpty());
    QVERIFY(ws.mkdir(QStringLiteral("temp")));
    const QString path = area.writeCropFile();
    QCOMPARE(path, ws.file(QStringLiteral("temp/tmp.bmp")));
    QCOMPARE(QImageReader(path).format(), QByteArray("bmp"));
    // Converted first because comparing two QImages also takes their pixel format into account,
    // and a BMP may be loaded in another one.
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32), area.picture());
}

// QImage works without a GUI application, so these tests also run with no display.
QTEST_GUILESS_MAIN(TestImageTools)
#include "tst_imagetools.moc"
