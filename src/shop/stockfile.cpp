/*
 * Looks up and changes item quantities in a sorted list of lines. The list is borrowed by
 * reference, so it must outlive this object, and load and set change it for its owner too.
 */
#include "shop/stockfile.h"

#include "storage/textfile.h"

bool StockFile::load(const QString &path) {
    QStringList lines;
    if (!loadTextFile(path, lines))
        return false;
    m_lines = lines;
    return true;
}

bool StockFile::save(const QString &path) const {
    return saveTextFile(path, m_lines);
}

StockFile::Position StockFile::find(const QString &itemNo) const {
    return findIn(m_lines, itemNo);
}

StockFile::Position StockFile::findIn(const QStringList &lines, const QString &itemNo) {
    const QStringView key(itemNo);
    qsizetype lo = 0, hi = lines.size();
    // Lines before lo sort below the key and lines from hi on do not. The loop therefore ends on
    // the item's line or on the place where it belongs.
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (QStringView(lines.at(mid)).left(8).compare(key, Qt::CaseSensitive) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    const bool found = lo < lines.size() && QStringView(lines.at(lo)).left(8) == key;
    return {found, lo};
}

QString StockFile::stock(const QString &itemNo) const {
    return stockIn(m_lines, itemNo);
}

QString StockFile::stockIn(const QStringList &lines, const QString &itemNo) {
    const Position at = findIn(lines, itemNo);
    return at.found ? lines.at(at.index).mid(8) : QStringLiteral("0");
}

void StockFile::set(const QString &itemNo, qint64 quantity) {
    const Position at = find(itemNo);
    const QString line = itemNo + QString::number(quantity);
    if (at.found)
        m_lines[at.index] = line;
    else
        m_lines.insert(at.index, line);
}
