#include "templates/ui/editmanagerpanels.h"

#include "shared/ui/controls.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace {
void framed(QFrame *panel, const QString &name, const QSize &size) {
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAutoFillBackground(true);
    panel->resize(size);
    panel->hide();
}
} // namespace

void placeDialog(QWidget *panel) {
    const QWidget *p = panel->parentWidget();
    if (!p)
        return;
    panel->move((p->width() - panel->width()) / 2, qMax(0, (p->height() - panel->height()) / 2 - 100));
    panel->raise();
}

NamePanel::NamePanel(QWidget *parent) : QFrame(parent) {
    framed(this, QStringLiteral("Panel4"), QSize(420, 110));
    Label8 = ui::label(this, QStringLiteral("Label8"), QStringLiteral("模版名："), QPoint(16, 22));
    Edit7 = ui::edit(this, QStringLiteral("Edit7"), QRect(90, 18, 220, 24));
    Button10 = ui::button(this, QStringLiteral("Button10"), QStringLiteral("浏 览"), QRect(320, 17, 80, 26));
    CheckBox4 = ui::check(this, QStringLiteral("CheckBox4"), QStringLiteral("已载入"), QRect(16, 66, 90, 22));
    CheckBox4->setEnabled(false);
    Button15 = ui::button(this, QStringLiteral("Button15"), QStringLiteral("确 定"), QRect(230, 64, 80, 26));
    Button16 = ui::button(this, QStringLiteral("Button16"), QStringLiteral("取 消"), QRect(320, 64, 80, 26));
}

ImageAddressPanel::ImageAddressPanel(QWidget *parent) : QFrame(parent) {
    framed(this, QStringLiteral("Panel6"), QSize(520, 120));
    Edit9 = ui::captionedEdit(this, QStringLiteral("Edit9"), QStringLiteral("图片地址："),
                              QRect(100, 16, 400, 24));
    Edit10 = ui::captionedEdit(this, QStringLiteral("Edit10"), QStringLiteral("图片名称："),
                               QRect(100, 48, 400, 24));
    Edit10->setReadOnly(true);
    Button20 = ui::button(this, QStringLiteral("Button20"), QStringLiteral("确 定"), QRect(330, 82, 80, 26));
    Button21 = ui::button(this, QStringLiteral("Button21"), QStringLiteral("取 消"), QRect(420, 82, 80, 26));
    Edit9->installEventFilter(this);
}

bool ImageAddressPanel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Edit9 && event->type() == QEvent::MouseButtonDblClick) {
        Edit9->selectAll();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

FindPanel::FindPanel(QWidget *parent) : QFrame(parent) {
    framed(this, QStringLiteral("Panel9"), QSize(400, 120));
    Edit11 =
        ui::captionedEdit(this, QStringLiteral("Edit11"), QStringLiteral("查 找："), QRect(80, 14, 300, 24));
    Edit12 =
        ui::captionedEdit(this, QStringLiteral("Edit12"), QStringLiteral("替 换："), QRect(80, 46, 300, 24));
    Button27 =
        ui::button(this, QStringLiteral("Button27"), QStringLiteral("全部替换"), QRect(20, 82, 80, 26));
    Button28 = ui::button(this, QStringLiteral("Button28"), QStringLiteral("查 找"), QRect(110, 82, 80, 26));
    Button30 = ui::button(this, QStringLiteral("Button30"), QStringLiteral("替 换"), QRect(200, 82, 80, 26));
    Button29 = ui::button(this, QStringLiteral("Button29"), QStringLiteral("关 闭"), QRect(290, 82, 80, 26));
    for (QLabel *l : findChildren<QLabel *>())
        l->installEventFilter(this);
}

void FindPanel::mousePressEvent(QMouseEvent *event) {
    m_grab = event->position().toPoint();
}

void FindPanel::mouseMoveEvent(QMouseEvent *event) {
    if (event->buttons() & Qt::LeftButton)
        move(mapToParent(event->position().toPoint() - m_grab));
}

bool FindPanel::eventFilter(QObject *watched, QEvent *event) {
    if (qobject_cast<QLabel *>(watched) &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        auto *me = static_cast<QMouseEvent *>(event);
        const QPoint at = static_cast<QWidget *>(watched)->mapToParent(me->position().toPoint());
        if (event->type() == QEvent::MouseButtonPress)
            m_grab = at;
        else if (me->buttons() & Qt::LeftButton)
            move(mapToParent(at - m_grab));
        return false;
    }
    return QFrame::eventFilter(watched, event);
}
