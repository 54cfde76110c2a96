#include "storage/filebatch.h"

#include "storage/textfile.h"

#include <QFile>

namespace {

constexpr char kEnd[] = "END";

} // namespace

QString FileBatch::journalPath(const QString &folder) {
    return folder + QStringLiteral("sync.jnl");
}

bool FileBatch::writeAll(const QString &folder, const QList<QPair<QString, QStringList>> &files) {
    bool ok = true;
    for (const auto &[name, lines] : files)
        ok = saveTextFile(folder + name, lines) && ok;
    return ok && QFile::remove(journalPath(folder));
}

void FileBatch::add(const QString &name, const QStringList &lines) {
    const bool inside = m_folder.endsWith(u'/') && name.startsWith(m_folder);
    m_files.append({inside ? name.mid(m_folder.size()) : name, lines});
}

bool FileBatch::commit() const {
    // Each file: its name and line count on one line, then its lines; the end mark proves it whole.
    QStringList journal;
    for (const auto &[name, lines] : m_files)
        journal << QString::number(lines.size()) + u' ' + name << lines;
    journal << QLatin1String(kEnd);
    if (!saveTextFile(journalPath(m_folder), journal))
        return false;
    return writeAll(m_folder, m_files);
}

bool FileBatch::recover(const QString &folder) {
    const QString path = journalPath(folder);
    if (!QFile::exists(path))
        return true;
    QStringList journal;
    if (!loadTextFile(path, journal))
        return false;
    QList<QPair<QString, QStringList>> files;
    qsizetype at = 0;
    while (at < journal.size() && journal.at(at) != QLatin1String(kEnd)) {
        const QString &head = journal.at(at);
        bool ok = false;
        const qsizetype count = head.section(u' ', 0, 0).toLongLong(&ok);
        const QString name = head.section(u' ', 1);
        // Only names of this folder: the journal is ours, but a damaged one must not write elsewhere.
        if (!ok || count < 0 || at + 1 + count > journal.size() || name.isEmpty() || name.contains(u"..") ||
            name.startsWith(u'/'))
            break;
        files.append({name, journal.mid(at + 1, count)});
        at += 1 + count;
    }
    // A journal without its end mark was never committed: the files were not touched.
    if (at >= journal.size() || journal.at(at) != QLatin1String(kEnd))
        return QFile::remove(path);
    return writeAll(folder, files);
}
