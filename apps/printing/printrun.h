#pragma once
// What prt and print share. Both read their job file from the program folder and print it to the printer
// it names; "--pdf FILE" writes the same pages to a PDF file instead, "--batch" reports errors on the
// error stream only (no message box).

#include <QString>
#include <QStringList>
#include <functional>

class QPainter;

class QPrinter;

namespace printrun {

struct Options {
    QString pdf;        // empty: print to the named printer
    bool batch = false; // no message boxes
    QString folder;     // the program folder, ending in "/"
};
// False (with the usage text in *error) for an argument it does not know.
bool parseArguments(const QStringList &arguments, Options *options, QString *error);

// Reads a job file (Workspace::receiptJobFile or ::sheetJobFile); false when it is missing or unreadable.
bool readJob(const QString &path, QStringList *lines, QString *error);

// Points printer at the PDF file or at the printer of this name. False, with the message, when no printer
// of that name exists.
bool openTarget(QPrinter &printer, const QString &printerName, const Options &options, QString *error);

// Tells the user (error stream, and a message box unless in batch mode) and returns code.
int fail(const Options &options, const QString &message, int code);

// Paints one job on the opened printer in points (the painter is scaled from the printer's resolution)
// and finishes it; Ok, or the failure reported through fail().
int paintJob(QPrinter &printer, const QString &printerName, const Options &options,
             const std::function<void(QPainter &)> &paint);

enum ExitCode { Ok = 0, NoJob = 1, NoPrinter = 2, PrintFailed = 3, BadArguments = 64 };

} // namespace printrun
