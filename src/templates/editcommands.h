#pragma once
// The text commands of the editing-management window's editor: id tagging, what the insert menu and
// the choosers put at the caret, the find walk, and the address list lines of images. Pure text in,
// text out, so the window only reads its controls and shows the result.

#include "templates/templatestore.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace editcmd {

// The key of the id tags: CRC-32 of the ANSI bytes of name + kind number, 8 lower-case hex digits.
QString idKey(const QString &itemName, int kind);

enum class TagKind { Div, Table, Img };
// Every "<div", "<table" or "<img" start tag of every line gets a new first attribute
// id="d<key>_<n>" ("t", "i"), n counting from 1 across the lines.
QStringList tagIds(const QStringList &lines, TagKind kind, const QString &key);
// Removes every ` id="..."` attribute, whoever wrote it.
QStringList removeIds(const QStringList &lines);

// What the module chooser inserts. moduleLines: the module's file; before: the editor text before the
// remembered caret.
QString moduleInsertion(const QString &name, const QStringList &moduleLines, const QString &before);
// What a chosen page image inserts.
QString imageInsertion(const QString &name, const QString &before);

// The open item as the insert menu sees it.
struct OpenItem {
    std::optional<ItemKind> kind; // none when nothing is open
    QString name;
};
enum class InsertEntry { PageImage, Module, TextItem, ImageItem, CodeLibrary };
// The refusal message of an insert menu entry for the open item, or nothing when it may insert.
std::optional<QString> insertRefusal(InsertEntry entry, const OpenItem &item);

// A code library entry's code: the text after the first "@", backslash-n pairs made CR LF.
QString libraryCode(const QString &line);
// The mark names of a code library (text before the first "@" of each line).
QStringList libraryMarks(const QStringList &lines);
// Saves mark + "@" + code over the first line beginning with the mark or appends it; an empty code
// removes that line. True when the library changed.
bool setLibraryEntry(QStringList &library, const QString &mark, const QStringList &codeLines,
                     bool keepBreaks);

// Module text is inserted as a replacement template, so "$5" or "\1" in it would vanish from the page.
// The text that is inserted so: a module's every line; a template's or page's lines inside module
// blocks. lostInInsertedText lists the sequences that would not show; keepInsertedTextAsTyped escapes
// them.
QStringList lostInInsertedText(const QStringList &lines, bool module);
QStringList keepInsertedTextAsTyped(QStringList lines, bool module);

// The next occurrence of needle in text from the caret; when the selection already is the needle the
// search starts after it. -1 when none.
qsizetype findNext(const QString &text, const QString &needle, qsizetype caret, qsizetype selStart,
                   qsizetype selEnd);

// An image address line: name + "@" + address over the first line beginning with name, or appended.
// An empty address removes the first line containing the name; false when there was none.
bool setImageAddress(QStringList &lines, const QString &name, const QString &address);
// The address of the first line beginning with name (text after its first "@"), "" when none.
QString imageAddress(const QStringList &lines, const QString &name);

// Batch address lines for a folder's images: nothing when the counts differ or are 0.
std::optional<QStringList> batchAddressLines(const QString &folder, const QStringList &files,
                                             const QStringList &addresses);

// One thumbnail page of decoration (links = false), common ("img:") or page ("image:") images.
struct ThumbnailSource {
    QStringList names;
    QString folder;      // local folder of the images, ending in "/"
    QString linkScheme;  // "" for decoration images, "img:" or "image:"
    QStringList marking; // editor lines; a name that begins one of them is drawn red
    std::function<QSize(const QString &path)> size;   // natural pixel size
    std::function<QSize(const QSize &natural)> shown; // thumbnail size
    std::function<QString(const QString &name)> token;
};
QStringList thumbnailPage(const ThumbnailSource &source, int page);

} // namespace editcmd
