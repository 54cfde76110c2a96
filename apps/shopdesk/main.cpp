// shopdesk: the main window first, then the tool windows, all hidden until the loop shows the main one.

#include "pages/ui/copybar.h"
#include "pages/ui/floatingreference.h"
#include "pages/ui/pageeditor.h"
#include "pages/ui/quickbrowse.h"
#include "platform/ui/firstpaintprobe.h"
#include "platform/ui/fontwarmup.h"
#include "platform/ui/qttranslations.h"
#include "platform/ui/realplatform.h"
#include "platform/workspace.h"
#include "platform/workspacelock.h"
#include "shell/ui/mainwindow.h"
#include "shop/packing.h"
#include "shop/shopmodel.h"
#include "templates/ui/editmanager.h"

#include <QApplication>
#include <QDir>
#include <memory>
#include <sys/stat.h>

int main(int argc, char *argv[]) {
    // Workspace files hold shop records and keys: nobody else on the machine may read them.
    umask(077);
    // Before anything else, so it overlaps connecting to the display.
    platform::FontConfigWarmUp fontConfig;
    // No Qt::AA_ShareOpenGLContexts: it would create a GL context at start. BrowserView creates the shared
    // context the web engine needs when it loads the engine, with the first page.
    QApplication app(argc, argv);
    // The application title only: a display name would be appended to every window caption.
    QApplication::setApplicationName(QStringLiteral("Quillmart"));
    // Before the first window, which takes its standard texts when it is made. A mapped file: well under
    // a millisecond, and without it the program runs on with English buttons.
    platform::installQtTranslations();

    platform::Platform services = platform::makeRealPlatform();
    const QString folder = platform::programFolder();
    // Before anything is read or written: a second program on the workspace stops here. An installed
    // copy's first start has no folder yet to hold the lock.
    QDir().mkpath(folder);
    platform::WorkspaceLock workspaceLock(folder);
    if (!workspaceLock.acquire()) {
        services.dialogs->error(nullptr, workspaceLock.refusal(), QStringLiteral("Quillmart"));
        return 1;
    }
    if (const QString error = platform::prepareWorkspace(folder); !error.isEmpty()) {
        services.dialogs->error(nullptr, error, QStringLiteral("Quillmart"));
        return 1;
    }
    // The shop's state, which every window works on; it outlives them all.
    ShopModel shop(folder);
    // The login view is painted first; the working view under it is built when a login starts.
    auto *form1 = new TForm1(services, &shop, nullptr, TForm1::StartMode::LoginViewFirst);
    form1->setAttribute(Qt::WA_DeleteOnClose);
    if (!form1->startupError().isEmpty()) {
        services.dialogs->error(nullptr, form1->startupError(), QStringLiteral("Quillmart"));
        delete form1;
        return 1;
    }
    packing::removeStaleStaging(platform::programFolder());
    // The tool windows are made hidden with the working view; from the login view only the floating
    // reference can be reached (its hot key), and that builds them.
    std::unique_ptr<TForm2> form2;
    std::unique_ptr<TForm3> form3;
    std::unique_ptr<TForm4> form4;
    std::unique_ptr<TForm6> form6;
    std::unique_ptr<TForm7> form7;
    QObject::connect(
        form1, &TForm1::workingViewBuilt, &app,
        [&] {
            form2 = std::make_unique<TForm2>(services);
            form3 = std::make_unique<TForm3>(services);
            form4 = std::make_unique<TForm4>(services, &shop);
            QObject::connect(form4.get(), &TForm4::templateListsChanged, form2.get(), &TForm2::Button16Click);
            form6 = std::make_unique<TForm6>(services);
            form7 = std::make_unique<TForm7>(services, &shop);
            form1->setToolWindows(form2.get(), form3.get(), form4.get(), form6.get(), form7.get());
        },
        Qt::SingleShotConnection);

    platform::FirstPaintProbe probe(form1);
    if (qEnvironmentVariableIsSet("QUILLMART_PROBE_FIRST_PAINT"))
        app.installEventFilter(&probe);

    // The run ends with the main window, whatever tool windows are still open.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(form1, &QObject::destroyed, &app, &QCoreApplication::quit);
    form1->show();
    return app.exec();
}
