/*
 * Wraps one named database connection and offers typed reads and writes for merchants, accounts,
 * categories, sessions, settings and blobs. Most statements with values go through run and rows,
 * which keep prepared queries by their SQL text. Admin data is read through a cache that
 * checkAdminStamp empties once the admin_stamp row has changed, and the setters of that data
 * finish with touchAdminStamp so that other processes notice. Keys and session secrets pass
 * through the vault, sealed together with the name of their row. open must succeed first, and the
 * tables must exist and be upgraded before the rest is used.
 */
#include "store.h"

#include "privatefile.h"

#include "storage/stamps.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QtGlobal>
#include <algorithm>
#include <functional>

namespace {

// Each byte gives two digits, so randomHex(16) is 32 characters long.
QString randomHex(int bytes) {
    return QString::fromLatin1(Vault::randomBytes(bytes).toHex().toUpper());
}

// Where a sealed value is kept, bound to it so that it cannot be moved to another row.
QString merchantRow(qint64 merchant) {
    return QStringLiteral("merchants|%1").arg(merchant);
}

// The name must be the upper-case form stored in the table. The result serves both as the binding
// of the sealed password key and as the key of the account cache; a changed format would leave the
// stored keys impossible to open.
QString accountRow(qint64 merchant, const QString &account) {
    return QStringLiteral("accounts|%1|%2").arg(merchant).arg(account);
}

// The account goes in exactly as the sessions row holds it, because sessionSecrets rebuilds this
// string from that column when it opens the secret.
QString sessionRow(qint64 merchant, const QString &account) {
    return QStringLiteral("sessions|%1|%2").arg(merchant).arg(account);
}

qint64 freshStamp(qint64 previous) {
    return Store::nextStamp(previous, shortStamp().toLongLong());
}

} // namespace

// Qt registers connections by name for the whole process. The random part keeps two stores from
// replacing each other's connection.
Store::Store() : m_connection(QStringLiteral("shopservice-") + QUuid::createUuid().toString(QUuid::Id128)) {}

Store::~Store() {
    // The prepared queries refer to the connection, so they have to go before it is closed and
    // removed.
    m_kept.clear();
    {
        // The inner scope ends this handle before removeDatabase, which expects that nothing uses
        // the connection any more. The false keeps a closed connection from being opened just to
        // be closed again.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

qint64 Store::now() {
    return QDateTime::currentSecsSinceEpoch();
}

// The result is above the previous stamp until the ceiling, which keeps it to ten digits. With
// previous 1231000500, a clock of 1231000507 is taken as it is, while a clock of 101000000, or one
// equal to previous, gives 1231000501.
qint64 Store::nextStamp(qint64 previous, qint64 clock) {
    // The short stamp has no year, so after new year the clock reads lower: keep counting on.
    return clock > previous ? clock : std::min(previous + 1, 9999999999LL);
}

// Empty or zero connection settings are not passed on, so the driver's own defaults apply. create
// concerns only the key file; the tables are made by createSchema.
bool Store::open(const ServiceSettings &settings, bool create, QString *error) {
    m_driver = settings.driver;
    QSqlDatabase db = QSqlDatabase::addDatabase(settings.driver, m_connection);
    db.setDatabaseName(settings.database);
    if (!settings.dbHost.isEmpty())
        db.setHostName(settings.dbHost);
    if (settings.dbPort > 0)
        db.setPort(settings.dbPort);
    if (!settings.dbUser.isEmpty())
        db.setUserName(settings.dbUser);
    if (!settings.dbPassword.isEmpty())
        db.setPassword(settings.dbPassword);
    // This comes before db.open, as SQLite would otherwise create a missing file itself.
    if (settings.driver == QLatin1String("QSQLITE") && !privateDatabaseFile(settings.database, error))
        return false;
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    if (m_driver == QLatin1String("QPSQL")) {
        // "already exists, skipping" on every start would bury the log lines an operator needs.
        QSqlQuery q(db);
        // The result is not checked: if this fails, the log is only noisier.
        q.exec(QStringLiteral("SET client_min_messages = warning"));
    }
    if (m_driver == QLatin1String("QSQLITE")) {
        // WAL makes a commit one append and one sync instead of a journal written and removed.
        // synchronous=FULL syncs the log at every commit, so an acknowledged upload or a login's
        // session survives a power cut; NORMAL would only survive the process dying.
        QSqlQuery q(db);
        // The journal mode stays with the database file, but synchronous belongs to the connection
        // and has to be set on every open.
        if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) ||
            !q.exec(QStringLiteral("PRAGMA synchronous=FULL"))) {
            *error = q.lastError().text();
            return false;
        }
    }
    // The key file comes last, so open can still fail after the database has connected. Without
    // the vault no merchant, account or session secret could be read.
    return m_vault.load(settings.effectiveKeyFile(), create, error);
}

