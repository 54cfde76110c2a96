// The service's cloud sets as uploads change them: product lines find their set by key, set sizes
// stay current (older databases count theirs once), one shop's uploads through two instances on one
// PostgreSQL never collide, and admin rows cached by one instance follow what another changed.

#include "admin.h"
#include "store.h"
#include "syncstore.h"

#include "support/pgcluster.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>

namespace {

enum Backend { Sqlite, Postgres };

struct Db {
    QTemporaryDir dir;
    std::unique_ptr<PgCluster> pg;
    ServiceSettings settings;
    QString merchant;

    bool make(Backend backend, QString *error) {
        if (backend == Postgres) {
            pg = std::make_unique<PgCluster>();
            if (!pg->start(error))
                return false;
            settings.driver = QStringLiteral("QPSQL");
            settings.database = PgCluster::database();
            settings.dbHost = pg->socketDir();
            settings.dbPort = pg->port();
            settings.dbUser = PgCluster::user();
            settings.keyFile = dir.filePath(QStringLiteral("k.key"));
        } else {
            settings.database = dir.filePath(QStringLiteral("s.db"));
        }
        return admin({"init"}) == 0 && admin({"add-merchant", "--name", "shop"}, &merchant) == 0 &&
               admin({"set-cloud-sets", "--merchant", merchant, "--sets", "a,b,c,d,e"}) == 0;
    }
    int admin(const QStringList &args, QString *out = nullptr) {
        QString o, e, i;
        QTextStream os(&o), es(&e), is(&i);
        const int rc = runAdmin(settings, args, os, es, is);
        os.flush();
        if (out)
            *out = o.trimmed();
        return rc;
    }
    std::unique_ptr<Store> open() const {
        auto store = std::make_unique<Store>();
        QString error;
        if (!store->open(settings, false, &error) || !store->upgradeSchema(&error))
            qWarning("%s", qPrintable(error));
        return store;
    }
};

void addBackends() {
    QTest::addColumn<int>("backend");
    QTest::newRow("sqlite") << int(Sqlite);
    QTest::newRow("postgres") << int(Postgres);
}

// A test's database of its data row's backend; a missing PostgreSQL skips the row.
#define MAKE_DB(db)                                                                                          \
    QFETCH(int, backend);                                                                                    \
    Db db;                                                                                                   \
    if (QString why; !db.make(Backend(backend), &why)) {                                                     \
        if (backend == Postgres)                                                                             \
            QSKIP(qPrintable(why));                                                                          \
        QFAIL(qPrintable(why));                                                                              \
    }

const QStringList kProductSets{QStringLiteral("d"), QStringLiteral("e")};

CloudChange change(char code, const QString &key, const QString &record = QStringLiteral("r")) {
    return {QChar::fromLatin1(code), key, record};
}

QStringList keysOf(const QList<QPair<QString, QString>> &records) {
    QStringList out;
    for (const auto &r : records)
        out << r.first;
    return out;
}

} // namespace

class TestSyncStore : public QObject {
    Q_OBJECT
private slots:
    void productsGoWhereTheirKeyIs_data();
    void productsGoWhereTheirKeyIs();
    void emptyStockIsStored_data();
    void emptyStockIsStored();
    void olderDatabaseCountsItsSetsOnce();
    void oneShopThroughTwoInstances();
    void cachedAdminRowsFollowOtherConnections_data();
    void cachedAdminRowsFollowOtherConnections();
};

void TestSyncStore::productsGoWhereTheirKeyIs_data() {
    addBackends();
}

