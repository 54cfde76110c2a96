#pragma once
// The product grid of the main window (StringGrid1) with the search field, the two search buttons and
// the category list: what it lists, how it draws, and what its keys, clicks and double-clicks ask for.
// It changes no shop data itself: it announces what the user wants and the main window connects that.

#include "platform/platform.h"
#include "shop/productsearch.h"

#include <QObject>
#include <QStringList>
#include <memory>

class QKeyEvent;
class QLineEdit;
class QFontMetrics;
class QListWidget;
class QPushButton;
class ProductTableModel;
class ShopModel;
class StringGrid;

class ProductGrid : public QObject {
    Q_OBJECT
public:
    ProductGrid(StringGrid *grid, QLineEdit *search, QPushButton *fullSearch, QPushButton *categorySearch,
                QListWidget *categories, ShopModel *shop, platform::Platform platform,
                QObject *parent = nullptr);
    ~ProductGrid() override;

    ProductTableModel *model() const { return m_model; }
    // A cell's text as drawn in width pixels: whole and centred when it fits, else shortened with "…"
    // and drawn from the left, a web address in the middle so that its host and its page both show.
    static QString shownText(const QFontMetrics &metrics, const QString &text, int column, int width);
    // Item numbers of the rows marked "√", in row order.
    QStringList markedItems() const;

    // What the other windows are doing, told by the main window.
    void setPageEditorOpen(bool open) { m_pageEditorOpen = open; }
    void setDocumentEditing(bool editing) { m_documentEditing = editing; }

    void ListBox1DblClick(bool ctrl);
    void Button1Click();  // full search
    void Button26Click(); // category search
    // Reads default/f_1.txt again (the colours of the remark column).
    void reloadRemarkColours();

    bool listView() const;
    // Rows of the grid's model; -1 when there is none.
    int selectedRow() const { return m_selectedRow; }
    int anchorRow() const { return m_anchor; }
    // The colour a cell is drawn on.
    QColor cellColour(int row, int column) const;

signals:
    void openPageEditorRequested(const QString &handover); // item + "|" + price + "|" + name
    void editProductRequested(const QString &itemNo);
    void listImportRequested(const QString &listLine);
    void addDocumentItemRequested(const QString &itemNo);
    void orderItemRequested(const QString &itemNo, const QString &price);
    void copyBarRequested(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill(const QList<qsizetype> &indices);
    void showNothing();
    int selectedCategory() const;
    QStringList categoryEntries() const;
    bool productRow(int row) const;
    QString text(int row, int column) const;
    bool hasDataFolder(const QString &itemNo) const;
    QString renderDescription(const QString &itemNo) const;
    void StringGrid1Click(int row, int column);
    void StringGrid1DblClick(int row, int column);
    bool StringGrid1KeyPress(QKeyEvent *event);

    StringGrid *m_grid;
    QLineEdit *m_search;
    QListWidget *m_categories;
    ShopModel *m_shop;
    platform::Platform m_platform;
    ProductTableModel *m_model;
    bool m_pageEditorOpen = false;
    bool m_documentEditing = false;
    int m_selectedRow = -1;
    int m_anchor = -1;
    bool m_ctrlAtMouse = false;
};
