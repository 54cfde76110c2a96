/*
 * Serves the product grid from one of two sources: catalogue products or lines of the packed list.
 * A product listing starts as positions into a shared copy of the shop's list and switches to item
 * numbers once products are inserted, removed or replaced. The shop's signals drive this, and
 * their handlers name the rows first because the steps after that read the item numbers. Cell text
 * is built from the shop's current records on request, so an edit needs only a dataChanged for the
 * rows concerned.
 */
#include "shop/producttablemodel.h"

#include "shop/catalogue.h"
#include "shop/productsearch.h"
#include "shop/shopmodel.h"

const QColor ProductTableModel::kSelected = QColor(Qt::yellow);

ProductTableModel::ProductTableModel(const ShopModel *shop, QObject *parent)
    : QAbstractTableModel(parent), m_shop(shop) {
    // The rows name products by item number, so an edit touches only the rows naming its product.
    connect(shop, &ShopModel::productChanged, this, &ProductTableModel::refreshIndex);
    // Naming comes first because the insertion may have shifted the positions, and refreshItem
    // compares item numbers. In the list view nameRows does nothing, and refreshItem lets lines
    // naming the new product change colour.
    connect(shop, &ShopModel::productInserted, this, [this](qsizetype i) {
        nameRows();
        refreshItem(i);
    });
    // With no product rows the last row is -1, which refreshRows ignores.
    connect(shop, &ShopModel::stockChanged, this,
            [this] { refreshRows(0, productRows() - 1, StockColumn, StockColumn); });
    connect(shop, &ShopModel::productRemoved, this, [this] {
        nameRows();
        dropMissing();
    });
    connect(shop, &ShopModel::productsReset, this, [this] {
        nameRows();
        dropMissing();
        refreshAll();
    });
}

int ProductTableModel::rowCount(const QModelIndex &parent) const {
    // The extra row is the summary. A valid parent gets 0 because table cells have no children.
    return parent.isValid() ? 0 : productRows() + 1;
}

int ProductTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant ProductTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char16_t *const captions[kColumns] = {u"货号", u"商品名称", u"价格", u"网址",
                                                       u"库存", u"备注",     u"序号"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumns)
        return QString::fromUtf16(captions[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QString ProductTableModel::itemAt(int row) const {
    if (!isProductRow(row))
        return {};
    // A list line carries its own item number. A product row takes it from m_items once named, and
    // before that from the record it was listed for.
    if (m_listView)
        return parseProduct(m_lines.at(row), false).itemNo;
    return m_named ? m_items[size_t(row)].view().toString()
                   : Catalogue::itemNoOf(m_listed.at(m_indices.at(row)));
}

bool ProductTableModel::inCatalogue(const QString &itemNo) const {
    return m_shop->productIndex(itemNo) >= 0;
}

QStringList ProductTableModel::rowCells(int row) const {
    if (!isProductRow(row)) {
        QStringList summary(kColumns);
        summary[NameColumn] = QString::number(productRows());
        return summary;
    }
    if (m_listView) {
        const QString &line = m_lines.at(row);
        return gridRow(line, m_shop->stockOf(parseProduct(line, false).itemNo), row + 1, false);
    }
    const QString itemNo = itemAt(row);
    // An unnamed row uses its position directly and saves the lookup. A named row, or a position
    // past the end of the shop's list, is looked up by item number, which gives a negative index
    // when the product is gone.
    const qsizetype at = m_named || m_indices.at(row) >= m_shop->products().size()
                             ? m_shop->productIndex(itemNo)
                             : m_indices.at(row);
    // A product no longer found still gets a full-width row, with just its item number and row
    // number filled in.
    QStringList cells = at >= 0 ? gridRow(m_shop->products().at(at), m_shop->stockOf(itemNo), row + 1)
                                : QStringList{itemNo, {}, {}, {}, {}, {}, QString::number(row + 1)};
    if (marked(row))
        cells[NumberColumn] += QStringLiteral("√");
    return cells;
}

QString ProductTableModel::text(int row, int column) const {
    return rowCells(row).value(column);
}

QVariant ProductTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        // Colours that win over the selected row's yellow.
        if (index.column() == ItemColumn && m_listView)
            return inCatalogue(itemAt(index.row())) ? kSelected : QColor(Qt::white);
        if (index.column() == RemarkColumn)
            if (const auto colour = m_colours.colourFor(text(index.row(), RemarkColumn)))
                return *colour;
        return {};
    default:
        return {};
    }
}

void ProductTableModel::showProducts(const QList<qsizetype> &indices) {
    beginResetModel();
    m_listView = false;
    m_lines.clear();
    m_named = false;
    m_items.clear();
    m_indices = indices;
    // The copy shares its data with the shop's list until one of them changes. After that it still
    // holds the records the indices were made for, which is what nameRows relies on.
    m_listed = m_shop->products();
    // One mark for each row, in row order; dropMissing removes marks together with items to keep
    // it so.
    m_marks = QList<bool>(indices.size(), false);
    endResetModel();
}

