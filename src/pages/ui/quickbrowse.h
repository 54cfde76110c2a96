#pragma once
// The quick-browse window: a small browser for web pages and image grabbing.

#include "platform/platform.h"

#include <QWidget>

class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(platform::Platform platform);

    // Holds the browser view; the view itself is made on first use because the engine is slow to start.
    QWidget *browserHost() const { return m_host; }

protected:
    platform::Platform m_platform;
    QWidget *m_host;
};
