#include "pages/ui/pageeditor.h"

#include "shared/ui/controls.h"

#include <QPushButton>

TForm2::TForm2(platform::Platform platform) : QWidget(nullptr), m_platform(std::move(platform)) {
    setObjectName(QStringLiteral("Form2"));
    setFont(ui::designFont());
    resize(1000, 700);
    Button3 = ui::button(this, QStringLiteral("Button3"), QStringLiteral("截 屏"), QRect(8, 8, 80, 28));
}
