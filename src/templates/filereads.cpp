/*
 * Answers repeated requests for workspace files from memory, going to the disk as late as
 * possible. A request is looked up first in the map of the current render, then in the cache
 * shared between renders if one was given, which compares a stat stamp before it hands out stored
 * lines. What the first request for a path found, absence included, stands for the life of the
 * FileReads object, so later requests in a render agree with it.
 */
#include "templates/filereads.h"

#include "storage/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <sys/stat.h>

// The status change time also catches an edit that keeps the size and puts the modification time
// back.
bool FileCache::Stamp::operator==(const Stamp &o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
}

bool FileCache::read(const QString &path, QStringList &lines) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        m_entries.remove(path);
        lines.clear();
        return false;
    }
    const Stamp stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    auto it = m_entries.find(path);
    if (it != m_entries.end() && it->stamp == stamp) {
        lines = it->lines;
        return true;
    }
    // The stamp was taken before the load. If the file is changed in between, the entry carries
    // the older stamp and the next check loads the file again.
    Entry e{stamp, {}};
    loadTextFile(path, e.lines);
    lines = e.lines;
    m_entries.insert(path, std::move(e));
    return true;
}

FileReads::Entry FileReads::entry(const QString &path) {
    auto it = m_files.find(path);
    if (it == m_files.end()) {
        Entry e;
        if (m_cache) {
            e.exists = m_cache->read(path, e.lines);
        } else {
            e.exists = QFileInfo(path).isFile();
            if (e.exists)
                loadTextFile(path, e.lines);
        }
        it = m_files.insert(path, std::move(e));
    }
    return *it;
}

QStringList FileReads::lines(const QString &path) {
    return entry(path).lines;
}

bool FileReads::exists(const QString &path) {
    return entry(path).exists;
}

QString FileReads::sizeStyle(const QString &path) {
    auto it = m_sizes.find(path);
    if (it == m_sizes.end()) {
        // Only the header is read; an undecodable file measures 0 by 0.
        QImageReader reader(path);
        // A picture whose extension does not fit its content is still measured.
        reader.setDecideFormatFromContent(true);
        const QSize size = reader.size().isValid() ? reader.size() : QSize(0, 0);
        it = m_sizes.insert(path,
                            QStringLiteral("width:%1px;height:%2px;").arg(size.width()).arg(size.height()));
    }
    return *it;
}
