#pragma once
// The floating reference window, shown and closed with Shift+C.

#include "platform/platform.h"

#include <QWidget>

class TForm6 : public QWidget {
    Q_OBJECT
public:
    explicit TForm6(platform::Platform platform);

protected:
    platform::Platform m_platform;
};
