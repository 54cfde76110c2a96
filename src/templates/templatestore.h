#pragma once
// The seller's library of description material: templates, CSV groups, the description head and
// foot (mb/), modules and pages (html/), decoration, common and page images (img/, image/, images/).
// Lists, loads, saves, names and deletion checks; the window shows what this returns.

#include "storage/textfile.h"
#include "storage/workspacefiles.h"

#include <QString>
#include <QStringList>

// The kinds in the order the editing-management window lists them (1 to 8).
enum class ItemKind {
    Settings = 1,
    Templates,
    CsvGroups,
    DecorationImages,
    CommonImages,
    Modules,
    Pages,
    PageImages,
};

// What deleting an item needs from the user.
struct DeletionCheck {
    enum class Outcome {
        Nothing, // the item cannot be deleted at all (description head and foot); no message
        Refused, // a product refers to it: show message, delete nothing
        Ask,     // ask message ("操作确认", OK/Cancel), delete on OK
    };
    Outcome outcome = Outcome::Nothing;
    QString message;
};

class TemplateStore {
public:
    explicit TemplateStore(const QString &workspace);

    static const QString &headName(); // "描述页头"
    static const QString &footName(); // "描述页尾"
    static QString kindText(ItemKind kind);

    // The listed names of a kind, in the order the file system returns them.
    QStringList list(ItemKind kind) const;

    // The file behind a listed name ("" for the settings kind).
    QString itemPath(ItemKind kind, const QString &name) const;

    // The item's lines; the encoding is remembered so that a byte-order mark survives a save.
    bool load(ItemKind kind, const QString &name, QStringList &lines, TextEncoding *encoding = nullptr) const;
    // Writes a text item, one empty last line dropped. CSV groups are saved through CsvGroupTable.
    bool save(ItemKind kind, const QString &name, QStringList lines,
              TextEncoding encoding = TextEncoding::Ansi) const;

    // A new template, CSV group, module or page name: not empty and none of the 31 markup characters.
    static bool isValidName(const QString &name);

    // Guards against deleting a template or CSV group that a product page still uses, then the
    // question. itemNumbers: the catalogue's products in catalogue order.
    DeletionCheck checkDeletion(ItemKind kind, const QString &name, const QStringList &itemNumbers) const;
    // Deletes the item's file. False when it could not be deleted.
    bool remove(ItemKind kind, const QString &name) const;
    // The address line of a deleted common or page image leaves the list open in the editor: for a
    // common image the first line beginning with its name, for a page image the first containing it.
    static bool removeAddressLine(ItemKind kind, const QString &name, QStringList &addressLines);

private:
    Workspace files() const { return Workspace(m_workspace); }

    QString m_workspace;
};
