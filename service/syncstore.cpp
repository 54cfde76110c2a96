/*
 * Turns a shop's uploaded change lines into rows of the cloud_ tables and reads those rows back as
 * stamps, records and stock text. An upload goes through apply: it locks the shop, drops what an
 * earlier attempt with the same token already did, loads set sizes and stamps into an Upload,
 * applies the lines in order, then merges the stock and writes upload memory, stamps and sizes.
 * The Upload is the shared scratch state; its flags decide which stamps and sizes are written at
 * the end. ensureSchema has to succeed first, because the sizes it counts are the ones uploads
 * continue from.
 */
#include "syncstore.h"

#include "stockstore.h"
#include "store.h"

#include "storage/changeline.h"
#include "storage/stamps.h"

#include <QCryptographicHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Ten digits, the same width nextStamp pads to, so a set without a stamp reads in the same form as
// one with a stamp.
const QString kNoStamp = QStringLiteral("0000000000");
// Set when cloud_set_sizes holds every set's size; older databases count once.
const QString kSizesKept = QStringLiteral("cloud_sizes");

// Both stamps are handed over as numbers and the result is padded with zeros to ten digits: 42
// becomes "0000000042". The padding keeps text order and number order the same up to that width.
QString nextStamp(const QString &previous) {
    const qint64 next = Store::nextStamp(previous.toLongLong(), shortStamp().toLongLong());
    return QStringLiteral("%1").arg(next, 10, 10, QLatin1Char('0'));
}

// What identifies a change line of a finished upload: code, key and record.
QString digestOf(const CloudChange &c) {
    // The 0x1F between key and record keeps different splits apart: without it key "12" with
    // record "3" would hash like key "1" with record "23". The code is a single character and
    // needs no separator. These digests are stored in cloud_uploads, so with another recipe a
    // resent upload would no longer match its remembered lines and would be applied again.
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(QString(c.code + c.key + QChar(0x1F) + c.record).toUtf8());
    // 24 hex digits are the first 12 bytes of the hash. Hex holds no comma, which lets
    // rememberUpload join the digests with commas and dropReplayed split them again.
    return QString::fromLatin1(h.result().toHex().left(24));
}

// The stock column of cloud_uploads holds this digest, not the stock itself; it is only ever
// compared for equality.
QString stockDigest(const QString &stock) {
    return QString::fromLatin1(QCryptographicHash::hash(stock.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The "9" lines of an upload as one text (the base line included), to know a resent stock again.
QString stockLinesOf(const QList<CloudChange> &changes) {
    // Records are joined in upload order with nothing between them, so the same stock lines in
    // another order count as a different stock.
    QString stock;
    for (const CloudChange &c : changes)
        if (c.code == u'9')
            stock += c.record;
    return stock;
}

} // namespace

SyncStore::SyncStore(Store &store) : m_store(store), m_stocks(store) {}

bool SyncStore::ensureSchema(QString *error) {
    const QSqlDatabase db = QSqlDatabase::database(m_store.connectionName());
    const QStringList ddl = {
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS cloud_records (merchant BIGINT NOT NULL, set_name TEXT NOT NULL,"
            " rec_key TEXT NOT NULL, ordinal BIGINT NOT NULL, record TEXT NOT NULL,"
            " PRIMARY KEY (merchant, set_name, rec_key))"),
        // A product line names its key only, not the set that holds it. The set is in the index too, so
        // SQLite does not prefer the primary key's covering merchant prefix.
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS cloud_records_by_key ON cloud_records (merchant, rec_key, set_name)"),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS cloud_stamps (merchant BIGINT NOT NULL, set_name TEXT NOT NULL,"
            " stamp TEXT NOT NULL, PRIMARY KEY (merchant, set_name))"),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS cloud_set_sizes (merchant BIGINT NOT NULL, set_name TEXT NOT NULL,"
            " records BIGINT NOT NULL, last_ordinal BIGINT NOT NULL, PRIMARY KEY (merchant, set_name))"),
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
    // The sizes are counted only while the flag is not "1". This comes after the loop because
    // countSets reads and fills tables created there.
    return m_store.meta(kSizesKept) == u"1" || countSets(error);
}

// Emptying, refilling and flagging share one transaction, so a failure part way leaves the flag
// unset and the next ensureSchema counts from the start. A set without records gets no row here;
// loadSets then leaves its size and last ordinal at 0.
bool SyncStore::countSets(QString *error) {
    QSqlDatabase db = QSqlDatabase::database(m_store.connectionName());
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("DELETE FROM cloud_set_sizes")) ||
        !q.exec(QStringLiteral("INSERT INTO cloud_set_sizes (merchant, set_name, records, last_ordinal)"
                               " SELECT merchant, set_name, COUNT(*), MAX(ordinal) FROM cloud_records"
                               " GROUP BY merchant, set_name"))) {
        *error = q.lastError().text();
        db.rollback();
        return false;
    }
    if (!m_store.setMeta(kSizesKept, QStringLiteral("1")) || !db.commit()) {
        *error = m_store.lastError();
        db.rollback();
        return false;
    }
    return true;
}

