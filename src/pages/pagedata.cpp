/*
 * Maps an item number to its folder under data/ and does the file work there: creating and loading
 * a page, saving it, listing its images and renaming them. The item number check behind
 * productFolder() is the gate: a bad number yields an empty path, which the operations test for
 * before they touch the disk. The object holds just the workspace path, so results reflect what is
 * on disk at the time of the call.
 */
#include "pages/pagedata.h"

#include "storage/codecs.h"
#include "storage/stamps.h"
#include "storage/workspacefiles.h"
#include "templates/engine.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

PageData::PageData(const QString &workspace) : m_workspace(workspace) {
    if (!m_workspace.endsWith(u'/'))
        m_workspace += u'/';
}

QString PageData::productFolder(const QString &itemNo) const {
    // Only an item number names a folder: anything else could lead a write out of data/.
    if (!isItemNumber(itemNo))
        return {};
    return Workspace(m_workspace).productFolder(itemNo);
}

QString PageData::remarkFile(const QString &itemNo) const {
    return isItemNumber(itemNo) ? Workspace(m_workspace).remarkFile(itemNo) : QString();
}

bool PageData::open(const QString &itemNo, ProductPage &page, QString *error) const {
    // Reset before any check, so a failed call leaves no lines of the product opened before.
    page = ProductPage{};
    const QString folder = productFolder(itemNo);
    if (folder.isEmpty()) {
        if (error)
            *error = QStringLiteral("货号无效：%1（应为 8 位 0-9、A-F）").arg(itemNo);
        return false;
    }
    if (!QFileInfo(folder).isDir()) {
        // Cleared first, so that a stale code from an earlier call is not reported as the reason
        // mkdir failed.
        errno = 0;
        // One level only: data/ itself belongs to the workspace.
        if (!QDir(Workspace(m_workspace).dataFolder()).mkdir(itemNo)) {
            if (error)
                *error = qt_error_string(errno);
            return false;
        }
    }
    const QString imageFile = Workspace(m_workspace).imageListFile(itemNo);
    const QString pageFile = Workspace(m_workspace).pageFile(itemNo);
    const bool read =
        QFileInfo::exists(imageFile) ? loadTextFile(imageFile, page.imageLines) : saveTextFile(imageFile, {});
    // When the image list has failed, the page file is not tried, and read tells the message below
    // which of the two to name.
    if (!read || !(QFileInfo::exists(pageFile) ? loadTextFile(pageFile, page.pageLines, &page.pageEncoding)
                                               : saveTextFile(pageFile, {QStringLiteral("CSV")}))) {
        if (error)
            *error = QStringLiteral("无法读写商品资料：%1")
                         .arg(QDir::toNativeSeparators(read ? pageFile : imageFile));
        return false;
    }
    page.imageEntries = imageEntries(itemNo);
    return true;
}

bool PageData::savePage(const TemplateEngine &engine, const QString &itemNo, const QString &price,
                        const QString &name, const QStringList &pageLines, const QStringList &imageLines,
                        TextEncoding pageEncoding) const {
    if (productFolder(itemNo).isEmpty() ||
        !saveTextFile(Workspace(m_workspace).pageFile(itemNo), pageLines, pageEncoding))
        return false;
    // The first line decides about the listing file. With a "{" the page starts with a section and
    // names no group; plain "CSV" is what open() writes into a new page. Both succeed without a
    // listing. 0.txt is already written here, so a failure of the engine does not undo it.
    if (pageLines.isEmpty())
        return true;
    const QString &group = pageLines.first();
    if (group.contains(u'{') || group == QStringLiteral("CSV"))
        return true;
    return engine.WriteListingFile(itemNo, group, name, price, pageLines, imageLines);
}

// Skips the 8 characters of the item number and the bar after it. "0A1B2C3D|12.50|Cup" leaves
// "12.50|Cup", so the price is "12.50" and the name "Cup"; further bars stay in the name. Without
// a second bar the price is empty and the whole rest is the name.
void PageData::splitCaption(const QString &caption, QString &price, QString &name) {
    const QString rest = caption.mid(9);
    const qsizetype bar = rest.indexOf(u'|');
    price = bar < 0 ? QString() : rest.left(bar);
    name = rest.mid(bar + 1);
}

// The extension may stand anywhere in the name and its case counts: "a.jpg.bak" matches, "a.JPG"
// does not.
bool PageData::isImageFile(const QString &fileName) {
    for (const char16_t *ext : {u".bmp", u".jpg", u".png", u".gif"})
        if (fileName.contains(QStringView(ext)))
            return true;
    return false;
}

QStringList PageData::imageEntries(const QString &itemNo) const {
    QStringList entries;
    if (productFolder(itemNo).isEmpty())
        return entries;
    QDirIterator it(productFolder(itemNo), QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        if (isImageFile(it.fileName()) && !it.fileInfo().isDir())
            entries.append(imageEntry(it.fileName(), it.fileInfo().size()));
    }
    return entries;
}

QString PageData::imageEntry(const QString &fileName, qint64 bytes) {
    // Whole kilobytes plus one, so an empty file shows 1 and one of 2048 bytes shows 3.
    return fileName + u'/' + QString::number(bytes / 1024 + 1);
}

QString PageData::entryFileName(const QString &entry) {
    // Without a "/" indexOf gives -1, and left(-1) returns the whole entry.
    return entry.left(entry.indexOf(u'/'));
}

QString PageData::newImageName(const QString &itemNo, const QString &extension) {
    return itemNo + shortStamp() + extension;
}

QString PageData::renamed(const QString &itemNo, const QString &from, const QString &to) const {
    const QString folder = productFolder(itemNo);
    if (to == from || to.isEmpty() || folder.isEmpty())
        return from;
    // QFile::rename does not overwrite: if the new name is taken it fails and the old name is
    // returned.
    return QFile::rename(folder + from, folder + to) ? to : from;
}

QString PageData::setReferenceMark(const QString &itemNo, const QString &fileName) const {
    if (itemNo.isEmpty() || fileName.contains(itemNo))
        return fileName;
    return renamed(itemNo, fileName, itemNo + fileName);
}

QString PageData::removeReferenceMark(const QString &itemNo, const QString &fileName) const {
    if (itemNo.isEmpty() || !fileName.contains(itemNo))
        return fileName;
    // Removes every occurrence of the number. "0A1B2C3D.jpg" would leave just ".jpg", so a stamp
    // is put in front to give the file a name again.
    QString rest = QString(fileName).remove(itemNo);
    if (rest.startsWith(u'.'))
        rest.prepend(shortStamp());
    return renamed(itemNo, fileName, rest);
}
