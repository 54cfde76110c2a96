/*
 * Catches application-wide events before the widgets get them and turns certain keys into calls on
 * the order panel. Right-button events are settled first; key presses go on to handleKey() unless
 * a modal window or popup is open. Returning true swallows the event, false lets it travel on.
 */
#include "shop/ui/appkeys.h"

#include "platform/ui/browserview.h"
#include "shop/ui/orderpanel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

AppKeyFilter::AppKeyFilter(OrderPanel *orders, std::function<bool()> editManagerShown, QObject *parent)
    : QObject(parent), m_orders(orders), m_editManagerShown(std::move(editManagerShown)) {
    qApp->installEventFilter(this);
}

// The right button inside the page editor's or the editing management's browser does nothing (no
// context menu of the page).
static bool inEditorBrowser(QObject *target) {
    // Climbs from the target to the nearest browser view, since the event may arrive at a child
    // widget inside it.
    for (QObject *o = target; o; o = o->parent())
        if (auto *view = qobject_cast<platform::BrowserView *>(o)) {
            const QString window = view->window()->objectName();
            return window == QLatin1String("Form2") || window == QLatin1String("Form4");
        }
    return false;
}

bool AppKeyFilter::eventFilter(QObject *watched, QEvent *event) {
    // The button is read only after the context-menu test has failed, so the cast meets mouse
    // events alone.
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

// Without a callback the editing management counts as hidden, and the keys work.
bool AppKeyFilter::editManagerHidden() const {
    return !m_editManagerShown || !m_editManagerShown();
}

// F3 and Esc act even while the editing management is shown; the others then return false and
// reach the focused control.
bool AppKeyFilter::handleKey(const QKeyEvent *event) {
    OrderPanel *orders = m_orders;
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (key == Qt::Key_F1 && editManagerHidden()) {
        orders->focusItemField();
        return true;
    }
    if (key == Qt::Key_F2 && editManagerHidden()) {
        orders->printAndSubmit();
        return true;
    }
    if (key == Qt::Key_F3) {
        orders->submitByKey();
        return true;
    }
    if (ctrl && key == Qt::Key_Backspace && editManagerHidden()) {
        orders->clearQuantity();
        return true;
    }
    // The key codes of the digits are consecutive, so Ctrl+7 passes 7.
    if (ctrl && key >= Qt::Key_0 && key <= Qt::Key_9 && editManagerHidden()) {
        orders->typeQuantityDigit(key - Qt::Key_0);
        return true;
    }
    if (key == Qt::Key_Escape) {
        orders->dropOrSubmitOpenOrder();
        return true;
    }
    return false;
}
