// The floating copy bar steps through the product list and copies its fields; the floating reference
// freezes a fake screen and cuts a piece of it.

#include "pages/ui/copybar.h"
#include "pages/ui/floatingreference.h"
#include "shop/shopmodel.h"
#include "support/fakeplatform.h"
#include "support/namedchild.h"
#include "support/workspace.h"

#include <QEnterEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

// Each test builds its own fake platform and one window on it, drives the window by clicks, direct
// calls or hand-made events, and then reads the outcome from the window and from the fakes'
// clipboard and screen. No state passes from one test to the next, so they can run in any order.
// The copy bar tests share a small item model, and the reference tests share a patterned image as
// the screen content. Fakes must be filled before the window is shown, since showing it is what
// takes the picture.
class TestFloatingWindows : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls a slot ending in _data first, then runs the slot of the same name once per
    // row. The names must stay paired; the helpers sit outside the slots section so that they are
    // not run as tests.
    void copyBarSteps_data();
    void copyBarSteps();
    void copyBarCopiesFields();
    void copyBarRendersOnlyFullItemNumbers();
    void referenceCuts_data();
    void referenceCuts();
    void referenceKeepsOutOfTheWay();

private:
    // Three products and the summary row, as the product grid lists them.
    static std::unique_ptr<QStandardItemModel> productList();
    static QImage screenImage();
};

// The summary row has an empty item number and the count "3" in the name column, so the last
// product is row 2. The caller owns the model and passes the bar a plain pointer, so it declares
// the list before the bar and the list is destroyed last.
std::unique_ptr<QStandardItemModel> TestFloatingWindows::productList() {
    auto m = std::make_unique<QStandardItemModel>(0, 4);
    const QList<QStringList> rows = {{"1A2B3C4D", "茶杯", "9.9", "http://shop/1"},
                                     {"ABC", "茶壶", "29", "http://shop/2"},
                                     {"5E6F7A8B", "茶盘", "59", "http://shop/3"},
                                     {"", "3", "", ""}};
    for (const QStringList &r : rows) {
        QList<QStandardItem *> items;
        for (const QString &t : r)
            items << new QStandardItem(t);
        // The model takes ownership of the items here.
        m->appendRow(items);
    }
    return m;
}

// Neighbouring pixels differ in both directions, so a cut that is off by a pixel no longer equals
// the expected piece. The pattern repeats every 256 pixels.
QImage TestFloatingWindows::screenImage() {
    QImage image(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    return image;
}

void TestFloatingWindows::copyBarSteps_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("expected");
    QTest::newRow("up from the second") << 1 << true << 0;
    QTest::newRow("up on the first does nothing") << 0 << true << 0;
    QTest::newRow("down from the first") << 0 << false << 1;
    // Row 3 exists but is the summary, so stepping has to stop at row 2.
    QTest::newRow("down on the last does nothing") << 2 << false << 2;
}

void TestFloatingWindows::copyBarSteps() {
    QFETCH(int, start);
    QFETCH(bool, up);
    QFETCH(int, expected);
    FakePlatform fake = makeFakePlatform();
    auto list = productList();
    TForm7 bar(fake.bundle);
    bar.setProductList(list.get());
    QList<int> rowsShown;
    // Connected before the first row is shown, so that row can be recorded too. Where the button
    // does nothing there may be no later signal, and last() must not be called on an empty list.
    connect(&bar, &TForm7::currentRowChanged, this, [&](int r) { rowsShown << r; });
    bar.showForRow(start);
    // The bar sits in the top right corner of the screen.
    QCOMPARE(bar.pos(), QPoint(fake.screen->screenSize.width() - bar.width(), 0));
    (up ? uniqueChild<QPushButton>(&bar, "upButton") : uniqueChild<QPushButton>(&bar, "downButton"))->click();
    QCOMPARE(bar.row(), expected);
    QCOMPARE(rowsShown.last(), expected);
    QCOMPARE(uniqueChild<QLineEdit>(&bar, "Edit1")->text(), list->item(expected, 0)->text());
    QCOMPARE(uniqueChild<QLineEdit>(&bar, "Edit2")->text(), list->item(expected, 1)->text());
    QCOMPARE(uniqueChild<QLineEdit>(&bar, "Edit3")->text(), list->item(expected, 2)->text());
}

