#pragma once
// The redo copy of a posting: stock.db and stock.data are two files, so a posting writes everything it
// will change into stock.db.jnl first. When the program stops between the two writes, the next start
// (or the next posting) finishes what the copy holds, so the document store and the stock file never
// disagree and stock.db never ends in a half-written record.

#include "storage/blockdb.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class PostingJournal {
public:
    PostingJournal(BlockDatabase &db, const QString &stockPath);

    QString path() const { return m_path; }
    bool pending() const;

    // Saves the copy (synced); false when it cannot be written.
    bool write(const BlockDatabase::Prepared &record, const QByteArray &stockBytes) const;
    // Drops the copy once both files hold what it says.
    bool finish() const;

    enum class Recovery { Nothing, Finished, Failed };
    // Finishes a posting the copy describes: the record is written again when stock.db does not hold it
    // whole, and stock.data is written from the copy (and read into stockLines). Failed leaves the copy
    // for the next try.
    Recovery recover(QStringList &stockLines) const;

private:
    BlockDatabase &m_db;
    QString m_stockPath;
    QString m_path;
};
