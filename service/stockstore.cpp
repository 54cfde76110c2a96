#include "stockstore.h"

#include "store.h"
#include "syncstore.h"

#include "storage/stocktext.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

const QString kNoStamp = QStringLiteral("0000000000");

bool exec(QSqlQuery &q, const QVariantList &values, QString *error) {
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (q.exec())
        return true;
    *error = q.lastError().text();
    return false;
}

} // namespace

StockStore::StockStore(Store &store) : m_store(store) {}

bool StockStore::ensureSchema(QString *error) {
    QSqlQuery q(QSqlDatabase::database(m_store.connectionName()));
    if (q.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS cloud_stock_texts (merchant BIGINT NOT NULL, base_id TEXT NOT NULL,"
            " stock TEXT NOT NULL, saved BIGINT NOT NULL, PRIMARY KEY (merchant, base_id))")))
        return true;
    *error = q.lastError().text();
    return false;
}

StockStore::Sent StockStore::collect(const QList<CloudChange> &changes) {
    Sent sent;
    bool first = true;
    for (const CloudChange &c : changes) {
        if (c.code != u'9')
            continue;
        sent.seen = true;
        const QString line = u'9' + c.record;
        const QString id = stocktext::baseIdOf(line);
        if (first && !id.isEmpty()) {
            if (stocktext::isBaseId(id))
                sent.baseId = id;
        } else {
            sent.text += c.record;
        }
        first = false;
    }
    return sent;
}

std::optional<QString> StockStore::text(qint64 merchant, const QString &id, QString *error) const {
    QSqlQuery q(QSqlDatabase::database(m_store.connectionName()));
    q.prepare(QStringLiteral("SELECT stock FROM cloud_stock_texts WHERE merchant = ? AND base_id = ?"));
    if (!exec(q, {merchant, id}, error))
        return std::nullopt;
    if (q.next())
        return q.value(0).toString();
    // The stock before anything was ever stored is empty.
    if (id == kNoStamp)
        return QString();
    return std::nullopt;
}

bool StockStore::merged(qint64 merchant, const Sent &sent, const QString &token, const QString &current,
                        QString *result, QString *error) const {
    if (sent.baseId.isEmpty()) {
        *result = sent.text;
        return true;
    }
    error->clear();
    std::optional<QString> base = text(merchant, token, error);
    if (!base && error->isEmpty())
        base = text(merchant, sent.baseId, error);
    if (!error->isEmpty())
        return false;
    if (!base) {
        qWarning("shopservice: merchant %lld: stock base %s is no longer known; the stock sent replaces the"
                 " shop's stock",
                 merchant, qPrintable(sent.baseId));
        *result = sent.text;
        return true;
    }
    *result = stocktext::textOf(stocktext::merge(
        stocktext::entriesOf(current), stocktext::entriesOf(sent.text), stocktext::entriesOf(*base)));
    return true;
}

bool StockStore::remember(qint64 merchant, const QString &id, const QString &text, QString *error) {
    const QSqlDatabase db = QSqlDatabase::database(m_store.connectionName());
    QSqlQuery purge(db), drop(db), save(db);
    purge.prepare(QStringLiteral("DELETE FROM cloud_stock_texts WHERE saved < ?"));
    drop.prepare(QStringLiteral("DELETE FROM cloud_stock_texts WHERE merchant = ? AND base_id = ?"));
    save.prepare(QStringLiteral(
        "INSERT INTO cloud_stock_texts (merchant, base_id, stock, saved) VALUES (?, ?, ?, ?)"));
    const qint64 now = Store::now();
    return exec(purge, {now - kKeepDays * 24 * 3600}, error) && exec(drop, {merchant, id}, error) &&
           exec(save, {merchant, id, text.isNull() ? QStringLiteral("") : text, now}, error);
}
