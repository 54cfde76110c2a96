#pragma once
// Several text files of a folder that must change together (the change files and the stock base after
// an upload, stock.data and its base after a download). Their new contents go into one journal first;
// a stop at any moment leaves either the old files or a journal that the next start writes out again,
// never half the set.

#include <QList>
#include <QString>
#include <QStringList>

class FileBatch {
public:
    explicit FileBatch(const QString &folder) : m_folder(folder) {}

    // A name relative to the folder, or a path inside it (the journal keeps it relative, so a moved
    // workspace still recovers).
    void add(const QString &name, const QStringList &lines) {
        m_files.append({relative(name), lines, kReplace});
    }
    // The file gets these lines after its own, byte for byte as rewriting it with both would write it.
    // Only the new lines are written when the file is in the form saveTextFile gives (no byte-order
    // mark, its last line ended by CR LF); any other file is read and rewritten whole.
    void append(const QString &name, const QStringList &lines) {
        m_files.append({relative(name), lines, kAppend});
    }
    // False when the journal cannot be written (no file changed) or a file could not be written after it
    // (the journal stays and the next recover finishes the set).
    bool commit() const;

    static QString journalPath(const QString &folder);
    // Writes out what a journal left by a stopped batch holds. False when it is still there.
    static bool recover(const QString &folder);

private:
    static constexpr qint64 kReplace = -1;
    static constexpr qint64 kAppend = -2;
    struct File {
        QString name;
        QStringList lines;
        // kReplace, or the size the file had before the lines were appended: a stop half-way through
        // the append is cut back to it and the lines are written again, never twice.
        qint64 appendAt;
    };
    static bool writeAll(const QString &folder, const QList<File> &files);
    QString relative(const QString &name) const;

    QString m_folder;
    QList<File> m_files;
};
