/*
 * Keeps a product's image files, its list entries and its "name@address" lines in step when a
 * picture is deleted, marked or given an address. ProductImageList does the file work and re-reads
 * the folder afterwards; the address lines belong to the caller and are changed by reference, so
 * after setMark() or removeMark() they still have to be written with saveAddresses().
 * ImageAddressDialog is filled by open(), edited through its setters and finished by accept(),
 * which merges the pasted list, renames for the mark, sets the address and then writes.
 */
#include "pages/imagelist.h"

#include "pages/imagetools.h"
#include "storage/workspacefiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace imageaddress {

qsizetype lineOf(const QStringList &lines, const QString &name) {
    // Every string contains the empty text, so without this test an empty name would hit the first
    // line and remove() would delete it.
    if (name.isEmpty())
        return -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].contains(name))
            return i;
    return -1;
}

bool isAddressed(const QStringList &lines, const QString &name) {
    if (name.isEmpty())
        return false;
    // The "@" is part of the search: a line "1.jpg" without an address does not count here,
    // although lineOf() finds it.
    const QString key = name + u'@';
    for (const QString &line : lines)
        if (line.contains(key))
            return true;
    return false;
}

QString addressOf(const QStringList &lines, const QString &name) {
    const qsizetype i = lineOf(lines, name);
    if (i < 0)
        return {};
    const QString &line = lines[i];
    // Only the first "@" separates: "1.jpg@x@2" gives "x@2".
    const qsizetype at = line.indexOf(u'@');
    return at < 0 ? QString() : line.mid(at + 1);
}

bool setAddress(QStringList &lines, const QString &name, const QString &address) {
    if (address.isEmpty())
        return remove(lines, name);
    const QString line = name + u'@' + address;
    const qsizetype i = lineOf(lines, name);
    if (i < 0) {
        lines.append(line);
        return true;
    }
    // An identical line reports no change, which lets accept() tell an edit from a plain
    // confirmation.
    if (lines[i] == line)
        return false;
    lines[i] = line;
    return true;
}

bool rename(QStringList &lines, const QString &oldName, const QString &newName) {
    const qsizetype i = lineOf(lines, oldName);
    if (i < 0 || oldName == newName)
        return false;
    QString &line = lines[i];
    // indexOf() cannot fail here, since lineOf() chose the line for containing oldName.
    // "1.jpg@x/1.jpg" renamed to "R1.jpg" becomes "R1.jpg@x/1.jpg".
    line.replace(line.indexOf(oldName), oldName.size(), newName);
    return true;
}

bool remove(QStringList &lines, const QString &name) {
    const qsizetype i = lineOf(lines, name);
    if (i < 0)
        return false;
    lines.removeAt(i);
    return true;
}

} // namespace imageaddress

ProductImageList::ProductImageList(const QString &workspace, const QString &itemNo)
    : m_workspace(workspace), m_itemNo(itemNo), m_data(workspace) {
    // Only this copy gets the slash; m_data has already been built from the text as it was passed.
    if (!m_workspace.endsWith(u'/'))
        m_workspace += u'/';
}

void ProductImageList::refresh() {
    m_entries = m_data.imageEntries(m_itemNo);
}

QString ProductImageList::imagePath(const QString &entry) const {
    // Joined without a separator, so this relies on productFolder() ending in one.
    return folder() + PageData::entryFileName(entry);
}

QString ProductImageList::deleteQuestion(const QString &entry) {
    return QStringLiteral("确定要删除图片 ") + entry + QStringLiteral(" 吗？");
}

bool ProductImageList::deleteImage(const QString &entry, QStringList &addressLines, QString *error) {
    const QString name = PageData::entryFileName(entry);
    const QString path = folder() + name;
    // With an empty name the path would be the folder itself, so no removal is tried.
    const bool removed = !name.isEmpty() && QFile::remove(path);
    // Read again even after a failure: a file that something else has already deleted then leaves
    // the list too.
    refresh();
    if (!removed) {
        if (error)
            *error = QStringLiteral("无法删除图片文件：") + QDir::toNativeSeparators(path);
        return false;
    }
    // An image without an address line leaves img.txt as it is.
    if (!imageaddress::remove(addressLines, name))
        return true;
    return saveAddresses(addressLines, error);
}

QString ProductImageList::setMark(const QString &entry, QStringList &addressLines, QString *error) {
    return changeMark(entry, true, addressLines, error);
}

QString ProductImageList::removeMark(const QString &entry, QStringList &addressLines, QString *error) {
    return changeMark(entry, false, addressLines, error);
}

QString ProductImageList::changeMark(const QString &entry, bool set, QStringList &addressLines,
                                     QString *error) {
    const QString name = PageData::entryFileName(entry);
    const QString now =
        set ? m_data.setReferenceMark(m_itemNo, name) : m_data.removeReferenceMark(m_itemNo, name);
    refresh();
    // A different name means the file was renamed, and its address line follows. The same name is
    // an error only when the mark is not in the wanted state; marking an already marked picture
    // passes quietly.
    if (now != name)
        imageaddress::rename(addressLines, name, now);
    else if (set != isMarked(name) && error)
        *error = QStringLiteral("无法重命名图片文件：") + QDir::toNativeSeparators(folder() + name) +
                 QStringLiteral("（文件不存在、已被占用或已有同名文件）");
    return now;
}

bool ProductImageList::isMarked(const QString &fileName) const {
    // The mark is the item number inside the file name. An empty item number would be found in
    // every name, hence the first test.
    return !m_itemNo.isEmpty() && fileName.contains(m_itemNo);
}

