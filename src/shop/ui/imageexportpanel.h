#pragma once
// The image-export panel: copies the exportable images of the marked products into temp/.

#include <QFrame>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class ImageExportPanel : public QFrame {
    Q_OBJECT
public:
    explicit ImageExportPanel(QWidget *parent);

    QComboBox *ComboBox9;
    QCheckBox *CheckBox3; // file-size rule
    QLineEdit *Edit35, *Edit36;
    QCheckBox *CheckBox4; // picture-size rule
    QLineEdit *Edit37, *Edit38, *Edit39, *Edit40;
    QPushButton *Button42; // run
    QPushButton *Button43; // hide
};
