#pragma once
// Text files read and written like string lists: ANSI (GBK) unless the file starts with a byte-order
// mark, which is then kept on write; lines split at CR LF, LF or CR; every written line ends in CR LF.

#include <QByteArray>
#include <QString>
#include <QStringList>

enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// Splits text into lines at CR LF, LF or CR. A final line break does not make an empty last line.
QStringList splitLines(const QString &text);
// Decodes file bytes: a byte-order mark selects its encoding (and is removed), else GBK.
QString decodeText(const QByteArray &bytes, TextEncoding *encoding = nullptr);
// Encodes lines, each followed by CR LF, with the byte-order mark of the encoding (none for Ansi).
QByteArray encodeLines(const QStringList &lines, TextEncoding encoding = TextEncoding::Ansi);

// Reads a text file into lines. Returns false (lines empty) when the file cannot be read.
bool loadTextFile(const QString &path, QStringList &lines, TextEncoding *encoding = nullptr);
// Convenience form: the lines, or an empty list when the file is missing or unreadable.
QStringList readTextLines(const QString &path);
// Writes lines atomically (write, then rename). Returns false when the write fails.
bool saveTextFile(const QString &path, const QStringList &lines, TextEncoding encoding = TextEncoding::Ansi);
// Writes raw bytes atomically.
bool saveBytesFile(const QString &path, const QByteArray &bytes);
// The same for a file only its owner may read or write (mode 0600), whatever it had before; the
// mode is set before any byte is written.
bool savePrivateFile(const QString &path, const QByteArray &bytes);
// Replaces a file in one step (written beside, then renamed over) without forcing it to disk: for files
// rewritten by the thousand, which are synced together afterwards or can be rebuilt. A reader sees the
// old file or the new one, never part of one.
bool replaceFileUnsynced(const QString &path, const QByteArray &bytes);
// Whether the file holds exactly these bytes; its size is asked first, so a file of another size costs
// no read.
bool fileHoldsBytes(const QString &path, const QByteArray &bytes);
// Syncs the folder holding path, so that a rename or removal in it survives a power cut.
bool syncFolderOf(const QString &path);
// Syncs the whole file system holding folder: once after many unsynced replacements, which would cost
// more synced one by one.
bool syncFileSystem(const QString &folder);
