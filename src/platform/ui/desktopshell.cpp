#include "platform/ui/desktopshell.h"

#include "platform/programs.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace platform {

bool DesktopShell::openUrl(const QString &address) {
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool DesktopShell::openFolder(const QString &path) {
    QString folder = path;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Without this check a path to a file would open in whatever program handles its type.
    if (!QFileInfo(folder).isDir())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool DesktopShell::startProgram(const QString &programFolder, const QString &name,
                                const QStringList &arguments) {
    const ProgramTarget target = mapProgram(name);
    switch (target.kind) {
    case ProgramTarget::Browser:
        return !arguments.isEmpty() && openUrl(arguments.first());
    case ProgramTarget::FileManager:
        return !arguments.isEmpty() && openFolder(arguments.first());
    case ProgramTarget::Refused:
        return false;
    case ProgramTarget::ProgramFile:
        break;
    }
    const QString path = programFilePath(programFolder, name, ownProgramsFolder());
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable())
        return false;
    return QProcess::startDetached(path, arguments, programFolder);
}

} // namespace platform
