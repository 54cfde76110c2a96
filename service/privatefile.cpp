#include "privatefile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The database holds every shop's records and the live download tokens: it (and its journal) is
// created owner-only, and one others may read is refused, as the key file is.
bool privateDatabaseFile(const QString &path, QString *error) {
    if (path.isEmpty() || path == QLatin1String(":memory:") || path.startsWith(QLatin1String("file:")))
        return true;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
        struct stat st {};
        if (::stat((native + suffix).constData(), &st) == 0 && (st.st_mode & 077)) {
            *error = QStringLiteral("%1%2 may be read or written by others than its owner; "
                                    "run chmod 600 on it first")
                         .arg(path, QString::fromLatin1(suffix));
            return false;
        }
    }
    return true;
}
