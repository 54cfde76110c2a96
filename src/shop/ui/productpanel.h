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
    // The main window's lists and session; the panel does nothing before it has them.
    void setContext(const ShopContext *context) { m_context = context; }

    // "添 加 商 品" of the main window.
    void Button3Click();
    // From the product grid: a catalogue row (item, name, price, web address, stock, remark, number).
    // Returns false (panel unchanged) when the product is no longer in the catalogue.
    bool openForEditing(const QStringList &row);
    // From the product grid: a line of the packed product list whose item is not in the catalogue.
    void takeOverFromList(const QString &listLine);

    void Button5Click(); // add
    void Button4Click(); // modify
    void Button7Click(); // delete
    void Button6Click(); // close

    Mode mode() const { return m_mode; }
    bool listImport() const { return m_listImport; }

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

signals:
    // A modify went through: the grid updates the product's row (name, price, web address, stock, remark).
    void productModified(const QString &itemNo, const QString &name, const QString &salePrice,
                         const QString &webAddress, const QString &stock, const QString &remark);
    void closed();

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

    const ShopContext *m_context = nullptr;
    Mode m_mode = Mode::Closed;
    bool m_listImport = false;
};
