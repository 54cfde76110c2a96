#include "templates/ui/editmanager.h"

#include "shared/ui/controls.h"

TForm4::TForm4(platform::Platform platform) : QWidget(nullptr), m_platform(std::move(platform)) {
    setObjectName(QStringLiteral("Form4"));
    setFont(ui::designFont());
    setWindowTitle(QStringLiteral("编辑管理"));
    resize(1000, 700);
}
