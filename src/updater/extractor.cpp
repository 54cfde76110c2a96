/*
 * Unpacks archives by running 7zz as a child process. extract starts one thread per call, that
 * thread blocks in extractNow, and the result returns as a queued call on the thread the extractor
 * lives in. Finished threads stay in m_threads until the destructor deletes them.
 */
#include "updater/extractor.h"

#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace updater {

SevenZipExtractor::SevenZipExtractor(QObject *parent) : QObject(parent) {}

SevenZipExtractor::~SevenZipExtractor() {
    // Destruction blocks until running extractions end. Results still queued by then are dropped
    // together with the object.
    for (QThread *t : m_threads) {
        t->wait();
        delete t;
    }
}

bool SevenZipExtractor::extractNow(const QString &archive, const QString &folder, QString *error) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("7zz"));
    if (program.isEmpty()) {
        *error = QStringLiteral("7zz not found");
        return false;
    }
    QDir().mkpath(folder);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Nobody can answer prompts here, so -y and -aoa accept and overwrite. "--" keeps an archive
    // name that starts with "-" from being read as a switch.
    p.start(program,
            {QStringLiteral("x"), QStringLiteral("-o") + folder, QStringLiteral("-y"), QStringLiteral("-aoa"),
             QStringLiteral("-bsp0"), QStringLiteral("-bso0"), QStringLiteral("--"), archive});
    // There is no time limit; a large package may take as long as it needs.
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("7zz exit %1: %2")
                     .arg(p.exitCode())
                     .arg(QString::fromLocal8Bit(p.readAll()).trimmed().right(300));
        return false;
    }
    return true;
}

void SevenZipExtractor::extract(const QString &archive, const QString &folder,
                                std::function<void(bool, const QString &)> done) {
    QPointer<SevenZipExtractor> self(this);
    QThread *thread = QThread::create([self, archive, folder, done] {
        QString error;
        const bool ok = extractNow(archive, folder, &error);
        if (self)
            QMetaObject::invokeMethod(
                self, [done, ok, error] { done(ok, error); }, Qt::QueuedConnection);
    });
    m_threads << thread;
    thread->start();
}

} // namespace updater
