#include "shop/ui/tidypanel.h"

#include "shared/ui/controls.h"

#include <QListWidget>
#include <QPushButton>

TidyPanel::TidyPanel(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel5"));
    setGeometry(0, 0, 300, 330);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    ListBox4 = ui::listBox(this, QStringLiteral("ListBox4"), QRect(8, 8, 284, 276));
    Button24 = ui::button(this, QStringLiteral("Button24"), QStringLiteral("删 除"), QRect(60, 292, 80, 28));
    Button25 = ui::button(this, QStringLiteral("Button25"), QStringLiteral("取 消"), QRect(160, 292, 80, 28));
    hide();
}
