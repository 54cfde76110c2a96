#pragma once
// The image-export panel: which of the marked products' images go into temp/, by file and picture size.

#include "shop/exports.h"

#include <QFrame>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class ImageExportPanel : public QFrame {
    Q_OBJECT
public:
    explicit ImageExportPanel(QWidget *parent);

    struct Request {
        exports::Mode mode = exports::Mode::All;
        exports::Rules rules;
    };
    // What the form asks for; nothing when a filtering mode has no ticked rule, or a ticked rule
    // misses a bound.
    std::optional<Request> request() const;
    // Centred over its window, on top.
    void open();

signals:
    void exportClicked(); // "执行导出"

private:
    QComboBox *ComboBox9;
    QCheckBox *CheckBox3; // file-size rule
    QLineEdit *Edit35, *Edit36;
    QCheckBox *CheckBox4; // picture-size rule
    QLineEdit *Edit37, *Edit38, *Edit39, *Edit40;
    QPushButton *Button42; // run
    QPushButton *Button43; // hide
};