void TestFloatingWindows::copyBarCopiesFields() {
    FakePlatform fake = makeFakePlatform();
    auto list = productList();
    TForm7 bar(fake.bundle);
    bar.setProductList(list.get());
    bar.showForRow(1);
    uniqueChild<QPushButton>(&bar, "itemButton")->click();
    QCOMPARE(fake.clipboard->textValue, QStringLiteral("ABC"));
    uniqueChild<QPushButton>(&bar, "nameButton")->click();
    QCOMPARE(fake.clipboard->textValue, QStringLiteral("茶壶"));
    uniqueChild<QPushButton>(&bar, "webButton")->click();
    QCOMPARE(fake.clipboard->textValue, QStringLiteral("http://shop/2"));
    QVERIFY(bar.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(bar.windowFlags() & Qt::WindowStaysOnTopHint);
}

void TestFloatingWindows::copyBarRendersOnlyFullItemNumbers() {
    TestWorkspace ws;
    ws.write(QStringLiteral("data/5E6F7A8B/0.txt"), "CSV\r\n<p>teapot tray</p>\r\n");
    ShopModel shop(ws.path());
    FakePlatform fake = makeFakePlatform();
    auto list = productList();
    TForm7 bar(fake.bundle, &shop);
    bar.setProductList(list.get());
    // A marker value: any write to the clipboard replaces it, so an unchanged marker proves that
    // nothing was copied.
    fake.clipboard->textValue = QStringLiteral("before");
    bar.showForRow(1); // "ABC": not an item number
    QCOMPARE(fake.clipboard->textValue, QStringLiteral("before"));
    bar.downClick(); // 5E6F7A8B
    QVERIFY(fake.clipboard->textValue != QLatin1String("before"));
}

// The cut is release minus press: (300, 250) - (100, 100) gives 200 by 150. 60 by 60 is kept while
// a width of 59 closes the window, even at a height of 190. Dragging up and left gives negative
// differences and closes it as well.
void TestFloatingWindows::referenceCuts_data() {
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<QSize>("cut"); // empty: the window closes
    QTest::newRow("a piece") << QPoint(100, 100) << QPoint(300, 250) << QSize(200, 150);
    QTest::newRow("60 by 60") << QPoint(10, 10) << QPoint(70, 70) << QSize(60, 60);
    QTest::newRow("59 wide") << QPoint(10, 10) << QPoint(69, 200) << QSize();
    QTest::newRow("no move") << QPoint(10, 10) << QPoint(10, 10) << QSize();
    QTest::newRow("up and left") << QPoint(300, 300) << QPoint(100, 100) << QSize();
}

void TestFloatingWindows::referenceCuts() {
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(QSize, cut);
    FakePlatform fake = makeFakePlatform();
    fake.screen->image = screenImage();
    fake.screen->screenSize = QSize(800, 600);
    TForm6 form(fake.bundle);
    form.show();
    QCOMPARE(fake.screen->grabs, 1);
    QCOMPARE(form.picture().size(), QSize(800, 600));
    QCOMPARE(form.geometry(), QRect(0, 0, 800, 600));
    QTest::mousePress(&form, Qt::LeftButton, {}, press);
    QTest::mouseMove(&form, release);
    // QTest::mouseMove takes no button argument, so this event states that the left button is held
    // during the drag.
    QMouseEvent move(QEvent::MouseMove, release, form.mapToGlobal(release), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&form, &move);
    QTest::mouseRelease(&form, Qt::LeftButton, {}, release);
    if (cut.isEmpty()) {
        QVERIFY(!form.isVisible());
        return;
    }
    QVERIFY(form.isVisible());
    QCOMPARE(form.picture(), screenImage().copy(QRect(press, cut)));
    // The cut piece moves to the top right corner: 200 wide on an 800 wide screen puts it at x =
    // 600.
    QCOMPARE(form.geometry(), QRect(QPoint(800 - cut.width(), 0), cut));
}

void TestFloatingWindows::referenceKeepsOutOfTheWay() {
    FakePlatform fake = makeFakePlatform();
    fake.screen->image = screenImage();
    fake.screen->screenSize = QSize(800, 600);
    TForm6 form(fake.bundle);
    form.show();
    QTest::mousePress(&form, Qt::LeftButton, {}, QPoint(1, 1));
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 80), form.mapToGlobal(QPointF(100, 80)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(&form, &move);
    QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(100, 80));
    // From (1, 1) to (100, 80) the piece is 99 wide, and 800 - 99 = 701.
    QCOMPARE(form.pos(), QPoint(701, 0));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(705, 5));
    QApplication::sendEvent(&form, &enter);
    QCOMPARE(form.pos(), QPoint(0, 0));
    // The same event sent again moves the window back, so the side it goes to depends on where it
    // stands and not on the pointer position in the event.
    QApplication::sendEvent(&form, &enter);
    QCOMPARE(form.pos(), QPoint(701, 0));
    // Right button closes.
    QTest::mouseClick(&form, Qt::RightButton, {}, QPoint(5, 5));
    QVERIFY(!form.isVisible());
}

// The class is declared in a .cpp file, so its moc output has to be included after it, or the
// meta-object code would be missing at link time.
QTEST_MAIN(TestFloatingWindows)
#include "tst_floatingwindows.moc"
