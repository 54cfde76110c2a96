/*
 * Answers questions about workspace files from memory, asking the disk only when a file has not
 * yet been checked in the current generation. Every lookup in the cache goes through the check,
 * which compares file stamps and drops decoded lines, sizes and found lines once they differ.
 * Version numbers from that check also decide whether a stored expansion may be reused. A render's
 * reads pass through a thin front that can record the paths they touch.
 */
#include "templates/filereads.h"

#include "storage/textfile.h"

#include <QFile>
#include <QImageReader>
#include <sys/stat.h>

bool FileCache::Stamp::operator==(const Stamp &o) const {
    return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
}

void FileCache::beginRender() {
    // Inside a batch the generation stays as it is, so files already checked are not asked about
    // again.
    if (m_batchDepth == 0)
        startGeneration();
}

void FileCache::beginBatch() {
    if (m_batchDepth++ == 0)
        startGeneration();
}

void FileCache::startGeneration() {
    ++m_generation;
    // Pictures measured for "p:" references are one file a product; a long-lived engine must not keep
    // them all. Between renders nothing points into the cache, so it can start empty.
    if (m_entries.size() > kMaxEntries) {
        // Runs only as a generation starts, so one long batch may grow past the limit; 20000
        // entries stay, 20001 are dropped.
        m_entries.clear();
        m_derived.clear();
    }
}

void FileCache::endBatch() {
    if (m_batchDepth > 0)
        --m_batchDepth;
}

FileCache::Entry &FileCache::check(const QString &path) {
    // The reference lasts only until another path is added, since the hash may then move its
    // entries.
    Entry &e = m_entries[path];
    if (e.checked == m_generation && e.version != 0)
        return e;
    e.checked = m_generation;
    struct stat st {};
    Stamp stamp;
    if (e.nativePath.isEmpty())
        e.nativePath = QFile::encodeName(path);
    if (::stat(e.nativePath.constData(), &st) == 0 && S_ISREG(st.st_mode))
        stamp = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    // A missing file's stamp equals a new entry's default one, so version 0 must fall through here
    // to get a real version.
    if (e.version != 0 && stamp == e.stamp)
        return e;
    // Inode, size and both change times together: a picture or template replaced under the same name
    // is never mistaken for the old one.
    e.stamp = stamp;
    // The counter is shared by all files and never restarts, so no version number is given out
    // twice.
    e.version = ++m_versions;
    e.loaded = false;
    e.readable = false;
    e.lines.clear();
    e.sizeStyle.reset();
    e.firstLines.clear();
    e.lastLines.clear();
    return e;
}

FileCache::Entry &FileCache::loaded(const QString &path) {
    Entry &e = check(path);
    if (e.stamp.exists && !e.loaded) {
        e.readable = loadTextFile(path, e.lines);
        // Set even when loading failed, so an unreadable file is not tried again until its stamp
        // changes.
        e.loaded = true;
    }
    return e;
}

bool FileCache::read(const QString &path, QStringList &lines) {
    const Entry &e = loaded(path);
    lines = e.lines;
    return e.readable;
}

std::optional<QString> FileCache::lineStartingWith(const QString &path, const QString &prefix, bool last) {
    Entry &e = loaded(path);
    auto &found = last ? e.lastLines : e.firstLines;
    const auto it = found.constFind(prefix);
    if (it != found.constEnd())
        return *it;
    std::optional<QString> line;
    const qsizetype n = e.lines.size();
    for (qsizetype k = 0; k < n && !line; ++k) {
        const QString &candidate = e.lines.at(last ? n - 1 - k : k);
        if (candidate.startsWith(prefix))
            line = candidate;
    }
    // A search without a match is stored too, as an empty optional, which spares the next scan.
    found.insert(prefix, line);
    return line;
}

bool FileCache::exists(const QString &path) {
    return check(path).stamp.exists;
}

std::optional<QString> FileCache::sizeStyle(const QString &path) {
    Entry &e = check(path);
    if (!e.stamp.exists)
        return std::nullopt;
    if (!e.sizeStyle) {
        // Only the header is read; an undecodable file measures 0 by 0.
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        QSize size = reader.size();
        if (!size.isValid())
            size = QSize(0, 0);
        e.sizeStyle = QStringLiteral("width:%1px;height:%2px;").arg(size.width()).arg(size.height());
    }
    return e.sizeStyle;
}

quint64 FileCache::version(const QString &path) {
    return check(path).version;
}

const QStringList *FileCache::derived(const QString &key) {
    const auto it = m_derived.constFind(key);
    if (it == m_derived.constEnd())
        return nullptr;
    // Asking for a version checks the file if this generation has not yet done so; one changed
    // source rejects the whole expansion.
    for (const auto &[path, version] : it->sources)
        if (FileCache::version(path) != version)
            return nullptr;
    return &it->lines;
}

void FileCache::storeDerived(const QString &key, Derived value) {
    m_derived.insert(key, std::move(value));
}

QStringList FileReads::lines(const QString &path) {
    note(path);
    QStringList out;
    m_cache.read(path, out);
    return out;
}

bool FileReads::exists(const QString &path) {
    // Noted even when the file is missing, so creating it later outdates the expansion.
    note(path);
    return m_cache.exists(path);
}

QString FileReads::sizeStyle(const QString &path) {
    return m_cache.sizeStyle(path).value_or(QStringLiteral("width:0px;height:0px;"));
}
