#pragma once
// The organise panel: product folders and stock lines that no longer belong to any product.

#include <QFrame>

class QListWidget;
class QPushButton;

class TidyPanel : public QFrame {
    Q_OBJECT
public:
    explicit TidyPanel(QWidget *parent);

    QListWidget *ListBox4;
    QPushButton *Button24; // delete the selected entry
    QPushButton *Button25; // hide
};