bool ProductImageList::saveAddresses(const QStringList &addressLines, QString *error) const {
    // Nothing is written for a product that has no folder of its own.
    const QString path = folder().isEmpty() ? QString() : Workspace(m_workspace).imageListFile(m_itemNo);
    // A file that came with a byte-order mark keeps its encoding (GBK could not hold every address).
    TextEncoding encoding = TextEncoding::Ansi;
    QFile existing(path);
    // Only the detected encoding is wanted and the decoded text is dropped. Four bytes are enough
    // for a byte-order mark; a file that cannot be opened leaves Ansi.
    if (existing.open(QIODevice::ReadOnly))
        decodeText(existing.read(4), &encoding);
    if (saveTextFile(path, addressLines, encoding))
        return true;
    if (error)
        *error = QStringLiteral("无法保存图片地址文件：") + QDir::toNativeSeparators(path);
    return false;
}

QString ProductImageList::exportAll() const {
    const QString temp = Workspace(m_workspace).tempFolder();
    QDir().mkpath(temp);
    // Emptied first, so that temp/ holds files of this product only. Subfolders stay, as the
    // iterator lists files alone.
    QDirIterator old(temp, QDir::Files | QDir::Hidden | QDir::System);
    while (old.hasNext())
        QFile::remove(old.next());
    QStringList failed;
    // Regular files only: reading a pipe or a device would never end.
    QDirIterator it(folder(), QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        // A failed copy is noted and the loop goes on, so one locked file does not hold back the
        // rest.
        if (!copyFileAtomic(it.filePath(), temp + it.fileName()))
            failed.append(it.fileName());
    }
    QString message = QStringLiteral("当前全部文件已拷贝至 ") + QDir::toNativeSeparators(temp);
    if (!failed.isEmpty())
        message += QStringLiteral("\n以下文件未能拷贝：") + failed.join(QStringLiteral("、"));
    return message;
}

QStringList ImageAddressDialog::usedImages(const QStringList &entries, const QStringList &pageLines) {
    QStringList used;
    for (const QString &entry : entries) {
        const QString name = PageData::entryFileName(entry);
        for (const QString &line : pageLines)
            if (line.contains(name)) {
                used.append(name);
                // One hit is enough: a picture used on several lines is listed once, and accept()
                // relies on that when it compares counts.
                break;
            }
    }
    return used;
}

void ImageAddressDialog::open(const QString &fileName, const QString &itemNo, const QStringList &addressLines,
                              const QStringList &entries, const QStringList &pageLines) {
    m_used = usedImages(entries, pageLines);
    const qsizetype dot = fileName.indexOf(u'.');
    // The item number is looked for up to and including the first dot, "A1x." for "A1x.jpg", so
    // the extension plays no part.
    m_marked = !itemNo.isEmpty() && fileName.left(dot < 0 ? fileName.size() : dot + 1).contains(itemNo);
    m_fileName = fileName;
    m_address.clear();
    m_list.clear();
    if (!addressLines.isEmpty()) {
        m_list = addressLines;
        m_address = imageaddress::addressOf(addressLines, fileName);
    }
    // Filling the fields is not typing; accept() copies the address field into the list only when
    // m_typed is set.
    m_typed = false;
}

void ImageAddressDialog::setAddress(const QString &text) {
    m_address = text;
    m_typed = true;
}

bool ImageAddressDialog::accept(ProductImageList &images, QStringList &addressLines, QString *error) {
    // Lines are paired with used images by index, so the counts must agree, which also keeps
    // m_used[i] in range. With "1.jpg" and "2.jpg" used, the pasted lines "http:a" and "http:b"
    // become "1.jpg@http:a" and "2.jpg@http:b"; a line already holding "@http" is kept.
    const bool listMatchesUsed = !m_list.isEmpty() && m_list.size() == m_used.size();
    bool changed = false;
    if (listMatchesUsed) {
        if (m_typed)
            for (QString &line : m_list)
                if (line.startsWith(m_fileName)) {
                    line = m_fileName + u'@' + m_address;
                    break;
                }
        // One pasted address per used image, in list order.
        for (qsizetype i = 0; i < m_list.size(); ++i)
            if (!m_list[i].contains(QStringLiteral("@http")))
                m_list[i] = m_used[i] + u'@' + m_list[i];
        changed = addressLines != m_list;
        addressLines = m_list;
        // The list may have brought this image a new address. Without re-reading it, setAddress()
        // below would put the field's old text back.
        m_address = imageaddress::addressOf(addressLines, m_fileName);
    }
    if (m_fileName.isEmpty())
        return true;
    // A failed rename still keeps the address under the old name, and then says so.
    QString renameError;
    if (m_marked != images.isMarked(m_fileName)) {
        const QString now = m_marked ? images.setMark(m_fileName, addressLines, &renameError)
                                     : images.removeMark(m_fileName, addressLines, &renameError);
        changed = changed || now != m_fileName;
        // Taken over before setAddress() runs, because the rename has already moved the address
        // line to the new name.
        m_fileName = now;
    }
    // The call stands left of "||" so that it runs even when something has changed already.
    changed = imageaddress::setAddress(addressLines, m_fileName, m_address) || changed;
    images.refresh();
    // Also written when the last line went: otherwise a removed address would come back.
    const bool saved = (addressLines.isEmpty() && !changed) || images.saveAddresses(addressLines, error);
    // When both steps failed, *error already holds the write error, and the rename error goes in
    // front of it.
    if (!renameError.isEmpty() && error)
        *error = saved ? renameError : renameError + u'\n' + *error;
    return saved && renameError.isEmpty();
}
