#include "pages/ui/floatingreference.h"

#include "shared/ui/controls.h"

TForm6::TForm6(platform::Platform platform) : QWidget(nullptr), m_platform(std::move(platform)) {
    setObjectName(QStringLiteral("Form6"));
    setFont(ui::designFont());
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    resize(320, 240);
}
