#include "shop/ui/supplierpanel.h"

#include "shell/ui/controls.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

SupplierPanel::SupplierPanel(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel4"));
    setGeometry(0, 0, 520, 260);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);

    ListBox3 = ui::listBox(this, QStringLiteral("ListBox3"), QRect(8, 8, 160, 244));
    ListBox3->addItem(QStringLiteral("新增供货商"));
    Edit24 = ui::edit(this, QStringLiteral("Edit24"), QRect(0, 0, 10, 10));
    Edit28 = ui::edit(this, QStringLiteral("Edit28"), QRect(0, 0, 10, 10));
    Edit24->hide();
    Edit28->hide();
    const int x = 250, w = 260, h = 24;
    Edit7 = ui::captionedEdit(this, QStringLiteral("Edit7"), QStringLiteral("名 称："), QRect(x, 10, w, h));
    Edit10 = ui::captionedEdit(this, QStringLiteral("Edit10"), QStringLiteral("编 号："), QRect(x, 40, w, h));
    Edit11 = ui::captionedEdit(this, QStringLiteral("Edit11"), QStringLiteral("类 号："), QRect(x, 70, w, h));
    Edit21 =
        ui::captionedEdit(this, QStringLiteral("Edit21"), QStringLiteral("网 址："), QRect(x, 100, w, h));
    Edit22 =
        ui::captionedEdit(this, QStringLiteral("Edit22"), QStringLiteral("联 系："), QRect(x, 130, w, h));
    Edit23 =
        ui::captionedEdit(this, QStringLiteral("Edit23"), QStringLiteral("备 注："), QRect(x, 160, w, h));
    Button21 = ui::button(this, QStringLiteral("Button21"), QStringLiteral("增 加"), QRect(250, 214, 80, 28));
    Button23 = ui::button(this, QStringLiteral("Button23"), QStringLiteral("删 除"), QRect(340, 214, 80, 28));
    Button22 = ui::button(this, QStringLiteral("Button22"), QStringLiteral("取 消"), QRect(430, 214, 80, 28));
    hide();
}
