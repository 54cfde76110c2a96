/*
 * Swaps update.bf in as the new updater program. replaceUpdater checks both files, polls
 * programFileBusy until the old program has exited, and then renames. Every failure before the
 * rename leaves the old updater in place.
 */
#include "updater/selfreplace.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace updater {

bool programFileBusy(const QString &path) {
    // Opening without O_TRUNC leaves the file's contents untouched.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    // Only ETXTBSY means a running program. A missing file or missing rights count as not busy,
    // and the rename then decides.
    return errno == ETXTBSY;
}

bool replaceUpdater(const QString &programFolder, int timeoutMs, QString *error) {
    const QString bf = programFolder + QStringLiteral("update.bf");
    const QString target = programFolder + QStringLiteral("updater");
    const QFileInfo bfInfo(bf);
    const QFileInfo targetInfo(target);
    // isFile follows links, so links need their own test.
    if (bfInfo.isSymLink() || !bfInfo.isFile()) {
        *error = QStringLiteral("update.bf is missing or not a plain file");
        return false;
    }
    // A missing updater is accepted; the rename then simply creates it.
    if (targetInfo.isSymLink() || (targetInfo.exists() && !targetInfo.isFile())) {
        *error = QStringLiteral("updater is not a plain file of the program folder");
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (programFileBusy(target)) {
        // The time is looked at only after a busy answer, so even a timeout of 0 allows one try.
        if (clock.elapsed() > timeoutMs) {
            *error = QStringLiteral("the updater did not exit");
            return false;
        }
        QThread::msleep(100);
    }
    ::chmod(QFile::encodeName(bf).constData(), 0755);
    // Both names lie in the same folder, so the rename is a single step and no moment passes
    // without an updater.
    if (::rename(QFile::encodeName(bf).constData(), QFile::encodeName(target).constData()) != 0) {
        *error = QStringLiteral("cannot replace the updater: ") + QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    return true;
}

} // namespace updater
