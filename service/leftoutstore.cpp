/*
 * Records which lines of an upload were left out and lists them again by merchant and token.
 * ensureSchema must have created the table before add or of is used. Old rows are removed as a
 * side effect of add, so no separate cleanup runs here.
 */
#include "leftoutstore.h"

#include "store.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

LeftOutStore::LeftOutStore(Store &store) : m_store(store) {}

bool LeftOutStore::ensureSchema(QString *error) {
    QSqlQuery q(QSqlDatabase::database(m_store.connectionName()));
    if (q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS cloud_left_out (merchant BIGINT NOT NULL,"
                              " token TEXT NOT NULL, head TEXT NOT NULL, reason TEXT NOT NULL,"
                              " saved BIGINT NOT NULL, PRIMARY KEY (merchant, token, head))")))
        return true;
    *error = q.lastError().text();
    return false;
}

bool LeftOutStore::add(qint64 merchant, const QString &token, const Entry &entry, QString *error) {
    // The delete drops rows of any merchant older than 8 days (691200 seconds) and also the row
    // with this same key, which would otherwise make the insert break the primary key. A line
    // added again thus takes the new reason and time.
    const bool ok =
        m_store.run(QStringLiteral("DELETE FROM cloud_left_out WHERE saved < ? OR (merchant = ? AND token = ?"
                                   " AND head = ?)"),
                    {Store::now() - kKeepDays * 86400, merchant, token, entry.head}) &&
        m_store.run(
            QStringLiteral("INSERT INTO cloud_left_out (merchant, token, head, reason, saved)"
                           " VALUES (?, ?, ?, ?, ?)"),
            {merchant, token, entry.head, QString(QChar::fromLatin1(char(entry.reason))), Store::now()});
    if (!ok)
        *error = m_store.lastError();
    return ok;
}

QList<LeftOutStore::Entry> LeftOutStore::of(qint64 merchant, const QString &token, QString *error) const {
    QList<Entry> out;
    const auto rows =
        m_store.rows(QStringLiteral("SELECT reason, head FROM cloud_left_out WHERE merchant = ? AND"
                                    " token = ? ORDER BY saved, head"),
                     {merchant, token});
    // A failed query and an upload with nothing left out both give an empty list; error is set for
    // the failure alone.
    if (!rows) {
        *error = m_store.lastError();
        return out;
    }
    for (const QVariantList &row : *rows)
        out.append(
            {row.value(0).toString() == u"D" ? Reason::Deleted : Reason::Refused, row.value(1).toString()});
    return out;
}
