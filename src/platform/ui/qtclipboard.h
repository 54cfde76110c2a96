/*
 * Declares a Clipboard without state of its own, exchanging plain text and images with other
 * programs.
 */
#pragma once
#include "platform/platform.h"

namespace platform {

// The desktop's clipboard.
class QtClipboard : public Clipboard {
public:
    QString text() const override;
    void setText(const QString &text) override;
    QImage image() const override;
    void setImage(const QImage &image) override;
};

} // namespace platform
