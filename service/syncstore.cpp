#include "syncstore.h"

#include "stockstore.h"
#include "store.h"

#include "storage/stamps.h"

#include <QCryptographicHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

const QString kNoStamp = QStringLiteral("0000000000");

QString nextStamp(const QString &previous) {
    const qint64 next = Store::nextStamp(previous.toLongLong(), shortStamp().toLongLong());
    return QStringLiteral("%1").arg(next, 10, 10, QLatin1Char('0'));
}

// What identifies a change line of a finished upload: code, key and record.
QString digestOf(const CloudChange &c) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(QString(c.code + c.key + QChar(0x1F) + c.record).toUtf8());
    return QString::fromLatin1(h.result().toHex().left(24));
}

QString stockDigest(const QString &stock) {
    return QString::fromLatin1(QCryptographicHash::hash(stock.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The "9" lines of an upload as one text (the base line included), to know a resent stock again.
QString stockLinesOf(const QList<CloudChange> &changes) {
    QString stock;
    for (const CloudChange &c : changes)
        if (c.code == u'9')
            stock += c.record;
    return stock;
}

class Query {
public:
    Query(const QSqlDatabase &db, const QString &sql) : m_q(db) { m_ok = m_q.prepare(sql); }
    Query &bind(const QVariantList &values) {
        for (const QVariant &v : values)
            m_q.addBindValue(v);
        return *this;
    }
    bool exec() { return m_ok && m_q.exec(); }
    QSqlQuery &q() { return m_q; }
    QString error() const { return m_q.lastError().text(); }

private:
    QSqlQuery m_q;
    bool m_ok = false;
};

} // namespace

SyncStore::SyncStore(Store &store) : m_store(store), m_stocks(store) {}

bool SyncStore::ensureSchema(QString *error) {
    const QSqlDatabase db = QSqlDatabase::database(m_store.connectionName());
    const QStringList ddl = {
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS cloud_records (merchant BIGINT NOT NULL, set_name TEXT NOT NULL,"
            " rec_key TEXT NOT NULL, ordinal BIGINT NOT NULL, record TEXT NOT NULL,"
            " PRIMARY KEY (merchant, set_name, rec_key))"),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS cloud_stamps (merchant BIGINT NOT NULL, set_name TEXT NOT NULL,"
            " stamp TEXT NOT NULL, PRIMARY KEY (merchant, set_name))"),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS cloud_stock (merchant BIGINT PRIMARY KEY, stock TEXT NOT NULL)"),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS cloud_uploads (merchant BIGINT NOT NULL, token TEXT NOT NULL,"
            " lines TEXT NOT NULL, stock TEXT NOT NULL, finished BIGINT NOT NULL,"
            " PRIMARY KEY (merchant, token))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS cloud_uploads_finished ON cloud_uploads (finished)"),
    };
    if (!m_stocks.ensureSchema(error))
        return false;
    for (const QString &sql : ddl) {
        // PostgreSQL cannot prepare DDL: run it directly.
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

QString SyncStore::stamp(qint64 merchant, const QString &name) const {
    Query q(QSqlDatabase::database(m_store.connectionName()),
            QStringLiteral("SELECT stamp FROM cloud_stamps WHERE merchant = ? AND set_name = ?"));
    q.bind({merchant, name});
    return q.exec() && q.q().next() ? q.q().value(0).toString() : kNoStamp;
}

QList<QPair<QString, QString>> SyncStore::records(qint64 merchant, const QString &name) const {
    const bool byKey = name != u"a" && name != u"b";
    Query q(QSqlDatabase::database(m_store.connectionName()),
            QStringLiteral("SELECT rec_key, record FROM cloud_records WHERE merchant = ? AND set_name = ?"
                           " ORDER BY ") +
                (byKey ? QStringLiteral("rec_key") : QStringLiteral("ordinal")));
    q.bind({merchant, name});
    QList<QPair<QString, QString>> out;
    if (q.exec()) {
        while (q.q().next())
            out.append({q.q().value(0).toString(), q.q().value(1).toString()});
    }
    return out;
}

QString SyncStore::stockText(qint64 merchant) const {
    Query q(QSqlDatabase::database(m_store.connectionName()),
            QStringLiteral("SELECT stock FROM cloud_stock WHERE merchant = ?"));
    q.bind({merchant});
    return q.exec() && q.q().next() ? q.q().value(0).toString() : QString();
}

QString SyncStore::placeProduct(const QStringList &productSets, const QHash<QString, qint64> &counts) {
    QString best;
    qint64 fewest = 0;
    for (const QString &set : productSets) {
        const qint64 n = counts.value(set);
        if (best.isEmpty() || n < fewest) {
            best = set;
            fewest = n;
        }
    }
    return best;
}

bool SyncStore::dropReplayed(qint64 merchant, const QString &token, QList<CloudChange> *changes,
                             QStringList *doneLines, QString *doneStock, bool *found, QString *error) const {
    Query q(QSqlDatabase::database(m_store.connectionName()),
            QStringLiteral("SELECT lines, stock FROM cloud_uploads WHERE merchant = ? AND token = ?"));
    q.bind({merchant, token});
    if (!q.exec()) {
        *error = q.error();
        return false;
    }
    *found = q.q().next();
    if (!*found)
        return true;
    *doneLines = q.q().value(0).toString().split(u',', Qt::SkipEmptyParts);
    *doneStock = q.q().value(1).toString();
    // Lines keep their order between attempts; lines made after the first attempt come after them,
    // and the stock lines are rebuilt each time, so the stock is compared as a whole.
    const bool sameStock =
        StockStore::collect(*changes).seen && stockDigest(stockLinesOf(*changes)) == *doneStock;
    QList<CloudChange> left;
    qsizetype next = 0;
    for (const CloudChange &c : *changes) {
        if (c.code == u'9') {
            if (!sameStock)
                left.append(c);
            continue;
        }
        const qsizetype at = doneLines->indexOf(digestOf(c), next);
        if (at >= 0)
            next = at + 1;
        else
            left.append(c);
    }
    *changes = left;
    return true;
}

bool SyncStore::rememberUpload(qint64 merchant, const QString &token, const QStringList &doneLines,
                               const QString &stock, bool known, QString *error) {
    const QSqlDatabase db = QSqlDatabase::database(m_store.connectionName());
    const qint64 now = Store::now();
    Query purge(db, QStringLiteral("DELETE FROM cloud_uploads WHERE finished < ?"));
    purge.bind({now - kFinishedUploadDays * 24 * 3600});
    Query save(db, known
                       ? QStringLiteral("UPDATE cloud_uploads SET lines = ?, stock = ?, finished = ?"
                                        " WHERE merchant = ? AND token = ?")
                       : QStringLiteral("INSERT INTO cloud_uploads (lines, stock, finished, merchant, token)"
                                        " VALUES (?, ?, ?, ?, ?)"));
    // A null text would be bound as NULL.
    const auto notNull = [](const QString &t) { return t.isNull() ? QStringLiteral("") : t; };
    save.bind({notNull(doneLines.join(u',')), notNull(stock), now, merchant, token});
    if (!purge.exec()) {
        *error = purge.error();
        return false;
    }
    if (!save.exec()) {
        *error = save.error();
        return false;
    }
    return true;
}

bool SyncStore::apply(qint64 merchant, const QString &token, const QStringList &productSets,
                      const QList<CloudChange> &incoming, QString *error, int *skipped,
                      QStringList *leftOut) {
    auto missing = [leftOut](const CloudChange &c) {
        if (leftOut)
            *leftOut << c.code + c.key;
    };
    QSqlDatabase db = QSqlDatabase::database(m_store.connectionName());
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    auto fail = [&](const QString &text) {
        db.rollback();
        *error = text;
        return false;
    };
    QList<CloudChange> changes = incoming;
    QStringList doneLines;
    QString doneStock;
    bool known = false;
    if (!dropReplayed(merchant, token, &changes, &doneLines, &doneStock, &known, error))
        return fail(*error);
    if (skipped)
        *skipped = static_cast<int>(incoming.size() - changes.size());

    // Where each product lives, and how full each product set is.
    QHash<QString, QString> productSet;
    QHash<QString, qint64> counts;
    {
        Query q(db, QStringLiteral("SELECT set_name, rec_key FROM cloud_records WHERE merchant = ?"));
        q.bind({merchant});
        if (!q.exec())
            return fail(q.error());
        while (q.q().next()) {
            const QString set = q.q().value(0).toString();
            if (!productSets.contains(set))
                continue;
            productSet.insert(q.q().value(1).toString(), set);
            ++counts[set];
        }
    }
    qint64 ordinal = 0;
    {
        Query q(db, QStringLiteral("SELECT MAX(ordinal) FROM cloud_records WHERE merchant = ?"));
        q.bind({merchant});
        if (!q.exec())
            return fail(q.error());
        if (q.q().next())
            ordinal = q.q().value(0).toLongLong();
    }

    auto run = [&](const QString &sql, const QVariantList &values, int *affected = nullptr) {
        Query q(db, sql);
        q.bind(values);
        if (!q.exec()) {
            *error = q.error();
            return false;
        }
        if (affected)
            *affected = q.q().numRowsAffected();
        return true;
    };
    const QString update = QStringLiteral(
        "UPDATE cloud_records SET record = ? WHERE merchant = ? AND set_name = ? AND rec_key = ?");
    const QString insert = QStringLiteral(
        "INSERT INTO cloud_records (merchant, set_name, rec_key, ordinal, record) VALUES (?, ?, ?, ?, ?)");
    const QString remove =
        QStringLiteral("DELETE FROM cloud_records WHERE merchant = ? AND set_name = ? AND rec_key = ?");

    QSet<QString> changed;
    for (const CloudChange &c : changes) {
        const char16_t code = c.code.unicode();
        if (code == u'9')
            continue;
        if (code >= u'0' && code <= u'2') {
            const QString set = productSet.value(c.key);
            if (code == u'0' && set.isEmpty()) {
                const QString target = placeProduct(productSets, counts);
                if (target.isEmpty())
                    continue; // the shop has no product set to hold it
                if (!run(insert, {merchant, target, c.key, ++ordinal, c.record}))
                    return fail(*error);
                productSet.insert(c.key, target);
                ++counts[target];
                changed.insert(target);
            } else if (!set.isEmpty() && code != u'2') {
                if (!run(update, {c.record, merchant, set, c.key}))
                    return fail(*error);
                changed.insert(set);
            } else if (!set.isEmpty()) {
                if (!run(remove, {merchant, set, c.key}))
                    return fail(*error);
                productSet.remove(c.key);
                --counts[set];
                changed.insert(set);
            } else if (code == u'1') {
                missing(c);
            }
            continue;
        }
        const QString set = code <= u'5' ? QStringLiteral("a") : QStringLiteral("b");
        const int op = (code - u'3') % 3; // 0 add, 1 change, 2 delete
        int affected = 0;
        if (op == 2) {
            if (!run(remove, {merchant, set, c.key}, &affected))
                return fail(*error);
        } else {
            if (!run(update, {c.record, merchant, set, c.key}, &affected))
                return fail(*error);
            // An add for a key the set already holds replaces it, so a list never holds one twice.
            if (affected == 0 && op == 0) {
                if (!run(insert, {merchant, set, c.key, ++ordinal, c.record}))
                    return fail(*error);
                affected = 1;
            }
        }
        if (affected > 0)
            changed.insert(set);
        else if (op == 1)
            missing(c);
    }
    const StockStore::Sent sent = StockStore::collect(changes);
    QString stock;
    if (sent.seen) {
        if (!m_stocks.merged(merchant, sent, token, stockText(merchant), &stock, error) ||
            !run(QStringLiteral("DELETE FROM cloud_stock WHERE merchant = ?"), {merchant}) ||
            !run(QStringLiteral("INSERT INTO cloud_stock (merchant, stock) VALUES (?, ?)"),
                 {merchant, stock}) ||
            !m_stocks.remember(merchant, token, sent.text, error))
            return fail(*error);
        changed.insert(QStringLiteral("c"));
    }
    for (const CloudChange &c : changes)
        if (c.code != u'9')
            doneLines << digestOf(c);
    if (!rememberUpload(merchant, token, doneLines,
                        sent.seen ? stockDigest(stockLinesOf(changes)) : doneStock, known, error))
        return fail(*error);
    for (const QString &set : changed) {
        const QString next = nextStamp(stamp(merchant, set));
        if (!run(QStringLiteral("DELETE FROM cloud_stamps WHERE merchant = ? AND set_name = ?"),
                 {merchant, set}) ||
            !run(QStringLiteral("INSERT INTO cloud_stamps (merchant, set_name, stamp) VALUES (?, ?, ?)"),
                 {merchant, set, next}))
            return fail(*error);
    }
    // The stored stock is a base the next uploads may name by its stamp.
    if (sent.seen && !m_stocks.remember(merchant, stamp(merchant, QStringLiteral("c")), stock, error))
        return fail(*error);
    if (!db.commit())
        return fail(db.lastError().text());
    return true;
}