// Writes error only on failure and returns a bool, so callers can chain steps with && and the
// first failing one stops the rest and leaves its message.
bool SyncStore::run(const QString &sql, const QVariantList &values, QString *error, int *affected) {
    if (m_store.run(sql, values, affected))
        return true;
    *error = m_store.lastError();
    return false;
}

QString SyncStore::stamp(qint64 merchant, const QString &name) const {
    const auto r =
        m_store.rows(QStringLiteral("SELECT stamp FROM cloud_stamps WHERE merchant = ? AND set_name = ?"),
                     {merchant, name});
    return r && !r->isEmpty() ? r->first().first().toString() : kNoStamp;
}

QList<QPair<QString, QString>> SyncStore::records(qint64 merchant, const QString &name) const {
    // Sets "a" and "b" are lists and keep the order given by ordinal; every other name is read in
    // key order. rec_key is a text column, so keys sort as text.
    const bool byKey = name != u"a" && name != u"b";
    const auto r = m_store.rows(
        QStringLiteral("SELECT rec_key, record FROM cloud_records WHERE merchant = ? AND set_name = ?"
                       " ORDER BY ") +
            (byKey ? QStringLiteral("rec_key") : QStringLiteral("ordinal")),
        {merchant, name});
    QList<QPair<QString, QString>> out;
    if (r) {
        out.reserve(r->size());
        for (const QVariantList &v : *r)
            out.append({v[0].toString(), v[1].toString()});
    }
    return out;
}

QString SyncStore::stockText(qint64 merchant) const {
    const auto r =
        m_store.rows(QStringLiteral("SELECT stock FROM cloud_stock WHERE merchant = ?"), {merchant});
    return r && !r->isEmpty() ? r->first().first().toString() : QString();
}

QString SyncStore::placeProduct(const QStringList &productSets, const QHash<QString, qint64> &counts) {
    QString best;
    qint64 fewest = 0;
    for (const QString &set : productSets) {
        const qint64 n = counts.value(set);
        // The empty best takes the first set whatever its count, and the strict < keeps the
        // earlier of equals. With counts 5, 3, 3 the second set wins: 3 < 5 replaces the first, 3
        // < 3 does not replace the second. A set missing from counts reads as 0, and no sets at
        // all give an empty result.
        if (best.isEmpty() || n < fewest) {
            best = set;
            fewest = n;
        }
    }
    return best;
}

