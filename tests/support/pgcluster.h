/*
 * Brings up a throw-away database server for a test and takes it down again. start() finds the
 * tools, settles who owns the folder, picks a port, then runs initdb and pg_ctl through run(),
 * each step relying on the ones before it. The accessors and writeServiceConfig() hand out the
 * connection details, which lead to a live server only between a successful start() and stop().
 * The destructor stops the server before the temporary folder member is destroyed.
 */
#pragma once
// A private PostgreSQL cluster for one test run: initdb into a temporary folder, a socket folder and a
// port of its own, no TCP listening, stopped at the end. PostgreSQL refuses to run as root, so under
// root the cluster belongs to the unprivileged user "nobody" and its tools run through runuser.

#include "support/ports.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

class PgCluster {
public:
    PgCluster() = default;
    PgCluster(const PgCluster &) = delete;
    PgCluster &operator=(const PgCluster &) = delete;
    ~PgCluster() { stop(); }

    // False with the reason when the cluster could not be made or started.
    bool start(QString *error) {
        m_bin = binFolder();
        if (m_bin.isEmpty())
            return fail(error,
                        QStringLiteral("PostgreSQL's initdb was not found (Debian package postgresql)"));
        if (!m_dir.isValid())
            return fail(error, QStringLiteral("no temporary folder"));
        // Has to come before initdb, which creates the data folder inside m_dir and so needs to
        // run as a user who may write there.
        if (::geteuid() == 0 && !handToNobody(error))
            return false;
        // With TCP listening off, the port only serves to name the socket file, .s.PGSQL.<port>,
        // in the folder given with -k.
        m_port = freePort(QAbstractSocket::TcpSocket);
        QString out;
        // "trust" lets the user connect without a password, which is why writeServiceConfig()
        // writes none.
        if (!run(QStringLiteral("initdb"),
                 {"-D", dataDir(), "-U", user(), "-A", "trust", "-E", "UTF8", "--no-locale", "--no-sync"},
                 &out))
            return fail(error, QStringLiteral("initdb failed: ") + out);
        // Turning these settings off trades crash safety for speed; the data is thrown away after
        // the run anyway.
        const QString options = QStringLiteral("-k %1 -p %2 -c listen_addresses='' -c fsync=off"
                                               " -c synchronous_commit=off -c full_page_writes=off")
                                    .arg(m_dir.path())
                                    .arg(m_port);
        // -w makes pg_ctl wait up to 30 s until the server is ready, well inside the 60 s that
        // run() allows, so true from start() means clients can connect.
        if (!run(QStringLiteral("pg_ctl"),
                 {"-D", dataDir(), "-l", m_dir.filePath("server.log"), "-o", options, "-w", "-t", "30",
                  "start"},
                 &out)) {
            // The server writes its own messages to this file, not to pg_ctl's output, so the
            // error carries both.
            QFile log(m_dir.filePath("server.log"));
            log.open(QIODevice::ReadOnly);
            return fail(error, QStringLiteral("the cluster did not start: ") + out +
                                   QString::fromUtf8(log.readAll()));
        }
        m_running = true;
        return true;
    }

    void stop() {
        if (!m_running)
            return;
        QString out;
        // "immediate" skips the orderly shutdown, and -w waits for the server to end so that its
        // folder is not removed under it.
        run(QStringLiteral("pg_ctl"), {"-D", dataDir(), "-m", "immediate", "-w", "stop"}, &out);
        m_running = false;
    }

    // The [database] section shopservice reads with --config; the key file beside it.
    QString writeServiceConfig(const QString &folder) const {
        const QString path = folder + QStringLiteral("/shopservice.ini");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(QStringLiteral("[database]\ndriver=QPSQL\nname=postgres\nhost=%1\nport=%2\nuser=%3\n")
                    .arg(m_dir.path())
                    .arg(m_port)
                    .arg(user())
                    .toUtf8());
        f.write(QStringLiteral("key_file=%1/shopservice.key\n").arg(folder).toUtf8());
        return path;
    }

    QString socketDir() const { return m_dir.path(); }
    quint16 port() const { return m_port; }
    static QString user() { return QStringLiteral("shop"); }
    static QString database() { return QStringLiteral("postgres"); }

private:
    QString dataDir() const { return m_dir.filePath(QStringLiteral("data")); }

    static QString binFolder() {
        const QString env = qEnvironmentVariable("QM_PG_BIN");
        // Taken as it stands; a folder without initdb shows up only when start() runs the tool.
        if (!env.isEmpty())
            return env;
        const QString onPath = QStandardPaths::findExecutable(QStringLiteral("initdb"));
        if (!onPath.isEmpty())
            return QFileInfo(onPath).absolutePath();
        // Debian keeps the server tools per major version, out of PATH; the newest wins.
        QDir versions(QStringLiteral("/usr/lib/postgresql"));
        const QStringList majors =
            versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
        for (const QString &m : majors)
            if (QFile::exists(versions.filePath(m + QStringLiteral("/bin/initdb"))))
                return versions.filePath(m + QStringLiteral("/bin"));
        return {};
    }

    bool handToNobody(QString *error) {
        const passwd *pw = ::getpwnam("nobody");
        if (!pw)
            return fail(error,
                        QStringLiteral("running as root, and there is no user nobody to own the cluster"));
        // From here on run() goes through runuser.
        m_asNobody = true;
        if (::chown(QFile::encodeName(m_dir.path()).constData(), pw->pw_uid, pw->pw_gid) != 0)
            return fail(error, QStringLiteral("cannot hand the cluster folder to nobody"));
        return true;
    }

    bool run(const QString &tool, const QStringList &args, QString *out) const {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The inherited working folder may be closed to nobody, while this one belongs to it.
        p.setWorkingDirectory(m_dir.path());
        const QString program = m_bin + u'/' + tool;
        if (m_asNobody)
            p.start(QStringLiteral("runuser"), QStringList{"-u", "nobody", "--", program} + args);
        else
            p.start(program, args);
        // Also false when the program could not be started, so that counts as failure too.
        const bool finished = p.waitForFinished(60000);
        *out = QString::fromLocal8Bit(p.readAll());
        return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    static bool fail(QString *error, const QString &text) {
        if (error)
            *error = text;
        return false;
    }

    QTemporaryDir m_dir;
    QString m_bin;
    quint16 m_port = 0;
    bool m_asNobody = false;
    bool m_running = false;
};
