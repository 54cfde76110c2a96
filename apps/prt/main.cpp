// prt: prints the receipt of list.prt on roll paper.

#include "printrun.h"
#include "shop/printout.h"
#include "storage/workspacefiles.h"

#include <QApplication>
#include <QPainter>
#include <QPrinter>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    printrun::Options options;
    QString error;
    if (!printrun::parseArguments(app.arguments(), &options, &error))
        return printrun::fail(options, error, printrun::BadArguments);
    QStringList lines;
    if (!printrun::readJob(Workspace(options.folder).receiptJobFile(), &lines, &error))
        return printrun::fail(options, error, printrun::NoJob);
    const printout::ReceiptJob job = printout::parseReceiptJob(lines);

    QPrinter printer(QPrinter::HighResolution);
    if (!printrun::openTarget(printer, job.printer, options, &error))
        return printrun::fail(options, error, printrun::NoPrinter);
    // The strip is as long as the receipt.
    const double mmToPt = 72.0 / 25.4;
    // One margin comes off each side; 25.4 mm make 72 points.
    const double width = (printout::kReceiptPaperMm - 2 * printout::kReceiptMarginMm) * mmToPt;
    // Measured at the same width paintReceipt gets below, so the strip's length fits that layout,
    // plus a margin above and below.
    const double height = printout::receiptHeight(job.lines, width) + 2 * printout::kReceiptMarginMm * mmToPt;
    // The size is given in millimetres, so the height is converted back: 288 points make 101.6 mm.
    // ExactMatch keeps Qt from swapping in a standard size of nearly the same measure.
    printer.setPageSize(QPageSize(QSizeF(printout::kReceiptPaperMm, height / mmToPt), QPageSize::Millimeter,
                                  QStringLiteral("Receipt"), QPageSize::ExactMatch));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    return printrun::paintJob(printer, job.printer, options, [&](QPainter &painter) {
        // The page has no margins of its own, so this shift makes the left and top ones, in points
        // because paintJob has already scaled the painter.
        painter.translate(printout::kReceiptMarginMm * mmToPt, printout::kReceiptMarginMm * mmToPt);
        printout::paintReceipt(painter, job.lines, width);
    });
}
