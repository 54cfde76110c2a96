#include "leftoutstore.h"

#include "store.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

bool run(QSqlQuery &q, const QVariantList &values, QString *error) {
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (q.exec())
        return true;
    *error = q.lastError().text();
    return false;
}

} // namespace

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
    const QSqlDatabase db = QSqlDatabase::database(m_store.connectionName());
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM cloud_left_out WHERE saved < ? OR (merchant = ? AND token = ? AND"
                             " head = ?)"));
    if (!run(q, {Store::now() - kKeepDays * 86400, merchant, token, entry.head}, error))
        return false;
    q.prepare(QStringLiteral("INSERT INTO cloud_left_out (merchant, token, head, reason, saved)"
                             " VALUES (?, ?, ?, ?, ?)"));
    return run(q, {merchant, token, entry.head, QString(QChar::fromLatin1(char(entry.reason))), Store::now()},
               error);
}

QList<LeftOutStore::Entry> LeftOutStore::of(qint64 merchant, const QString &token, QString *error) const {
    QSqlQuery q(QSqlDatabase::database(m_store.connectionName()));
    q.prepare(QStringLiteral("SELECT reason, head FROM cloud_left_out WHERE merchant = ? AND token = ?"
                             " ORDER BY saved, head"));
    QList<Entry> out;
    if (!run(q, {merchant, token}, error))
        return out;
    while (q.next())
        out.append(
            {q.value(0).toString() == u"D" ? Reason::Deleted : Reason::Refused, q.value(1).toString()});
    return out;
}
