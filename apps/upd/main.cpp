// upd: swaps update.bf in for the updater once it has exited and, when asked with "1", starts it again
// to go on with the saved install script.

#include "platform/programs.h"
#include "platform/workspace.h"
#include "updater/selfreplace.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QString folder = platform::programFolder();
    const QString parameter = app.arguments().value(1);
    QString error;
    if (!updater::replaceUpdater(folder, 30000, &error)) {
        std::fprintf(stderr, "upd: %s\n", qPrintable(error));
        return 1;
    }
    if (parameter == QLatin1String("1") &&
        !QProcess::startDetached(
            platform::programFilePath(folder, QStringLiteral("update.exe"), platform::ownProgramsFolder()),
            {}, folder)) {
        std::fprintf(stderr, "upd: cannot start the updater\n");
        return 1;
    }
    return 0;
}
