/*
 * Turns path texts from update lists and scripts into absolute paths under the program folder, or
 * refuses them. confinedPath normalises and filters the text, then resolvesInside walks the
 * remaining parts on disk to see where links lead. isInsideFolder cuts the folder prefix off an
 * absolute path and sends the rest through the same test. The disk is read during the call, so the
 * answer holds for the links present at that moment.
 */
#include "updater/confine.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace updater {

namespace {

QString withSlash(QString folder) {
    folder = QDir::cleanPath(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Every part of the path that exists must resolve inside the folder, so a link planted earlier (or
// brought by an archive) cannot carry a later write elsewhere.
bool resolvesInside(const QString &folder, const QStringList &parts) {
    // A missing folder has an empty canonical path, which withSlash turns into "/". That is
    // refused like a real root, because every absolute path would match it.
    const QString root = withSlash(QFileInfo(folder).canonicalFilePath());
    if (root == QLatin1String("/"))
        return false;
    QString path = withSlash(folder);
    for (const QString &part : parts) {
        path += part;
        const QFileInfo info(path);
        if (info.isSymLink()) {
            const QString target = info.canonicalFilePath();
            if (target.isEmpty() || !withSlash(target).startsWith(root))
                return false;
        } else if (!info.exists()) {
            // Nothing exists below a missing part, so there are no further links to look at.
            return true;
        }
        path += QLatin1Char('/');
    }
    return true;
}

} // namespace

std::optional<QString> confinedPath(const QString &programFolder, const QString &text) {
    QString s = text.trimmed();
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool fromFolder = s.startsWith(QLatin1Char('$'));
    if (fromFolder)
        s.remove(0, 1);
    if (s.contains(QLatin1Char('$')) || s.contains(QLatin1Char(':')) || s.contains(QChar(0)))
        return std::nullopt;
    if (s.startsWith(QLatin1Char('/')) && !fromFolder)
        return std::nullopt;
    QStringList parts;
    // "$update\a.upd" yields the parts "update" and "a.upd"; leading and doubled separators drop
    // out here.
    for (const QString &part : s.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (part != QLatin1String("."))
            parts << part;
    }
    if (!resolvesInside(programFolder, parts))
        return std::nullopt;
    QString result = withSlash(programFolder) + parts.join(QLatin1Char('/'));
    // "$" alone gives the folder without its closing slash, the form scriptLinePathsConfined
    // compares with.
    if (parts.isEmpty())
        result.chop(1);
    return result;
}

bool isInsideFolder(const QString &programFolder, const QString &absolutePath) {
    const QString folder = withSlash(programFolder);
    const QString clean = QDir::cleanPath(absolutePath);
    // The closing slash in folder keeps "/opt/app2/x" from matching "/opt/app"; the bare folder
    // itself does not match either.
    if (!clean.startsWith(folder))
        return false;
    return confinedPath(programFolder, clean.mid(folder.size())).has_value();
}

} // namespace updater
