#pragma once
// Each running instance writes a row about itself every few seconds, so an operator (and the other
// instances) can tell which instances are alive and how busy they are.

#include <QObject>
#include <QString>
#include <QTextStream>
#include <QTimer>
#include <functional>

class Store;

class Heartbeat : public QObject {
public:
    static constexpr int kIntervalSeconds = 10;
    // An instance that has not written for this long counts as gone.
    static constexpr qint64 kAliveSeconds = 60;

    // uploadsInFlight is asked at each beat.
    Heartbeat(Store &store, std::function<int()> uploadsInFlight);
    bool beat();
    QString id() const { return m_id; }

    static bool ensureSchema(Store &store, QString *error);
    // The admin "status" report: live instances, sessions, uploads in flight, database size.
    static int printStatus(Store &store, const QString &databaseFile, QTextStream &out, QTextStream &err);

private:
    Store &m_store;
    std::function<int()> m_uploads;
    QString m_id;
    qint64 m_started = 0;
    QTimer m_timer;
};
