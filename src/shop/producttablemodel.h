#pragma once
// What the product grid shows: one row per listed product (kept by item number, so a row always shows
// the product it names, whatever is added or removed meanwhile) or per line of the packed product list,
// then the summary row with the number of product rows. Texts, stock and colours are read from the shop
// model when a cell is drawn; nothing is copied per cell. A listing first holds the product indices it
// was given (and the list they index, shared), and names its rows by item number, in one block, only
// when products are added, deleted or replaced. An edit refreshes the rows it touches, never all.

#include "shop/remarks.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <vector>

class ShopModel;

class ProductTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ItemColumn, NameColumn, PriceColumn, WebColumn, StockColumn, RemarkColumn, NumberColumn };
    static constexpr int kColumns = 7;
    static const QColor kSelected; // the selected row and catalogue items of the list view

    explicit ProductTableModel(const ShopModel *shop, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Lists the products at these indices of the product list (one reset).
    void showProducts(const QList<qsizetype> &indices);
    // Lists the lines of the packed product list.
    void showListLines(const QStringList &lines);
    // Only the summary row.
    void clear();

    bool listView() const { return m_listView; }
    int productRows() const {
        return int(m_listView ? m_lines.size() : m_named ? qsizetype(m_items.size()) : m_indices.size());
    }
    bool isProductRow(int row) const { return row >= 0 && row < productRows(); }
    QString itemAt(int row) const;
    QString listLineAt(int row) const { return m_lines.value(row); }
    QString text(int row, int column) const;
    bool inCatalogue(const QString &itemNo) const;

    bool marked(int row) const { return row >= 0 && row < m_marks.size() && m_marks.at(row); }
    void setMarked(int row, bool marked);

    void setRemarkColours(const RemarkColours &colours);

private:
    // An item number is at most eight characters (see Catalogue::itemNoOf).
    struct Item {
        char16_t text[8];
        quint8 size;
        QStringView view() const { return {text, size}; }
    };
    QStringList rowCells(int row) const;
    void refreshAll();
    void refreshRows(int first, int last, int firstColumn = 0, int lastColumn = kColumns - 1);
    void refreshItem(qsizetype productIndex);
    void dropMissing();
    void nameRows();
    void refreshIndex(qsizetype productIndex);

    const ShopModel *m_shop;
    bool m_listView = false;
    // Product view: until named, rows are positions in m_listed, which positions in the shop's list
    // still equal (no product was added or deleted since); then item numbers.
    bool m_named = false;
    QList<qsizetype> m_indices;
    QStringList m_listed;
    std::vector<Item> m_items;
    QStringList m_lines; // list view: packed list lines
    QList<bool> m_marks;
    RemarkColours m_colours;
};
