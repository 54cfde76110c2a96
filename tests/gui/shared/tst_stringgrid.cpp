/*
 * Checks a grid whose row and column numbers count data cells from zero, with the header captions
 * addressed separately. Three tests build the same small grid through one helper and drive it by
 * its own calls, by mouse events and with a replaced model; the fourth works on the text model
 * alone under Qt's model checker. The grid starts with a text model of its own, and once another
 * model is set, text writes and row changes made through the grid have no effect. Clicks, moves
 * and the current cell are all reported in the same data coordinates.
 */
#include "shared/ui/stringgrid.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

class TestStringGrid : public QObject {
    Q_OBJECT

private slots:
    void rowsStartUnderTheHeader();
    void clicksAndCurrentSpeakDataRows();
    void ownModelIsAddressedTheSameWay();
    void textModelKeepsModelRules();
};

// Starts with two columns and one data row; the header is not counted among the rows.
static StringGrid *makeGrid(QWidget *parent) {
    auto *grid = new StringGrid(parent, QStringLiteral("StringGrid9"), QRect(0, 0, 300, 200), 2, 1);
    grid->setHeaders({QStringLiteral("货号"), QStringLiteral("价格")});
    return grid;
}

void TestStringGrid::rowsStartUnderTheHeader() {
    QWidget window;
    StringGrid *grid = makeGrid(&window);
    QCOMPARE(grid->rows(), 1);
    grid->setText(0, 0, QStringLiteral("AAAA0001"));
    // Writing to row 2 of a one-row grid makes it grow to three rows.
    grid->setText(2, 1, QStringLiteral("12"));
    QCOMPARE(grid->rows(), 3);
    QCOMPARE(grid->text(0, 0), QStringLiteral("AAAA0001"));
    QCOMPARE(grid->text(2, 1), QStringLiteral("12"));
    QCOMPARE(grid->textModel()->text(0, 0), QStringLiteral("AAAA0001"));
    QCOMPARE(grid->caption(1), QStringLiteral("价格"));
    // Nothing outside the data rows reads a caption or writes anywhere.
    QCOMPARE(grid->text(-1, 0), QString());
    QCOMPARE(grid->text(3, 0), QString());
    // Row -1 is where the header would be if it were counted, so the caption is read again to show
    // that it was not overwritten.
    grid->setText(-1, 0, QStringLiteral("x"));
    QCOMPARE(grid->caption(0), QStringLiteral("货号"));
    QCOMPARE(grid->rows(), 3);
    // Shrinking from three rows to one drops rows from the end, so the first keeps its text.
    grid->setRows(1);
    QCOMPARE(grid->rows(), 1);
    QCOMPARE(grid->text(0, 0), QStringLiteral("AAAA0001"));
}

void TestStringGrid::clicksAndCurrentSpeakDataRows() {
    QWidget window;
    window.resize(320, 220);
    StringGrid *grid = makeGrid(&window);
    grid->setRows(3);
    window.show();
    // Cell positions and mouse events need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicked(grid, &StringGrid::clickedCell);
    QSignalSpy doubled(grid, &StringGrid::doubleClickedCell);
    QSignalSpy moved(grid, &StringGrid::currentMoved);

    // The click goes to the viewport, because cellArea gives its rectangle in viewport
    // coordinates.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellArea(1, 1).center());
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.at(0), (QVariantList{1, 1}));
    QCOMPARE(moved.last(), (QVariantList{1, 1}));
    QCOMPARE(grid->current().row, 1);
    QCOMPARE(grid->current().column, 1);

    // Press and release, then the double-click itself, as a real one arrives.
    const QPoint first = grid->cellArea(0, 0).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, first);
    QCOMPARE(doubled.size(), 1);
    QCOMPARE(doubled.at(0), (QVariantList{0, 0}));

    grid->setCurrent(2, 0);
    QCOMPARE(moved.last(), (QVariantList{2, 0}));
    // Clearing the current cell is reported as a move too, with -1 for both row and column.
    grid->setCurrent(-1, -1);
    QCOMPARE(moved.last(), (QVariantList{-1, -1}));
    QCOMPARE(grid->current().row, -1);
    QCOMPARE(grid->current().column, -1);
}

void TestStringGrid::ownModelIsAddressedTheSameWay() {
    QWidget window;
    StringGrid *grid = makeGrid(&window);
    // Set before the model is exchanged, to show that column widths survive the exchange.
    grid->setColWidth(1, 77);
    QStandardItemModel own(2, 2);
    own.setHorizontalHeaderLabels({QStringLiteral("A"), QStringLiteral("B")});
    own.setItem(1, 1, new QStandardItem(QStringLiteral("b1")));
    grid->setGridModel(&own);
    QCOMPARE(grid->textModel(), nullptr);
    QCOMPARE(grid->colWidth(1), 77);
    QCOMPARE(grid->rows(), 2);
    QCOMPARE(grid->text(1, 1), QStringLiteral("b1"));
    QCOMPARE(grid->caption(1), QStringLiteral("B"));
    // Texts belong to that model: the grid writes none into it.
    grid->setText(0, 0, QStringLiteral("x"));
    grid->setRows(5);
    QCOMPARE(grid->text(0, 0), QString());
    QCOMPARE(grid->rows(), 2);
    // The new selection model reports moves too.
    QSignalSpy moved(grid, &StringGrid::currentMoved);
    grid->setCurrent(1, 0);
    // Exactly one report: the move is neither lost nor announced twice after the exchange.
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.at(0), (QVariantList{1, 0}));
}

void TestStringGrid::textModelKeepsModelRules() {
    TextTableModel model(2, 0);
    // Checks the model's structure whenever it signals a change and reports a breach as a test
    // failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The model has two columns and no rows, so cell (1, 3) lies outside it in both directions.
    model.setText(1, 3, QStringLiteral("grows both ways"));
    model.setCaption(5, QStringLiteral("a caption past the last column"));
    model.setRowCount(1);
    // Replaces the contents with one row and sets the width to two, which takes back the columns
    // added above.
    model.setRows({{QStringLiteral("a"), QStringLiteral("b")}}, 2);
    model.setCellForeground(0, 1, Qt::red);
    // Set after the cell's own colour, yet (0, 1) stays red: a cell colour wins over the model's
    // whatever the order of the calls.
    model.setForeground(Qt::blue);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QCOMPARE(model.index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
}

QTEST_MAIN(TestStringGrid)
#include "tst_stringgrid.moc"
