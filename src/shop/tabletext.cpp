/*
 * Turns the raw bytes of a table file into rows of cells in three separate steps. decode() asks
 * sniff() for the encoding and the length of the byte-order mark, drops the mark and converts the
 * rest. guessSeparator() then works on the decoded text, and parse() walks that text once with the
 * separator it is given. The functions share no state, so a caller may pass parse() a separator of
 * its own.
 */
#include "shop/tabletext.h"

#include "storage/ansi.h"

#include <QStringDecoder>

namespace tabletext {

static Encoding sniff(const QByteArray &bytes, qsizetype *bom) {
    *bom = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        *bom = 3;
        return Encoding::Utf8;
    }
    if (bytes.startsWith("\xFF\xFE")) {
        *bom = 2;
        return Encoding::Utf16LE;
    }
    if (bytes.startsWith("\xFE\xFF")) {
        *bom = 2;
        return Encoding::Utf16BE;
    }
    // Text with Latin letters or digits in UTF-16 has a zero byte in every other position.
    const qsizetype sample = qMin<qsizetype>(bytes.size(), 4096) & ~qsizetype(1);
    qsizetype evenZeros = 0, oddZeros = 0;
    for (qsizetype i = 0; i < sample; i += 2) {
        evenZeros += bytes.at(i) == 0;
        oddZeros += bytes.at(i + 1) == 0;
    }
    // Zeros must fill more than half of the odd positions, which is a quarter of the sample. "ab"
    // as 61 00 62 00 has two odd zeros, and 2 * 4 > 4 gives little-endian. An empty file skips
    // both tests and ends as UTF-8.
    if (sample > 0 && oddZeros * 4 > sample)
        return Encoding::Utf16LE;
    if (sample > 0 && evenZeros * 4 > sample)
        return Encoding::Utf16BE;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString probe = utf8(bytes); // decodes only when converted
    return utf8.hasError() ? Encoding::Gbk : Encoding::Utf8;
}

QString decode(const QByteArray &bytes, Encoding *encoding) {
    qsizetype bom = 0;
    const Encoding e = sniff(bytes, &bom);
    if (encoding)
        *encoding = e;
    const QByteArray body = bytes.mid(bom);
    switch (e) {
    case Encoding::Utf8:
        return QString::fromUtf8(body);
    case Encoding::Utf16LE:
        return QStringDecoder(QStringDecoder::Utf16LE)(body);
    case Encoding::Utf16BE:
        return QStringDecoder(QStringDecoder::Utf16BE)(body);
    case Encoding::Gbk:
        break;
    }
    return ansi::toUnicode(body);
}

// Counts stop at the fifth LF outside quotes. A doubled quote flips the flag twice and so changes
// nothing.
QChar guessSeparator(const QString &text) {
    // Over the first lines: the platform's export begins with a version line without separators.
    int tabs = 0, commas = 0, semicolons = 0, lines = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'\n' && ++lines == 5)
            break;
        else if (!quoted)
            tabs += c == u'\t', commas += c == u',', semicolons += c == u';';
    }
    if (tabs >= commas && tabs >= semicolons && tabs > 0)
        return u'\t';
    return semicolons > commas ? QChar(u';') : QChar(u',');
}

// One pass with a flag for being inside quotes. The line x,"a ""b""", gives three cells: x, then a
// "b", then an empty one.
QList<QStringList> parse(const QString &text, QChar separator) {
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;     // inside a quoted cell
    bool cellQuoted = false; // the current cell began with a quote
    bool rowHasText = false;
    const auto endCell = [&] {
        row << cell;
        cell.clear();
        cellQuoted = false;
    };
    const auto endRow = [&] {
        endCell();
        // A blank line reaches this point with one empty cell and is dropped here. A line holding
        // just a separator has set rowHasText and is kept as two empty cells.
        if (rowHasText)
            rows << row;
        row.clear();
        rowHasText = false;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c != u'"') {
                // A break inside a cell is kept as LF whatever the file used.
                if (c == u'\r') {
                    cell += u'\n';
                    if (i + 1 < n && text.at(i + 1) == u'\n')
                        ++i;
                } else {
                    cell += c;
                }
            } else if (i + 1 < n && text.at(i + 1) == u'"') {
                cell += u'"';
                ++i;
            } else {
                quoted = false;
            }
            continue;
        }
        // A quote opens a quoted cell only at its start; further on, as in 5"x, it is ordinary
        // text.
        if (c == u'"' && cell.isEmpty() && !cellQuoted) {
            quoted = cellQuoted = rowHasText = true;
        } else if (c == separator) {
            endCell();
            rowHasText = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            endRow();
        } else {
            cell += c;
            rowHasText = true;
        }
    }
    // The last line may lack a line break, and an unclosed quote ends with the text.
    if (rowHasText || !cell.isEmpty())
        endRow();
    return rows;
}

} // namespace tabletext
