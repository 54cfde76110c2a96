#include "store.h"

#include "privatefile.h"

#include "storage/stamps.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <algorithm>
#include <functional>

namespace {

QString randomHex(int bytes) {
    return QString::fromLatin1(Vault::randomBytes(bytes).toHex().toUpper());
}

// Where a sealed value is kept, bound to it so that it cannot be moved to another row.
QString merchantRow(qint64 merchant) {
    return QStringLiteral("merchants|%1").arg(merchant);
}

QString accountRow(qint64 merchant, const QString &account) {
    return QStringLiteral("accounts|%1|%2").arg(merchant).arg(account);
}

QString sessionRow(qint64 merchant, const QString &account) {
    return QStringLiteral("sessions|%1|%2").arg(merchant).arg(account);
}

qint64 freshStamp(qint64 previous) {
    return Store::nextStamp(previous, shortStamp().toLongLong());
}

} // namespace

Store::Store() : m_connection(QStringLiteral("shopservice-") + QUuid::createUuid().toString(QUuid::Id128)) {}

Store::~Store() {
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

qint64 Store::now() {
    return QDateTime::currentSecsSinceEpoch();
}

qint64 Store::nextStamp(qint64 previous, qint64 clock) {
    // The short stamp has no year, so after new year the clock reads lower: keep counting on.
    return clock > previous ? clock : std::min(previous + 1, 9999999999LL);
}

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
    if (settings.driver == QLatin1String("QSQLITE") && !privateDatabaseFile(settings.database, error))
        return false;
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    return m_vault.load(settings.effectiveKeyFile(), create, error);
}

bool Store::exec(const QString &sql, const QVariantList &values) {
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // PostgreSQL cannot prepare DDL, so statements without values run directly.
    if (values.isEmpty()) {
        if (!q.exec(sql)) {
            m_error = q.lastError().text();
            return false;
        }
        return true;
    }
    if (!q.prepare(sql)) {
        m_error = q.lastError().text();
        return false;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return false;
    }
    return true;
}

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
    if (meta(QStringLiteral("schema")).isEmpty() && !setMeta(QStringLiteral("schema"), QStringLiteral("1"))) {
        *error = m_error;
        return false;
    }
    return upgradeSchema(error);
}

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
    QList<QPair<qint64, QString>> unnumbered;
    while (q.next())
        unnumbered.append({q.value(0).toLongLong(), q.value(1).toString()});
    for (const auto &[merchant, name] : unnumbered) {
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
    const QList<Column> columns = {
        {"merchants", "data_key", "number = ?",
         [](const QSqlQuery &q) { return merchantRow(q.value(1).toLongLong()); }},
        {"accounts", "password_key", "merchant = ? AND name = ?",
         [](const QSqlQuery &q) { return accountRow(q.value(1).toLongLong(), q.value(2).toString()); }},
        {"sessions", "secret", "token = ?",
         [](const QSqlQuery &q) { return sessionRow(q.value(2).toLongLong(), q.value(3).toString()); }},
    };
    const QStringList keys = {QStringLiteral("number"), QStringLiteral("merchant, name"),
                              QStringLiteral("token, merchant, account")};
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const Column &c = columns[i];
        QSqlQuery q(QSqlDatabase::database(m_connection));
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

qint64 Store::nextWorkNumber(qint64 merchant) const {
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT MAX(work_no) FROM accounts WHERE merchant = ?"));
    q.addBindValue(merchant);
    return q.exec() && q.next() && !q.value(0).isNull() ? q.value(0).toLongLong() + 1 : 1;
}

bool Store::hasSchema() const {
    return QSqlDatabase::database(m_connection).tables().contains(QStringLiteral("meta")) &&
           !meta(QStringLiteral("schema")).isEmpty();
}

QString Store::meta(const QString &key, const QString &fallback) const {
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT value FROM meta WHERE key = ?"));
    q.addBindValue(key);
    return q.exec() && q.next() ? q.value(0).toString() : fallback;
}

bool Store::setMeta(const QString &key, const QString &value) {
    return exec(QStringLiteral("DELETE FROM meta WHERE key = ?"), {key}) &&
           exec(QStringLiteral("INSERT INTO meta (key, value) VALUES (?, ?)"), {key, value});
}

QByteArray Store::blob(const QString &name) const {
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT data FROM blobs WHERE name = ?"));
    q.addBindValue(name);
    return q.exec() && q.next() ? q.value(0).toByteArray() : QByteArray();
}

bool Store::setBlob(const QString &name, const QByteArray &data) {
    return exec(QStringLiteral("DELETE FROM blobs WHERE name = ?"), {name}) &&
           (data.isEmpty() ||
            exec(QStringLiteral("INSERT INTO blobs (name, data) VALUES (?, ?)"), {name, data}));
}

std::optional<Merchant> Store::merchant(qint64 number) const {
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(
        QStringLiteral("SELECT shop_name, certified, data_key, config_stamp, house_ad1, house_ad2, house_ad3,"
                       " cloud_sets FROM merchants WHERE number = ?"));
    q.addBindValue(number);
    if (!q.exec() || !q.next())
        return std::nullopt;
    Merchant m;
    m.number = number;
    m.shopName = q.value(0).toString();
    m.certified = q.value(1).toInt() != 0;
    bool ok = false;
    m.dataKey = m_vault.open(q.value(2).toString(), merchantRow(number), &ok);
    if (!ok) {
        m_error = QStringLiteral("data key of merchant %1 cannot be opened with this key file").arg(number);
        return std::nullopt;
    }
    m.configStamp = q.value(3).toLongLong();
    for (int i = 0; i < 3; ++i)
        m.houseAds[size_t(i)] = q.value(4 + i).toString();
    m.cloudSets = q.value(7).toString();
    return m;
}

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
    return ok ? number : 0;
}

