#pragma once
// Posted stock documents in stock.db: posting (the record, the index line, the new stocks in
// stock.data), reading a posted document back and reversing one.

#include "shop/postjournal.h"
#include "shop/stockdocs.h"
#include "storage/blockdb.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace stockdocs {

// What the session and start-up allow a posting or reversal.
struct StoreAccess {
    bool damaged = false; // stock.db reported damage at start-up
    int stockRight = 0;
    QString workerName; // recorded with the document
    QString workAccount;
};

enum class PostOutcome {
    Done,
    Damaged,          // "本地数据库错误，不能进行过帐！"
    NoRight,          // "无权限！"
    Ignored,          // refused without a message
    Refused,          // the store refused the record: "过账失败！"
    StockNotSaved,    // stored, but stock.data could not be written (written at the next posting or start)
    StoreNotRecovered // an unfinished earlier posting could not be finished: nothing was done
};
QString postMessage(PostOutcome outcome);

// A field of an index line: status, block count, key, name field, kind, remark, text size. The remark
// may hold "|", so it runs to the last bar.
QString indexField(const QString &line, int field);

class DocumentStore {
public:
    DocumentStore(BlockDatabase &db, QStringList &index) : m_db(db), m_index(index) {}

    // The refusals before the confirmation: damage, missing stock right, and (silently) no rows, a
    // posted document or an empty amount.
    static PostOutcome checkPost(const StoreAccess &access, const QList<Row> &rows, bool posted,
                                 const QString &amount);

    struct Posting {
        int kind = Purchase;
        QList<Row> rows;
        QString amount;
        QString remark;
        QDateTime when = QDateTime::currentDateTime();
    };
    // After the confirmation: stores the document, appends its index line (returned in indexLine),
    // queues the "9" line, and writes the new stocks into stockLines and stockPath.
    PostOutcome post(const Posting &posting, const StoreAccess &access, QStringList &stockLines,
                     const QString &stockPath, QStringList &pending, QString *indexLine = nullptr);

    // Finishes a posting that stopped between stock.db and stock.data (see PostingJournal).
    PostingJournal::Recovery recover(QStringList &stockLines, const QString &stockPath);

    // The rows of the posted document with this key, and its index line; false when it is not found.
    bool read(const QString &key, QList<Row> *rows, QString *indexLine);
    // Changes the stored kind, scanning from the start block set when the document was read or posted.
    bool reverse(const QString &key, int newKind);

private:
    BlockDatabase &m_db;
    QStringList &m_index;
};

} // namespace stockdocs
