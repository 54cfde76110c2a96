#pragma once
// The default settings editors of the editing-management window: the shared settings panel (Panel1:
// receipt printing, pricing rule, the four preset lists), the code library panel (Panel7) and the
// image address settings panel (Panel13). Each writes its default/ file at once.

#include "platform/platform.h"

#include <QFrame>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class ShapeWidget;
class ShopModel;

class SettingsPanel : public QFrame {
    Q_OBJECT
public:
    enum Item { Receipt, PriceRule, ProductRemarks, Couriers, OrderRemarks, Handlers };
    SettingsPanel(QWidget *parent, platform::Platform platform, ShopModel *shop, QString workspace);

    // Opens the editor of an item; the caller has checked that a printer is installed.
    void open(Item item);
    Item item() const { return m_item; }
    // Read by the receipt printing when it prints; never stored.
    bool merchantStubMode() const;

    void Button5Click(); // "OK": append a rule step
    void Button3Click(); // "确 定"
    void clearRule();    // double-click on the rule list

    QLabel *Label1, *Label2, *Label3;
    QLineEdit *Edit1;
    QPlainTextEdit *Memo1;
    QComboBox *ComboBox3; // printers
    QCheckBox *CheckBox1, *CheckBox2, *CheckBox3;
    QRadioButton *RadioButton1, *RadioButton2;
    QComboBox *ComboBox2; // operator
    QLineEdit *Edit2;     // number
    QPushButton *Button5, *Button3, *Button4;
    ShapeWidget *Shape4;
    QLineEdit *Edit18;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList memoLines() const;
    void save(const QString &path, const QStringList &lines);

    platform::Platform m_platform;
    ShopModel *m_shop;
    QString m_workspace;
    Item m_item = Receipt;
};

class CodeLibraryPanel : public QFrame {
    Q_OBJECT
public:
    CodeLibraryPanel(QWidget *parent, platform::Platform platform, QString workspace);
    void open();
    void ComboBox6Change();
    void markChosen(const QString &mark);
    void Button24Click(); // "保 存"

    QComboBox *ComboBox6; // type
    QComboBox *ComboBox7; // mark name, editable
    QPlainTextEdit *Memo4;
    QCheckBox *ckbox5; // "保留断行"
    QPushButton *Button24, *Button25;

private:
    QString file() const;
    platform::Platform m_platform;
    QString m_workspace;
    QStringList m_library;
};

class ImageSettingsPanel : public QFrame {
    Q_OBJECT
public:
    ImageSettingsPanel(QWidget *parent, platform::Platform platform, QString workspace);
    void open();
    void Button36Click(); // "确 定"

    QLineEdit *Edit15, *Edit16, *Edit17;
    QPushButton *Button35, *Button36, *Button37;

private:
    platform::Platform m_platform;
    QString m_workspace;
};