bool Store::touchConfig(qint64 merchant) {
    const auto m = this->merchant(merchant);
    return m && exec(QStringLiteral("UPDATE merchants SET config_stamp = ? WHERE number = ?"),
                     {freshStamp(m->configStamp), merchant});
}

bool Store::setCertified(qint64 number, bool certified) {
    return merchant(number) &&
           exec(QStringLiteral("UPDATE merchants SET certified = ? WHERE number = ?"),
                {certified ? 1 : 0, number}) &&
           touchConfig(number);
}

bool Store::setHouseAd(qint64 number, int slot, const QString &text) {
    if (slot < 1 || slot > 3 || !merchant(number))
        return false;
    return exec(QStringLiteral("UPDATE merchants SET house_ad%1 = ? WHERE number = ?").arg(slot),
                {text, number}) &&
           touchConfig(number);
}

bool Store::setCloudSets(qint64 number, const QString &sets) {
    return merchant(number) &&
           exec(QStringLiteral("UPDATE merchants SET cloud_sets = ? WHERE number = ?"), {sets, number});
}

QStringList Store::categories(qint64 merchant) const {
    QStringList out;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT number, name FROM categories WHERE merchant = ? ORDER BY number"));
    q.addBindValue(merchant);
    if (q.exec()) {
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
    }
    return out;
}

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
        !touchConfig(merchant))
        return 0;
    return number;
}

std::optional<Account> Store::account(qint64 merchant, const QString &name) const {
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT display, password_key, rights, frozen, work_no FROM accounts"
                             " WHERE merchant = ? AND name = ?"));
    q.addBindValue(merchant);
    q.addBindValue(name.toUpper());
    if (!q.exec() || !q.next())
        return std::nullopt;
    Account a;
    a.merchant = merchant;
    a.name = name.toUpper();
    a.display = q.value(0).toString();
    bool ok = false;
    a.passwordKey = m_vault.open(q.value(1).toString(), accountRow(merchant, a.name), &ok);
    if (!ok)
        return std::nullopt;
    a.rights = q.value(2).toString();
    a.frozen = q.value(3).toInt() != 0;
    a.workNumber = q.value(4).toLongLong();
    return a;
}

