#pragma once
// How the print programs lay out their job files on paper: the receipt as one strip of roll paper, stock
// documents and stock lists as paged tables. Painting works in points (1/72 inch) on any paged device,
// so the same code prints to a printer and to PDF.

#include <QColor>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;
class QPagedPaintDevice;

namespace printout {

// ---- Receipt (list.prt) ----
inline constexpr double kReceiptPaperMm = 80.0;
inline constexpr double kReceiptMarginMm = 4.0;

// The tagged lines after the printer name. The printer name is the first line.
struct ReceiptJob {
    QString printer;
    QStringList lines;
};
ReceiptJob parseReceiptJob(const QStringList &fileLines);

// The height in points that the lines take at this text width (points).
double receiptHeight(const QStringList &lines, double width);
// Paints the lines from the top left of the painter's current origin, in points.
void paintReceipt(QPainter &painter, const QStringList &lines, double width);

// ---- Stock documents and lists (print.txt) ----
struct SheetJob {
    QString printer;
    int rowsPerPage = 0;  // 0: as many as fit
    double marginMm = 10; // "0" in the file: automatic
    QColor fill = Qt::black;
    QColor line = Qt::black;
    QStringList header; // six column captions
    QString stamp;
    QList<QStringList> rows;
    QStringList footer; // "备注:", remark, "结算:", total, "实收:"/"实付:", amount; empty for a stock list
};
// False when the file is too short to be a job (fewer than seven lines).
bool parseSheetJob(const QStringList &fileLines, SheetJob *job);

// How many rows go on each page for a page of this printable height (points).
int rowsPerPage(const SheetJob &job, double pageHeight);
// Paints every page; device->newPage() between pages. The painter is active on device.
// pageSize is the page in points. Returns the number of pages.
int paintSheet(QPainter &painter, QPagedPaintDevice &device, const SheetJob &job, const QSizeF &pageSize);

} // namespace printout
