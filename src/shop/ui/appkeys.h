#pragma once
// The program-wide keys of the order desk: F1 to the item field, F2 receipt and submit, F3 submit,
// Ctrl+digits and Ctrl+Backspace for the quantity, Esc to drop or submit the open order. One filter on
// the application sees every key before the focused control does, in whichever window it is.

#include <QObject>
#include <functional>

class QKeyEvent;
class OrderPanel;

class AppKeyFilter : public QObject {
    Q_OBJECT
public:
    // Installs itself on the application; it goes with its parent (the main window).
    AppKeyFilter(OrderPanel *orders, std::function<bool()> editManagerShown, QObject *parent);

    // Acts on one key press; true when the key was taken.
    bool handleKey(const QKeyEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool editManagerHidden() const;

    OrderPanel *m_orders;
    std::function<bool()> m_editManagerShown;
};
