/*
 * Merges listing texts into combined files and counts how often a listing names the program
 * folder. Text from readListing goes to add, which puts its product rows under the part with the
 * same header rows. Once all are added, write saves one UTF-16 file per part, in the order the
 * headers were first met. A file that cannot be opened reads as empty text, which add passes over.
 */
#include "shop/listingfiles.h"

#include "storage/textfile.h"
#include "storage/workspacefiles.h"

#include <QFile>

namespace exports {

QString listingFile(const QString &folder, const QString &item) {
    return Workspace(folder).listingFile(item);
}

QString readListing(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = decodeText(file.readAll());
    // Left in place, these two characters would give the last row a stray CR and add an empty row
    // at the split.
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    return text;
}

QString CombinedListing::fileName(int index) {
    return QStringLiteral("全部商品") + (index == 0 ? QString() : u'-' + QString::number(index + 1)) +
           QStringLiteral(".csv");
}

void CombinedListing::add(const QString &listing) {
    if (listing.isEmpty())
        return;
    const QStringList rows = listing.split(u'\n');
    // The platform's files carry three header rows; a shorter group keeps all but its last row.
    const qsizetype headerRows = std::min<qsizetype>(3, rows.size() - 1);
    const QStringList header = rows.mid(0, headerRows);
    for (Part &part : m_parts) {
        if (part.header == header) {
            part.rows += rows.mid(headerRows);
            return;
        }
    }
    m_parts.append({header, rows.mid(headerRows)});
}

QStringList CombinedListing::write(const QString &target) const {
    QStringList failed;
    for (qsizetype i = 0; i < m_parts.size(); ++i) {
        // target is joined without a separator, so it must end in one.
        const QString path = target + fileName(int(i));
        const QString text = (m_parts.at(i).header + m_parts.at(i).rows).join(u'\n');
        if (!saveBytesFile(path, encodeLines({text}, TextEncoding::Utf16LE)))
            failed << path;
    }
    return failed;
}

QList<LocalPictures> localPictures(const QString &folder, const QStringList &items) {
    QList<LocalPictures> out;
    for (const QString &item : items) {
        const int count = int(readListing(listingFile(folder, item)).count(folder));
        if (count > 0)
            out.append({item, count});
    }
    return out;
}

} // namespace exports