bool Store::exec(const QString &sql, const QVariantList &values) {
    // PostgreSQL cannot prepare DDL, so statements without values run directly.
    if (!values.isEmpty())
        return run(sql, values);
    QSqlQuery q(QSqlDatabase::database(m_connection));
    if (!q.exec(sql)) {
        m_error = q.lastError().text();
        return false;
    }
    return true;
}

// The map is keyed by the exact SQL text. Values therefore belong in placeholders, since text with
// values written into it would add one prepared query for each value. The query stays owned by
// m_kept, and callers must not delete it. A failed prepare is not kept, so the next call tries
// again.
QSqlQuery *Store::kept(const QString &sql) const {
    if (const auto it = m_kept.constFind(sql); it != m_kept.cend())
        return it->get();
    auto q = std::make_shared<QSqlQuery>(QSqlDatabase::database(m_connection));
    if (!q->prepare(sql)) {
        m_error = q->lastError().text();
        return nullptr;
    }
    m_kept.insert(sql, q);
    return q.get();
}

// Values are bound by position, and a kept query still holds those of its last run, so pass one
// value for each placeholder. affected is written only on success.
bool Store::run(const QString &sql, const QVariantList &values, int *affected) {
    QSqlQuery *q = kept(sql);
    if (!q)
        return false;
    for (int i = 0; i < values.size(); ++i)
        q->bindValue(i, values[i]);
    const bool ok = q->exec();
    if (!ok)
        m_error = q->lastError().text();
    else if (affected)
        *affected = q->numRowsAffected();
    q->finish();
    return ok;
}

// nullopt means the query failed, while an empty list means that nothing matched. The cached
// readers depend on this difference: they remember a missing row but never a failed read.
std::optional<QList<QVariantList>> Store::rows(const QString &sql, const QVariantList &values) const {
    QSqlQuery *q = kept(sql);
    if (!q)
        return std::nullopt;
    for (int i = 0; i < values.size(); ++i)
        q->bindValue(i, values[i]);
    if (!q->exec()) {
        m_error = q->lastError().text();
        q->finish();
        return std::nullopt;
    }
    QList<QVariantList> out;
    const int columns = q->record().count();
    while (q->next()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << q->value(c);
        out << row;
    }
    // The rows are copied out by now. Finishing releases the cursor, so the kept query does not
    // hold a read open on the database until its next use.
    q->finish();
    return out;
}

// Each cached reader calls this before it looks into m_cache. On SQLite a cheap version check
// usually ends it; on other drivers the stamp row is read each time. The cache is emptied as a
// whole, never entry by entry.
void Store::checkAdminStamp() const {
    if (m_driver == QLatin1String("QSQLITE")) {
        // Moves only when another connection commits: no table read while nothing changed.
        QSqlQuery q(QSqlDatabase::database(m_connection));
        const qint64 version =
            q.exec(QStringLiteral("PRAGMA data_version")) && q.next() ? q.value(0).toLongLong() : -2;
        if (version == m_cache.dataVersion && version >= 0)
            return;
        m_cache.dataVersion = version;
    }
    // On SQLite a commit elsewhere may have been only a login, which moves data_version but leaves
    // the stamp alone. The cache then survives this second check.
    const auto r = rows(QStringLiteral("SELECT value FROM meta WHERE key = 'admin_stamp'"), {});
    const QString stamp = r && !r->isEmpty() ? r->first().first().toString() : QString();
    if (stamp == m_cache.stamp && r)
        return;
    // Resetting the cache would wipe the version as well, and the next call would read the stamp
    // again for nothing.
    const qint64 version = m_cache.dataVersion;
    m_cache = AdminCache{};
    m_cache.dataVersion = version;
    // After a failed read the cache starts empty. "?" can never equal a stamp made of hex digits,
    // so the next stamp read counts as a change.
    m_cache.stamp = r ? stamp : QStringLiteral("?");
}

