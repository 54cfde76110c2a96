#include "shell/ui/sellercirclepanel.h"

#include "shared/ui/controls.h"
#include "shared/ui/stringgrid.h"
#include "shell/sellercircle.h"

#include <QComboBox>
#include <QPushButton>

SellerCirclePanel::SellerCirclePanel(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel10"));
    setGeometry(0, 0, 529, 325);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);

    Panel13 = ui::panel(this, QStringLiteral("Panel13"), QRect(0, 4, 316, 316));
    Panel13->setFrameShape(QFrame::NoFrame);
    StringGrid4 = new StringGrid(this, QStringLiteral("StringGrid4"), QRect(313, 0, 216, 266), 2, 11);
    StringGrid4->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid4->setColWidth(1, 45);

    ComboBox10 = ui::combo(this, QStringLiteral("ComboBox10"), QRect(320, 9, 160, 24));
    ComboBox10->addItems(circle::categoryNames());
    ComboBox10->setCurrentIndex(0);
    ComboBox10->hide();

    Label48 = new ClickLabel(this, QStringLiteral("Label48"),
                             QStringLiteral("我的卖家圈：展示 0 次 点击 0 次"), QPoint(318, 272));
    Button46 =
        ui::button(this, QStringLiteral("Button46"), QStringLiteral("免费推广"), QRect(0, 292, 80, 28));
    Button45 =
        ui::button(this, QStringLiteral("Button45"), QStringLiteral("登陆管理"), QRect(0, 292, 80, 28));
    setHeader(0);
    arrange();
}

void SellerCirclePanel::followCategory(int category) {
    ComboBox10->setCurrentIndex(category);
    setHeader(category);
}

void SellerCirclePanel::setHeader(int category, bool focused) {
    const QStringList names = circle::categoryNames();
    const QString name = category >= 0 && category < names.size() ? names[category] : names[0];
    StringGrid4->setCell(
        0, 0,
        QStringLiteral("当前关注：") + name +
            (focused ? QStringLiteral("（双击访问 按回车键举报）") : QStringLiteral("（按空格键修改）")));
    StringGrid4->setCell(1, 0, QStringLiteral("价格"));
}

// At the initial width of 529 the grid gets 529 - 313 = 216 pixels and its first column 216 - 49 =
// 167, which leaves 4 beside the 45-pixel second column. Button46 lands at x = 447 and Button45 at
// 364, a 3-pixel gap that holds only while both buttons are equally wide.
void SellerCirclePanel::arrange() {
    const int w = width();
    StringGrid4->resize(w - 313, StringGrid4->height());
    StringGrid4->setColWidth(0, StringGrid4->width() - 49);
    Button46->move(w - Button46->width() - 2, Button46->y());
    Button45->move(w - 2 * Button46->width() - 5, Button45->y());
}
