#pragma once
// A private CUPS scheduler for one test: its own configuration, spool and log folders and its own
// loopback port, run in the foreground as a child and stopped at the end, with one cups-pdf queue "PDF".
// The cups-pdf backend writes into the Out folder of its system-wide configuration (the user's home by
// default); pdfFor() finds the file a job made there and takes it away.

#include "support/ports.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

class CupsServer {
public:
    CupsServer() = default;
    CupsServer(const CupsServer &) = delete;
    CupsServer &operator=(const CupsServer &) = delete;
    ~CupsServer() { stop(); }

    // False with the reason when the scheduler or the queue cannot be made.
    bool start(QString *error) {
        const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin", "/sbin"});
        if (cupsd.isEmpty())
            return fail(error, QStringLiteral("cupsd was not found (Debian package cups-daemon)"));
        if (!QFileInfo::exists(QStringLiteral("/usr/lib/cups/backend/cups-pdf")))
            return fail(error, QStringLiteral("the cups-pdf backend is missing (printer-driver-cups-pdf)"));
        // cups-pdf refuses to run unless the scheduler runs it as root.
        if (::geteuid() != 0)
            return fail(error, QStringLiteral("cups-pdf needs a scheduler running as root"));
        if (!m_dir.isValid())
            return fail(error, QStringLiteral("no temporary folder"));
        for (const char *sub : {"etc/ppd", "spool", "tmp", "cache", "state", "log"})
            QDir().mkpath(m_dir.filePath(QString::fromLatin1(sub)));
        // Filters run as an unprivileged user and write their temporary files here.
        ::chmod(m_dir.filePath("tmp").toLocal8Bit().constData(), 01777);
        ::chmod(m_dir.path().toLocal8Bit().constData(), 0755);
        m_port = freePort(QAbstractSocket::TcpSocket);
        write("etc/cupsd.conf",
              QStringLiteral("Listen 127.0.0.1:%1\nLogLevel info\nDefaultAuthType None\n"
                             "WebInterface No\nBrowsing No\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n")
                  .arg(m_port));
        write("etc/cups-files.conf",
              QStringLiteral("ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\n"
                             "StateDir %1/state\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                             "PageLog %1/log/page_log\nSandboxing Relaxed\n")
                  .arg(m_dir.path()));
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd.start(cupsd, {"-f", "-c", m_dir.filePath("etc/cupsd.conf"), "-s",
                              m_dir.filePath("etc/cups-files.conf")});
        if (!m_cupsd.waitForStarted(5000))
            return fail(error, QStringLiteral("cupsd did not start: ") + m_cupsd.errorString());
        QElapsedTimer t;
        t.start();
        QString out;
        while (!run("lpstat", {"-r"}, &out) || !out.contains(QStringLiteral("is running"))) {
            if (m_cupsd.state() != QProcess::Running || t.elapsed() > 10000)
                return fail(error, QStringLiteral("cupsd did not come up: ") +
                                       QString::fromLocal8Bit(m_cupsd.readAll()) + log());
            QTest::qWait(50);
        }
        // pdftocairo keeps the text of the job readable in the PDF that comes out.
        if (!run("lpadmin",
                 {"-p", "PDF", "-E", "-v", "cups-pdf:/", "-m", "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd", "-o",
                  "pdftops-renderer-default=pdftocairo"},
                 &out))
            return fail(error, QStringLiteral("the cups-pdf queue could not be added: ") + out);
        m_started = QDateTime::currentDateTime().addSecs(-1);
        return true;
    }

    void stop() {
        if (m_cupsd.state() == QProcess::NotRunning)
            return;
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(5000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(2000);
        }
    }

    // CUPS_SERVER for the programs that print through this scheduler.
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    // Waits for the next PDF cups-pdf writes after start (or after the last one taken) and returns its
    // bytes; the file is removed. Empty after the timeout.
    QByteArray takePdf(int timeoutMs = 30000) {
        const QString folder = outFolder();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            const QFileInfoList files = QDir(folder).entryInfoList({"*.pdf"}, QDir::Files, QDir::Time);
            for (const QFileInfo &f : files) {
                if (f.lastModified() < m_started || m_taken.contains(f.absoluteFilePath()))
                    continue;
                // The backend writes, then sets the mode: wait until the size holds still.
                const qint64 size = f.size();
                QTest::qWait(200);
                if (size == 0 || QFileInfo(f.absoluteFilePath()).size() != size)
                    continue;
                QFile file(f.absoluteFilePath());
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray bytes = file.readAll();
                file.close();
                QFile::remove(f.absoluteFilePath());
                m_taken << f.absoluteFilePath();
                return bytes;
            }
            QTest::qWait(100);
        }
        return {};
    }

    // Jobs the scheduler knows of, of any state ("" when none).
    QString jobs() {
        QString out;
        run("lpstat", {"-W", "all", "-o"}, &out);
        return out.trimmed();
    }

    QString log() const {
        QFile f(m_dir.filePath("log/error_log"));
        f.open(QIODevice::ReadOnly);
        return QString::fromLocal8Bit(f.readAll().right(2000));
    }

private:
    // cups-pdf's Out setting, "${HOME}" standing for the job owner's home (here: ours).
    static QString outFolder() {
        QString out = QStringLiteral("${HOME}/PDF");
        QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
        if (conf.open(QIODevice::ReadOnly))
            for (const QByteArray &raw : conf.readAll().split('\n')) {
                const QString line = QString::fromLocal8Bit(raw).trimmed();
                if (line.startsWith(QStringLiteral("Out ")))
                    out = line.mid(4).trimmed();
            }
        const passwd *pw = ::getpwuid(::geteuid());
        return out.replace(QStringLiteral("${HOME}"),
                           pw ? QString::fromLocal8Bit(pw->pw_dir) : QDir::homePath());
    }

    bool run(const char *program, const QStringList &args, QString *out) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CUPS_SERVER"), server());
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QString::fromLatin1(program), args);
        const bool ok =
            p.waitForFinished(15000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        *out = QString::fromLocal8Bit(p.readAll());
        return ok;
    }

    void write(const char *relative, const QString &text) {
        QFile f(m_dir.filePath(QString::fromLatin1(relative)));
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
    }

    static bool fail(QString *error, const QString &why) {
        *error = why;
        return false;
    }

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    quint16 m_port = 0;
    QDateTime m_started;
    QStringList m_taken;
};
