#pragma once
// The product grid of the main window (StringGrid1) with the search field, the two search buttons and
// the category list: what it lists, how it draws, and what its keys, clicks and double-clicks do.

#include "shop/productsearch.h"
#include "shop/remarks.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class QKeyEvent;
class QLineEdit;
class QListWidget;
class QPushButton;
class ProductPanel;
class StringGrid;
struct ShopContext;

class ProductGrid : public QObject {
    Q_OBJECT
public:
    ProductGrid(StringGrid *grid, QLineEdit *search, QPushButton *fullSearch, QPushButton *categorySearch,
                QListWidget *categories, ProductPanel *panel, QObject *parent = nullptr);
    ~ProductGrid() override;
    void setContext(const ShopContext *context);

    // Hand-overs to the other windows; unset ones do nothing.
    std::function<bool()> pageEditorOpen;
    std::function<void(const QString &handover)> openPageEditor; // item + "|" + price + "|" + name
    std::function<bool()> documentEditing;
    std::function<void(const QString &itemNo)> addDocumentItem;
    std::function<void(const QString &itemNo, const QString &price)> orderItem;
    std::function<void(int row)> showCopyBar;
    std::function<QString(const QString &itemNo)> renderDescription;

    void ListBox1DblClick(bool ctrl);
    void Button1Click();  // full search
    void Button26Click(); // category search
    // After a modify: the first row of this item shows the new values.
    void updateProductRow(const QString &itemNo, const QString &name, const QString &salePrice,
                          const QString &webAddress, const QString &stock, const QString &remark);
    // Reads default/f_1.txt again (the colours of the remark column).
    void reloadRemarkColours();

    bool listView() const { return m_listView; }
    int selectedRow() const { return m_selectedRow; }
    int anchorRow() const { return m_anchor; }
    // The colour a cell is drawn on.
    QColor cellColour(int column, int row) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reset();
    void addRow(const QString &record, bool withCategory);
    void finish();
    void fill(const QList<qsizetype> &indices);
    int selectedCategory() const;
    bool productRow(int row) const;
    bool hasDataFolder(const QString &itemNo) const;
    bool inCatalogue(const QString &itemNo) const;
    void StringGrid1Click(int row, int column);
    void StringGrid1DblClick(int row, int column);
    bool StringGrid1KeyPress(QKeyEvent *event);

    StringGrid *m_grid;
    QLineEdit *m_search;
    QListWidget *m_categories;
    ProductPanel *m_panel;
    const ShopContext *m_context = nullptr;
    std::unique_ptr<ProductSearch> m_finder;
    RemarkColours m_colours;
    QStringList m_listLines; // the packed product list while it is shown
    bool m_listView = false;
    int m_selectedRow = -1;
    int m_anchor = -1;
    int m_rows = 0; // product rows filled so far
    bool m_ctrlAtMouse = false;
};
