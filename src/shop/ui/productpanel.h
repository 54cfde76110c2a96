#pragma once
// The product editor panel: add, change and delete one catalogue record.

#include <QFrame>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class ProductPanel : public QFrame {
    Q_OBJECT
public:
    explicit ProductPanel(QWidget *parent);

    QLabel *nameCaption;  // "名称(00)："
    QLineEdit *Edit3;     // name
    QLineEdit *Edit4;     // purchase price
    QLineEdit *Edit6;     // sale price
    QLineEdit *Edit5;     // web address
    QComboBox *ComboBox3; // category entry
    QComboBox *ComboBox5; // supplier
    QLineEdit *Edit25;    // creator account
    QComboBox *ComboBox4; // remark
    QLineEdit *Edit45;    // scan code
    QLabel *Label7;       // item number
    QLabel *Label6;       // stock
    QPushButton *Button5; // add
    QPushButton *Button4; // modify
    QPushButton *Button7; // delete
    QPushButton *Button6; // close
};
