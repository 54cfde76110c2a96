#pragma once
// The editing-management window: templates, modules, pages and default settings.

#include "platform/platform.h"

#include <QWidget>

class TForm4 : public QWidget {
    Q_OBJECT
public:
    explicit TForm4(platform::Platform platform);

protected:
    platform::Platform m_platform;
};
