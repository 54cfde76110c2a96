#pragma once
// The stock document area under the product grid: history list, the document grid, the total row
// (Panel8) and the command row (Panel7).

#include "shop/orders.h"
#include "shop/printjobs.h"
#include "shop/stockdocs.h"

#include <QFrame>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ShopModel;
class StringGrid;
struct ShopContext;
namespace stockdocs {
struct StoreAccess;
}

class DocumentPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 325;

    explicit DocumentPanel(QWidget *parent);

    // Places the inner controls for the panel's current size; gridWidth is the product grid's width
    // and nameColumnWidth the width of the name column.
    void arrange(int gridWidth, int nameColumnWidth);
    // Binds the commands to the shop model and services.
    void attach(const ShopContext &context);
    // The area is shown again ("库 存 管 理").
    void reopened();
    // From the product grid: adds this item to the document being edited.
    void addItem(const QString &itemNo);
    // The history items of the start-up's document index, below "历史单据".
    void setHistory(const QStringList &items);

    // The kind being edited: 0 none, 1 purchase, 2 sale. Lines are added only to 1 and 2.
    int kindEditing() const { return m_kind; }
    bool posted() const { return m_posted; }
    bool reversed() const { return m_reversed; }
    // The document rows between the header and the entry row.
    QList<stockdocs::Row> rows() const;
    // The total of the recompute walk on the rows as shown ("" when a row is incomplete).
    QString computedTotal() const;
    // The document as the print job takes it.
    printjobs::PrintableDocument printable() const;

    void newDocument(int kind); // "新建进货" / "新建销售"
    void Button35Click();       // add the item of Edit32
    void Button36Click();       // post
    void Button39Click();       // export
    void Button40Click();       // import
    void Button41Click();       // reversal
    void ComboBox6Change(int index);
    // Appends an order to the sale being edited ("转为单据" of the order panel).
    void convertOrder(const OrderFields &order);
    void recompute();

signals:
    // Whether a purchase or sale is being edited (lines may be added from the product grid).
    void editingChanged(bool editing);
    // "打印设置".
    void printSettingsRequested();
    // "关 闭": the area goes back to the seller circle.
    void closeClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QComboBox *ComboBox6;  // history list
    QPushButton *Button33; // new purchase
    QPushButton *Button34; // new sale
    StringGrid *StringGrid3;

    QFrame *Panel8;    // total row
    QLabel *Label33;   // amount caption
    QLineEdit *Edit33; // amount
    QLabel *Label34;   // remark caption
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

    void setRows(const QList<stockdocs::Row> &rows);
    void showHeaders(int kind);
    void setRed(bool red);
    void colourAmount();
    void setFieldsReadOnly(bool readOnly);
    bool purchaseHeader() const;
    void cellTyped(QChar key);
    void StringGrid3DblClick(int row, int column);
    stockdocs::StoreAccess access() const;
    const ShopContext &context() const;
    ShopModel &shop() const;
    void setKind(int kind);

    const ShopContext *m_context = nullptr;
    int m_kind = 0;
    bool m_posted = false;
    bool m_reversed = false;
};