void ProductTableModel::showListLines(const QStringList &lines) {
    beginResetModel();
    m_listView = true;
    // Set although m_items is empty, so that nameRows leaves this view alone. Rows are counted and
    // read from m_lines while m_listView is true.
    m_named = true;
    m_indices.clear();
    m_listed.clear();
    m_items.clear();
    m_lines = lines;
    m_marks.clear();
    endResetModel();
}

void ProductTableModel::clear() {
    beginResetModel();
    m_listView = false;
    m_named = true;
    m_indices.clear();
    m_listed.clear();
    m_items.clear();
    m_lines.clear();
    m_marks.clear();
    endResetModel();
}

void ProductTableModel::setMarked(int row, bool marked) {
    // The list view has no marks and the summary row has no entry in m_marks, so both are refused
    // before indexing.
    if (m_listView || !isProductRow(row))
        return;
    m_marks[row] = marked;
    emit dataChanged(index(row, NumberColumn), index(row, NumberColumn));
}

void ProductTableModel::setRemarkColours(const RemarkColours &colours) {
    m_colours = colours;
    refreshAll();
}

void ProductTableModel::refreshAll() {
    // rowCount rather than productRows, so the summary row is included.
    refreshRows(0, rowCount() - 1);
}

void ProductTableModel::refreshRows(int first, int last, int firstColumn, int lastColumn) {
    if (first <= last)
        emit dataChanged(index(first, firstColumn), index(last, lastColumn));
}

// Before products move, the rows take the item numbers of the products they were listed for.
void ProductTableModel::nameRows() {
    // Rows already named keep their names: their positions are gone, and the item numbers stay
    // valid however products move.
    if (m_named)
        return;
    m_items.resize(size_t(m_indices.size()));
    auto item = m_items.begin();
    for (qsizetype i : std::as_const(m_indices)) {
        const QString &record = m_listed.at(i);
        // The item number starts after the first bar: in a record beginning "0|AB123456" the bar
        // is at 1 and characters 2 to 9 are taken. The limit of eight is also the size of
        // Item::text, so the copy below cannot overrun it.
        const QStringView itemNo = QStringView(record).mid(record.indexOf(u'|') + 1, 8);
        std::copy(itemNo.utf16(), itemNo.utf16() + itemNo.size(), item->text);
        item->size = quint8(itemNo.size());
        ++item;
    }
    m_named = true;
    // Cleared only after the loop has read them. The row count is now taken from m_items, which
    // has the same size, so the view need not be told of a change. Letting go of the shared list
    // also spares the shop a copy at its next edit.
    m_indices.clear();
    m_listed.clear();
}

// A product changed in place: rows still listed by position compare positions.
void ProductTableModel::refreshIndex(qsizetype productIndex) {
    // These rows hold no positions, so the product is found by its item number instead.
    if (m_listView || m_named) {
        refreshItem(productIndex);
        return;
    }
    for (int row = 0; row < productRows(); ++row)
        if (m_indices.at(row) == productIndex)
            refreshRows(row, row);
}

// The rows naming the product at this index of the product list (a list view row is coloured by
// whether its item is in the catalogue).
void ProductTableModel::refreshItem(qsizetype productIndex) {
    const QStringList &products = m_shop->products();
    if (productIndex < 0 || productIndex >= products.size())
        return;
    const QString itemNo = Catalogue::itemNoOf(products.at(productIndex));
    for (int row = 0; row < productRows(); ++row) {
        const QString *line = m_listView ? &m_lines.at(row) : nullptr;
        // In a packed line the item number is the text before the first "}", so "AB123456}..."
        // names AB123456. Views are compared, so no string is built for each row.
        const bool names = line ? QStringView(*line).left(line->indexOf(u'}')) == itemNo
                                : m_items[size_t(row)].view() == itemNo;
        if (names)
            refreshRows(row, row);
    }
}

// A deleted product's rows go; the rows after it and the summary move up with the removal, and the
// summary's count is told. In the list view the lines stay and only their colours can change.
void ProductTableModel::dropMissing() {
    // Only the item column is coloured by whether the catalogue has the item.
    if (m_listView) {
        refreshRows(0, productRows() - 1, ItemColumn, ItemColumn);
        return;
    }
    bool dropped = false;
    // Going from the bottom up, a removal shifts only rows already checked. The rows must be named
    // by now, as m_items is read here.
    for (int row = productRows() - 1; row >= 0; --row) {
        if (inCatalogue(m_items[size_t(row)].view().toString()))
            continue;
        // Item and mark go between the begin and end calls, so that views see the row count change
        // exactly as announced.
        beginRemoveRows({}, row, row);
        m_items.erase(m_items.begin() + row);
        m_marks.removeAt(row);
        endRemoveRows();
        dropped = true;
    }
    // The summary row sits at index productRows(), which is its place after the removals.
    if (dropped)
        refreshRows(productRows(), productRows());
}
