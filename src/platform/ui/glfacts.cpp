#include "platform/ui/glfacts.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <xcb/xcb.h>

namespace platform {

namespace {

bool openable(const QString &path) {
    return access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
}

bool renderDevice() {
    const QDir dri(QStringLiteral("/dev/dri"));
    for (const QString &node :
         dri.entryList({QStringLiteral("renderD*"), QStringLiteral("card*")}, QDir::System))
        if (openable(dri.filePath(node)))
            return true;
    return openable(QStringLiteral("/dev/nvidiactl"));
}

bool serverRendersDirect(xcb_connection_t *c) {
    const char *const names[] = {"DRI3", "DRI2", "NV-GLX"};
    xcb_query_extension_cookie_t cookies[3];
    for (int i = 0; i < 3; ++i)
        cookies[i] = xcb_query_extension(c, uint16_t(strlen(names[i])), names[i]);
    bool direct = false;
    for (const xcb_query_extension_cookie_t &cookie : cookies) {
        xcb_query_extension_reply_t *reply = xcb_query_extension_reply(c, cookie, nullptr);
        direct = direct || (reply && reply->present);
        free(reply);
    }
    return direct;
}

} // namespace

softwaregl::Facts readGlFacts() {
    softwaregl::Facts facts;
    facts.libglAlwaysSoftware = qEnvironmentVariable("LIBGL_ALWAYS_SOFTWARE");
    facts.galliumDriver = qEnvironmentVariable("GALLIUM_DRIVER");
    facts.xcbGlIntegration = qEnvironmentVariable("QT_XCB_GL_INTEGRATION");
    facts.renderDevice = renderDevice();
    auto *app = qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")
                    ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                    : nullptr;
    if (app && app->connection()) {
        facts.onX11 = true;
        facts.serverRendersDirect = serverRendersDirect(app->connection());
    }
    return facts;
}

} // namespace platform
