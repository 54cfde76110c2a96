#pragma once
// "导入商品": a spreadsheet's first rows, which column holds which product field (guessed from the
// titles, changeable), the category for rows that name none; checks every row, lists the refused ones
// and writes the rest once the seller confirms.

#include "shop/productimport.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
struct ShopContext;

class ImportDialog : public QDialog {
    Q_OBJECT
public:
    ImportDialog(QWidget *parent, const ShopContext *context, ImportTable table, const QString &fileName);

    // The column chosen for a field, -1 for none.
    int columnOf(ImportField field) const;
    void setColumn(ImportField field, int column);

    // "导 入": checks the rows, then writes them after the confirmation. Returns when done.
    void startImport();
    bool running() const { return m_running; }

    QComboBox *categoryBox() const { return m_category; }
    QCheckBox *updateBox() const { return m_update; }
    QLineEdit *defaultPurchase() const { return m_defaultPurchase; }
    QLineEdit *defaultAddress() const { return m_defaultAddress; }
    QLabel *status() const { return m_status; }
    QPlainTextEdit *refusals() const { return m_refusals; }
    QProgressBar *progress() const { return m_progress; }
    QPushButton *startButton() const { return m_start; }
    QPushButton *cancelButton() const { return m_cancel; }

    // While rows are checked or pages written, closing the dialog only asks the check to stop: the
    // work under way still uses the dialog.
    void reject() override;

signals:
    // Products were written; the grid may list them.
    void imported(int count);

private:
    ImportOptions options() const;
    void cancelClick();
    void showRefusals(const ImportPlan &plan);

    const ShopContext *m_context;
    ImportTable m_table;
    QList<QComboBox *> m_columns; // one per field, ImportField order, Ignore left out
    QComboBox *m_category;
    QCheckBox *m_update;
    QLineEdit *m_defaultPurchase;
    QLineEdit *m_defaultAddress;
    QTableView *m_preview;
    QLabel *m_status;
    QPlainTextEdit *m_refusals;
    QProgressBar *m_progress;
    QPushButton *m_start;
    QPushButton *m_cancel;
    bool m_running = false;
    bool m_cancelAsked = false;
};
