#include "pages/ui/quickbrowse.h"

#include "shared/ui/controls.h"

TForm3::TForm3(platform::Platform platform) : QWidget(nullptr), m_platform(std::move(platform)) {
    setObjectName(QStringLiteral("Form3"));
    setFont(ui::designFont());
    setWindowTitle(QStringLiteral("快捷浏览"));
    resize(1000, 700);
    m_host = new QWidget(this);
    m_host->setObjectName(QStringLiteral("browserHost"));
    m_host->setGeometry(0, 40, 1000, 660);
}