// This writes through run and not setMeta, which calls this method itself. The own cache has to be
// dropped here because data_version does not move for commits made on the same connection. Call it
// after the data is written; otherwise another process could see the new stamp, reload the old
// values and keep them.
bool Store::touchAdminStamp() {
    const QString stamp = randomHex(8);
    if (!run(QStringLiteral("INSERT INTO meta (key, value) VALUES ('admin_stamp', ?)"
                            " ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
             {stamp}))
        return false;
    const qint64 version = m_cache.dataVersion;
    m_cache = AdminCache{};
    m_cache.dataVersion = version;
    m_cache.stamp = stamp;
    return true;
}

// Can be repeated on an existing database: the tables are made only where missing, and the schema
// entry is written only while it is empty.
bool Store::createSchema(QString *error) {
    const QString blob =
        m_driver == QLatin1String("QPSQL") ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    const QStringList ddl = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS blobs (name TEXT PRIMARY KEY, data %1 NOT NULL)")
            .arg(blob),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS merchants (number BIGINT PRIMARY KEY, shop_name TEXT NOT NULL,"
            " certified INTEGER NOT NULL, data_key TEXT NOT NULL, config_stamp BIGINT NOT NULL,"
            " house_ad1 TEXT NOT NULL, house_ad2 TEXT NOT NULL, house_ad3 TEXT NOT NULL,"
            " cloud_sets TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS accounts (merchant BIGINT NOT NULL, name TEXT NOT NULL,"
                       " display TEXT NOT NULL, password_key TEXT NOT NULL, rights TEXT NOT NULL,"
                       " frozen INTEGER NOT NULL, work_no BIGINT NOT NULL DEFAULT 0,"
                       " PRIMARY KEY (merchant, name))"),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS categories (merchant BIGINT NOT NULL, number INTEGER NOT NULL,"
            " name TEXT NOT NULL, PRIMARY KEY (merchant, number))"),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS sessions (token TEXT PRIMARY KEY, merchant BIGINT NOT NULL,"
            " account TEXT NOT NULL, secret TEXT NOT NULL, created BIGINT NOT NULL,"
            " peer TEXT NOT NULL DEFAULT '', seq BIGINT NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS certification_requests (merchant BIGINT NOT NULL,"
                       " page TEXT NOT NULL, received BIGINT NOT NULL, source TEXT NOT NULL)"),
    };
    for (const QString &sql : ddl) {
        if (!exec(sql)) {
            *error = m_error;
            return false;
        }
    }
    // hasSchema looks for this entry. It is written after the tables, so a creation that broke off
    // halfway does not pass for a finished one.
    if (meta(QStringLiteral("schema")).isEmpty() && !setMeta(QStringLiteral("schema"), QStringLiteral("1"))) {
        *error = m_error;
        return false;
    }
    // A new database takes the same path as an old one from here. The rejected_lines table and the
    // indexes are defined only there.
    return upgradeSchema(error);
}

// Each step first looks at what the database already has, so this can run on every start and go on
// after an upgrade that broke off. A new column also belongs in the CREATE TABLE of createSchema.
bool Store::upgradeSchema(QString *error) {
    const QSqlDatabase db = QSqlDatabase::database(m_connection);
    if (!db.tables().contains(QStringLiteral("rejected_lines")) &&
        !exec(
            QStringLiteral("CREATE TABLE rejected_lines (merchant BIGINT PRIMARY KEY,"
                           " count BIGINT NOT NULL, last_seen BIGINT NOT NULL, last_line TEXT NOT NULL)"))) {
        *error = m_error;
        return false;
    }
    if (!db.record(QStringLiteral("sessions")).contains(QStringLiteral("peer")) &&
        !exec(QStringLiteral("ALTER TABLE sessions ADD COLUMN peer TEXT NOT NULL DEFAULT ''"))) {
        *error = m_error;
        return false;
    }
    if (!db.record(QStringLiteral("sessions")).contains(QStringLiteral("seq")) &&
        !exec(QStringLiteral("ALTER TABLE sessions ADD COLUMN seq BIGINT NOT NULL DEFAULT 0"))) {
        *error = m_error;
        return false;
    }
    if (!db.record(QStringLiteral("accounts")).contains(QStringLiteral("work_no")) &&
        !exec(QStringLiteral("ALTER TABLE accounts ADD COLUMN work_no BIGINT NOT NULL DEFAULT 0"))) {
        *error = m_error;
        return false;
    }
    // The indexes come after the columns, because sessions_peer and sessions_seq name columns that
    // an older table has only just been given.
    const QStringList indexes = {
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS sessions_account ON sessions (merchant, account, created)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS sessions_peer ON sessions (peer, created)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS sessions_created ON sessions (created)"),
        // A login's seq is one more than the highest.
        QStringLiteral("CREATE INDEX IF NOT EXISTS sessions_seq ON sessions (seq)"),
    };
    for (const QString &sql : indexes) {
        if (!exec(sql)) {
            *error = m_error;
            return false;
        }
    }
    if (!sealToRows(error))
        return false;
    // Accounts made before they were numbered get numbers in the order they were added (SQLite keeps
    // that order in its row ids; elsewhere by name).
    QSqlQuery q(db);
    const QString order =
        m_driver == QLatin1String("QSQLITE") ? QStringLiteral("rowid") : QStringLiteral("name");
    if (!q.exec(QStringLiteral("SELECT merchant, name FROM accounts WHERE work_no = 0 ORDER BY merchant, ") +
                order)) {
        *error = q.lastError().text();
        return false;
    }
    // The list is filled before the first update, so that the query is not still reading the table
    // while its rows change.
    QList<QPair<qint64, QString>> unnumbered;
    while (q.next())
        unnumbered.append({q.value(0).toLongLong(), q.value(1).toString()});
    for (const auto &[merchant, name] : unnumbered) {
        // nextWorkNumber asks the table again for each account and so sees the number just given.
        // For a merchant whose highest number is 4, two unnumbered accounts become 5 and 6; with
        // none numbered yet, they become 1 and 2.
        if (!exec(QStringLiteral("UPDATE accounts SET work_no = ? WHERE merchant = ? AND name = ?"),
                  {nextWorkNumber(merchant), merchant, name})) {
            *error = m_error;
            return false;
        }
    }
    return true;
}