void TestSyncStore::productsGoWhereTheirKeyIs() {
    MAKE_DB(db);
    QString error;
    auto store = db.open();
    SyncStore sets(*store);
    QVERIFY2(sets.ensureSchema(&error), qPrintable(error));
    const qint64 m = db.merchant.toLongLong();
    // New products fill the emptier set; a change or delete finds the product in whichever set holds it.
    QVERIFY2(sets.apply(m, "T1", kProductSets,
                        {change('0', "P1"), change('0', "P2"), change('0', "P3"), change('0', "P4")}, &error),
             qPrintable(error));
    QCOMPARE(keysOf(sets.records(m, "d")), QStringList({"P1", "P3"}));
    QCOMPARE(keysOf(sets.records(m, "e")), QStringList({"P2", "P4"}));
    const QString stampD = sets.stamp(m, "d");
    QVERIFY2(sets.apply(m, "T2", kProductSets, {change('1', "P2", "new"), change('2', "P4")}, &error),
             qPrintable(error));
    QCOMPARE(sets.records(m, "e"), (QList<QPair<QString, QString>>{{"P2", "new"}}));
    QCOMPARE(sets.stamp(m, "d"), stampD); // untouched set keeps its version
    // e now holds one product fewer than d: the kept size, not a recount, must say so.
    QVERIFY2(sets.apply(m, "T3", kProductSets, {change('0', "P5"), change('0', "P1", "again")}, &error),
             qPrintable(error));
    QCOMPARE(keysOf(sets.records(m, "e")), QStringList({"P2", "P5"}));
    QCOMPARE(sets.records(m, "d").first().second, QStringLiteral("again"));
}

void TestSyncStore::emptyStockIsStored_data() {
    addBackends();
}

void TestSyncStore::emptyStockIsStored() {
    // A workstation whose stock is empty sends only its base: the merged stock is empty, not missing.
    MAKE_DB(db);
    QString error;
    auto store = db.open();
    SyncStore sets(*store);
    QVERIFY2(sets.ensureSchema(&error), qPrintable(error));
    const qint64 m = db.merchant.toLongLong();
    QVERIFY2(sets.apply(m, "T1", kProductSets, {change('9', QString(), "@0000000000")}, &error),
             qPrintable(error));
    QCOMPARE(sets.stockText(m), QString());
    QVERIFY2(sets.apply(m, "T2", kProductSets,
                        {change('9', QString(), "@0000000000"), change('9', QString(), "AAAAAAAA5|")},
                        &error),
             qPrintable(error));
    QCOMPARE(sets.stockText(m), QStringLiteral("AAAAAAAA5|"));
}

void TestSyncStore::olderDatabaseCountsItsSetsOnce() {
    Db db;
    QString error;
    QVERIFY2(db.make(Sqlite, &error), qPrintable(error));
    const qint64 m = db.merchant.toLongLong();
    {
        // Rows as a service that kept no set sizes left them: d holds three products, e one, the
        // order list two orders.
        auto store = db.open();
        QVERIFY2(SyncStore(*store).ensureSchema(&error), qPrintable(error));
        QSqlQuery q(QSqlDatabase::database(store->connectionName()));
        QVERIFY(q.exec("DROP TABLE cloud_set_sizes"));
        QVERIFY(q.exec("DELETE FROM meta WHERE key = 'cloud_sizes'"));
        for (const auto &[set, key, ordinal] : QList<std::tuple<QString, QString, int>>{{"d", "P1", 1},
                                                                                        {"d", "P2", 2},
                                                                                        {"d", "P3", 3},
                                                                                        {"e", "P4", 4},
                                                                                        {"a", "O1", 7},
                                                                                        {"a", "O2", 9}})
            QVERIFY(q.exec(QStringLiteral("INSERT INTO cloud_records VALUES (%1, '%2', '%3', %4, 'r')")
                               .arg(m)
                               .arg(set, key)
                               .arg(ordinal)));
    }
    auto store = db.open();
    SyncStore sets(*store);
    QVERIFY2(sets.ensureSchema(&error), qPrintable(error));
    QVERIFY2(sets.apply(m, "T1", kProductSets,
                        {change('0', "P5"), change('0', "P6"), change('0', "P7"), change('3', "O0")}, &error),
             qPrintable(error));
    QCOMPARE(keysOf(sets.records(m, "e")), QStringList({"P4", "P5", "P6"}));
    QCOMPARE(keysOf(sets.records(m, "d")), QStringList({"P1", "P2", "P3", "P7"}));
    // A new order comes after the ones already listed, whatever its key.
    QCOMPARE(keysOf(sets.records(m, "a")), QStringList({"O1", "O2", "O0"}));
}