bool SyncStore::dropReplayed(qint64 merchant, const QString &token, QList<CloudChange> *changes,
                             QStringList *doneLines, QString *doneStock, bool *found, QString *error) const {
    const auto r = m_store.rows(
        QStringLiteral("SELECT lines, stock FROM cloud_uploads WHERE merchant = ? AND token = ?"),
        {merchant, token});
    if (!r) {
        *error = m_store.lastError();
        return false;
    }
    *found = !r->isEmpty();
    if (!*found)
        return true;
    *doneLines = r->first()[0].toString().split(u',', Qt::SkipEmptyParts);
    *doneStock = r->first()[1].toString();
    // Lines keep their order between attempts; lines made after the first attempt come after them,
    // and the stock lines are rebuilt each time, so the stock is compared as a whole.
    const bool sameStock =
        StockStore::collect(*changes).seen && stockDigest(stockLinesOf(*changes)) == *doneStock;
    QList<CloudChange> left;
    // The search resumes behind the last match, so each remembered line cancels one incoming line
    // at most. With A, B remembered and A, B, A, C sent, the first two are dropped while the
    // second A and C stay. A line that is not found leaves next where it was, so the lines after
    // it can still match.
    qsizetype next = 0;
    for (const CloudChange &c : *changes) {
        // Stock lines are dropped all together or kept all together. Their digests are never in
        // doneLines, so they must not reach the search below.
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
    const qint64 now = Store::now();
    // A null text would be bound as NULL.
    const auto notNull = [](const QString &t) { return t.isNull() ? QStringLiteral("") : t; };
    // Finished uploads older than 8 days (691200 seconds) are removed for all shops, not just this
    // one. The UPDATE and the INSERT name their values in the same order, which lets both use the
    // one list of values below.
    return run(QStringLiteral("DELETE FROM cloud_uploads WHERE finished < ?"),
               {now - kFinishedUploadDays * 24 * 3600}, error) &&
           run(known ? QStringLiteral("UPDATE cloud_uploads SET lines = ?, stock = ?, finished = ?"
                                      " WHERE merchant = ? AND token = ?")
                     : QStringLiteral("INSERT INTO cloud_uploads (lines, stock, finished, merchant, token)"
                                      " VALUES (?, ?, ?, ?, ?)"),
               {notNull(doneLines.join(u',')), notNull(stock), now, merchant, token}, error);
}

bool SyncStore::lockShop(qint64 merchant, QString *error) {
    // PostgreSQL: a row lock on the shop, so two instances never interleave one shop's upload. SQLite:
    // a write first, so the transaction holds the write lock before it reads anything.
    return run(m_store.isPostgres()
                   ? QStringLiteral("SELECT number FROM merchants WHERE number = ? FOR UPDATE")
                   : QStringLiteral("UPDATE merchants SET number = number WHERE number = ?"),
               {merchant}, error);
}

bool SyncStore::loadSets(Upload &u, QString *error) {
    const auto sizes = m_store.rows(
        QStringLiteral("SELECT set_name, records, last_ordinal FROM cloud_set_sizes WHERE merchant = ?"),
        {u.merchant});
    const auto stamps = m_store.rows(
        QStringLiteral("SELECT set_name, stamp FROM cloud_stamps WHERE merchant = ?"), {u.merchant});
    if (!sizes || !stamps) {
        *error = m_store.lastError();
        return false;
    }
    // The two results are merged by set name, and a set found in only one of them keeps defaults
    // for the rest. The stock set "c", for example, has a stamp but no size row.
    for (const QVariantList &v : *sizes) {
        SetState &s = u.sets[v[0].toString()];
        s.records = v[1].toLongLong();
        s.lastOrdinal = v[2].toLongLong();
    }
    for (const QVariantList &v : *stamps)
        u.sets[v[0].toString()].stamp = v[1].toString();
    return true;
}

bool SyncStore::findProduct(const Upload &u, const QString &key, QString *set, QString *error) const {
    const auto r =
        m_store.rows(QStringLiteral("SELECT set_name FROM cloud_records WHERE merchant = ? AND rec_key = ?"),
                     {u.merchant, key});
    if (!r) {
        *error = m_store.lastError();
        return false;
    }
    set->clear();
    // The query is not limited to product sets, and an order or supplier in "a" or "b" may have
    // the same key. Such rows are passed over; set stays empty when no product set holds the key.
    for (const QVariantList &v : *r) {
        if (u.productSets.contains(v[0].toString())) {
            *set = v[0].toString();
            break;
        }
    }
    return true;
}

bool SyncStore::changeUnlocated(Upload &u, const CloudChange &c, QString *set, QString *error) {
    set->clear();
    // Without product sets the IN list would have no entries, which PostgreSQL rejects as a syntax
    // error. Leaving set empty tells the caller that no record was found.
    if (u.productSets.isEmpty())
        return true;
    const bool remove = c.code == u'2';
    const QStringList marks(u.productSets.size(), QStringLiteral("?"));
    const QString sql = (remove ? QStringLiteral("DELETE FROM cloud_records")
                                : QStringLiteral("UPDATE cloud_records SET record = ?")) +
                        QStringLiteral(" WHERE merchant = ? AND rec_key = ? AND set_name IN (") +
                        marks.join(u',') + QStringLiteral(") RETURNING set_name");
    // The values follow the placeholders: the record first when updating, then merchant and key,
    // then one name for each mark. RETURNING reports which set held the product, so no separate
    // lookup is needed.
    QVariantList values;
    if (!remove)
        values << c.record;
    values << u.merchant << c.key;
    for (const QString &name : u.productSets)
        values << name;
    const auto r = m_store.rows(sql, values);
    if (!r) {
        *error = m_store.lastError();
        return false;
    }
    if (!r->isEmpty())
        *set = r->first().first().toString();
    return true;
}

namespace {

const QString kInsert = QStringLiteral(
    "INSERT INTO cloud_records (merchant, set_name, rec_key, ordinal, record) VALUES (?, ?, ?, ?, ?)");
const QString kUpdate =
    QStringLiteral("UPDATE cloud_records SET record = ? WHERE merchant = ? AND set_name = ? AND rec_key = ?");
const QString kRemove =
    QStringLiteral("DELETE FROM cloud_records WHERE merchant = ? AND set_name = ? AND rec_key = ?");

} // namespace

bool SyncStore::applyProduct(Upload &u, const CloudChange &c, QString *error) {
    const char16_t code = c.code.unicode();
    QString set;
    // A key met earlier in this upload is answered from located. An empty entry also counts as an
    // answer: the key is known to be in no product set, and no query is spent on it.
    if (const auto it = u.located.constFind(c.key); it != u.located.cend()) {
        set = *it;
    } else if (!m_store.isPostgres()) {
        // In process, a lookup and a write by primary key cost less than one write by key alone.
        if (!findProduct(u, c.key, &set, error))
            return false;
        u.located.insert(c.key, set);
    } else {
        // Not met in this upload yet: one statement finds the product and changes or deletes it.
        if (!changeUnlocated(u, c, &set, error))
            return false;
        // After a delete the product is in no set, though set still names the one it was removed
        // from. That name is needed just below to lower the right count.
        u.located.insert(c.key, code == u'2' ? QString() : set);
        if (!set.isEmpty()) {
            SetState &s = u.sets[set];
            s.changed = true;
            if (code == u'2') {
                --s.records;
                s.sizeChanged = true;
            }
            return true;
        }
        if (code == u'1')
            u.missed(c);
        // Only an add goes on from here, with set empty, and ends in the insert below. A change
        // was reported as missed, and a delete of an absent product has nothing to do.
        if (code != u'0')
            return true;
    }
    if (code == u'0' && set.isEmpty()) {
        // The counts are taken anew for each added product, so earlier adds of the same upload
        // weigh in. With sets of 5 and 3 records, two adds go to the second set until it also
        // holds 5, and the third goes to the first set.
        QHash<QString, qint64> counts;
        for (const QString &name : u.productSets)
            counts.insert(name, u.sets.value(name).records);
        const QString target = placeProduct(u.productSets, counts);
        if (target.isEmpty())
            return true; // the shop has no product set to hold it
        SetState &s = u.sets[target];
        // The new ordinal is one above the highest given so far. Deletes lower records but never
        // lastOrdinal, so a number given to a deleted record is not handed out again by later
        // adds.
        if (!run(kInsert, {u.merchant, target, c.key, ++s.lastOrdinal, c.record}, error))
            return false;
        ++s.records;
        s.changed = s.sizeChanged = true;
        u.located.insert(c.key, target);
    } else if (!set.isEmpty() && code != u'2') {
        // An add for a product that is already held lands here too: it replaces the record and
        // leaves its set and ordinal alone.
        if (!run(kUpdate, {c.record, u.merchant, set, c.key}, error))
            return false;
        u.sets[set].changed = true;
    } else if (!set.isEmpty()) {
        if (!run(kRemove, {u.merchant, set, c.key}, error))
            return false;
        SetState &s = u.sets[set];
        --s.records;
        s.changed = s.sizeChanged = true;
        // A later add of this key in the same upload must see it as absent and insert it again,
        // possibly into another set, since the counts have moved. With the old entry it would
        // update a row that is gone.
        u.located.insert(c.key, QString());
    } else if (code == u'1') {
        u.missed(c);
    }
    return true;
}

bool SyncStore::applyListed(Upload &u, const CloudChange &c, QString *error) {
    const char16_t code = c.code.unicode();
    // Codes up to '5' belong to set "a" and higher ones to "b". Codes up to '2' and '9' do not
    // arrive here, as apply handles them elsewhere.
    const QString set = code <= u'5' ? QStringLiteral("a") : QStringLiteral("b");
    const ChangeLine::Op op = ChangeLine::opOf(c.code);
    SetState &s = u.sets[set];
    int affected = 0;
    // Here the number of affected rows takes the place of a lookup. A delete that hits nothing
    // leaves size and stamp alone and is not reported as missed.
    if (op == ChangeLine::Op::Delete) {
        if (!run(kRemove, {u.merchant, set, c.key}, error, &affected))
            return false;
        s.records -= affected;
        s.sizeChanged = s.sizeChanged || affected > 0;
    } else {
        if (!run(kUpdate, {c.record, u.merchant, set, c.key}, error, &affected))
            return false;
        // An add for a key the set already holds replaces it, so a list never holds one twice.
        if (affected == 0 && op == ChangeLine::Op::Add) {
            if (!run(kInsert, {u.merchant, set, c.key, ++s.lastOrdinal, c.record}, error))
                return false;
            affected = 1;
            ++s.records;
            s.sizeChanged = true;
        }
    }
    // The flags only ever go from false to true: a line without effect must not clear what an
    // earlier line of the upload has set.
    s.changed = s.changed || affected > 0;
    if (affected == 0 && op == ChangeLine::Op::Change)
        u.missed(c);
    return true;
}

bool SyncStore::writeStock(qint64 merchant, const QString &token, const StockStore::Sent &sent,
                           QString *stock, QString *error) {
    // The order matters: the merge reads the stored stock before the upsert replaces it. What is
    // remembered under the token is the text as sent, while cloud_stock gets the merged result.
    return m_stocks.merged(merchant, sent, token, stockText(merchant), stock, error) &&
           run(QStringLiteral("INSERT INTO cloud_stock (merchant, stock) VALUES (?, ?)"
                              " ON CONFLICT (merchant) DO UPDATE SET stock = excluded.stock"),
               // An empty stock is stored as empty text: a null one would break the column's NOT NULL.
               {merchant, stock->isNull() ? QStringLiteral("") : *stock}, error) &&
           m_stocks.remember(merchant, token, sent.text, error);
}

bool SyncStore::advanceStamps(Upload &u, QString *error) {
    // However many lines touched a set, its stamp advances once per upload. A set without a stamp
    // row has an empty stamp here and starts from kNoStamp.
    for (auto it = u.sets.cbegin(); it != u.sets.cend(); ++it) {
        if (!it->changed)
            continue;
        // An upsert: the first stamp of a set may be written by any instance.
        if (!run(QStringLiteral("INSERT INTO cloud_stamps (merchant, set_name, stamp) VALUES (?, ?, ?)"
                                " ON CONFLICT (merchant, set_name) DO UPDATE SET stamp = excluded.stamp"),
                 {u.merchant, it.key(), nextStamp(it->stamp.isEmpty() ? kNoStamp : it->stamp)}, error))
            return false;
    }
    return true;
}

bool SyncStore::storeSizes(const Upload &u, QString *error) {
    for (auto it = u.sets.cbegin(); it != u.sets.cend(); ++it) {
        // Replacing a record changes the stamp but not the size, so such a set is skipped. Every
        // insert sets sizeChanged, which is what gets a raised lastOrdinal written.
        if (!it->sizeChanged)
            continue;
        if (!run(QStringLiteral("INSERT INTO cloud_set_sizes (merchant, set_name, records, last_ordinal)"
                                " VALUES (?, ?, ?, ?) ON CONFLICT (merchant, set_name) DO UPDATE SET"
                                " records = excluded.records, last_ordinal = excluded.last_ordinal"),
                 {u.merchant, it.key(), it->records, it->lastOrdinal}, error))
            return false;
    }
    return true;
}

bool SyncStore::apply(qint64 merchant, const QString &token, const QStringList &productSets,
                      const QList<CloudChange> &incoming, QString *error, int *skipped,
                      QStringList *leftOut) {
    QSqlDatabase db = QSqlDatabase::database(m_store.connectionName());
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    auto fail = [&] {
        db.rollback();
        return false;
    };
    // The lock comes before any read. Two sends of the same token could otherwise both find it
    // unknown and apply their lines twice, and the sizes loaded below could be out of date by the
    // time they are written back.
    if (!lockShop(merchant, error))
        return fail();
    QList<CloudChange> changes = incoming;
    QStringList doneLines;
    QString doneStock;
    bool known = false;
    if (!dropReplayed(merchant, token, &changes, &doneLines, &doneStock, &known, error))
        return fail();
    if (skipped)
        *skipped = static_cast<int>(incoming.size() - changes.size());

    Upload u;
    u.merchant = merchant;
    u.productSets = productSets;
    u.leftOut = leftOut;
    if (!loadSets(u, error))
        return fail();
    for (const CloudChange &c : changes) {
        const char16_t code = c.code.unicode();
        // Lines run in upload order, as a later line may depend on an earlier one, such as a
        // change to a product just added. Stock lines are left for the merge below, which takes
        // them as a whole.
        if (code != u'9' && !(code <= u'2' ? applyProduct(u, c, error) : applyListed(u, c, error)))
            return fail();
    }
    // Collected from the reduced list, so a stock that was already applied is not seen and not
    // merged a second time.
    const StockStore::Sent sent = StockStore::collect(changes);
    QString stock;
    if (sent.seen) {
        if (!writeStock(merchant, token, sent, &stock, error))
            return fail();
        u.sets[QStringLiteral("c")].changed = true;
    }
    // New digests go behind the remembered ones, in the order dropReplayed searches them. Lines
    // that found no record are included, so a resend does not try them again.
    for (const CloudChange &c : changes)
        if (c.code != u'9')
            doneLines << digestOf(c);
    // When this attempt brought no new stock, the earlier digest is kept; otherwise the next
    // resend would take the old stock for a new one. The stamps must be advanced before the step
    // below, which reads the new stamp of "c" back within this transaction.
    if (!rememberUpload(merchant, token, doneLines,
                        sent.seen ? stockDigest(stockLinesOf(changes)) : doneStock, known, error) ||
        !advanceStamps(u, error) || !storeSizes(u, error))
        return fail();
    // The stored stock is a base the next uploads may name by its stamp.
    if (sent.seen && !m_stocks.remember(merchant, stamp(merchant, QStringLiteral("c")), stock, error))
        return fail();
    if (!db.commit()) {
        *error = db.lastError().text();
        return fail();
    }
    return true;
}
