/*
 * Finds the program folder and reads host and port overrides from an ini file. load starts from
 * the struct's defaults, and readHost and readPort overwrite a field only when its text passes
 * their check, so one bad entry leaves the others in force. vendorPage then builds page addresses
 * from the resulting webSite.
 */
#include "platform/workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace platform {

QString programFolder() {
    QString folder = qEnvironmentVariable("QUILLMART_HOME");
    // applicationDirPath needs an application object, so before one exists the folder comes from
    // resolving the /proc/self/exe link.
    if (folder.isEmpty())
        folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                              : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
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
    QString folder = programFolder;
    // An empty folder stays empty, so the path is relative to the current directory instead of the
    // root.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString path = folder + QStringLiteral("hosts.ini");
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
