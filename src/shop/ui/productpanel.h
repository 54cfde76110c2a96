#pragma once
// The product editor panel: add, change and delete one catalogue record.

#include "shop/productedit.h"

#include <QFrame>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct ShopContext;

class ProductPanel : public QFrame {
    Q_OBJECT
public:
    enum class Mode { Closed, Adding, Editing };

    explicit ProductPanel(QWidget *parent);
    // The shop model and services; the panel does nothing before it has them.
    void attach(const ShopContext &context) { m_context = &context; }

    // "添 加 商 品" of the main window, for the category entry selected there.
    void Button3Click(const QString &entry);
    // The product with this item number, as the catalogue holds it. Returns false (panel unchanged)
    // when it is not in the catalogue.
    bool openForEditing(const QString &itemNo);
    // A line of the packed product list whose item is not in the catalogue, added under the first
    // category entry.
    void takeOverFromList(const QString &listLine, const QString &firstEntry);

    void Button5Click(); // add
    void Button4Click(); // modify
    void Button7Click(); // delete
    void Button6Click(); // close
    // "导入商品": a spreadsheet file into the catalogue, through the import dialog.
    void importClick();
    // "导出商品": the whole catalogue with its stock as a CSV file.
    void exportClick();

    // A category entry for the category box; the first goes before all others.
    void addCategory(const QString &entry, bool first = false);
    // The remark choices, the first selected.
    void setRemarkChoices(const QStringList &choices);
    // Clipboard text from the hot keys, into the name or the web address field.
    void pasteName(const QString &text);
    void pasteAddress(const QString &text);

    // The panel's right edge stays left of this (the order form), as far as the window allows.
    void setRightLimit(int x) { m_rightLimit = x; }

    Mode mode() const { return m_mode; }
    bool listImport() const { return m_listImport; }

signals:
    void closed();
    // An import wrote products.
    void imported(int count);

private:
    void Edit3Change();
    void Edit4Change();
    void ComboBox3Change();
    void Edit45Enter();
    void enterInField();
    void fillSupplierChoices();
    void centre();
    void clearEntry();
    ProductInput input() const;
    bool ready() const;

    QLabel *Label5;       // "名称(00)："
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
    QPushButton *importButton;
    QPushButton *exportButton;

    const ShopContext *m_context = nullptr;
    Mode m_mode = Mode::Closed;
    bool m_listImport = false;
    int m_rightLimit = -1;
};
