#include "platform/programs.h"

#include "platform/workspace.h"

#include <QDir>

namespace platform {

ProgramTarget mapProgram(const QString &systemName) {
    QString name = systemName.trimmed();
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString lower = name.toLower();
    if (lower == QLatin1String("iexplore.exe") || lower == QLatin1String("iexplore"))
        return {ProgramTarget::Browser, {}};
    if (lower == QLatin1String("explorer.exe") || lower == QLatin1String("explorer"))
        return {ProgramTarget::FileManager, {}};

    if (lower.endsWith(QLatin1String(".exe")))
        name.chop(4);
    // Our own programs are installed under lower-case names whatever case the caller used. The updater
    // cannot be called "update" here: the program folder holds the folder update/.
    static const struct {
        const char *name;
        const char *file;
    } own[] = {{"update", "updater"}, {"updater", "updater"}, {"prt", "prt"},
               {"print", "print"},    {"upd", "upd"},         {"shopdesk", "shopdesk"}};
    for (const auto &p : own)
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return {ProgramTarget::ProgramFile, QString::fromLatin1(p.file), true};

    // Names may come from downloaded update scripts: they must stay inside the program folder.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char(':')))
        return {ProgramTarget::Refused, {}};
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.contains(QLatin1String("..")) || parts.contains(QLatin1String(".")))
        return {ProgramTarget::Refused, {}};
    return {ProgramTarget::ProgramFile, parts.join(QLatin1Char('/'))};
}

QString programFilePath(const QString &programFolder, const QString &systemName,
                        const QString &programFiles) {
    const ProgramTarget target = mapProgram(systemName);
    if (target.kind != ProgramTarget::ProgramFile)
        return {};
    QString folder = target.own && !programFiles.isEmpty() ? programFiles : programFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return QDir::cleanPath(folder + target.fileName);
}

QString ownProgramsFolder() {
    return installedLayout().installed ? programFilesFolder() : QString();
}

} // namespace platform
