#include "shop/ui/productpanel.h"

#include "shell/ui/controls.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ProductPanel::ProductPanel(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel1"));
    setGeometry(0, 0, 460, 300);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);

    const int x = 110, w = 330, h = 24;
    Edit3 = ui::edit(this, QStringLiteral("Edit3"), QRect(x, 12, w, h));
    nameCaption = ui::label(this, QStringLiteral("Label5"), QStringLiteral("名称(00)："), QPoint(14, 15));
    Edit4 =
        ui::captionedEdit(this, QStringLiteral("Edit4"), QStringLiteral("单件进价："), QRect(x, 42, 100, h));
    Edit6 = ui::captionedEdit(this, QStringLiteral("Edit6"), QStringLiteral("售价："),
                              QRect(x + 230, 42, 100, h));
    Edit5 =
        ui::captionedEdit(this, QStringLiteral("Edit5"), QStringLiteral("网页地址："), QRect(x, 72, w, h));
    ComboBox3 = ui::combo(this, QStringLiteral("ComboBox3"), QRect(x, 102, w, h));
    ui::label(this, QStringLiteral("Label3Caption"), QStringLiteral("分类："), QPoint(x - 50, 105));
    ComboBox5 = ui::combo(this, QStringLiteral("ComboBox5"), QRect(x, 132, 220, h), true);
    ui::label(this, QStringLiteral("Label5Caption"), QStringLiteral("供    货："), QPoint(14, 135));
    Edit25 = ui::edit(this, QStringLiteral("Edit25"), QRect(x + 230, 132, 100, h));
    Edit25->setReadOnly(true);
    ComboBox4 = ui::combo(this, QStringLiteral("ComboBox4"), QRect(x, 162, w, h), true);
    ui::label(this, QStringLiteral("Label4Caption"), QStringLiteral("备注："), QPoint(x - 50, 165));
    Edit45 = ui::captionedEdit(this, QStringLiteral("Edit45"), QStringLiteral("扫 描 码："),
                               QRect(x, 192, 150, h));
    ui::label(this, QStringLiteral("Label7Caption"), QStringLiteral("商品货号："), QPoint(14, 225));
    Label7 = ui::label(this, QStringLiteral("Label7"), QStringLiteral("--------"), QPoint(x, 225));
    Label6 = ui::label(this, QStringLiteral("Label6"), QStringLiteral("库存："), QPoint(x + 180, 225));

    const int by = 256, bw = 96;
    Button5 = ui::button(this, QStringLiteral("Button5"), QStringLiteral("增加商品"), QRect(20, by, bw, 28));
    Button4 = ui::button(this, QStringLiteral("Button4"), QStringLiteral("修改信息"), QRect(125, by, bw, 28));
    Button7 = ui::button(this, QStringLiteral("Button7"), QStringLiteral("删除商品"), QRect(230, by, bw, 28));
    Button6 = ui::button(this, QStringLiteral("Button6"), QStringLiteral("取 消"), QRect(335, by, bw, 28));
    hide();
}
