#pragma once
// The floating copy bar used while filling in listing forms.

#include "platform/platform.h"

#include <QWidget>

class TForm7 : public QWidget {
    Q_OBJECT
public:
    explicit TForm7(platform::Platform platform);

protected:
    platform::Platform m_platform;
};
