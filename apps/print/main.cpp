// print: prints the stock document or stock list of print.txt as paged tables.

#include "printrun.h"
#include "shop/printout.h"
#include "storage/workspacefiles.h"

#include <QApplication>
#include <QPainter>
#include <QPrinter>

// Each step needs the one before: the arguments set the folder, the folder locates the job, and
// the job names the printer. The first failure ends the run.
int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    printrun::Options options;
    QString error;
    // Options read before the bad argument still count: with --batch ahead of it, fail shows no
    // message box.
    if (!printrun::parseArguments(app.arguments(), &options, &error))
        return printrun::fail(options, error, printrun::BadArguments);
    QStringList lines;
    printout::SheetJob job;
    if (!printrun::readJob(Workspace(options.folder).sheetJobFile(), &lines, &error))
        return printrun::fail(options, error, printrun::NoJob);
    if (!printout::parseSheetJob(lines, &job))
        return printrun::fail(options, QStringLiteral("打印任务文件不完整：print.txt"), printrun::NoJob);

    QPrinter printer(QPrinter::HighResolution);
    if (!printrun::openTarget(printer, job.printer, options, &error))
        return printrun::fail(options, error, printrun::NoPrinter);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    return printrun::paintJob(printer, job.printer, options, [&](QPainter &painter) {
        // A4 comes out as 595 x 842 points, the unit paintJob has scaled the painter to.
        printout::paintSheet(painter, printer, job, QPageSize(QPageSize::A4).size(QPageSize::Point));
    });
}
