#pragma once
// The supplier directory panel.

#include <QFrame>

class QLineEdit;
class QListWidget;
class QPushButton;
struct ShopContext;

class SupplierPanel : public QFrame {
    Q_OBJECT
public:
    explicit SupplierPanel(QWidget *parent);
    void attach(const ShopContext &context) { m_context = &context; }

    // "商 家 目 录" of the main window.
    void Button20Click();
    void Button21Click(); // save
    void Button23Click(); // delete
    void Button22Click(); // cancel
    // Fills the selection list from the supplier list (also after the shop data is reloaded).
    void rebuildSelection();
    bool adding() const { return m_adding; }

private:
    void ListBox3Click();
    void setAdding(bool adding);
    void clearFields();

    QListWidget *ListBox3;
    QLineEdit *Edit24; // supplier id, hidden
    QLineEdit *Edit28; // creator account, hidden
    QLineEdit *Edit7, *Edit10, *Edit11, *Edit21, *Edit22, *Edit23;
    QPushButton *Button21; // save ("增 加" / "修 改")
    QPushButton *Button23; // delete
    QPushButton *Button22; // cancel

    const ShopContext *m_context = nullptr;
    bool m_adding = true;
};
