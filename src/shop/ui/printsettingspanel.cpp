#include "shop/ui/printsettingspanel.h"

#include "shared/ui/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

PrintSettingsPanel::PrintSettingsPanel(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel11"));
    setGeometry(0, 0, 330, 250);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);

    const int h = 24;
    ComboBox12 = ui::combo(this, QStringLiteral("ComboBox12"), QRect(10, 10, 310, h));
    ComboBox12->addItem(QStringLiteral("请选择打印机"));
    CheckBox6 =
        ui::check(this, QStringLiteral("CheckBox6"), QStringLiteral("打印当前单据"), QRect(10, 40, 140, h));
    CheckBox6->setChecked(true);
    CheckBox7 =
        ui::check(this, QStringLiteral("CheckBox7"), QStringLiteral("打印库存"), QRect(160, 40, 100, h));
    ComboBox13 = ui::combo(this, QStringLiteral("ComboBox13"), QRect(10, 70, 310, h));
    ComboBox13->addItem(QStringLiteral("所有分类"));
    CheckBox8 =
        ui::check(this, QStringLiteral("CheckBox8"), QStringLiteral("自动调整行数"), QRect(10, 100, 140, h));
    CheckBox8->setChecked(true);
    CheckBox9 =
        ui::check(this, QStringLiteral("CheckBox9"), QStringLiteral("手动设定"), QRect(160, 100, 95, h));
    ComboBox14 = ui::combo(this, QStringLiteral("ComboBox14"), QRect(258, 100, 62, h), true);
    for (int n = 10; n <= 20; ++n)
        ComboBox14->addItem(QString::number(n));
    CheckBox10 =
        ui::check(this, QStringLiteral("CheckBox10"), QStringLiteral("自动调整边距"), QRect(10, 130, 140, h));
    CheckBox10->setChecked(true);
    CheckBox11 =
        ui::check(this, QStringLiteral("CheckBox11"), QStringLiteral("手动设定"), QRect(160, 130, 95, h));
    ComboBox15 = ui::combo(this, QStringLiteral("ComboBox15"), QRect(258, 130, 62, h));
    for (int n = 1; n <= 10; ++n)
        ComboBox15->addItem(QString::number(n));
    ComboBox15->setCurrentIndex(9);
    CheckBox12 =
        ui::check(this, QStringLiteral("CheckBox12"), QStringLiteral("库存显示进价"), QRect(10, 160, 140, h));

    Label54 = new ClickLabel(this, QStringLiteral("Label54"), QString(), QPoint(170, 162));
    Label54->setGeometry(170, 162, 40, 20);
    Label54->setAutoFillBackground(true);
    QPalette black = Label54->palette();
    black.setColor(QPalette::Window, Qt::black);
    Label54->setPalette(black);
    Shape4 = new ShapeWidget(this, QStringLiteral("Shape4"), QRect(220, 162, 40, 20), Qt::white, Qt::black);
    Label55 = new ClickLabel(this, QStringLiteral("Label55"), QString(), QPoint(222, 164));
    Label55->setGeometry(222, 164, 36, 16);

    Button49 = ui::button(this, QStringLiteral("Button49"), QStringLiteral("打 印"), QRect(70, 208, 80, 28));
    Button50 = ui::button(this, QStringLiteral("Button50"), QStringLiteral("关 闭"), QRect(180, 208, 80, 28));
    hide();
}
