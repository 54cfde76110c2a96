#pragma once
// A CSV group in memory: rows of cells, each row keeping its own cell count, because the shop
// platform's export mixes short header rows with a long product row.

#include <QList>
#include <QString>
#include <QStringList>

class CsvGroupTable {
public:
    // Reads an exported CSV file: lines 5 and later are folded into line 4, lines split at TAB. A
    // product row under the shop tool's titles gets the four placeholders.
    static CsvGroupTable import(const QStringList &fileLines);
    // False (table untouched) when the file cannot be read.
    bool importFile(const QString &path);

    const QList<QStringList> &rows() const { return m_rows; }
    qsizetype columnCount() const;
    bool isImported() const { return m_imported; }
    bool isEmpty() const { return m_rows.isEmpty(); }
    // Sets a cell that the row has; false (nothing changed) otherwise.
    bool setCell(qsizetype row, qsizetype column, const QString &text);

    // The file content: UTF-16 LE with byte-order mark, rows joined by LF, cells by TAB, then CR LF.
    QByteArray serialise() const;
    // Writes the group when it was imported and has rows. Saved: written; Skipped: nothing to save
    // (no message); Failed: the write failed.
    enum class SaveResult { Saved, Skipped, Failed };
    SaveResult save(const QString &path) const;

private:
    QList<QStringList> m_rows;
    bool m_imported = false;
};
