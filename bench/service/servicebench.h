/*
 * Lets a benchmark call the service's handlers directly, with a real database but no sockets.
 * database() sets a backend up on its first call and hands the same object to later callers.
 * floor() depends on that setup, since it writes to the bench_floor table created there through
 * the store's own connection. request() wraps a payload as a datagram from the local host.
 */
#pragma once
// A service database for the service benchmarks: SQLite in a temporary folder or a private
// PostgreSQL cluster, one shop with an account, and the bare insert-and-commit floor of that database.

#include "admin.h"
#include "shopservice.h"
#include "support/pgcluster.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>
#include <memory>

namespace servicebench {

// The values are used both as benchmark arguments and as indexes into the two-element arrays of
// database().
enum Backend { kSqlite = 0, kPostgres = 1 };

inline const char *backendName(int b) {
    return b == kPostgres ? "postgres" : "sqlite";
}

struct Database {
    QTemporaryDir dir;
    std::unique_ptr<PgCluster> pg;
    ServiceSettings settings;
    std::unique_ptr<Store> store;
    // Kept here rather than in floor(), so that numbering continues when the library calls the
    // benchmark again.
    qint64 floorSerial = 0;

    // Runs an admin command in this process. A failing command ends the program through qFatal, so
    // callers need not check the result.
    int admin(const QStringList &args, QString *out = nullptr) {
        QString o, e, i;
        QTextStream os(&o), es(&e), is(&i);
        const int rc = runAdmin(settings, args, os, es, is);
        os.flush();
        es.flush();
        if (out)
            *out = o.trimmed();
        if (rc != 0)
            qFatal("admin %s: %s", qPrintable(args.join(u' ')), qPrintable(e));
        return rc;
    }
};

// One database per backend for the whole run; nullptr when PostgreSQL is not installed.
inline Database *database(int backend) {
    static Database *made[2] = {nullptr, nullptr};
    // Separate from made, so that a PostgreSQL that failed to start is not tried again; later
    // calls get nullptr at once.
    static bool tried[2] = {false, false};
    if (tried[backend])
        return made[backend];
    tried[backend] = true;
    auto *d = new Database;
    d->settings.sourceRate = 0;
    QString error;
    if (backend == kPostgres) {
        d->pg = std::make_unique<PgCluster>();
        if (!d->pg->start(&error)) {
            qWarning("no PostgreSQL for the benchmark: %s", qPrintable(error));
            return nullptr;
        }
        d->settings.driver = QStringLiteral("QPSQL");
        d->settings.database = PgCluster::database();
        // The host is the server's socket directory, so the connection goes through a Unix socket
        // instead of TCP.
        d->settings.dbHost = d->pg->socketDir();
        d->settings.dbPort = d->pg->port();
        d->settings.dbUser = PgCluster::user();
        d->settings.keyFile = d->dir.filePath(QStringLiteral("k.key"));
    } else {
        d->settings.database = d->dir.filePath(QStringLiteral("b.db"));
    }
    // The init command has to run before the store opens the database.
    d->admin({"init"});
    d->store = std::make_unique<Store>();
    if (!d->store->open(d->settings, false, &error) || !d->store->upgradeSchema(&error))
        qFatal("%s", qPrintable(error));
    QSqlQuery q(QSqlDatabase::database(d->store->connectionName()));
    q.exec(QStringLiteral("CREATE TABLE bench_floor (n BIGINT NOT NULL, t TEXT NOT NULL)"));
    made[backend] = d;
    return d;
}

// The cheapest durable write the database offers: one row inserted and committed.
inline void floor(benchmark::State &state, Database &d) {
    QSqlDatabase db = QSqlDatabase::database(d.store->connectionName());
    QSqlQuery q(db);
    // Prepared once outside the loop; what is timed is beginning the transaction, binding,
    // inserting and committing.
    q.prepare(QStringLiteral("INSERT INTO bench_floor (n, t) VALUES (?, ?)"));
    for (auto _ : state) {
        db.transaction();
        q.addBindValue(++d.floorSerial);
        q.addBindValue(QStringLiteral("x"));
        if (!q.exec() || !db.commit()) {
            state.SkipWithError("floor insert failed");
            break;
        }
    }
    state.counters["per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

inline DatagramRequest request(const QByteArray &payload, quint16 port = 4000) {
    DatagramRequest r;
    r.version = 1;
    r.payload = payload;
    r.from = QHostAddress::LocalHost;
    r.fromPort = port;
    return r;
}

} // namespace servicebench
