#pragma once
// The order panel on the right of the working view: the sync row on top (update and upload buttons,
// the status line over the progress bar), the fields of the open order, and the order commands.

#include "shop/orders.h"
#include "shop/taskprogress.h"

#include <QFrame>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class ShapeWidget;
class ShopModel;
class TextTableModel;
struct ShopContext;

class OrderPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 445;
    static constexpr int kHeight = 372;

    explicit OrderPanel(QWidget *parent);
    // Binds the commands to the shop model and services.
    void attach(const ShopContext *context);
    // The rows of the order list grid (StringGrid2 of the main window shows them).
    TextTableModel *orderRows() const { return m_orderRows; }
    // From the product grid: a product for the order line fields.
    void orderItem(const QString &itemNo, const QString &price);
    // The choices of the courier, order remark and handler boxes, from the workspace's defaults.
    void fillChoices(const QStringList &couriers, const QStringList &remarks, const QStringList &handlers);

    // Submit code: 0 idle, 3 new order, 4 existing order.
    int submitCode() const { return m_submitCode; }

    void Button2Click();             // new or look up
    void Button10Click();            // add line
    void Button11Click();            // submit
    void Button14Click(bool byUser); // reset; the keyboard reset asks nothing
    void Button15Click();            // delete
    void Button12Click();            // refresh the order list grid
    void Button32Click();            // into a sale document
    void Button28Click();            // receipt
    void StringGrid2Click(int row);  // open a listed order (grid row, the header is row 0)
    // The open order as the fields show it.
    OrderFields fields() const;
    QString computedTotal() const;
    bool totalDiffers() const;

    // The order desk's keys, wherever the focus is. Each acts as its button would: a disabled
    // button does nothing.
    void focusItemField(); // F1
    void printAndSubmit(); // F2
    void submitByKey();    // F3
    void typeQuantityDigit(int digit);
    void clearQuantity();
    void dropOrSubmitOpenOrder(); // Esc

    // The sync row: the status line and the bar over the red track, which other tasks borrow too.
    void showStatus(const QString &text);
    void showProgress(const TaskProgress &progress);
    // An empty bar; the track's tag counts the pending change lines.
    void resetProgress(int pendingLines);
    void setSyncEnabled(bool enabled);
    void setUploadEnabled(bool enabled);
    void setUpdateEnabled(bool enabled);

    // Pack and unpack: the chosen content (0 for none), and the row while a worker runs.
    void setPackChoices(const QStringList &choices);
    int packChoice() const;
    void setPackRunning(bool running);

signals:
    // A line's item number typed into the search field and searched.
    void searchRequested(const QString &text);
    // "转为单据": the order for the sale document being edited.
    void saleDocumentRequested(const OrderFields &order);
    void updateClicked();      // "更 新"
    void uploadClicked();      // "上 传"
    void packClicked();        // "打 包"
    void unpackClicked();      // "解 包"
    void packCancelClicked();  // "取消操作", shown while a pack or unpack runs
    void organiseClicked();    // "整 理"
    void csvExportClicked();   // "导出CSV"
    void imageExportClicked(); // "导出图"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setState(int code);
    void lineDoubleClicked(bool ctrl);
    void colourTotal();
    QString badNumber(std::initializer_list<QLineEdit *> edits) const;
    void selectFirst(QComboBox *box);
    // Lines typed into a new order that was never submitted.
    bool hasUnsubmittedLines() const;
    bool askSubmitFirst();
    const ShopContext &context() const;
    ShopModel &shop() const;
    void setComputedTotal();

    // Sync row.
    QPushButton *Button9; // "更 新"
    QPushButton *Button8; // "上 传"
    ShapeWidget *Shape1;  // red track
    ShapeWidget *Shape2;  // bar over the track
    QLabel *Label11;      // sync status line

    // Order fields.
    QLineEdit *Edit12;
    QLabel *Label30;
    QLineEdit *Edit8, *Edit13, *Edit14, *Edit30;
    QListWidget *ListBox2;
    QLineEdit *Edit15, *Edit16, *Edit17, *Edit26, *Edit29;
    QComboBox *ComboBox2; // courier
    QLineEdit *Edit19;
    QComboBox *ComboBox1; // order remark
    QComboBox *ComboBox8; // handler
    QLineEdit *Edit27, *Edit31;
    QLineEdit *Edit2; // order key, never shown

    QPushButton *Button2, *Button10, *Button11, *Button14, *Button15, *Button12, *Button28, *Button32;

    // Pack, unpack, organise and the two exports.
    QComboBox *ComboBox7;
    QPushButton *packCancelButton; // in the choice box's place while a worker runs
    QPushButton *Button17, *Button18, *Button19, *Button30, *Button29;

    const ShopContext *m_context = nullptr;
    TextTableModel *m_orderRows = nullptr;
    int m_submitCode = 0;
    // Digits collected by Ctrl+digit anywhere in the program; shown in the quantity field.
    QString m_quantityBuffer;
    bool m_ctrlAtLinePress = false;
    // Set once the seller types a total of their own: until then it follows the lines and freight.
    bool m_totalByHand = false;
};
