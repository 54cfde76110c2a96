#pragma once
// The product's image list and its image addresses without widgets: the entries of the folder's
// images, deleting, the reference mark keys, exporting every file to temp/, and the image address
// dialog's data. The address lines are the editor's in-memory copy of img.txt; what changes them says
// so, and saveAddresses() writes them back (GBK, CR LF, atomically).

#include "pages/pagedata.h"

#include <QString>
#include <QStringList>

// Lines of an image address list: "<file name>@<address>".
namespace imageaddress {
// The first line that contains the name, or -1.
qsizetype lineOf(const QStringList &lines, const QString &name);
// Some line contains the name followed by "@": the image has a published address.
bool isAddressed(const QStringList &lines, const QString &name);
// The text after the first "@" of the first line that contains the name; empty when there is none.
QString addressOf(const QStringList &lines, const QString &name);
// The first line that contains the name becomes name@address, or is appended; an empty address
// removes that line. True when the lines changed.
bool setAddress(QStringList &lines, const QString &name, const QString &address);
// The first line that contains oldName gets its first occurrence replaced (the address itself may end
// in the old name and stays as published). True when a line changed.
bool rename(QStringList &lines, const QString &oldName, const QString &newName);
bool remove(QStringList &lines, const QString &name);
} // namespace imageaddress

class ProductImageList {
public:
    ProductImageList(const QString &workspace, const QString &itemNo);

    const QString &itemNo() const { return m_itemNo; }
    QString folder() const { return m_data.productFolder(m_itemNo); }
    const QStringList &entries() const { return m_entries; }
    // Re-reads the folder ("刷 新" and after every operation that changes files).
    void refresh();
    // A saved picture's entry goes to the end without reading the folder again.
    void appendEntry(const QString &entry) { m_entries.append(entry); }
    // The full path of an entry's image, as the work area opens it.
    QString imagePath(const QString &entry) const;

    // The confirmation before deleting.
    static QString deleteQuestion(const QString &entry);
    // Deletes the entry's file; its address line goes too and img.txt is written when there was one.
    // False with *error when the file or img.txt could not be changed.
    bool deleteImage(const QString &entry, QStringList &addressLines, QString *error = nullptr);

    // Keys "=" and "-": set or remove the reference mark by renaming the file; the address line follows
    // the new name in memory only. Returns the name the image has afterwards; *error is set when the
    // name needed the change but the rename failed.
    QString setMark(const QString &entry, QStringList &addressLines, QString *error = nullptr);
    QString removeMark(const QString &entry, QStringList &addressLines, QString *error = nullptr);
    bool isMarked(const QString &fileName) const;

    // img.txt of the product, GBK with CR LF unless the file there starts with a byte-order mark.
    bool saveAddresses(const QStringList &addressLines, QString *error = nullptr) const;

    // "全部导出": empties temp/ and copies every file of the product folder into it. Returns the
    // message to show; failed copies are named in it.
    QString exportAll() const;

private:
    QString changeMark(const QString &entry, bool set, QStringList &addressLines, QString *error);

    QString m_workspace;
    QString m_itemNo;
    PageData m_data;
    QStringList m_entries;
};

// The image address dialog: filled from the selected image, accepted with "确 定".
class ImageAddressDialog {
public:
    // The image-list entries whose file names occur in some page line, in list order.
    static QStringList usedImages(const QStringList &entries, const QStringList &pageLines);

    // Opening on the selected entry's file name.
    void open(const QString &fileName, const QString &itemNo, const QStringList &addressLines,
              const QStringList &entries, const QStringList &pageLines);

    QString fileName() const { return m_fileName; }
    QString address() const { return m_address; }
    QStringList listLines() const { return m_list; }
    bool marked() const { return m_marked; }
    bool typed() const { return m_typed; }
    const QStringList &used() const { return m_used; }

    // The user's edits.
    void setAddress(const QString &text);
    void setListLines(const QStringList &lines) { m_list = lines; }
    void setMarked(bool on) { m_marked = on; }

    // "确 定" (or Enter in the address field): updates the address lines, renames for the mark, writes
    // img.txt when there is something to keep or a line was removed. Returns false with *error when a
    // rename or the write failed; the image list is refreshed either way.
    bool accept(ProductImageList &images, QStringList &addressLines, QString *error = nullptr);

private:
    QString m_fileName;
    QString m_address;
    QStringList m_list;
    QStringList m_used;
    bool m_marked = false;
    bool m_typed = false;
};
