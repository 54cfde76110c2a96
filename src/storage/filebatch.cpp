#include "storage/filebatch.h"

#include "storage/textfile.h"

#include <QFile>

#include <unistd.h>

namespace {

constexpr char kEnd[] = "END";

// Whether lines appended to the file read as a whole rewrite would write them: no byte-order mark
// (a rewrite drops it) and nothing after the last CR LF (a rewrite would end that line first).
bool appendable(QFile &file) {
    const qint64 size = file.size();
    if (size == 0)
        return true;
    if (size < 2 || !file.seek(0))
        return false;
    const QByteArray head = file.read(3);
    if (head.startsWith("\xEF\xBB\xBF") || head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return false;
    return file.seek(size - 2) && file.read(2) == "\r\n";
}

// Cuts the file back to at (when it has grown past it) and writes the lines after, on disk before the
// journal that names them goes.
bool appendAt(const QString &path, qint64 at, const QStringList &lines) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 from = qMin(at, file.size());
    const QByteArray bytes = encodeLines(lines);
    return file.resize(from) && file.seek(from) && file.write(bytes) == bytes.size() && file.flush() &&
           ::fdatasync(file.handle()) == 0;
}

} // namespace

QString FileBatch::journalPath(const QString &folder) {
    return folder + QStringLiteral("sync.jnl");
}

bool FileBatch::writeAll(const QString &folder, const QList<File> &files) {
    bool ok = true;
    for (const File &f : files) {
        const QString path = folder + f.name;
        ok = (f.appendAt >= 0 ? appendAt(path, f.appendAt, f.lines) : saveTextFile(path, f.lines)) && ok;
    }
    return ok && QFile::remove(journalPath(folder));
}

QString FileBatch::relative(const QString &name) const {
    const bool inside = m_folder.endsWith(u'/') && name.startsWith(m_folder);
    return inside ? name.mid(m_folder.size()) : name;
}

bool FileBatch::commit() const {
    QList<File> files = m_files;
    for (File &f : files) {
        if (f.appendAt != kAppend)
            continue;
        QFile file(m_folder + f.name);
        if (!file.exists()) {
            f.appendAt = 0;
        } else if (file.open(QIODevice::ReadOnly) && appendable(file)) {
            f.appendAt = file.size();
        } else {
            QStringList all;
            if (!loadTextFile(file.fileName(), all))
                return false;
            f = {f.name, all + f.lines, kReplace};
        }
    }
    // Each file: its line count and name on one line ("+<size> " before the name for an append), then
    // its lines; the end mark proves it whole.
    QStringList journal;
    for (const File &f : files) {
        const QString append = f.appendAt >= 0 ? u'+' + QString::number(f.appendAt) + u' ' : QString();
        journal << QString::number(f.lines.size()) + u' ' + append + f.name << f.lines;
    }
    journal << QLatin1String(kEnd);
    if (!saveTextFile(journalPath(m_folder), journal))
        return false;
    return writeAll(m_folder, files);
}

bool FileBatch::recover(const QString &folder) {
    const QString path = journalPath(folder);
    if (!QFile::exists(path))
        return true;
    QStringList journal;
    if (!loadTextFile(path, journal))
        return false;
    QList<File> files;
    qsizetype at = 0;
    while (at < journal.size() && journal.at(at) != QLatin1String(kEnd)) {
        const QString &head = journal.at(at);
        bool ok = false;
        const qsizetype count = head.section(u' ', 0, 0).toLongLong(&ok);
        QString name = head.section(u' ', 1);
        qint64 appendAt = kReplace;
        if (ok && name.startsWith(u'+')) {
            appendAt = name.section(u' ', 0, 0).mid(1).toLongLong(&ok);
            name = name.section(u' ', 1);
            ok = ok && appendAt >= 0;
        }
        // Only names of this folder: the journal is ours, but a damaged one must not write elsewhere.
        if (!ok || count < 0 || at + 1 + count > journal.size() || name.isEmpty() || name.contains(u"..") ||
            name.startsWith(u'/'))
            break;
        files.append({name, journal.mid(at + 1, count), appendAt});
        at += 1 + count;
    }
    // A journal without its end mark was never committed: the files were not touched.
    if (at >= journal.size() || journal.at(at) != QLatin1String(kEnd))
        return QFile::remove(path);
    return writeAll(folder, files);
}