bool Store::sealToRows(QString *error) {
    // Values sealed before they were bound to their rows are sealed again, bound; none is left unbound.
    struct Column {
        const char *table, *column, *where;
        std::function<QString(const QSqlQuery &)> row;
    };
    // row builds the binding from the selected columns, where value 0 is the sealed text and the
    // keys follow from 1. For a session, value 1 is the token, so merchant and account are 2 and
    // 3.
    const QList<Column> columns = {
        {"merchants", "data_key", "number = ?",
         [](const QSqlQuery &q) { return merchantRow(q.value(1).toLongLong()); }},
        {"accounts", "password_key", "merchant = ? AND name = ?",
         [](const QSqlQuery &q) { return accountRow(q.value(1).toLongLong(), q.value(2).toString()); }},
        {"sessions", "secret", "token = ?",
         [](const QSqlQuery &q) { return sessionRow(q.value(2).toLongLong(), q.value(3).toString()); }},
    };
    // Entry i belongs to columns[i], so both lists must be extended together. The order of the
    // names must also match the placeholders in where: for accounts, merchant first and then name.
    const QStringList keys = {QStringLiteral("number"), QStringLiteral("merchant, name"),
                              QStringLiteral("token, merchant, account")};
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const Column &c = columns[i];
        QSqlQuery q(QSqlDatabase::database(m_connection));
        // The prefix limits the work to values in the unbound form, so rows already sealed to
        // their place are not opened on each start.
        if (!q.exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 LIKE 'v1:%'")
                        .arg(QLatin1String(c.column), keys[i], QLatin1String(c.table)))) {
            *error = q.lastError().text();
            return false;
        }
        QList<QPair<QString, QVariantList>> updates;
        while (q.next()) {
            bool ok = false;
            const QString plain = m_vault.openUnbound(q.value(0).toString(), &ok);
            if (!ok)
                continue; // not this key file's: left as it is, it opens for nobody
            QVariantList where;
            for (int k = 1; k < q.record().count(); ++k)
                where << q.value(k);
            // The session row is named by merchant and account, the token only finds it.
            updates.append({m_vault.seal(plain, c.row(q)), i == 2 ? QVariantList{where.first()} : where});
        }
        // The updates wait until the query has been read to its end, since they change the very
        // column it filters on. The sealed value is bound first and the row's keys after it, in
        // the order of the placeholders.
        for (const auto &[sealed, where] : updates) {
            if (!exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3")
                          .arg(QLatin1String(c.table), QLatin1String(c.column), QLatin1String(c.where)),
                      QVariantList{sealed} + where)) {
                *error = m_error;
                return false;
            }
        }
    }
    return true;
}

// MAX over no rows still returns one row, holding NULL, so a merchant's first account gets 1.
// Accounts not numbered yet count as 0 and lead to 1 too.
qint64 Store::nextWorkNumber(qint64 merchant) const {
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT MAX(work_no) FROM accounts WHERE merchant = ?"));
    q.addBindValue(merchant);
    return q.exec() && q.next() && !q.value(0).isNull() ? q.value(0).toLongLong() + 1 : 1;
}

// The table list is asked first, because meta would query a table that may not exist. A meta table
// without the schema entry does not count as a schema.
bool Store::hasSchema() const {
    return QSqlDatabase::database(m_connection).tables().contains(QStringLiteral("meta")) &&
           !meta(QStringLiteral("schema")).isEmpty();
}

