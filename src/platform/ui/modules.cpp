/*
 * Turns a module's file name into a callable entry point: candidates lists the paths to try, find
 * picks one, and resolve loads it and looks up the symbol. The last two write *error only on
 * failure, so it must not be null.
 */
#include "platform/ui/modules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace platform::modules {

QStringList candidates(const char *envVar, const QString &fileName, const QString &buildPath) {
    const QString forced = qEnvironmentVariable(envVar);
    if (!forced.isEmpty())
        return {forced};
    QStringList paths{QDir(QCoreApplication::applicationDirPath()).filePath(fileName)};
    if (!buildPath.isEmpty())
        paths << buildPath;
    return paths;
}

QString find(const QStringList &candidates, QString *error) {
    // Existence is the sole test: a file that is present but cannot be loaded still wins, and
    // later paths are not tried.
    for (const QString &c : candidates)
        if (QFileInfo::exists(c))
            return c;
    *error = QStringLiteral("找不到 %1").arg(candidates.join(QStringLiteral("、")));
    return {};
}

QFunctionPointer resolve(const QString &path, const char *entry, QString *error) {
    QLibrary library(path); // never unloaded: what it made may outlive any caller
    if (!library.load()) {
        *error = library.errorString();
        return nullptr;
    }
    const QFunctionPointer f = library.resolve(entry);
    if (!f)
        *error = QStringLiteral("%1 缺少 %2").arg(path, QString::fromLatin1(entry));
    return f;
}

} // namespace platform::modules
