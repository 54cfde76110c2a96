/*
 * Keeps stock texts per merchant under a stamp or token and uses them as the common base of a
 * three-way merge. collect splits an upload's "9" lines into base id and stock, merged looks the
 * base up and joins the stock sent with the shop's current one, and remember stores a text for
 * later uploads to name.
 */
#include "stockstore.h"

#include "store.h"
#include "syncstore.h"

#include "storage/stocktext.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// With no row stored under this id, text answers with an empty stock, so an upload naming it is
// merged and does not replace the shop's stock.
const QString kNoStamp = QStringLiteral("0000000000");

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

// Only the first "9" line can name the base. If it carries a malformed id, it is dropped from the
// text too. Records are joined as they are, with nothing put between them.
StockStore::Sent StockStore::collect(const QList<CloudChange> &changes) {
    Sent sent;
    bool first = true;
    for (const CloudChange &c : changes) {
        if (c.code != u'9')
            continue;
        sent.seen = true;
        // The code was split off from the record; baseIdOf gets the whole line again.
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
    const auto rows =
        m_store.rows(QStringLiteral("SELECT stock FROM cloud_stock_texts WHERE merchant = ? AND base_id = ?"),
                     {merchant, id});
    if (!rows) {
        *error = m_store.lastError();
        return std::nullopt;
    }
    if (!rows->isEmpty())
        return rows->first().value(0).toString();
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
    // text returns nullopt both for an unknown id and for a database error. Only an error emptied
    // beforehand tells the two apart.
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
    const qint64 now = Store::now();
    // The first delete covers every merchant and drops texts saved more than 691200 seconds ago.
    // The second lets an id be stored again with a new text and date. A null text becomes an empty
    // one, since a null QString would be bound as NULL and the column forbids that.
    const bool ok =
        m_store.run(QStringLiteral("DELETE FROM cloud_stock_texts WHERE saved < ?"),
                    {now - kKeepDays * 24 * 3600}) &&
        m_store.run(QStringLiteral("DELETE FROM cloud_stock_texts WHERE merchant = ? AND base_id = ?"),
                    {merchant, id}) &&
        m_store.run(
            QStringLiteral(
                "INSERT INTO cloud_stock_texts (merchant, base_id, stock, saved) VALUES (?, ?, ?, ?)"),
            {merchant, id, text.isNull() ? QStringLiteral("") : text, now});
    if (!ok)
        *error = m_store.lastError();
    return ok;
}
