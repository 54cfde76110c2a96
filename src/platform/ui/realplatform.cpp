/*
 * Builds the Platform from the desktop implementations, held by shared_ptr so that copies of the
 * returned struct share the same objects.
 */
#include "platform/ui/realplatform.h"

#include "platform/downloader.h"
#include "platform/ui/browserview.h"
#include "platform/ui/desktopshell.h"
#include "platform/ui/messagedialogs.h"
#include "platform/ui/qtclipboard.h"
#include "platform/ui/qtprinters.h"
#include "platform/ui/qtscreen.h"
#include "platform/ui/x11hotkeys.h"

namespace platform {

Platform makeRealPlatform() {
    Platform p;
    p.dialogs = std::make_shared<MessageDialogs>();
    p.shell = std::make_shared<DesktopShell>();
    // The constructor installs its event filter on the application, which must therefore exist by
    // now, or key presses would never arrive.
    p.hotKeys = std::make_shared<X11HotKeys>();
    p.screen = std::make_shared<QtScreen>();
    p.clipboard = std::make_shared<QtClipboard>();
    p.printers = std::make_shared<QtPrinters>();
    p.downloader = std::make_shared<HttpDownloader>();
    p.browsers = std::make_shared<WebEngineBrowserFactory>();
    return p;
}

} // namespace platform
