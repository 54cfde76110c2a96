#include "platform/softwaregl.h"

#include <QStringList>

namespace platform::softwaregl {

namespace {

bool setAndNotZero(const QString &value) {
    return !value.isEmpty() && value != QLatin1String("0");
}

} // namespace

bool softwareOnly(const Facts &facts) {
    if (setAndNotZero(facts.libglAlwaysSoftware) || facts.xcbGlIntegration == QLatin1String("none"))
        return true;
    const QString driver = facts.galliumDriver.toLower();
    if (driver == QLatin1String("llvmpipe") || driver == QLatin1String("softpipe") ||
        driver == QLatin1String("swr"))
        return true;
    if (!facts.renderDevice)
        return true;
    // Mesa on a server without direct rendering (Xvfb, Xvnc, a remote display) falls back to llvmpipe.
    return facts.onX11 && !facts.serverRendersDirect;
}

QString engineSwitches(const QString &userSwitches) {
    if (userSwitches.contains(QLatin1String("gpu"), Qt::CaseInsensitive) ||
        userSwitches.contains(QLatin1String("--use-gl"), Qt::CaseInsensitive) ||
        userSwitches.contains(QLatin1String("--use-angle"), Qt::CaseInsensitive))
        return userSwitches;
    const QString ours = QStringLiteral("--disable-gpu --disable-gpu-compositing");
    return userSwitches.trimmed().isEmpty() ? ours : userSwitches.trimmed() + u' ' + ours;
}

} // namespace platform::softwaregl
