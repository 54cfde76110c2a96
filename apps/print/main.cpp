// print: prints the stock document or stock list of print.txt as paged tables.

#include "printrun.h"
#include "shop/printout.h"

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
    printout::SheetJob job;
    if (!printrun::readJob(options, QStringLiteral("print.txt"), &lines, &error))
        return printrun::fail(options, error, printrun::NoJob);
    if (!printout::parseSheetJob(lines, &job))
        return printrun::fail(options, QStringLiteral("打印任务文件不完整：print.txt"), printrun::NoJob);

    QPrinter printer(QPrinter::HighResolution);
    if (!printrun::openTarget(printer, job.printer, options, &error))
        return printrun::fail(options, error, printrun::NoPrinter);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&printer))
        return printrun::fail(options, QStringLiteral("无法开始打印：") + job.printer, printrun::PrintFailed);
    const double scale = printer.resolution() / 72.0;
    painter.scale(scale, scale);
    printout::paintSheet(painter, printer, job, QPageSize(QPageSize::A4).size(QPageSize::Point));
    if (!painter.end())
        return printrun::fail(options, QStringLiteral("打印失败：") + job.printer, printrun::PrintFailed);
    return printrun::Ok;
}
