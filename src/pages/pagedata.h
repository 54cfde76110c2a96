#pragma once
// A product's data folder data/<item no>/: the page file 0.txt, the image address list img.txt, the
// listing file <item no>.csv and the product's images.

#include "storage/textfile.h"

#include <QString>
#include <QStringList>

class TemplateEngine;

struct ProductPage {
    QStringList pageLines;    // 0.txt; empty for a product whose page was just created
    QStringList imageLines;   // img.txt
    QStringList imageEntries; // "name/size in KB", in directory order
    TextEncoding pageEncoding = TextEncoding::Ansi;
};

class PageData {
public:
    explicit PageData(const QString &workspace);

    // data/<item no>/ under the workspace, with its trailing separator; empty for anything that is not
    // an item number (8 characters 0-9, A-F), which every operation below then refuses.
    QString productFolder(const QString &itemNo) const;
    // The product's remark flag.txt; empty as above.
    QString remarkFile(const QString &itemNo) const;

    // Loads the product's page, creating what is missing: the folder, an empty img.txt, a 0.txt
    // holding "CSV" (the page then stays empty in memory). False with a message (the system's error
    // text when the folder cannot be created) for a bad item number or a file that cannot be read or
    // written.
    bool open(const QString &itemNo, ProductPage &page, QString *error = nullptr) const;

    // Writes 0.txt; rebuilds the listing file when the page names a CSV group. False when a write
    // failed.
    bool savePage(const TemplateEngine &engine, const QString &itemNo, const QString &price,
                  const QString &name, const QStringList &pageLines, const QStringList &imageLines,
                  TextEncoding pageEncoding = TextEncoding::Ansi) const;
    // The price and name of the editor caption "<item no>|<price>|<name>".
    static void splitCaption(const QString &caption, QString &price, QString &name);

    static bool isImageFile(const QString &fileName);
    QStringList imageEntries(const QString &itemNo) const;
    static QString imageEntry(const QString &fileName, qint64 bytes);
    // The file name of an image list entry: its text before the first "/".
    static QString entryFileName(const QString &entry);

    // item number + short stamp + extension (".jpg").
    static QString newImageName(const QString &itemNo, const QString &extension);

    // Reference mark: the item number in the file name. Each renames the file and returns the name
    // the image has afterwards (the old name when nothing changed or the rename failed).
    QString setReferenceMark(const QString &itemNo, const QString &fileName) const;
    QString removeReferenceMark(const QString &itemNo, const QString &fileName) const;

private:
    QString renamed(const QString &itemNo, const QString &from, const QString &to) const;

    QString m_workspace;
};
