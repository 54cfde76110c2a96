#include "templates/listingrow.h"

namespace {

bool isPlaceholder(QStringView next) {
    return next.size() == 3 && next.at(0) == u'<' && next.at(2) == u'>' &&
           QStringView(u"#$!.").contains(next.at(1));
}

bool needsQuoting(QStringView value) {
    for (const QChar c : value)
        if (c == u'"' || c == u'\t' || c == u'\n' || c == u'\r')
            return true;
    return false;
}

// Appends text with each quote written twice, copying the runs between quotes whole.
void appendDoubled(QString &out, QStringView text) {
    qsizetype from = 0;
    for (qsizetype q = text.indexOf(u'"'); q >= 0; q = text.indexOf(u'"', from)) {
        out += text.mid(from, q + 1 - from);
        out += u'"';
        from = q + 1;
    }
    out += text.mid(from);
}

} // namespace

QString FillListingRow(const QString &row, const std::function<QString(QChar)> &valueOf) {
    // Cells are written straight into out; a cell that must become quoted is rewritten when it ends.
    QString out;
    out.reserve(row.size() + 64);
    qsizetype cellStart = 0;
    bool inQuotes = false;
    bool cellHasQuotes = false; // the group's own cell is quoted (or holds quotes): leave its shape alone
    bool wrapCell = false;
    const QStringView text(row);
    qsizetype runStart = 0; // the group's own text not yet copied
    const auto copyRun = [&](qsizetype end) { out += text.mid(runStart, end - runStart); };
    const auto endCell = [&] {
        if (wrapCell && !cellHasQuotes) {
            const QString cell = out.mid(cellStart);
            out.truncate(cellStart);
            out += u'"';
            appendDoubled(out, cell);
            out += u'"';
        }
        cellHasQuotes = wrapCell = false;
    };
    // One pass over the row, so a value that holds a placeholder is not expanded again.
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == u'<' && isPlaceholder(text.mid(i, 3))) {
            copyRun(i);
            const QString value = valueOf(text.at(i + 1));
            if (inQuotes) {
                appendDoubled(out, value);
            } else {
                out += value;
                wrapCell = wrapCell || needsQuoting(value);
            }
            i += 3;
            runStart = i;
            continue;
        }
        if (c == u'"') {
            inQuotes = !inQuotes;
            cellHasQuotes = true;
        } else if (c == u'\t' && !inQuotes) {
            copyRun(i);
            endCell();
            out += c;
            ++i;
            runStart = i;
            cellStart = out.size();
            continue;
        }
        ++i;
    }
    copyRun(text.size());
    endCell();
    return out;
}
