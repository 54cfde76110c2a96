#pragma once
// Spreadsheet text files as sellers bring them: CSV or TSV in UTF-8 (with or without a byte-order
// mark), GBK or UTF-16, cells separated by comma, tab or semicolon, quoted cells that may hold the
// separator, doubled quotes and line breaks.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tabletext {

enum class Encoding { Utf8, Gbk, Utf16LE, Utf16BE };

// Decodes the bytes: a byte-order mark decides; without one, UTF-16 is recognised by its zero bytes,
// text that is valid UTF-8 is UTF-8, anything else GBK.
QString decode(const QByteArray &bytes, Encoding *encoding = nullptr);

// The separator of the first five lines: the most frequent of tab, comma and semicolon outside quotes
// (tab on a tie, comma when none occurs).
QChar guessSeparator(const QString &text);

// Splits the text into rows of cells. A cell that starts with a quote runs to the closing quote ("" is
// one quote inside it); line breaks inside it are kept as LF. Empty lines are no rows.
QList<QStringList> parse(const QString &text, QChar separator);

} // namespace tabletext
