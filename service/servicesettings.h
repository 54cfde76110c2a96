#pragma once
// Where shopservice listens, how it reaches its database and where its key file lives.
// Read from an optional INI file, then overridden by command-line options.

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include "storage/settings.h"

struct ServiceSettings {
    // Qt SQL driver: QSQLITE (default) or QPSQL.
    QString driver = QStringLiteral("QSQLITE");
    // SQLite: the database file; PostgreSQL: the database name.
    QString database = QStringLiteral("shopservice.db");
    QString dbHost;
    int dbPort = 0;
    QString dbUser;
    // Kept out of the command line; read from the INI file or SHOPSERVICE_DB_PASSWORD.
    QString dbPassword;
    // Defaults to the database file + ".key" (SQLite) or "shopservice.key" beside the INI file.
    QString keyFile;

    QHostAddress listen = QHostAddress(QStringLiteral("127.0.0.1"));
    quint16 udpPort = settings::kServicePort;
    quint16 httpPort = settings::kServiceHttpPort;
    // 0: the port after udpPort (10089 beside 10088), or one the system picks when udpPort is 0 too.
    quint16 uploadPort = 0;
    // 0: two after udpPort (10090 beside 10088), or one the system picks when udpPort is 0 too.
    quint16 adPort = 0;
    // For loss tests only: the share (0..1) of datagrams the upload port drops, each way.
    double uploadDropShare = 0;
    // Requests a second one source address may make on each datagram port (upload lines excepted),
    // with bursts of twice as many; 0 lifts the limit.
    int sourceRate = 20;
    // Start of the addresses handed to clients; defaults to http://<listen>:<httpPort>.
    QString publicBase;

    QString effectiveKeyFile() const;
    quint16 effectiveUploadPort() const;
    quint16 effectiveAdPort() const;
    QString effectivePublicBase() const;

    // Applies "--config FILE" first, then the other options of args; unknown options stay in rest.
    bool parse(const QStringList &args, QStringList *rest, QString *error);
};
