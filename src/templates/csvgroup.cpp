#include "templates/csvgroup.h"

#include "storage/textfile.h"

#include <QtEndian>

namespace {

// Column titles of the shop tool's third header row and what the product row holds under them.
struct Placeholder {
    const char16_t *title;
    const char16_t *value;
};
constexpr Placeholder kPlaceholders[] = {
    {u"宝贝名称", u"\"<!>\""},
    {u"宝贝价格", u"<$>"},
    {u"宝贝描述", u"\"<.>\""},
    {u"商家编码", u"\"<#>\""},
};

} // namespace

bool CsvGroupTable::setCell(qsizetype row, qsizetype column, const QString &text) {
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows.at(row).size())
        return false;
    m_rows[row][column] = text;
    return true;
}

CsvGroupTable CsvGroupTable::import(const QStringList &fileLines) {
    QStringList lines = fileLines.mid(0, 4);
    // A product row whose cells held line breaks comes back as one row.
    for (qsizetype i = 4; i < fileLines.size(); ++i)
        lines[3] += fileLines.at(i);

    CsvGroupTable table;
    table.m_imported = true;
    for (const QString &line : lines)
        table.m_rows.append(line.split(u'\t'));

    if (table.m_rows.size() == 4 && table.columnCount() >= 50) {
        const QStringList &titles = table.m_rows.at(2);
        QStringList &product = table.m_rows[3];
        for (const Placeholder &p : kPlaceholders) {
            const qsizetype column = titles.indexOf(QString::fromUtf16(p.title));
            // A cell beyond the product row's own length is not part of the row and is not saved.
            if (column >= 0 && column < product.size())
                product[column] = QString::fromUtf16(p.value);
        }
    }
    return table;
}

bool CsvGroupTable::importFile(const QString &path) {
    QStringList lines;
    if (!loadTextFile(path, lines))
        return false;
    *this = import(lines);
    return true;
}

qsizetype CsvGroupTable::columnCount() const {
    qsizetype columns = 0;
    for (const QStringList &row : m_rows)
        columns = std::max(columns, row.size());
    return columns;
}

QByteArray CsvGroupTable::serialise() const {
    QStringList rows;
    for (const QStringList &row : m_rows)
        rows.append(row.join(u'\t'));
    const QString text = rows.join(u'\n') + QStringLiteral("\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    bytes.resize(2 + text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), bytes.data() + 2 + 2 * i);
    return bytes;
}

CsvGroupTable::SaveResult CsvGroupTable::save(const QString &path) const {
    if (!m_imported || m_rows.isEmpty())
        return SaveResult::Skipped;
    return saveBytesFile(path, serialise()) ? SaveResult::Saved : SaveResult::Failed;
}
