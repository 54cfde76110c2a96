// Arbitrary bytes as hosts.ini: every value read is usable as it is (a host, optionally with a port,
// never anything that could carry a path or a scheme into an address) or else the default.

#include "fuzz/fuzzcheck.h"
#include "platform/workspace.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

QString folder() {
    static const QString path = [] {
        const QString base = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString dir = QStringLiteral("%1/fuzz_hosts_%2/").arg(base).arg(::getpid());
        QDir().mkpath(dir);
        return dir;
    }();
    return path;
}

void checkHost(const QString &host) {
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._:\\[\\]-]+$"));
    CHECK(allowed.match(host).hasMatch());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    {
        QFile f(folder() + QStringLiteral("hosts.ini"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size)) != qint64(size))
            return 0;
    }
    const platform::HostSettings s = platform::HostSettings::load(folder());
    checkHost(s.serviceHost);
    checkHost(s.updateHost);
    checkHost(s.webSite);
    for (quint16 port : {s.servicePort, s.uploadPort, s.adPort, s.clientPort, s.updaterPort, s.httpPort})
        CHECK(port != 0);
    // The vendor page is an address whose host is the site's.
    const QUrl page(s.vendorPage(QStringLiteral("x.html")));
    CHECK(page.scheme() == u"http" && page.path() == u"/x.html");
    return 0;
}
