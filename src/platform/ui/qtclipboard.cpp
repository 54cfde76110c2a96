/*
 * Passes each call straight to the application's QClipboard and keeps no copy, so a
 * QGuiApplication must exist before any of these methods runs.
 */
#include "platform/ui/qtclipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace platform {

QString QtClipboard::text() const {
    return QGuiApplication::clipboard()->text();
}

void QtClipboard::setText(const QString &text) {
    QGuiApplication::clipboard()->setText(text);
}

QImage QtClipboard::image() const {
    return QGuiApplication::clipboard()->image();
}

void QtClipboard::setImage(const QImage &image) {
    QGuiApplication::clipboard()->setImage(image);
}

} // namespace platform