namespace {

// One instance's uploads of the shop, on its own connection in its own thread.
class Uploader : public QThread {
public:
    Uploader(const ServiceSettings &settings, qint64 merchant, QString prefix)
        : m_settings(settings), m_merchant(merchant), m_prefix(std::move(prefix)) {}
    QStringList errors;
    int applied = 0;
    static constexpr int kUploads = 40;

protected:
    void run() override {
        Store store;
        QString error;
        if (!store.open(m_settings, false, &error)) {
            errors << error;
            return;
        }
        SyncStore sets(store);
        for (int i = 0; i < kUploads; ++i) {
            // Every upload adds a product, an order and the stock: every set's stamp moves each time.
            const QString key = m_prefix + QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0'));
            if (sets.apply(m_merchant, key, kProductSets,
                           {change('0', key), change('3', key), change('9', "", key + "|")}, &error))
                ++applied;
            else
                errors << error;
        }
    }

private:
    ServiceSettings m_settings;
    qint64 m_merchant;
    QString m_prefix;
};

} // namespace

void TestSyncStore::oneShopThroughTwoInstances() {
    Db db;
    QString error;
    if (!db.make(Postgres, &error))
        QSKIP(qPrintable(error));
    const qint64 m = db.merchant.toLongLong();
    {
        auto store = db.open();
        QVERIFY2(SyncStore(*store).ensureSchema(&error), qPrintable(error));
    }
    Uploader one(db.settings, m, "A"), two(db.settings, m, "B");
    one.start();
    two.start();
    QVERIFY(one.wait(60000) && two.wait(60000));
    QVERIFY2(one.errors.isEmpty() && two.errors.isEmpty(), qPrintable((one.errors + two.errors).join("\n")));
    auto store = db.open();
    SyncStore sets(*store);
    const int total = 2 * Uploader::kUploads;
    QCOMPARE(sets.records(m, "a").size(), total);
    QCOMPARE(sets.records(m, "d").size() + sets.records(m, "e").size(), total);
    // The two product sets stay balanced only when each upload saw the other's sizes.
    QVERIFY(qAbs(sets.records(m, "d").size() - sets.records(m, "e").size()) <= 1);
    const auto sizes = store->rows("SELECT SUM(records) FROM cloud_set_sizes WHERE merchant = ?", {m});
    QVERIFY(sizes && !sizes->isEmpty());
    QCOMPARE(sizes->first().first().toLongLong(), qint64(2 * total)); // a, d and e together
}

void TestSyncStore::cachedAdminRowsFollowOtherConnections_data() {
    addBackends();
}

void TestSyncStore::cachedAdminRowsFollowOtherConnections() {
    MAKE_DB(db);
    QString error;
    QCOMPARE(db.admin({"add-account", "--merchant", db.merchant, "--account", "bob", "--password", "pw"}), 0);
    auto service = db.open();
    const qint64 m = db.merchant.toLongLong();
    QVERIFY(service->account(m, "BOB").has_value());
    QVERIFY(!service->account(m, "BOB")->frozen);
    QCOMPARE(service->merchant(m)->cloudSets, QStringLiteral("a,b,c,d,e"));
    QCOMPARE(service->meta("maintenance"), QString());
    // Another instance (here the admin command) changes them: the service's next read sees it.
    QCOMPARE(db.admin({"freeze", "--merchant", db.merchant, "--account", "bob"}), 0);
    QCOMPARE(db.admin({"set-cloud-sets", "--merchant", db.merchant, "--sets", "a,b,c,d"}), 0);
    QCOMPARE(db.admin({"maintenance", "on"}), 0);
    QVERIFY(service->account(m, "BOB")->frozen);
    QCOMPARE(service->merchant(m)->cloudSets, QStringLiteral("a,b,c,d"));
    QCOMPARE(service->meta("maintenance"), QStringLiteral("1"));
    QVERIFY(!service->account(m, "CAROL").has_value());
    QCOMPARE(db.admin({"add-account", "--merchant", db.merchant, "--account", "carol", "--password", "pw"}),
             0);
    QVERIFY(service->account(m, "CAROL").has_value());
}

QTEST_GUILESS_MAIN(TestSyncStore)
#include "tst_syncstore.moc"
