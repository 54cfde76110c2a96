/*
 * Keeps one row per running service process in the instances table and prints a status report from
 * it. A timer drives beat, which deletes rows gone stale and then inserts or refreshes this
 * process's own. The report is a static function that needs no Heartbeat object, so a separate
 * process can print it from the shared table. The table must exist before the first beat:
 * printStatus creates it through ensureSchema, but the constructor does not.
 */
#include "heartbeat.h"

#include "loginservice.h"
#include "store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHostInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

// The id is the first 12 hex digits of a fresh UUID, so a restarted process gets a new row and its
// old one ages out.
Heartbeat::Heartbeat(Store &store, std::function<int()> uploadsInFlight)
    : m_store(store), m_uploads(std::move(uploadsInFlight)),
      m_id(QUuid::createUuid().toString(QUuid::Id128).left(12)), m_started(Store::now()) {
    // The first tick comes a full interval after construction; a caller that wants its row sooner
    // calls beat itself. Ticks need a running event loop, and a failed one is logged and followed
    // by the next as usual.
    m_timer.setInterval(kIntervalSeconds * 1000);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!beat())
            qWarning("shopservice: heartbeat not written: %s", qPrintable(m_store.lastError()));
    });
    m_timer.start();
}

bool Heartbeat::ensureSchema(Store &store, QString *error) {
    QSqlQuery q(QSqlDatabase::database(store.connectionName()));
    if (!q.exec(
            QStringLiteral("CREATE TABLE IF NOT EXISTS instances (id TEXT PRIMARY KEY, host TEXT NOT NULL,"
                           " pid BIGINT NOT NULL, started BIGINT NOT NULL, seen BIGINT NOT NULL,"
                           " uploads BIGINT NOT NULL)"))) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

bool Heartbeat::beat() {
    // One clock reading serves both statements, and a failed delete skips the insert. On a
    // conflict just seen and uploads change, so host, pid and started keep their values from the
    // first beat. An empty m_uploads counts as 0.
    const qint64 now = Store::now();
    // Rows of instances gone for a day are of no use to anyone.
    return m_store.run(QStringLiteral("DELETE FROM instances WHERE seen < ?"), {now - 24 * 3600}) &&
           m_store.run(QStringLiteral("INSERT INTO instances (id, host, pid, started, seen, uploads)"
                                      " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET"
                                      " seen = excluded.seen, uploads = excluded.uploads"),
                       {m_id, QHostInfo::localHostName(), QCoreApplication::applicationPid(), m_started, now,
                        m_uploads ? m_uploads() : 0});
}

int Heartbeat::printStatus(Store &store, const QString &databaseFile, QTextStream &out, QTextStream &err) {
    QString error;
    if (!ensureSchema(store, &error)) {
        err << error << '\n';
        return 1;
    }
    const qint64 now = Store::now();
    // With a beat every 10 seconds and a limit of 60, an instance can miss several beats and still
    // be listed: at now = 1000, rows with seen of 940 or later count.
    const auto instances =
        store.rows(QStringLiteral("SELECT id, host, pid, started, seen, uploads FROM instances"
                                  " WHERE seen >= ? ORDER BY host, pid"),
                   {now - kAliveSeconds});
    const auto sessions = store.rows(QStringLiteral("SELECT COUNT(*) FROM sessions WHERE created >= ?"),
                                     {now - LoginService::kSessionLifetime});
    if (!instances || !sessions) {
        err << store.lastError() << '\n';
        return 1;
    }
    qint64 inFlight = 0;
    out << "instances seen in the last minute: " << instances->size() << '\n';
    for (const QVariantList &v : *instances) {
        inFlight += v[5].toLongLong();
        out << "  " << v[0].toString() << "  " << v[1].toString() << " pid " << v[2].toLongLong()
            << ", up since " << QDateTime::fromSecsSinceEpoch(v[3].toLongLong()).toString(Qt::ISODate)
            << ", seen " << now - v[4].toLongLong() << " s ago, uploads in flight " << v[5].toLongLong()
            << '\n';
    }
    out << "live sessions: " << (sessions->isEmpty() ? 0 : sessions->first().first().toLongLong()) << '\n';
    out << "uploads in flight: " << inFlight << '\n';
    // Stays -1, printed as unknown, when the PostgreSQL query fails or returns no row. For SQLite
    // the write-ahead log is added, as it may hold pages not yet in the main file; QFileInfo gives
    // 0 for a missing file.
    qint64 size = -1;
    if (store.isPostgres()) {
        const auto r = store.rows(QStringLiteral("SELECT pg_database_size(current_database())"), {});
        if (r && !r->isEmpty())
            size = r->first().first().toLongLong();
    } else {
        size = QFileInfo(databaseFile).size() + QFileInfo(databaseFile + QStringLiteral("-wal")).size();
    }
    out << "database size: " << (size < 0 ? QStringLiteral("unknown") : QString::number(size) + " bytes")
        << '\n';
    return 0;
}
