#include "shell/startup.h"

#include "shop/shopmodel.h"
#include "storage/codecs.h"
#include "storage/settings.h"
#include "storage/stamps.h"
#include "storage/textfile.h"
#include "storage/workspacefiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <filesystem>
#include <system_error>

namespace startup {

QStringList workspaceFolders(const Workspace &w) {
    return {w.backupFolder(),      w.templateFolder(),  w.decorationFolder(),
            w.commonImageFolder(), w.pageImageFolder(), w.dataFolder(),
            w.tempFolder(),        w.cloudFolder(),     w.defaultFolder()};
}

QList<SeedFile> rootFiles(const Workspace &w) {
    return {{w.stockFile(), {QStringLiteral("000000000000000000")}},
            {w.pendingFile(), {}},
            {w.adsFile(), {QStringLiteral("0")}},
            {w.stockDb(), {}},
            {w.uploadedFile(), {}}};
}

// Whatever already stands at the path counts as success and its content is not looked at, so user
// data is never replaced by the seed lines.
static bool makeFile(const QString &path, const QStringList &lines, QString *error) {
    if (QFileInfo::exists(path))
        return true;
    if (saveTextFile(path, lines))
        return true;
    if (error)
        *error = QStringLiteral("无法创建文件 %1").arg(QDir::toNativeSeparators(path));
    return false;
}

static bool makeFolder(const QString &folder, QString *error) {
    const QString path = QDir::cleanPath(folder);
    std::error_code ec;
    std::filesystem::create_directory(std::filesystem::path(path.toStdString()), ec);
    if (!ec && QFileInfo(path).isDir())
        return true;
    if (error) {
        const QString reason = ec ? QString::fromLocal8Bit(ec.message()) : QStringLiteral("同名文件已存在");
        *error = QStringLiteral("无法创建文件夹 %1：%2").arg(QDir::toNativeSeparators(path), reason);
    }
    return false;
}

bool createWorkspace(const QString &folder, QString *error) {
    const Workspace workspace(folder);
    for (const SeedFile &f : rootFiles(workspace))
        if (!makeFile(f.path, f.lines, error))
            return false;
    for (const QString &path : workspaceFolders(workspace))
        if (!makeFolder(path, error))
            return false;
    return true;
}

bool createPageFolders(const QString &folder, QString *error) {
    const Workspace w(folder);
    if (!makeFolder(w.moduleFolder(), error))
        return false;
    for (const QString &path :
         {w.pageHeadFile(), w.pageFootFile(), w.commonImageSettings(), w.pageImageSettings()})
        if (!makeFile(path, {}, error))
            return false;
    return true;
}

QStringList loadImageSettings(const QString &folder, QString *error) {
    const QString path = Workspace(folder).imageAddressFile();
    const QStringList zeros{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    if (!QFileInfo::exists(path) && !makeFile(path, zeros, error))
        return zeros;
    QStringList lines;
    TextEncoding encoding = TextEncoding::Ansi;
    if (!loadTextFile(path, lines, &encoding))
        return zeros;
    if (lines.size() < 3) {
        while (lines.size() < 3)
            lines << QStringLiteral("0");
        if (!saveTextFile(path, lines, encoding) && error)
            *error = QStringLiteral("无法写入文件 %1").arg(QDir::toNativeSeparators(path));
    }
    return lines.mid(0, 3);
}

int pruneBackups(const QString &backupFolder, const QDate &today) {
    int deleted = 0;
    // No subdirectory flag is given, so only files directly in the folder are looked at.
    QDirIterator it(backupFolder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Drops the century: a stamp starting 20240315 gives 240315. An age of 3 days stays, 4
        // goes.
        const QString yymmdd = fullStamp(info.lastModified().toLocalTime()).mid(2, 6);
        if (dayAge(yymmdd, today) > 3 && QFile::remove(info.filePath()))
            ++deleted;
    }
    return deleted;
}

// "A-1-#FF0000" becomes "A", while "A-1" has no "-#" and stays whole.
QStringList remarkChoices(const QStringList &lines) {
    QStringList out;
    out.reserve(lines.size());
    for (const QString &line : lines)
        out << (line.contains(QLatin1String("-#")) ? line.left(line.indexOf(QLatin1Char('-'))) : line);
    return out;
}

VersionInfo readVersion(const QString &path) {
    VersionInfo info;
    const QStringList lines = readTextLines(path);
    if (lines.isEmpty())
        return info;
    // Text that is not a number leaves number at 0 and valid false.
    info.number = lines[0].trimmed().toInt(&info.valid);
    if (lines.size() == 2)
        info.updateStamp = lines[1];
    return info;
}

QString transferToken(quint32 random, const QString &shortStamp) {
    return CrcText((QString::number(random) + shortStamp).toLatin1());
}

int followedCategory(const QStringList &adsLines) {
    if (adsLines.isEmpty())
        return 0;
    bool ok = false;
    const int n = adsLines[0].trimmed().toInt(&ok);
    // Accepts 0 to 15; "16", "-1" and "x" all give 0.
    return ok && n >= 0 && n < 16 ? n : 0;
}

bool prepareWorkspace(const QString &folder, ShopModel &shop, StartValues *values, QString *error) {
    StartValues &v = *values;
    // The key that protects remembered credentials, and this run's transfer token.
    v.credentialsKey = MD5Hex(QByteArray(settings::kCredentialsKeyConstant));
    v.transferToken = transferToken(QRandomGenerator::global()->bounded(100000000u), shortStamp());
    // Not certified until the service says so; house ads start off.
    v.certified = QStringLiteral("0");
    v.houseAds = {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    // The version comes from the updater's record.
    const Workspace workspace(folder);
    const VersionInfo version = readVersion(workspace.versionFile());
    v.programVersion = version.number;
    v.versionValid = version.valid;
    v.updateStamp = version.updateStamp;

    pruneBackups(workspace.backupFolder());
    if (!createWorkspace(folder, error))
        return false;
    QString imageError;
    v.imageSettings = loadImageSettings(folder, &imageError);
    if (!imageError.isEmpty()) {
        *error = imageError;
        return false;
    }
    if (!createPageFolders(folder, error))
        return false;
    shop.loadLists();
    v.adSettings = readTextLines(workspace.adsFile());
    return true;
}

} // namespace startup
