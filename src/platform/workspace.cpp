#include "platform/workspace.h"

#include "storage/textfile.h"
#include "storage/workspacefiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <cstdio>

namespace platform {

namespace {

QString asFolder(const QString &path) {
    QString folder = QDir::cleanPath(QDir(path).absolutePath());
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

QString programFilesFolder() {
    return asFolder(QCoreApplication::instance()
                        ? QCoreApplication::applicationDirPath()
                        : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
}

InstalledLayout InstalledLayout::load(const QString &programFiles) {
    InstalledLayout layout;
    const QString path = asFolder(programFiles) + QStringLiteral("layout.ini");
    if (!QFileInfo(path).isFile())
        return layout;
    const QSettings ini(path, QSettings::IniFormat);
    layout.installed = ini.value(QStringLiteral("layout/workspace")).toString() == QLatin1String("per-user");
    const QString seeds = ini.value(QStringLiteral("layout/seeds")).toString();
    if (layout.installed && !seeds.isEmpty())
        layout.seeds = asFolder(QDir(programFiles).absoluteFilePath(seeds));
    return layout;
}

const InstalledLayout &installedLayout() {
    static const InstalledLayout layout = InstalledLayout::load(programFilesFolder());
    return layout;
}

QString userWorkspace(const QString &xdgDataHome, const QString &home) {
    // Relative values are invalid by the base directory rules and are ignored.
    const QString base =
        QDir::isAbsolutePath(xdgDataHome) ? xdgDataHome : home + QStringLiteral("/.local/share");
    return asFolder(base + QStringLiteral("/Quillmart"));
}

QString programFolder() {
    const QString home = qEnvironmentVariable("QUILLMART_HOME");
    if (!home.isEmpty())
        return asFolder(home);
    if (installedLayout().installed)
        return userWorkspace(qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath());
    return programFilesFolder();
}

namespace {

// The package manager replaces the programs, so the workspace's version number must follow them: else
// the login reports an old version and the updater offers what is already installed.
bool followPackagedVersion(const QString &workspace, const QString &seeds) {
    bool ok = false;
    const int packaged = readTextLines(Workspace(seeds).versionFile()).value(0).trimmed().toInt(&ok);
    if (!ok)
        return true;
    const QString target = Workspace(workspace).versionFile();
    QStringList lines = readTextLines(target);
    if (!lines.isEmpty() && lines[0].trimmed().toInt() >= packaged)
        return true;
    if (lines.isEmpty())
        lines << QString();
    lines[0] = QString::number(packaged);
    return saveTextFile(target, lines);
}

// Start-up writes the page head and foot empty when they are missing: such a file never was the seller's.
bool isUnfilledFrame(const Workspace &workspace, const QString &target) {
    return (target == workspace.pageHeadFile() || target == workspace.pageFootFile()) &&
           QFileInfo(target).size() == 0;
}

} // namespace

QString seedWorkspace(const QString &workspace, const QString &seeds) {
    const QString failed = QStringLiteral("无法创建工作目录 %1，请检查磁盘空间和权限！");
    if (!QDir().mkpath(workspace))
        return failed.arg(workspace);
    if (seeds.isEmpty() || !QFileInfo(seeds).isDir())
        return {};
    const QDir from(seeds);
    QDirIterator it(seeds, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = Workspace(workspace).file(from.relativeFilePath(source));
        if ((QFileInfo::exists(target) && !isUnfilledFrame(Workspace(workspace), target)) ||
            QFileInfo(target).isSymLink())
            continue;
        // Through a temporary name: a start cut short never leaves half a seed that would then be kept.
        const QString temp = target + QStringLiteral(".qmseed");
        QFile::remove(temp);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, temp) ||
            !QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                             QFile::ReadOther) ||
            std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
            QFile::remove(temp);
            return failed.arg(workspace);
        }
    }
    return followPackagedVersion(workspace, seeds) ? QString() : failed.arg(workspace);
}

QString prepareWorkspace(const QString &workspace) {
    const InstalledLayout &layout = installedLayout();
    return layout.installed ? seedWorkspace(workspace, layout.seeds) : QString();
}

namespace {

// Host names, IPv4/IPv6 addresses, optionally with a port. Anything else (spaces, paths, schemes)
// would end up inside addresses and datagram targets, so it is ignored.
void readHost(const QSettings &ini, const char *key, QString &value) {
    // An IPv6 address needs its brackets: "[::1]:80" passes, while "::1" fails and leaves value
    // unchanged.
    static const QRegularExpression valid(
        QStringLiteral("^(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9._-]+)(:[0-9]{1,5})?$"));
    const QString text = ini.value(QLatin1String(key)).toString().trimmed();
    if (valid.match(text).hasMatch())
        value = text;
}

void readPort(const QSettings &ini, const char *key, quint16 &value) {
    bool ok = false;
    const uint port = ini.value(QLatin1String(key)).toString().trimmed().toUInt(&ok);
    // Testing the uint before narrowing keeps 65536 from wrapping to port 0; absent or non-numeric
    // text clears ok.
    if (ok && port > 0 && port <= 65535)
        value = quint16(port);
}

} // namespace

HostSettings HostSettings::load(const QString &programFolder) {
    HostSettings s;
    const QString path = Workspace(programFolder).hostsFile();
    if (!QFileInfo(path).isFile())
        return s;
    const QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return s;
    readHost(ini, "hosts/service", s.serviceHost);
    readHost(ini, "hosts/update", s.updateHost);
    readHost(ini, "hosts/web", s.webSite);
    readPort(ini, "ports/service", s.servicePort);
    readPort(ini, "ports/upload", s.uploadPort);
    readPort(ini, "ports/ads", s.adPort);
    readPort(ini, "ports/client", s.clientPort);
    readPort(ini, "ports/updater", s.updaterPort);
    readPort(ini, "ports/http", s.httpPort);
    return s;
}

QString HostSettings::vendorPage(const QString &page) const {
    return QStringLiteral("http://") + webSite + QLatin1Char('/') + page;
}

} // namespace platform
