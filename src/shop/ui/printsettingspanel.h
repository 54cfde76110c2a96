#pragma once
// The print-settings panel of the document area.

#include <QFrame>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class ClickLabel;
class ShapeWidget;

class PrintSettingsPanel : public QFrame {
    Q_OBJECT
public:
    explicit PrintSettingsPanel(QWidget *parent);

    QComboBox *ComboBox12; // printer
    QCheckBox *CheckBox6;  // print the current document
    QCheckBox *CheckBox7;  // print the stock list
    QComboBox *ComboBox13; // category filter
    QCheckBox *CheckBox8, *CheckBox9;
    QComboBox *ComboBox14; // rows
    QCheckBox *CheckBox10, *CheckBox11;
    QComboBox *ComboBox15; // margin
    QCheckBox *CheckBox12; // purchase price in the stock list
    ClickLabel *Label54;   // fill colour swatch
    ShapeWidget *Shape4;   // line colour swatch
    ClickLabel *Label55;
    QPushButton *Button49; // print
    QPushButton *Button50; // hide
};
