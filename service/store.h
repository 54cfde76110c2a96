#pragma once
// The service's data in a Qt SQL database (SQLite by default, PostgreSQL by setting). Password keys,
// data keys and session secrets are sealed by the vault before they reach a table.

#include "servicesettings.h"
#include "vault.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <memory>
#include <optional>
#include <tuple>

class QSqlQuery;

struct Merchant {
    qint64 number = 0;
    QString shopName;
    bool certified = false;
    QString dataKey;
    qint64 configStamp = 0;
    std::array<QString, 3> houseAds{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    QString cloudSets;
};

struct Account {
    qint64 merchant = 0;
    // Upper case: the client sends the account in upper case.
    QString name;
    // As the administrator typed it; handed back to the client as its work account.
    QString display;
    // CRC text of the password, the only thing the login protocol lets the service check against.
    QString passwordKey;
    QString rights;
    bool frozen = false;
    // The work account handed to the client: the account's number in its shop, 1 for the shop's first
    // account. Numbers keep the creator recorded with each record apart between staff.
    qint64 workNumber = 0;
};

struct RejectedLines {
    qint64 merchant = 0;
    qint64 count = 0;
    qint64 lastSeen = 0;
    QString lastLine;
};

struct CertificationRequest {
    qint64 merchant = 0;
    QString page;
    qint64 received = 0;
    QString source;
};

class Store {
public:
    Store();
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // Opens the connection and the vault; create makes the key file when it is missing.
    bool open(const ServiceSettings &settings, bool create, QString *error);
    bool createSchema(QString *error);
    bool hasSchema() const;
    // Brings the tables of an older database up to date; run before a database is used.
    bool upgradeSchema(QString *error);
    QString lastError() const { return m_error; }
    // The Qt SQL connection, for the parts of the service that keep their own tables in it.
    QString connectionName() const { return m_connection; }
    QString driver() const { return m_driver; }

    QString meta(const QString &key, const QString &fallback = {}) const;
    bool setMeta(const QString &key, const QString &value);
    QByteArray blob(const QString &name) const;
    bool setBlob(const QString &name, const QByteArray &data);

    std::optional<Merchant> merchant(qint64 number) const;
    // Returns the new merchant number, 0 on failure.
    qint64 addMerchant(const QString &shopName, bool certified);
    bool setCertified(qint64 number, bool certified);
    bool setHouseAd(qint64 number, int slot, const QString &text);
    bool setCloudSets(qint64 number, const QString &sets);
    // "number|name" lines in number order.
    QStringList categories(qint64 merchant) const;
    // Returns the new category number, 0 on failure.
    int addCategory(qint64 merchant, const QString &name);

    std::optional<Account> account(qint64 merchant, const QString &name) const;
    bool addAccount(qint64 merchant, const QString &display, const QString &passwordKey,
                    const QString &rights);
    bool setFrozen(qint64 merchant, const QString &name, bool frozen);

    // peer is the "address:port" the login came from; the cloud check is answered only from there.
    // Keeps the account's newest keep sessions and drops older ones.
    bool addSession(qint64 merchant, const QString &account, const QString &secret, const QString &token,
                    const QString &peer, int keep = 1000);
    // Merchant and download token of the live sessions that logged in from peer, newest first.
    QList<QPair<qint64, QString>> sessionsFrom(const QString &peer, qint64 maxAgeSeconds) const;
    // A login's writes in one transaction: sessions older than maxAgeSeconds, whose secrets are no
    // longer honoured anyway, dropped (at most once a minute), the new session added and the
    // account's oldest beyond keep dropped.
    bool startSession(qint64 merchant, const QString &account, const QString &secret, const QString &token,
                      const QString &peer, int keep, qint64 maxAgeSeconds);
    bool sessionTokenValid(qint64 merchant, const QString &token, qint64 maxAgeSeconds) const;
    // With fromAddress, only the secrets of logins that came from that address (any port).
    QStringList sessionSecrets(qint64 merchant, qint64 maxAgeSeconds, const QString &fromAddress = {}) const;
    // Address (without port), merchant and age in seconds of every live login, for the budgets.
    QList<std::tuple<QString, qint64, qint64>> liveSessionSources(qint64 maxAgeSeconds) const;

    // A change line an upload carried that could not be parsed or opened: counted per merchant.
    bool countRejectedLine(qint64 merchant, const QString &line);
    QList<RejectedLines> rejectedLines() const;

    bool addCertificationRequest(qint64 merchant, const QString &page, const QString &source);
    QList<CertificationRequest> certificationRequests() const;

    // Kept statements: prepared once per connection, values bound anew each time. rows reads every
    // row and lets the statement go, so no read stays open between requests.
    bool run(const QString &sql, const QVariantList &values, int *affected = nullptr);
    std::optional<QList<QVariantList>> rows(const QString &sql, const QVariantList &values) const;
    bool isPostgres() const { return m_driver == QLatin1String("QPSQL"); }

    // Marks what admin commands change as changed, for every instance on this database.
    bool touchAdminStamp();

    static qint64 now();
    // The stamp that follows previous: the clock's short stamp when it is later, else previous + 1.
    // Stamps only grow, so a workstation never takes a new version for one it already has.
    static qint64 nextStamp(qint64 previous, qint64 clock);

private:
    // Moves the configuration stamp on so clients fetch cfg.cfg again.
    bool touchConfig(qint64 merchant);
    // One more than the highest work account number of the shop, 1 for its first account.
    qint64 nextWorkNumber(qint64 merchant) const;
    bool exec(const QString &sql, const QVariantList &values = {});
    bool sealToRows(QString *error);
    QSqlQuery *kept(const QString &sql) const;
    // Drops the cached admin rows when another connection changed them since they were read.
    void checkAdminStamp() const;
    bool addSessionRows(qint64 merchant, const QString &account, const QString &secret, const QString &token,
                        const QString &peer, int keep);

    // Rows only admin commands change, as last read; valid while the database's admin stamp is unchanged.
    struct AdminCache {
        QString stamp;
        qint64 dataVersion = -1;
        QHash<qint64, std::optional<Merchant>> merchants;
        QHash<QString, std::optional<Account>> accounts;
        QHash<qint64, QStringList> categories;
        QHash<QString, std::optional<QString>> meta;
        QHash<QString, QByteArray> blobs;
    };

    QString m_connection;
    QString m_driver;
    Vault m_vault;
    mutable QString m_error;
    mutable QHash<QString, std::shared_ptr<QSqlQuery>> m_kept;
    mutable AdminCache m_cache;
    qint64 m_lastPurge = 0;
};
