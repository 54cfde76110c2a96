#pragma once
// The job files the print programs read from the program folder: list.prt for an order's receipt and
// print.txt for a stock document or the stock list.

#include "shop/orders.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace printjobs {

// default/prt.txt: printer "|" header footer overflow flags, the title, then footer lines.
struct ReceiptSettings {
    QString printer;
    bool header = false;
    bool footer = false;
    bool wrap = false; // overlong lines wrap instead of being cut short
    QString title;
    QStringList footerLines;
};
ReceiptSettings parseReceiptSettings(const QStringList &lines);

struct ReceiptInput {
    OrderFields order;
    QString computedTotal; // of the order's lines and freight
    bool merchantStub = false;
    QString merchant;   // empty: the maker's name and site are printed
    QString vendorSite; // the maker's web address
};
QStringList receiptLines(const ReceiptSettings &settings, const ReceiptInput &input);

// A colour as the print program reads it: a standard colour's name ("clBlack") or "$00BBGGRR".
QString colourText(const QColor &colour);
// The reverse; an unknown text gives black.
QColor parseColourText(const QString &text);

// Lines 1 to 5 of print.txt.
struct SheetLayout {
    QString printer;
    QString rows = QStringLiteral("0");   // "0": as many as fit
    QString margin = QStringLiteral("0"); // "0": automatic
    QColor fill = Qt::black;
    QColor line = Qt::black;
};

// Line 7: "20" + the posting time of a history item (its first 17 characters), or now.
QString sheetStamp(const QString &historyItem, const QDateTime &now);

// The stock list. filters are the filter box's entries: "所有分类", then the category entries.
QString stockListHeader(const QStringList &filters, int chosen);
QStringList stockListRows(const QStringList &records, const QStringList &filters, int chosen,
                          bool showPurchasePrice, const std::function<QString(const QString &)> &stockOf);

// A document's rows (six cells each), as the document grid shows them.
QString documentHeader(bool purchase, bool reversed);
QStringList documentRows(const QList<QStringList> &rows);
QString documentFooter(bool purchase, const QString &remark, const QString &computedTotal,
                       const QString &amount);

QStringList sheetLines(const SheetLayout &layout, const QString &header, const QString &stamp,
                       const QStringList &rows, const std::optional<QString> &footer);

// Writes a job file (GBK, CR LF) whole; false when it cannot be written.
bool writeJob(const QString &path, const QStringList &lines);

// What a print command did before its program is started.
enum class JobOutcome {
    Written,
    NoSettings,  // default/prt.txt missing
    NoProgram,   // the print program is not in the program folder
    Nothing,     // an order without lines: nothing happens
    WriteFailed, // the job file could not be written
};
// The message for an outcome ("" for Written and Nothing); path names the file concerned.
QString jobMessage(JobOutcome outcome, const QString &path = {});

// Whether the print program of a system name ("prt.exe", "print.exe") is in the program folder.
bool hasProgram(const QString &folder, const QString &systemName);

// The receipt: reads default/prt.txt, checks prt.exe, and writes list.prt into the folder.
JobOutcome writeReceiptJob(const QString &folder, ReceiptInput input);

// What the document area shows, for print.txt.
struct PrintableDocument {
    QList<QStringList> rows;
    bool purchase = false;
    bool reversed = false;
    QString historyItem; // the selected history item, "" when none
    QString remark;
    QString amount;
    QString computedTotal;
};

} // namespace printjobs
