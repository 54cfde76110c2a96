#pragma once
// The stock document area under the product grid: history list, the document grid, the total row
// (Panel8) and the command row (Panel7).

#include <QFrame>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class StringGrid;

class DocumentPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 325;

    explicit DocumentPanel(QWidget *parent);

    // Places the inner controls for the panel's current size; gridWidth is the product grid's width
    // and nameColumnWidth the width of the name column.
    void arrange(int gridWidth, int nameColumnWidth);

    QComboBox *ComboBox6;  // history list
    QPushButton *Button33; // new purchase
    QPushButton *Button34; // new sale
    StringGrid *StringGrid3;

    QFrame *Panel8; // total row
    QLabel *amountCaption;
    QLineEdit *Edit33; // amount
    QLabel *remarkCaption;
    QLineEdit *Edit34; // remark

    QFrame *Panel7;        // command row
    QLineEdit *Edit32;     // item number
    QPushButton *Button35; // add line
    QPushButton *Button36; // post
    QPushButton *Button39; // export
    QPushButton *Button40; // import
    QPushButton *Button41; // reversal
    QPushButton *Button37; // print settings
    QPushButton *Button38; // close
};
