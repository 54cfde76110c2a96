#pragma once
// The supplier directory panel.

#include <QFrame>

class QLineEdit;
class QListWidget;
class QPushButton;

class SupplierPanel : public QFrame {
    Q_OBJECT
public:
    explicit SupplierPanel(QWidget *parent);

    QListWidget *ListBox3;
    QLineEdit *Edit24; // supplier id, hidden
    QLineEdit *Edit28; // creator account, hidden
    QLineEdit *Edit7, *Edit10, *Edit11, *Edit21, *Edit22, *Edit23;
    QPushButton *Button21; // save ("增 加" / "修 改")
    QPushButton *Button23; // delete
    QPushButton *Button22; // cancel
};
