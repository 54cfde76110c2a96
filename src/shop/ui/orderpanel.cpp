#include "shop/ui/orderpanel.h"

#include "shell/ui/controls.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

OrderPanel::OrderPanel(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel2"));
    setGeometry(720, 0, kWidth, kHeight);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    QFont small = font();
    small.setPointSize(9);
    setFont(small);

    Button9 = ui::button(this, QStringLiteral("Button9"), QStringLiteral("更 新"), QRect(4, 4, 66, 26));
    Button8 = ui::button(this, QStringLiteral("Button8"), QStringLiteral("上 传"), QRect(74, 4, 66, 26));
    Button9->setEnabled(false);
    Button8->setEnabled(false);
    const QRect track(148, 7, kTrackWidth, 20);
    Shape1 = new ShapeWidget(this, QStringLiteral("Shape1"), track, QColor(255, 0, 0));
    Shape2 = new ShapeWidget(this, QStringLiteral("Shape2"), QRect(track.topLeft(), QSize(0, track.height())),
                             QColor(255, 255, 0));
    Label11 = new QLabel(QStringLiteral("同步状态：等待同步..."), this);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setGeometry(track);
    Label11->setAlignment(Qt::AlignCenter);
    Label11->setAttribute(Qt::WA_TransparentForMouseEvents);

    const int lx = 84, rx = 300, lw = 130, rw = 140, h = 22;
    auto left = [&](const char *name, const char *caption, int y) {
        return ui::captionedEdit(this, QString::fromLatin1(name), QString::fromUtf8(caption),
                                 QRect(lx, y, lw, h));
    };
    auto right = [&](const char *name, const char *caption, int y) {
        return ui::captionedEdit(this, QString::fromLatin1(name), QString::fromUtf8(caption),
                                 QRect(rx, y, rw, h));
    };
    auto combo = [&](const char *name, const char *caption, int x, int w, int y) {
        QComboBox *c = ui::combo(this, QString::fromLatin1(name), QRect(x, y, w, h), true);
        QLabel *l = ui::label(this, QString::fromLatin1(name) + QStringLiteral("Caption"),
                              QString::fromUtf8(caption), QPoint(0, y));
        l->move(x - l->width() - 2, y + (h - l->height()) / 2);
        return c;
    };

    Edit12 = left("Edit12", "订单编号：", 34);
    ui::label(this, QStringLiteral("Label30Caption"), QStringLiteral("建单日期："), QPoint(rx - 78, 38));
    Label30 = ui::label(this, QStringLiteral("Label30"), QString(), QPoint(rx, 38));
    Edit8 = left("Edit8", "商品货号：", 59);
    Edit13 = right("Edit13", "购买数量：", 59);
    Edit14 = left("Edit14", "单件备注：", 84);
    Edit30 = right("Edit30", "商品单价：", 84);
    ListBox2 = ui::listBox(this, QStringLiteral("ListBox2"), QRect(4, 109, kWidth - 8, 50));
    Edit15 = left("Edit15", "收件姓名：", 163);
    Edit16 = right("Edit16", "收件电话：", 163);
    Edit17 = ui::captionedEdit(this, QStringLiteral("Edit17"), QStringLiteral("收件地址："),
                               QRect(lx, 188, rx + rw - lx, h));
    Edit26 = left("Edit26", "运费：", 213);
    Edit29 = right("Edit29", "建单：", 213);
    Edit29->setReadOnly(true);
    ComboBox2 = combo("ComboBox2", "发货快递：", lx, lw, 238);
    Edit19 = right("Edit19", "运单编号：", 238);
    ComboBox1 = combo("ComboBox1", "备注：", lx, lw, 263);
    ComboBox8 = combo("ComboBox8", "经 手 人：", rx, rw, 263);
    Edit27 = left("Edit27", "买家昵称：", 288);
    Edit31 = right("Edit31", "总价：", 288);
    Edit2 = ui::edit(this, QStringLiteral("Edit2"), QRect(0, 0, 10, 10));
    Edit2->hide();

    const char *const names[] = {"Button2",  "Button10", "Button11", "Button14",
                                 "Button15", "Button12", "Button28", "Button32"};
    const char *const captions[] = {"新建/查询", "添 加",    "提交/修改", "复 位",
                                    "删除订单",  "刷新订单", "小 票",     "转为单据"};
    QPushButton **targets[] = {&Button2,  &Button10, &Button11, &Button14,
                               &Button15, &Button12, &Button28, &Button32};
    for (int i = 0; i < 8; ++i)
        *targets[i] = ui::button(this, QString::fromLatin1(names[i]), QString::fromUtf8(captions[i]),
                                 QRect(4 + i * 55, 314, 53, 26));

    ComboBox7 = ui::combo(this, QStringLiteral("ComboBox7"), QRect(4, 344, 150, 24));
    ComboBox7->addItem(QStringLiteral("选择打包内容"));
    Button17 = ui::button(this, QStringLiteral("Button17"), QStringLiteral("打 包"), QRect(158, 343, 54, 26));
    Button18 = ui::button(this, QStringLiteral("Button18"), QStringLiteral("解 包"), QRect(214, 343, 54, 26));
    Button19 = ui::button(this, QStringLiteral("Button19"), QStringLiteral("整 理"), QRect(270, 343, 54, 26));
    Button30 =
        ui::button(this, QStringLiteral("Button30"), QStringLiteral("导出CSV"), QRect(326, 343, 58, 26));
    Button29 =
        ui::button(this, QStringLiteral("Button29"), QStringLiteral("导出图"), QRect(386, 343, 54, 26));
}
