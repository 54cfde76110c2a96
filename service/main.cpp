// shopservice: "serve" runs the service, "admin" changes its database.

#include "admin.h"
#include "shopservice.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <sys/stat.h>

namespace {

QString usage() {
    return QStringLiteral(
               "shopservice serve [--config FILE] [--db FILE] [--driver QSQLITE|QPSQL] [--key-file FILE]\n"
               "                  [--listen ADDRESS] [--udp-port N] [--http-port N] [--upload-port N]\n"
               "                  [--ad-port N]\n"
               "                  [--public-base URL] [--drop-percent N (tests: upload datagrams lost)]\n") +
           adminUsage();
}

} // namespace

int main(int argc, char **argv) {
    // Whatever the service creates (journals, published updates) is its own.
    umask(077);
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QTextStream in(stdin);
    const QStringList args = app.arguments().mid(1);
    // value(0) gives an empty string when no command was typed, which then ends in the usage text.
    const QString command = args.value(0);
    ServiceSettings settings;
    QStringList rest;
    QString error;
    // Options are parsed before the command is looked at, so a bad one ends either command with
    // exit code 2. Unknown options land in rest, which admin receives as its own arguments.
    if (!settings.parse(args.mid(1), &rest, &error)) {
        err << error << '\n';
        return 2;
    }
    if (command == QLatin1String("admin"))
        return runAdmin(settings, rest, out, err, in);
    // For serve, anything left in rest is an error, so a mistyped option stops the start instead
    // of being ignored.
    if (command != QLatin1String("serve") || !rest.isEmpty()) {
        err << usage();
        return 2;
    }
    ShopService service(settings);
    if (!service.start(&error)) {
        err << "shopservice: " << error << '\n';
        return 1;
    }
    // The ports are read from the started service, not the settings, because a setting of 0 can
    // leave the choice to the system.
    out << "shopservice: UDP " << settings.listen.toString() << ':' << service.serviceEndpoint().localPort()
        << ", upload " << service.uploadEndpoint().localPort() << ", ads " << service.adEndpoint().localPort()
        << ", HTTP port " << service.httpPort() << Qt::endl;
    return app.exec();
}