// A missing key is cached as nullopt and not as the fallback, so two callers with different
// fallbacks each get their own. A failed read also returns the fallback but is not cached.
QString Store::meta(const QString &key, const QString &fallback) const {
    checkAdminStamp();
    if (const auto it = m_cache.meta.constFind(key); it != m_cache.meta.cend())
        return it->value_or(fallback);
    const auto r = rows(QStringLiteral("SELECT value FROM meta WHERE key = ?"), {key});
    if (!r)
        return fallback;
    const std::optional<QString> value =
        r->isEmpty() ? std::nullopt : std::optional<QString>(r->first().first().toString());
    m_cache.meta.insert(key, value);
    return value.value_or(fallback);
}

bool Store::setMeta(const QString &key, const QString &value) {
    // An upsert: two instances writing one key at once must not collide on its primary key.
    return exec(QStringLiteral("INSERT INTO meta (key, value) VALUES (?, ?)"
                               " ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
                {key, value}) &&
           touchAdminStamp();
}

// A missing blob and a failed read both come back empty. Only the first is cached, so a failure is
// tried again on the next call.
QByteArray Store::blob(const QString &name) const {
    checkAdminStamp();
    if (const auto it = m_cache.blobs.constFind(name); it != m_cache.blobs.cend())
        return *it;
    const auto r = rows(QStringLiteral("SELECT data FROM blobs WHERE name = ?"), {name});
    if (!r)
        return {};
    const QByteArray data = r->isEmpty() ? QByteArray() : r->first().first().toByteArray();
    m_cache.blobs.insert(name, data);
    return data;
}

// Empty data deletes the row. Readers see no difference, since blob returns an empty array for a
// missing name.
bool Store::setBlob(const QString &name, const QByteArray &data) {
    const bool ok = data.isEmpty()
                        ? exec(QStringLiteral("DELETE FROM blobs WHERE name = ?"), {name})
                        : exec(QStringLiteral("INSERT INTO blobs (name, data) VALUES (?, ?)"
                                              " ON CONFLICT (name) DO UPDATE SET data = excluded.data"),
                               {name, data});
    return ok && touchAdminStamp();
}

// An unknown number is cached as nullopt, so asking for it again costs no query. A failed read or
// a data key that does not open is not cached.
std::optional<Merchant> Store::merchant(qint64 number) const {
    checkAdminStamp();
    if (const auto it = m_cache.merchants.constFind(number); it != m_cache.merchants.cend())
        return *it;
    const auto r =
        rows(QStringLiteral("SELECT shop_name, certified, data_key, config_stamp, house_ad1, house_ad2,"
                            " house_ad3, cloud_sets FROM merchants WHERE number = ?"),
             {number});
    if (!r)
        return std::nullopt;
    if (r->isEmpty()) {
        m_cache.merchants.insert(number, std::nullopt);
        return std::nullopt;
    }
    const QVariantList &v = r->first();
    Merchant m;
    m.number = number;
    m.shopName = v[0].toString();
    m.certified = v[1].toInt() != 0;
    bool ok = false;
    m.dataKey = m_vault.open(v[2].toString(), merchantRow(number), &ok);
    if (!ok) {
        m_error = QStringLiteral("data key of merchant %1 cannot be opened with this key file").arg(number);
        return std::nullopt;
    }
    m.configStamp = v[3].toLongLong();
    // Columns 4 to 6 hold the house ads, so slot 2 of setHouseAd ends up in houseAds[1].
    for (int i = 0; i < 3; ++i)
        m.houseAds[size_t(i)] = v[4 + i].toString();
    m.cloudSets = v[7].toString();
    m_cache.merchants.insert(number, m);
    return m;
}

// Returns the new number, or 0 on failure. The first merchant is 10001, later ones follow the
// highest number. The number has to be chosen before the insert because the data key is sealed to
// it. If another process takes it in between, the primary key refuses the insert.
qint64 Store::addMerchant(const QString &shopName, bool certified) {
    QSqlQuery q(QSqlDatabase::database(m_connection));
    if (!q.exec(QStringLiteral("SELECT MAX(number) FROM merchants")))
        return 0;
    const qint64 number = q.next() && !q.value(0).isNull() ? q.value(0).toLongLong() + 1 : 10001;
    // Upper-case hex digits are all in the cipher alphabet, so the key survives the shift cipher.
    const QString dataKey = randomHex(16);
    const bool ok = exec(
        QStringLiteral("INSERT INTO merchants (number, shop_name, certified, data_key, config_stamp,"
                       " house_ad1, house_ad2, house_ad3, cloud_sets)"
                       " VALUES (?, ?, ?, ?, ?, '0', '0', '0', 'a,b,c,d')"),
        {number, shopName, certified ? 1 : 0, m_vault.seal(dataKey, merchantRow(number)), freshStamp(0)});
    return ok && touchAdminStamp() ? number : 0;
}

// Moves the merchant's config_stamp past its previous value, even when the clock reads lower. It
// does not touch the admin stamp. Callers do that afterwards, or the cache would go on serving the
// merchant with the old config_stamp.
bool Store::touchConfig(qint64 merchant) {
    const auto m = this->merchant(merchant);
    return m && exec(QStringLiteral("UPDATE merchants SET config_stamp = ? WHERE number = ?"),
                     {freshStamp(m->configStamp), merchant});
}

// The merchant is looked up first because an UPDATE that matches no row still succeeds, and an
// unknown number would be reported as changed. The admin stamp comes last, when both updates are
// written.
bool Store::setCertified(qint64 number, bool certified) {
    return merchant(number) &&
           exec(QStringLiteral("UPDATE merchants SET certified = ? WHERE number = ?"),
                {certified ? 1 : 0, number}) &&
           touchConfig(number) && touchAdminStamp();
}

bool Store::setHouseAd(qint64 number, int slot, const QString &text) {
    if (slot < 1 || slot > 3 || !merchant(number))
        return false;
    // A column name cannot be a bound value, so the slot is written into the SQL. The range check
    // above keeps it to the three columns that exist.
    return exec(QStringLiteral("UPDATE merchants SET house_ad%1 = ? WHERE number = ?").arg(slot),
                {text, number}) &&
           touchConfig(number) && touchAdminStamp();
}

// Unlike setCertified and setHouseAd, this leaves config_stamp as it is and only empties the
// caches.
bool Store::setCloudSets(qint64 number, const QString &sets) {
    return merchant(number) &&
           exec(QStringLiteral("UPDATE merchants SET cloud_sets = ? WHERE number = ?"), {sets, number}) &&
           touchAdminStamp();
}

// Each entry is number and name joined by a bar, such as "3|Shoes", in order of number. A failed
// read returns an empty list that is not cached, while a merchant without categories is cached as
// empty.
QStringList Store::categories(qint64 merchant) const {
    checkAdminStamp();
    if (const auto it = m_cache.categories.constFind(merchant); it != m_cache.categories.cend())
        return *it;
    const auto r = rows(
        QStringLiteral("SELECT number, name FROM categories WHERE merchant = ? ORDER BY number"), {merchant});
    QStringList out;
    if (!r)
        return out;
    for (const QVariantList &v : *r)
        out << v[0].toString() + QLatin1Char('|') + v[1].toString();
    m_cache.categories.insert(merchant, out);
    return out;
}

// Returns the new number. 0 can stand for failure because no added category ever gets it: the
// first is 1 and later ones are one above the merchant's highest.
int Store::addCategory(qint64 merchant, const QString &name) {
    if (!this->merchant(merchant))
        return 0;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT MAX(number) FROM categories WHERE merchant = ?"));
    q.addBindValue(merchant);
    if (!q.exec())
        return 0;
    // 0 is the client's built-in "未分类商品".
    const int number = q.next() && !q.value(0).isNull() ? q.value(0).toInt() + 1 : 1;
    if (!exec(QStringLiteral("INSERT INTO categories (merchant, number, name) VALUES (?, ?, ?)"),
              {merchant, number, name}) ||
        !touchConfig(merchant) || !touchAdminStamp())
        return 0;
    return number;
}

// The name is put in upper case before the cache and the table are asked, so "anna" and "Anna"
// find the same account. As in merchant, a missing row is cached, but a failed read or a password
// key that does not open is not.
std::optional<Account> Store::account(qint64 merchant, const QString &name) const {
    checkAdminStamp();
    const QString upper = name.toUpper();
    const QString cacheKey = accountRow(merchant, upper);
    if (const auto it = m_cache.accounts.constFind(cacheKey); it != m_cache.accounts.cend())
        return *it;
    const auto r = rows(QStringLiteral("SELECT display, password_key, rights, frozen, work_no FROM accounts"
                                       " WHERE merchant = ? AND name = ?"),
                        {merchant, upper});
    if (!r)
        return std::nullopt;
    if (r->isEmpty()) {
        m_cache.accounts.insert(cacheKey, std::nullopt);
        return std::nullopt;
    }
    const QVariantList &v = r->first();
    Account a;
    a.merchant = merchant;
    a.name = upper;
    a.display = v[0].toString();
    bool ok = false;
    // The binding must be built from the same merchant and upper-case name that addAccount sealed
    // with, or the key does not open.
    a.passwordKey = m_vault.open(v[1].toString(), accountRow(merchant, a.name), &ok);
    if (!ok)
        return std::nullopt;
    a.rights = v[2].toString();
    a.frozen = v[3].toInt() != 0;
    a.workNumber = v[4].toLongLong();
    m_cache.accounts.insert(cacheKey, a);
    return a;
}

// The name column gets the upper-case form and display keeps the spelling given. The primary key
// covers the upper-case form, so a merchant cannot have both "Anna" and "anna". The password key
// is sealed to that form too.
bool Store::addAccount(qint64 merchant, const QString &display, const QString &passwordKey,
                       const QString &rights) {
    return this->merchant(merchant) &&
           exec(QStringLiteral("INSERT INTO accounts (merchant, name, display, password_key, rights, frozen,"
                               " work_no) VALUES (?, ?, ?, ?, ?, 0, ?)"),
                {merchant, display.toUpper(), display,
                 m_vault.seal(passwordKey, accountRow(merchant, display.toUpper())), rights,
                 nextWorkNumber(merchant)}) &&
           touchAdminStamp();
}

bool Store::setFrozen(qint64 merchant, const QString &name, bool frozen) {
    return account(merchant, name) &&
           exec(QStringLiteral("UPDATE accounts SET frozen = ? WHERE merchant = ? AND name = ?"),
                {frozen ? 1 : 0, merchant, name.toUpper()}) &&
           touchAdminStamp();
}

// Adds the session without the transaction and the purge by age that startSession puts around the
// same two statements.
bool Store::addSession(qint64 merchant, const QString &account, const QString &secret, const QString &token,
                       const QString &peer, int keep) {
    return addSessionRows(merchant, account, secret, token, peer, keep);
}

// Inserts the new session, then ends the account's older ones beyond keep. With keep 3 the new
// session and the two newest others stay. With keep 1 or less the limit is 0, and only the new one
// stays. The new token is left out of both the delete and its inner select, so it is never the one
// removed and takes no place among the others.
bool Store::addSessionRows(qint64 merchant, const QString &account, const QString &secret,
                           const QString &token, const QString &peer, int keep) {
    // created has whole seconds; seq orders logins of the same second, so the oldest is the one ended.
    return run(QStringLiteral("INSERT INTO sessions (token, merchant, account, secret, created, peer, seq)"
                              " VALUES (?, ?, ?, ?, ?, ?, (SELECT COALESCE(MAX(seq), 0) + 1 FROM sessions))"),
               {token, merchant, account, m_vault.seal(secret, sessionRow(merchant, account)), now(),
                peer}) &&
           run(QStringLiteral(
                   "DELETE FROM sessions WHERE merchant = ? AND account = ? AND token <> ? AND token NOT IN"
                   " (SELECT token FROM sessions WHERE merchant = ? AND account = ? AND token <> ?"
                   " ORDER BY seq DESC, created DESC LIMIT ?)"),
               {merchant, account, token, merchant, account, token, qMax(keep - 1, 0)});
}

// The purge, the insert and the trimming of older sessions take effect together or not at all. A
// login that fails therefore ends none of the account's earlier sessions.
bool Store::startSession(qint64 merchant, const QString &account, const QString &secret, const QString &token,
                         const QString &peer, int keep, qint64 maxAgeSeconds) {
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    // A failed commit leaves m_error untouched, so it must be empty from the start. Otherwise the
    // text of an earlier failure would be reported below in place of the commit's own.
    m_error.clear();
    if (!db.transaction()) {
        m_error = db.lastError().text();
        return false;
    }
    const qint64 t = now();
    // Expired rows of all merchants are deleted at most once a minute, so a burst of logins does
    // not repeat the work. The readers check the age themselves and do not depend on this delete.
    const bool purge = t - m_lastPurge >= 60;
    if ((purge && !run(QStringLiteral("DELETE FROM sessions WHERE created < ?"), {t - maxAgeSeconds})) ||
        !addSessionRows(merchant, account, secret, token, peer, keep) || !db.commit()) {
        if (m_error.isEmpty())
            m_error = db.lastError().text();
        db.rollback();
        return false;
    }
    // Set only after the commit: a purge that was rolled back is due again at the next login.
    if (purge)
        m_lastPurge = t;
    return true;
}

// peer is compared whole, including the part after its last colon that addressOf cuts off. The
// newest login comes first, with seq deciding between logins of the same second. A failed read
// gives an empty list.
QList<QPair<qint64, QString>> Store::sessionsFrom(const QString &peer, qint64 maxAgeSeconds) const {
    QList<QPair<qint64, QString>> out;
    const auto r = rows(QStringLiteral("SELECT merchant, token FROM sessions WHERE peer = ? AND created >= ?"
                                       " ORDER BY seq DESC, created DESC"),
                        {peer, now() - maxAgeSeconds});
    for (const QVariantList &v : r.value_or(QList<QVariantList>()))
        out.append({v[0].toLongLong(), v[1].toString()});
    return out;
}

// The token must belong to this merchant; one issued for another is not valid. The limit itself
// still counts: with a maximum age of 3600, a session 3600 seconds old passes and one of 3601 does
// not.
bool Store::sessionTokenValid(qint64 merchant, const QString &token, qint64 maxAgeSeconds) const {
    const auto r = rows(QStringLiteral("SELECT created FROM sessions WHERE token = ? AND merchant = ?"),
                        {token, merchant});
    return r && !r->isEmpty() && now() - r->first().first().toLongLong() <= maxAgeSeconds;
}

namespace {

// Cuts at the last colon, so an address that holds colons itself stays whole: "a:b:4000" gives
// "a:b". Without a colon lastIndexOf is -1, and left then returns the whole text.
QString addressOf(const QString &peer) {
    return peer.left(peer.lastIndexOf(u':'));
}

} // namespace

// Gives address, merchant and age in seconds, one entry for each session, so an address with
// several logins appears several times. ShopService::start turns the age back into an end time.
QList<std::tuple<QString, qint64, qint64>> Store::liveSessionSources(qint64 maxAgeSeconds) const {
    QList<std::tuple<QString, qint64, qint64>> out;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT peer, merchant, created FROM sessions WHERE created >= ?"));
    q.addBindValue(now() - maxAgeSeconds);
    if (q.exec())
        while (q.next())
            out.append(
                {addressOf(q.value(0).toString()), q.value(1).toLongLong(), now() - q.value(2).toLongLong()});
    return out;
}

// An empty fromAddress takes sessions from everywhere. The address is compared here and not in the
// SQL because the peer column holds more than the address. A secret that does not open is left out
// without failing the others.
QStringList Store::sessionSecrets(qint64 merchant, qint64 maxAgeSeconds, const QString &fromAddress) const {
    QStringList out;
    const auto r =
        rows(QStringLiteral("SELECT secret, account, peer FROM sessions WHERE merchant = ? AND created >= ?"),
             {merchant, now() - maxAgeSeconds});
    for (const QVariantList &v : r.value_or(QList<QVariantList>())) {
        if (!fromAddress.isEmpty() && addressOf(v[2].toString()) != fromAddress)
            continue;
        bool ok = false;
        const QString secret = m_vault.open(v[0].toString(), sessionRow(merchant, v[1].toString()), &ok);
        if (ok)
            out << secret;
    }
    return out;
}

// Each merchant has one row that keeps the total, the time and the last line, cut to 1000
// characters. The update is tried first. If it changed no row, this is the merchant's first
// rejected line, and a row with count 1 is inserted.
bool Store::countRejectedLine(qint64 merchant, const QString &line) {
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("UPDATE rejected_lines SET count = count + 1, last_seen = ?, last_line = ?"
                             " WHERE merchant = ?"));
    q.addBindValue(now());
    q.addBindValue(line.left(1000));
    q.addBindValue(merchant);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return false;
    }
    return q.numRowsAffected() > 0 ||
           exec(QStringLiteral("INSERT INTO rejected_lines (merchant, count, last_seen, last_line)"
                               " VALUES (?, 1, ?, ?)"),
                {merchant, now(), line.left(1000)});
}

// A failed query gives an empty list, the same as a table without rows.
QList<RejectedLines> Store::rejectedLines() const {
    QList<RejectedLines> out;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    if (q.exec(QStringLiteral("SELECT merchant, count, last_seen, last_line FROM rejected_lines"
                              " ORDER BY merchant"))) {
        while (q.next())
            out.append({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(),
                        q.value(3).toString()});
    }
    return out;
}

bool Store::addCertificationRequest(qint64 merchant, const QString &page, const QString &source) {
    return exec(QStringLiteral("INSERT INTO certification_requests (merchant, page, received, source)"
                               " VALUES (?, ?, ?, ?)"),
                {merchant, page, now(), source});
}

// The oldest request comes first. Requests are only ever added by addCertificationRequest, so a
// merchant that asked twice is listed twice.
QList<CertificationRequest> Store::certificationRequests() const {
    QList<CertificationRequest> out;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    if (q.exec(QStringLiteral("SELECT merchant, page, received, source FROM certification_requests"
                              " ORDER BY received"))) {
        while (q.next())
            out.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong(),
                        q.value(3).toString()});
    }
    return out;
}
