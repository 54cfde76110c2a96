#include "shop/ui/documentpanel.h"

#include "shell/ui/controls.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

DocumentPanel::DocumentPanel(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel6"));
    setGeometry(0, 0, 529, kHeight);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    QFont small = font();
    small.setPointSize(9);
    setFont(small);

    ComboBox6 = ui::combo(this, QStringLiteral("ComboBox6"), QRect(2, 3, 399, 24));
    ComboBox6->addItem(QStringLiteral("历史单据"));
    ComboBox6->setCurrentIndex(0);
    Button33 =
        ui::button(this, QStringLiteral("Button33"), QStringLiteral("新建进货"), QRect(404, 2, 58, 26));
    Button34 =
        ui::button(this, QStringLiteral("Button34"), QStringLiteral("新建销售"), QRect(469, 2, 58, 26));

    StringGrid3 = new StringGrid(this, QStringLiteral("StringGrid3"), QRect(0, 30, 530, 225), 6, 2);
    const int widths[] = {68, 119, 67, 65, 64, 68};
    for (int c = 0; c < 6; ++c)
        StringGrid3->setColWidth(c, widths[c]);

    Panel8 = ui::panel(this, QStringLiteral("Panel8"), QRect(0, 255, 529, 35));
    amountCaption = ui::label(Panel8, QStringLiteral("Label33"), QStringLiteral("实收实付："), QPoint(4, 10));
    Edit33 = ui::edit(Panel8, QStringLiteral("Edit33"), QRect(70, 6, 90, 24));
    Edit33->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), Edit33));
    remarkCaption =
        ui::label(Panel8, QStringLiteral("Label34"), QStringLiteral("单据备注："), QPoint(166, 10));
    Edit34 = ui::edit(Panel8, QStringLiteral("Edit34"), QRect(230, 6, 297, 24));

    Panel7 = ui::panel(this, QStringLiteral("Panel7"), QRect(0, 290, 529, 35));
    ui::label(Panel7, QStringLiteral("Label32"), QStringLiteral("商品货号："), QPoint(4, 10));
    Edit32 = ui::edit(Panel7, QStringLiteral("Edit32"), QRect(66, 6, 64, 24));
    Button35 = ui::button(Panel7, QStringLiteral("Button35"), QStringLiteral("添 加"), QRect(134, 5, 48, 26));
    Button36 =
        ui::button(Panel7, QStringLiteral("Button36"), QStringLiteral("单据过账"), QRect(184, 5, 60, 26));
    Button39 = ui::button(Panel7, QStringLiteral("Button39"), QStringLiteral("导 出"), QRect(246, 5, 48, 26));
    Button40 = ui::button(Panel7, QStringLiteral("Button40"), QStringLiteral("导 入"), QRect(296, 5, 48, 26));
    Button41 =
        ui::button(Panel7, QStringLiteral("Button41"), QStringLiteral("红字反冲"), QRect(346, 5, 56, 26));
    Button37 =
        ui::button(Panel7, QStringLiteral("Button37"), QStringLiteral("打印设置"), QRect(404, 5, 58, 26));
    Button38 = ui::button(Panel7, QStringLiteral("Button38"), QStringLiteral("关 闭"), QRect(469, 5, 58, 26));
    hide();
}

void DocumentPanel::arrange(int gridWidth, int nameColumnWidth) {
    const int w = width(), h = height();
    Panel7->setGeometry(Panel7->x(), h - 35, w, Panel7->height());
    StringGrid3->setGeometry(StringGrid3->x(), StringGrid3->y(), gridWidth, h - 100);
    StringGrid3->setColWidth(1, nameColumnWidth);
    Button33->move(w - 125, Button33->y());
    Button34->move(w - 60, Button34->y());
    Button37->move(Button33->x(), Button37->y());
    Button38->move(Button34->x(), Button38->y());
    ComboBox6->resize(w - 130, ComboBox6->height());
    Panel8->setGeometry(Panel8->x(), h - 70, Panel7->width(), Panel8->height());
    Edit34->resize(Panel8->width() - 232, Edit34->height());
}
