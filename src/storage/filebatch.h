#pragma once
// Several text files of a folder that must change together (the change files and the stock base after
// an upload, stock.data and its base after a download). Their new contents go into one journal first;
// a stop at any moment leaves either the old files or a journal that the next start writes out again,
// never half the set.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class FileBatch {
public:
    explicit FileBatch(const QString &folder) : m_folder(folder) {}

    // A name relative to the folder, or a path inside it (the journal keeps it relative, so a moved
    // workspace still recovers).
    void add(const QString &name, const QStringList &lines);
    // False when the journal cannot be written (no file changed) or a file could not be written after it
    // (the journal stays and the next recover finishes the set).
    bool commit() const;

    static QString journalPath(const QString &folder);
    // Writes out what a journal left by a stopped batch holds. False when it is still there.
    static bool recover(const QString &folder);

private:
    static bool writeAll(const QString &folder, const QList<QPair<QString, QStringList>> &files);

    QString m_folder;
    QList<QPair<QString, QStringList>> m_files;
};
