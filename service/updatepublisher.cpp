/*
 * Publishes a program release into a served folder and answers clients from it. publish copies the
 * packages, writes upd.txt, and last stores the folder and the check answer through
 * Store::setMeta. The handlers set up by install ask the store for these two values on each
 * request, so the store is the only link between the two halves, and publish can be static.
 */
#include "updatepublisher.h"

#include "datagramendpoint.h"

#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

const QString kInfoKey = QStringLiteral("update_info");
const QString kFolderKey = QStringLiteral("update_folder");

bool fail(QString *error, const QString &why) {
    *error = why;
    return false;
}

// A package named by the release must be a plain file inside the release folder.
QString packageFile(const QString &releaseFolder, const QString &name) {
    // canonicalFilePath resolves links and dot-dot parts and is empty for a missing file, so the
    // prefix test sees the real place. The slash that ends root keeps a neighbour such as
    // /srv/rel2 from passing for /srv/rel.
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString root = QDir(releaseFolder).canonicalPath() + QLatin1Char('/');
    const QString path = QFileInfo(root + n).canonicalFilePath();
    return path.startsWith(root) && QFileInfo(path).isFile() ? path : QString();
}

// Release files are written by hand on the service's machine: UTF-8 is taken as such, else the
// desktop's own reading (byte-order mark, else GBK).
bool loadRelease(const QString &path, QStringList &lines) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Decoding happens as the result becomes a QString, so hasError tells something only after
    // this line.
    const QString text = utf8(bytes);
    lines = utf8.hasError() ? splitLines(decodeText(bytes)) : splitLines(text);
    // A mark left here would become part of the first item's flags or hide a "<" at the start.
    if (!lines.isEmpty() && lines.first().startsWith(QChar(0xFEFF)))
        lines.first().remove(0, 1);
    return true;
}

// The last match counts: 0|12 followed by 0|14 gives 14. Text that is no number gives 0.
int scriptVersion(const QStringList &lines, int from) {
    int version = 0;
    for (int i = from; i < lines.size(); ++i)
        if (lines[i].startsWith(QLatin1String("0|")))
            version = lines[i].mid(2).trimmed().toInt();
    return version;
}

} // namespace

// Both handlers hold this, so the publisher has to outlive the endpoint and the HTTP server.
// Before the first publish the check is answered with 0.
void UpdatePublisher::install(DatagramEndpoint &service, QHttpServer &http) {
    service.setHandler(5, [this](const DatagramRequest &) -> std::optional<DatagramReply> {
        return DatagramReply{3, ansi::fromUnicode(m_store.meta(kInfoKey, QStringLiteral("0")))};
    });
    http.route(QStringLiteral("/update/<arg>"), [this](const QString &name) {
        // Only upd.txt or eight upper-case hex digits with .upd pass, so a name cannot hold a
        // slash. The names publish makes from CrcFile must fit this pattern to be served.
        static const QRegularExpression kName(QStringLiteral("^([0-9A-F]{8}\\.upd|upd\\.txt)$"));
        const QString folder = m_store.meta(kFolderKey);
        if (folder.isEmpty() || !kName.match(name).hasMatch() || !QFileInfo(folder + u'/' + name).isFile())
            return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
        return QHttpServerResponse::fromFile(folder + u'/' + name);
    });
}

bool UpdatePublisher::publish(Store &store, const QString &releaseFolder, const QString &filesFolder,
                              const QString &publicBase, bool followVersion, Published *result,
                              QString *error) {
    QStringList lines;
    if (!loadRelease(releaseFolder + QStringLiteral("/release.txt"), lines))
        return fail(error, QStringLiteral("cannot read %1/release.txt").arg(releaseFolder));
    if (!QDir().mkpath(filesFolder))
        return fail(error, QStringLiteral("cannot make %1").arg(filesFolder));
    const QString files = QDir(filesFolder).absolutePath();
    // i stops at the first "<" line. The lines from there on are written unchanged, and
    // scriptVersion searches only them.
    int i = 0;
    for (; i < lines.size() && !lines[i].startsWith(QLatin1Char('<')); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        QStringList f = lines[i].split(QLatin1Char('}'));
        if (f.size() != 5)
            return fail(
                error,
                QStringLiteral("line %1: needs flags}local file}installed CRC}package}name").arg(i + 1));
        const QString package = packageFile(releaseFolder, f[3]);
        if (package.isEmpty())
            return fail(error,
                        QStringLiteral("line %1: no package file %2 in the release").arg(i + 1).arg(f[3]));
        const QString crc = CrcFile(package);
        const QString stored = files + u'/' + crc + QStringLiteral(".upd");
        // A stored file whose CRC already matches is kept, so items with the same package share
        // it. Otherwise it is removed first, because QFile::copy does not overwrite.
        if (CrcFile(stored) != crc && (QFile::remove(stored), !QFile::copy(package, stored)))
            return fail(error, QStringLiteral("cannot copy %1 into %2").arg(package, files));
        f[3] = publicBase + QStringLiteral("/update/") + crc + QStringLiteral(".upd");
        // Size and CRC go behind the name, so a written item line has seven fields.
        f << QString::number(QFileInfo(package).size()) << crc;
        lines[i] = f.join(QLatin1Char('}'));
    }
    const QString list = files + QStringLiteral("/upd.txt");
    if (!saveTextFile(list, lines))
        return fail(error, QStringLiteral("cannot write %1").arg(list));
    // The CRC is taken from the file on disk, so the list has to be written first.
    result->info = publicBase + QStringLiteral("/update/upd.txt}") + CrcFile(list);
    result->version = scriptVersion(lines, i);
    bool ok = store.setMeta(kFolderKey, files) && store.setMeta(kInfoKey, result->info);
    // A script without a version leaves min_version alone; 300 is stored as 255.
    if (ok && followVersion && result->version > 0)
        ok = store.setMeta(QStringLiteral("min_version"), QString::number(qMin(result->version, 255)));
    return ok || fail(error, store.lastError());
}
