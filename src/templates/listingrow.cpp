#include "templates/listingrow.h"

namespace {

bool isPlaceholder(QStringView next) {
    return next.size() == 3 && next.at(0) == u'<' && next.at(2) == u'>' &&
           QStringView(u"#$!.").contains(next.at(1));
}

bool needsQuoting(const QString &value) {
    for (const QChar c : value)
        if (c == u'"' || c == u'\t' || c == u'\n' || c == u'\r')
            return true;
    return false;
}

QString doubled(QString text) {
    return text.replace(u'"', QStringLiteral("\"\""));
}

} // namespace

QString FillListingRow(const QString &row, const std::function<QString(QChar)> &valueOf) {
    QString out;
    QString cell;
    bool inQuotes = false;
    bool cellHasQuotes = false; // the group's own cell is quoted (or holds quotes): leave its shape alone
    bool wrapCell = false;
    const auto flush = [&] {
        out += wrapCell && !cellHasQuotes ? u'"' + doubled(cell) + u'"' : cell;
        cell.clear();
        cellHasQuotes = wrapCell = false;
    };
    // One pass over the row, so a value that holds a placeholder is not expanded again.
    qsizetype i = 0;
    while (i < row.size()) {
        const QChar c = row.at(i);
        if (isPlaceholder(QStringView(row).mid(i, 3))) {
            const QString value = valueOf(row.at(i + 1));
            if (inQuotes)
                cell += doubled(value);
            else {
                cell += value;
                wrapCell = wrapCell || needsQuoting(value);
            }
            i += 3;
            continue;
        }
        if (c == u'"') {
            inQuotes = !inQuotes;
            cellHasQuotes = true;
        } else if (c == u'\t' && !inQuotes) {
            flush();
            out += c;
            ++i;
            continue;
        }
        cell += c;
        ++i;
    }
    flush();
    return out;
}
