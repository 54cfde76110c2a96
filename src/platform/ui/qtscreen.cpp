/*
 * Reads the primary screen, looked up anew on each call; without one, size() is invalid and grab()
 * returns a null image.
 */
#include "platform/ui/qtscreen.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace platform {

QSize QtScreen::size() const {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}

QImage QtScreen::grab() {
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage() : QImage();
}

} // namespace platform
