#include "platform/sevenzip.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace platform {

QString SevenZip::program() {
    return QStandardPaths::findExecutable(QStringLiteral("7zz"));
}

// Only text closed by a separator is parsed, so a record cut in half by a read stays in the buffer
// for the next call. From "\b 12%\b 1" it returns 12 and leaves " 1".
int SevenZip::lastPercent(QByteArray *buffer) {
    static const QRegularExpression percent(QStringLiteral("^\\s*(\\d+)%"));
    int last = -1;
    qsizetype start = 0;
    for (qsizetype i = 0; i < buffer->size(); ++i) {
        const char c = buffer->at(i);
        if (c != '\b' && c != '\r' && c != '\n')
            continue;
        const QRegularExpressionMatch m =
            percent.match(QString::fromLatin1(buffer->constData() + start, i - start));
        if (m.hasMatch())
            last = m.captured(1).toInt();
        start = i + 1;
    }
    buffer->remove(0, start);
    return last;
}

SevenZipRun SevenZip::run(const QStringList &args, const QString &folder,
                          const std::function<void(int)> &progress, const std::atomic<bool> *cancel) {
    SevenZipRun result;
    const QString exe = program();
    if (exe.isEmpty()) {
        result.status = SevenZipRun::Missing;
        return result;
    }
    QProcess p;
    p.setWorkingDirectory(folder);
    // 7zz must not outlive a program that was killed mid-way: it would go on writing into the workspace.
    const pid_t parent = getpid();
    p.setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
    });
    p.start(exe, args);
    if (!p.waitForStarted(10000)) {
        result.output = p.errorString();
        return result;
    }
    QByteArray records;
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(50);
        records += p.readAllStandardOutput();
        const int pct = lastPercent(&records);
        if (pct >= 0 && progress)
            progress(pct);
        if (cancel && cancel->load()) {
            p.kill();
            p.waitForFinished(5000);
            result.status = SevenZipRun::Cancelled;
            return result;
        }
    }
    result.output = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    result.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // 1 is a warning (a file that could not be read is reported as a failure too).
    result.status = result.exitCode == 0 ? SevenZipRun::Ok : SevenZipRun::Failed;
    return result;
}

bool SevenZip::list(const QString &archive, QList<ArchiveEntry> *entries, QString *error) {
    const QString exe = program();
    if (exe.isEmpty()) {
        *error = QStringLiteral("7zz");
        return false;
    }
    QProcess p;
    // "--" ends the switches, so an archive name starting with a dash is still taken as a file.
    p.start(exe, {QStringLiteral("l"), QStringLiteral("-t7z"), QStringLiteral("-slt"), QStringLiteral("-ba"),
                  QStringLiteral("-sccUTF-8"), QStringLiteral("--"), archive});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return false;
    }
    // Cleared only after success: a failed listing leaves the caller's entries as they were.
    entries->clear();
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
        // A Path line opens a new entry; the property lines after it fill in the last one.
        if (line.startsWith(QStringLiteral("Path = "))) {
            entries->append({line.mid(7), false, false});
        } else if (line.startsWith(QStringLiteral("Attributes = ")) && !entries->isEmpty()) {
            const QString attributes = line.mid(13);
            entries->last().folder = attributes.startsWith(u'D');
            // The unix mode follows the Windows letters: "A lrwxrwxrwx" is a link.
            const qsizetype space = attributes.indexOf(u' ');
            entries->last().link = space >= 0 && attributes.mid(space + 1).startsWith(u'l');
        } else if (line.startsWith(QStringLiteral("Symbolic Link = ")) && !entries->isEmpty()) {
            entries->last().link = true;
        }
    }
    return true;
}

} // namespace platform
