#include "shop/ui/appkeys.h"

#include "platform/ui/browserview.h"
#include "shop/ui/orderpanel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

AppKeyFilter::AppKeyFilter(OrderPanel *orders, platform::Platform platform,
                           std::function<bool()> editManagerShown, QObject *parent)
    : QObject(parent), m_orders(orders), m_platform(platform.withDefaults()),
      m_editManagerShown(std::move(editManagerShown)) {
    qApp->installEventFilter(this);
}

// The right button inside the page editor's or the editing management's browser does nothing (no
// context menu of the page).
static bool inEditorBrowser(QObject *target) {
    for (QObject *o = target; o; o = o->parent())
        if (auto *view = qobject_cast<platform::BrowserView *>(o)) {
            const QString window = view->window()->objectName();
            return window == QLatin1String("Form2") || window == QLatin1String("Form4");
        }
    return false;
}

bool AppKeyFilter::eventFilter(QObject *watched, QEvent *event) {
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::ContextMenu) &&
        (event->type() == QEvent::ContextMenu ||
         static_cast<QMouseEvent *>(event)->button() == Qt::RightButton))
        return inEditorBrowser(watched);
    if (event->type() != QEvent::KeyPress)
        return false;
    // A message box, file chooser or open drop-down keeps its own keys (Esc closes it).
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    return handleKey(static_cast<QKeyEvent *>(event));
}

bool AppKeyFilter::editManagerHidden() const {
    return !m_editManagerShown || !m_editManagerShown();
}

bool AppKeyFilter::handleKey(const QKeyEvent *event) {
    OrderPanel *orders = m_orders;
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (key == Qt::Key_F1 && editManagerHidden()) {
        orders->Edit8->clear();
        orders->Edit8->setFocus();
        return true;
    }
    if (key == Qt::Key_F2 && editManagerHidden()) {
        orders->Button28->click();
        orders->Button11->click();
        return true;
    }
    if (key == Qt::Key_F3) {
        orders->Button11->click();
        return true;
    }
    if (ctrl && key == Qt::Key_Backspace && editManagerHidden()) {
        orders->quantityBuffer.clear();
        orders->Edit13->setText(orders->quantityBuffer);
        return true;
    }
    if (ctrl && key >= Qt::Key_0 && key <= Qt::Key_9 && editManagerHidden()) {
        orders->quantityBuffer += QChar(u'0' + (key - Qt::Key_0));
        orders->Edit13->setText(orders->quantityBuffer);
        return true;
    }
    if (key == Qt::Key_Escape) {
        escape();
        return true;
    }
    return false;
}

void AppKeyFilter::escape() {
    OrderPanel *orders = m_orders;
    const auto &dialogs = m_platform.dialogs;
    if (!orders->Button15->isEnabled() && orders->ListBox2->count() > 0 && dialogs &&
        dialogs->confirm(orders->window(),
                         QStringLiteral("当前有未提交的订单，复位前是否先提交当前订单？"))) {
        orders->Button11->click();
        orders->Button2->click();
        return;
    }
    orders->Button14Click(false);
    orders->Button2->click();
}
