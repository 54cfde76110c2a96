#include "pages/ui/copybar.h"

#include "shared/ui/controls.h"

TForm7::TForm7(platform::Platform platform) : QWidget(nullptr), m_platform(std::move(platform)) {
    setObjectName(QStringLiteral("Form7"));
    setFont(ui::designFont());
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    resize(600, 40);
}
