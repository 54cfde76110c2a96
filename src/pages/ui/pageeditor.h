#pragma once
// The product page editor window. Its caption starts with the item number of the open product.

#include "platform/platform.h"

#include <QWidget>

class QPushButton;

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(platform::Platform platform);

    // The item number of the open product: the first 8 characters of the caption.
    QString itemNumber() const { return windowTitle().left(8); }

    QPushButton *Button3; // screen capture

protected:
    platform::Platform m_platform;
};