bool Store::addAccount(qint64 merchant, const QString &display, const QString &passwordKey,
                       const QString &rights) {
    return this->merchant(merchant) &&
           exec(QStringLiteral("INSERT INTO accounts (merchant, name, display, password_key, rights, frozen,"
                               " work_no) VALUES (?, ?, ?, ?, ?, 0, ?)"),
                {merchant, display.toUpper(), display,
                 m_vault.seal(passwordKey, accountRow(merchant, display.toUpper())), rights,
                 nextWorkNumber(merchant)});
}

bool Store::setFrozen(qint64 merchant, const QString &name, bool frozen) {
    return account(merchant, name) &&
           exec(QStringLiteral("UPDATE accounts SET frozen = ? WHERE merchant = ? AND name = ?"),
                {frozen ? 1 : 0, merchant, name.toUpper()});
}

bool Store::purgeSessions(qint64 maxAgeSeconds) {
    return exec(QStringLiteral("DELETE FROM sessions WHERE created < ?"), {now() - maxAgeSeconds});
}

bool Store::addSession(qint64 merchant, const QString &account, const QString &secret, const QString &token,
                       const QString &peer, int keep) {
    // created has whole seconds; seq orders logins of the same second, so the oldest is the one ended.
    if (!exec(QStringLiteral("INSERT INTO sessions (token, merchant, account, secret, created, peer, seq)"
                             " VALUES (?, ?, ?, ?, ?, ?, (SELECT COALESCE(MAX(seq), 0) + 1 FROM sessions))"),
              {token, merchant, account, m_vault.seal(secret, sessionRow(merchant, account)), now(), peer}))
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT token FROM sessions WHERE merchant = ? AND account = ? AND token <> ?"
                             " ORDER BY seq DESC, created DESC"));
    q.addBindValue(merchant);
    q.addBindValue(account);
    q.addBindValue(token);
    if (!q.exec()) {
        m_error = q.lastError().text();
        return false;
    }
    QStringList older;
    for (int kept = 1; q.next();)
        if (++kept > keep)
            older << q.value(0).toString();
    for (const QString &t : older)
        if (!exec(QStringLiteral("DELETE FROM sessions WHERE token = ?"), {t}))
            return false;
    return true;
}

QList<QPair<qint64, QString>> Store::sessionsFrom(const QString &peer, qint64 maxAgeSeconds) const {
    QList<QPair<qint64, QString>> out;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT merchant, token FROM sessions WHERE peer = ? AND created >= ?"
                             " ORDER BY seq DESC, created DESC"));
    q.addBindValue(peer);
    q.addBindValue(now() - maxAgeSeconds);
    if (q.exec()) {
        while (q.next())
            out.append({q.value(0).toLongLong(), q.value(1).toString()});
    }
    return out;
}

bool Store::sessionTokenValid(qint64 merchant, const QString &token, qint64 maxAgeSeconds) const {
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT created FROM sessions WHERE token = ? AND merchant = ?"));
    q.addBindValue(token);
    q.addBindValue(merchant);
    return q.exec() && q.next() && now() - q.value(0).toLongLong() <= maxAgeSeconds;
}

namespace {

QString addressOf(const QString &peer) {
    return peer.left(peer.lastIndexOf(u':'));
}

} // namespace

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

QStringList Store::sessionSecrets(qint64 merchant, qint64 maxAgeSeconds, const QString &fromAddress) const {
    QStringList out;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(
        QStringLiteral("SELECT secret, account, peer FROM sessions WHERE merchant = ? AND created >= ?"));
    q.addBindValue(merchant);
    q.addBindValue(now() - maxAgeSeconds);
    if (q.exec()) {
        while (q.next()) {
            if (!fromAddress.isEmpty() && addressOf(q.value(2).toString()) != fromAddress)
                continue;
            bool ok = false;
            const QString s =
                m_vault.open(q.value(0).toString(), sessionRow(merchant, q.value(1).toString()), &ok);
            if (ok)
                out << s;
        }
    }
    return out;
}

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
