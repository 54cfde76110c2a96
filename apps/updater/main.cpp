// updater: checks for a newer set of program files, downloads and verifies them and installs them.

#include "platform/ui/qttranslations.h"
#include "platform/ui/realplatform.h"
#include "platform/workspace.h"
#include "updater/ui/updaterwindow.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmart升级程序"));
    platform::installQtTranslations();
    platform::Platform services = platform::makeRealPlatform();
    const QString folder = platform::programFolder();
    if (const QString error = platform::prepareWorkspace(folder); !error.isEmpty()) {
        services.dialogs->error(nullptr, error, QApplication::applicationName());
        return 1;
    }
    updater::TForm1 form(services, folder, platform::HostSettings::load(folder));
    form.show();
    return app.exec();
}
