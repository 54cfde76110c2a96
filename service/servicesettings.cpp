/*
 * Builds the settings in layers: the struct's defaults, then the INI file, then the command line,
 * each replacing what came before. parse writes straight into the object, so after a failure it
 * may hold a mix of old and new values. The effective functions work out what was left empty or 0
 * from the other fields at the moment of the call and store nothing, so a later change of udpPort
 * or httpPort changes their answers.
 */
#include "servicesettings.h"

#include <QFileInfo>
#include <QSettings>

QString ServiceSettings::effectiveKeyFile() const {
    if (!keyFile.isEmpty())
        return keyFile;
    if (driver == QLatin1String("QSQLITE"))
        return database + QStringLiteral(".key");
    // A relative name, so it is looked up in the working directory. parse has already set keyFile
    // if the INI file names a driver other than SQLite.
    return QStringLiteral("shopservice.key");
}

quint16 ServiceSettings::effectiveUploadPort() const {
    // Port 65535 has no successor, so 0 is returned and the system picks; 10088 gives 10089.
    if (uploadPort != 0 || udpPort == 0 || udpPort == 65535)
        return uploadPort;
    return static_cast<quint16>(udpPort + 1);
}

quint16 ServiceSettings::effectiveAdPort() const {
    // The bound is 65533 because 65534 + 2 is already past the last port and would wrap to 0.
    if (adPort != 0 || udpPort == 0 || udpPort > 65533)
        return adPort;
    return static_cast<quint16>(udpPort + 2);
}

QString ServiceSettings::effectivePublicBase() const {
    // Callers append paths that begin with a slash, so one at the end is dropped.
    if (!publicBase.isEmpty())
        return publicBase.endsWith(QLatin1Char('/')) ? publicBase.chopped(1) : publicBase;
    const QString host = listen == QHostAddress::AnyIPv4 ? QStringLiteral("127.0.0.1") : listen.toString();
    return QStringLiteral("http://%1:%2").arg(host).arg(httpPort);
}

namespace {

// Writes *port only on success. 0 is refused, so a system-picked port cannot be asked for through
// the INI file or an option.
bool toPort(const QString &text, quint16 *port) {
    bool ok = false;
    const uint v = text.toUInt(&ok);
    if (!ok || v == 0 || v > 65535)
        return false;
    *port = static_cast<quint16>(v);
    return true;
}

} // namespace

bool ServiceSettings::parse(const QStringList &args, QStringList *rest, QString *error) {
    // Looked up ahead of the loop so that options override the file even when they come before
    // --config.
    const int cfg = args.indexOf(QStringLiteral("--config"));
    if (cfg >= 0 && cfg + 1 < args.size()) {
        const QString path = args[cfg + 1];
        if (!QFileInfo::exists(path)) {
            *error = QStringLiteral("config file %1 not found").arg(path);
            return false;
        }
        QSettings ini(path, QSettings::IniFormat);
        const QString dir = QFileInfo(path).absolutePath() + QLatin1Char('/');
        driver = ini.value(QStringLiteral("database/driver"), driver).toString();
        database = ini.value(QStringLiteral("database/name"), database).toString();
        dbHost = ini.value(QStringLiteral("database/host"), dbHost).toString();
        dbPort = ini.value(QStringLiteral("database/port"), dbPort).toInt();
        dbUser = ini.value(QStringLiteral("database/user"), dbUser).toString();
        dbPassword = ini.value(QStringLiteral("database/password"), dbPassword).toString();
        keyFile = ini.value(QStringLiteral("database/key_file"), keyFile).toString();
        // Depends on the driver, so it has to follow the line that reads it.
        if (keyFile.isEmpty() && driver != QLatin1String("QSQLITE"))
            keyFile = dir + QStringLiteral("shopservice.key");
        listen = QHostAddress(ini.value(QStringLiteral("service/listen"), listen.toString()).toString());
        // A missing key reads as empty text, which toPort refuses, so the default stays; an
        // unusable value is passed over the same way.
        toPort(ini.value(QStringLiteral("service/udp_port")).toString(), &udpPort);
        toPort(ini.value(QStringLiteral("service/http_port")).toString(), &httpPort);
        toPort(ini.value(QStringLiteral("service/upload_port")).toString(), &uploadPort);
        toPort(ini.value(QStringLiteral("service/ad_port")).toString(), &adPort);
        publicBase = ini.value(QStringLiteral("service/public_base"), publicBase).toString();
        sourceRate = ini.value(QStringLiteral("service/source_rate"), sourceRate).toInt();
    }
    if (dbPassword.isEmpty())
        dbPassword = qEnvironmentVariable("SHOPSERVICE_DB_PASSWORD");

    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        // Moves i on to the value, so a branch must call it exactly once; hasValue was worked out
        // before that.
        auto value = [&] { return args[++i]; };
        if (a == QLatin1String("--config") && hasValue) {
            ++i;
        } else if (a == QLatin1String("--db") && hasValue) {
            database = value();
        } else if (a == QLatin1String("--driver") && hasValue) {
            driver = value();
        } else if (a == QLatin1String("--key-file") && hasValue) {
            keyFile = value();
        } else if (a == QLatin1String("--listen") && hasValue) {
            listen = QHostAddress(value());
            if (listen.isNull() || listen.protocol() != QAbstractSocket::IPv4Protocol) {
                *error = QStringLiteral("--listen needs an IPv4 address");
                return false;
            }
        } else if ((a == QLatin1String("--udp-port") || a == QLatin1String("--http-port")) && hasValue) {
            if (!toPort(value(), a == QLatin1String("--udp-port") ? &udpPort : &httpPort)) {
                *error = QStringLiteral("%1 needs a port number").arg(a);
                return false;
            }
        } else if (a == QLatin1String("--ad-port") && hasValue) {
            if (!toPort(value(), &adPort)) {
                *error = QStringLiteral("--ad-port needs a port number");
                return false;
            }
        } else if (a == QLatin1String("--upload-port") && hasValue) {
            if (!toPort(value(), &uploadPort)) {
                *error = QStringLiteral("--upload-port needs a port number");
                return false;
            }
        } else if (a == QLatin1String("--drop-percent") && hasValue) {
            bool ok = false;
            const int percent = value().toInt(&ok);
            if (!ok || percent < 0 || percent > 90) {
                *error = QStringLiteral("--drop-percent needs a number from 0 to 90");
                return false;
            }
            uploadDropShare = percent / 100.0;
        } else if (a == QLatin1String("--source-rate") && hasValue) {
            bool ok = false;
            sourceRate = value().toInt(&ok);
            if (!ok || sourceRate < 0) {
                *error = QStringLiteral("--source-rate needs a number of requests a second (0: no limit)");
                return false;
            }
        } else if (a == QLatin1String("--public-base") && hasValue) {
            publicBase = value();
        } else if (rest) {
            // An option that lacks its value also ends up here, since the branches above ask for
            // hasValue.
            rest->append(a);
        }
    }
    // Checked last, so it covers a driver from the INI file as well as one from an option.
    if (driver != QLatin1String("QSQLITE") && driver != QLatin1String("QPSQL")) {
        *error = QStringLiteral("unknown database driver %1").arg(driver);
        return false;
    }
    return true;
}
