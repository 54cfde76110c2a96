/*
 * Carries a print run from command line to finished pages, for callers that parse the job, set the
 * page and draw. The options decide between PDF and printer, and whether errors open a message
 * box. The steps before painting hand their message back through error; paintJob reports its own
 * failures through fail, whose code becomes its result.
 */
#include "printrun.h"

#include "platform/workspace.h"
#include "storage/textfile.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cstdio>

namespace printrun {

bool parseArguments(const QStringList &arguments, Options *options, QString *error) {
    options->folder = platform::programFolder();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // Taking the file name here keeps it from being read as an option; --pdf as the last
        // argument has no name and ends in the usage error.
        if (a == QLatin1String("--pdf") && i + 1 < arguments.size()) {
            options->pdf = arguments.at(++i);
        } else if (a == QLatin1String("--batch")) {
            options->batch = true;
        } else {
            *error = QStringLiteral("用法：%1 [--pdf 文件] [--batch]")
                         .arg(QFileInfo(arguments.value(0)).fileName());
            return false;
        }
    }
    return true;
}

bool readJob(const QString &path, QStringList *lines, QString *error) {
    if (!loadTextFile(path, *lines) || lines->isEmpty()) {
        *error = QStringLiteral("找不到打印任务文件：") + path;
        return false;
    }
    return true;
}

bool openTarget(QPrinter &printer, const QString &printerName, const Options &options, QString *error) {
    printer.setFullPage(true);
    // A PDF needs no printer lookup, so the job may name a printer this machine lacks.
    if (!options.pdf.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(options.pdf);
        return true;
    }
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
    if (info.isNull()) {
        *error = QStringLiteral("打印机“%1”不存在，请在打印设置中重新选择打印机。").arg(printerName);
        return false;
    }
    printer.setPrinterName(info.printerName());
    printer.setDocName(QStringLiteral("Quillmart"));
    return true;
}

int fail(const Options &options, const QString &message, int code) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (!options.batch)
        QMessageBox::warning(nullptr, QStringLiteral("Quillmart"), message);
    return code;
}

int paintJob(QPrinter &printer, const QString &printerName, const Options &options,
             const std::function<void(QPainter &)> &paint) {
    QPainter painter;
    if (!painter.begin(&printer))
        return fail(options, QStringLiteral("无法开始打印：") + printerName, PrintFailed);
    // At 600 dpi one point becomes 600 / 72 = 8.33 device units, so callers draw alike at any
    // resolution.
    const double scale = printer.resolution() / 72.0;
    painter.scale(scale, scale);
    paint(painter);
    // Ended here rather than by the destructor, which could not report that finishing failed.
    if (!painter.end())
        return fail(options, QStringLiteral("打印失败：") + printerName, PrintFailed);
    return Ok;
}

} // namespace printrun
