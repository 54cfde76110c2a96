#pragma once
// Whether GL on this desktop can only be drawn by the CPU, and what the web engine is told then. With
// software GL the engine's GL path buys nothing: it maps the whole GL stack and a shader compiler into
// the program (about 100 MB on an X server without direct rendering) to draw what its software path
// draws as fast. The facts are read by the caller (environment, device nodes, the display's
// extensions); the rules are here.

#include <QString>

namespace platform::softwaregl {

struct Facts {
    QString libglAlwaysSoftware; // LIBGL_ALWAYS_SOFTWARE
    QString galliumDriver;       // GALLIUM_DRIVER
    QString xcbGlIntegration;    // QT_XCB_GL_INTEGRATION
    bool renderDevice = false;   // a GPU device node this user may open
    bool onX11 = false;
    bool serverRendersDirect = false; // the X server offers DRI3, DRI2 or the NVIDIA GLX extension
};

bool softwareOnly(const Facts &facts);

// The engine's switches given the user's own (QTWEBENGINE_CHROMIUM_FLAGS): ours are added only when
// theirs say nothing about the GPU or the GL implementation.
QString engineSwitches(const QString &userSwitches);

} // namespace platform::softwaregl
