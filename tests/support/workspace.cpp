/*
 * Manages a temporary folder that tests fill from fixtures or raw bytes and then inspect. Relative
 * paths become absolute through path() and file(), and writing creates missing parent folders
 * first. copyFixture() settles the target name and leaves the copying to the recursive copyTree().
 * useAsProgramFolder() changes the environment of the whole process, and the destructor puts it
 * back.
 */
#include "support/workspace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

bool copyTree(const QString &from, const QString &to) {
    const QFileInfo info(from);
    if (info.isFile()) {
        QDir().mkpath(QFileInfo(to).absolutePath());
        // QFile::copy() refuses to overwrite, so a file from an earlier copy has to go first.
        QFile::remove(to);
        // The copy inherits the source's permissions; without the added write bit a read-only
        // fixture would give a file the test cannot change.
        return QFile::copy(from, to) && QFile::setPermissions(to, QFile::permissions(to) | QFile::WriteOwner);
    }
    if (!info.isDir())
        return false;
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        if (!copyTree(it.filePath(), to + QLatin1Char('/') + it.fileName()))
            return false;
    }
    return true;
}

} // namespace

TestWorkspace::TestWorkspace() = default;

TestWorkspace::~TestWorkspace() {
    if (!m_setHome)
        return;
    if (m_hadHome)
        qputenv("QUILLMART_HOME", m_oldHome);
    else
        qunsetenv("QUILLMART_HOME");
}

QString TestWorkspace::path() const {
    return m_dir.path() + QLatin1Char('/');
}

QString TestWorkspace::file(const QString &relative) const {
    return path() + relative;
}

QString TestWorkspace::fixturesFolder() {
#ifdef QM_FIXTURES
    return QStringLiteral(QM_FIXTURES);
#else
    return qEnvironmentVariable("QM_SOURCE_DIR") + QStringLiteral("/tests/fixtures");
#endif
}

bool TestWorkspace::copyFixture(const QString &name, const QString &targetRelative) {
    const QString from = fixturesFolder() + QLatin1Char('/') + name;
    QString to = path() + targetRelative;
    // A file keeps its own name here: "a.txt" with target "data/" lands in "data/a.txt". A
    // folder's contents go straight into the target.
    if (QFileInfo(from).isFile() && (targetRelative.isEmpty() || targetRelative.endsWith(QLatin1Char('/'))))
        to += QFileInfo(from).fileName();
    return copyTree(from, to);
}

bool TestWorkspace::write(const QString &relative, const QByteArray &bytes) {
    const QString target = file(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile f(target);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool TestWorkspace::mkdir(const QString &relative) {
    return QDir().mkpath(file(relative));
}

QByteArray TestWorkspace::read(const QString &relative) const {
    QFile f(file(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool TestWorkspace::exists(const QString &relative) const {
    return QFileInfo::exists(file(relative));
}

void TestWorkspace::useAsProgramFolder() {
    // Only the first call saves the old value; a second would save the workspace's own path and
    // restore that.
    if (!m_setHome) {
        m_hadHome = qEnvironmentVariableIsSet("QUILLMART_HOME");
        m_oldHome = qgetenv("QUILLMART_HOME");
        m_setHome = true;
    }
    qputenv("QUILLMART_HOME", path().toLocal8Bit());
}
