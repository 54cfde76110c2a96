/*
 * Connects the product table with the search field, the category list and the user's input.
 * Searches and category double-clicks end in fill(), which gives the model catalogue indices, or
 * in showNothing(); a Ctrl double-click on the first category shows the packed list instead. Event
 * filters record the Ctrl state and route the keys, and the click handlers toggle marks or emit
 * requests. Rows in those handlers, in m_selectedRow and in m_anchor count the grid's fixed rows
 * while model rows don't, so going from one to the other adds or subtracts StringGrid::kFixedRows.
 */
#include "shop/ui/productgrid.h"

#include "shared/ui/stringgrid.h"
#include "shop/catalogue.h"
#include "shop/producttablemodel.h"
#include "shop/shopmodel.h"
#include "storage/textfile.h"
#include "templates/engine.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace {

// Every cell on its colour, black text centred on one line.
class CellPainter : public QStyledItemDelegate {
public:
    CellPainter(const ProductGrid *grid, QObject *parent) : QStyledItemDelegate(parent), m_grid(grid) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        // The whole cell is filled from cellColour(), so the view's own selection highlight
        // doesn't show. The index counts model rows, hence the added fixed rows.
        painter->fillRect(option.rect,
                          m_grid->cellColour(index.column(), index.row() + StringGrid::kFixedRows));
        painter->setPen(Qt::black);
        painter->setFont(option.font);
        // An 80 pixel wide cell leaves 76 for text. The same reduced width goes to shownText(), so
        // what it reports as fitting also fits when drawn.
        const QRect area = option.rect.adjusted(kMargin, 0, -kMargin, 0);
        const QString text = index.data().toString();
        const QString shown =
            ProductGrid::shownText(QFontMetrics(option.font), text, index.column(), area.width());
        // Centred text wider than its cell was cut at both ends.
        const Qt::Alignment align = shown == text ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
        painter->drawText(area, align | Qt::TextSingleLine, shown);
    }

private:
    static constexpr int kMargin = 2;
    const ProductGrid *m_grid;
};

const QString kMark = QStringLiteral("√");

} // namespace

QString ProductGrid::shownText(const QFontMetrics &metrics, const QString &text, int column, int width) {
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const Qt::TextElideMode mode = column == ProductTableModel::WebColumn ? Qt::ElideMiddle : Qt::ElideRight;
    return metrics.elidedText(text, mode, width);
}

ProductGrid::ProductGrid(StringGrid *grid, QLineEdit *search, QPushButton *fullSearch,
                         QPushButton *categorySearch, QListWidget *categories, ShopModel *shop,
                         platform::Platform platform, QObject *parent)
    : QObject(parent), m_grid(grid), m_search(search), m_categories(categories), m_shop(shop),
      m_platform(platform.withDefaults()), m_model(new ProductTableModel(shop, this)) {
    m_grid->setGridModel(m_model);
    // setItemDelegate() doesn't take ownership, so the painter gets the grid as its parent and is
    // deleted with it.
    m_grid->setItemDelegate(new CellPainter(this, m_grid));
    // Keys arrive at the grid itself but mouse events at its viewport, so both need the filter.
    // The category list is watched at its viewport for the same reason.
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    m_search->installEventFilter(this);
    m_categories->viewport()->installEventFilter(this);

    connect(fullSearch, &QPushButton::clicked, this, &ProductGrid::Button1Click);
    connect(categorySearch, &QPushButton::clicked, this, &ProductGrid::Button26Click);
    connect(m_search, &QLineEdit::returnPressed, this, &ProductGrid::Button1Click);
    connect(m_grid, &StringGrid::cellClicked, this, &ProductGrid::StringGrid1Click);
    connect(m_grid, &StringGrid::cellDoubleClicked, this, &ProductGrid::StringGrid1DblClick);
    // CellPainter draws the highlight across the row, so the full viewport is repainted; otherwise
    // cells of the row just left could keep the old colour.
    connect(m_grid, &StringGrid::currentCellChanged, this, [this](int row) {
        m_selectedRow = row;
        m_grid->viewport()->update();
    });
    // After a reset the same row numbers can mean other products. A kept anchor would let the next
    // Ctrl click mark a range the user never started.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_selectedRow = -1;
        m_anchor = -1;
    });
    reloadRemarkColours();
}

ProductGrid::~ProductGrid() = default;

void ProductGrid::reloadRemarkColours() {
    m_model->setRemarkColours(RemarkColours(readTextLines(m_shop->workspace().presetFile(0))));
}

bool ProductGrid::listView() const {
    return m_model->listView();
}

QString ProductGrid::cell(int column, int row) const {
    return m_model->text(row - StringGrid::kFixedRows, column);
}

QColor ProductGrid::cellColour(int column, int row) const {
    if (row < StringGrid::kFixedRows)
        return m_grid->palette().button().color();
    // A background given by the model wins over the highlight of the selected row. Fixed rows have
    // no row in the model and are answered before this.
    const QVariant own = m_model->index(row - StringGrid::kFixedRows, column).data(Qt::BackgroundRole);
    if (own.isValid())
        return own.value<QColor>();
    return row == m_selectedRow ? ProductTableModel::kSelected : QColor(Qt::white);
}

bool ProductGrid::hasDataFolder(const QString &itemNo) const {
    return QFileInfo(m_shop->workspace().productFolder(itemNo)).isDir();
}

// The local list shares its data with the shop's, and a write to it would detach it and leave the
// shop's list unchanged. The engine gets the address of the local catalogue, so that has to be
// declared first and outlive it.
QString ProductGrid::renderDescription(const QString &itemNo) const {
    QStringList products = m_shop->products(); // shared, not copied
    Catalogue catalogue(products);
    const TemplateEngine engine(m_shop->programFolder(), ImageAddressSettings::load(m_shop->programFolder()),
                                &catalogue);
    return engine.RenderDescription(itemNo, false);
}

// ---- Filling ----

void ProductGrid::fill(const QList<qsizetype> &indices) {
    m_grid->clearSelection();
    m_model->showProducts(indices);
}

void ProductGrid::showNothing() {
    m_grid->clearSelection();
    m_model->clear();
}

// A list can keep a current item that is no longer selected; that counts as no category and gives
// -1.
int ProductGrid::selectedCategory() const {
    const QListWidgetItem *item = m_categories->currentItem();
    return item && item->isSelected() ? m_categories->currentRow() : -1;
}

QStringList ProductGrid::categoryEntries() const {
    QStringList entries;
    for (int i = 0; i < m_categories->count(); ++i)
        entries << m_categories->item(i)->text();
    return entries;
}

// Takes a grid row. A row with an empty item number is not a product row, so clicks, copying and
// the copy bar request ignore it.
bool ProductGrid::productRow(int row) const {
    return m_model->isProductRow(row - StringGrid::kFixedRows) && !cell(0, row).isEmpty();
}

void ProductGrid::ListBox1DblClick(bool ctrl) {
    const int category = selectedCategory();
    // This comes before the test for an empty catalogue, so the list can be shown with no products
    // loaded. It is the file that PackCommands writes when packing marked products. Without lines
    // in it the grid keeps what it was showing.
    if (ctrl && category == 0) {
        // The packed product list, row r showing line r - 1 of the file.
        const QStringList lines = readTextLines(m_shop->workspace().productListFile());
        if (lines.isEmpty())
            return;
        m_grid->clearSelection();
        m_model->showListLines(lines);
        return;
    }
    const QStringList &products = m_shop->products();
    if (category < 0 || products.isEmpty()) {
        showNothing();
        return;
    }
    fill(m_shop->productsIn(CategoryFilter(categoryEntries(), category)));
}

void ProductGrid::Button1Click() {
    if (m_shop->products().isEmpty()) {
        showNothing();
        return;
    }
    fill(m_shop->productSearch().search(m_search->text()));
}

void ProductGrid::Button26Click() {
    const int category = selectedCategory();
    if (category < 0 || m_shop->products().isEmpty()) {
        showNothing();
        return;
    }
    fill(m_shop->productSearch().search(m_search->text(), CategoryFilter(categoryEntries(), category)));
}

// ---- Input ----

bool ProductGrid::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_grid->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        // The filter sees the press before the grid does, so the flag is up to date when the click
        // handlers read it. The event isn't consumed and goes on to the grid.
        m_ctrlAtMouse = static_cast<QMouseEvent *>(event)->modifiers() & Qt::ControlModifier;
    } else if (watched == m_categories->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const bool ctrl = mouse->modifiers() & Qt::ControlModifier;
        // selectedCategory() wants an item that is both current and selected, so both are set
        // before the call. A double-click beside the items is left to the list.
        if (QListWidgetItem *item = m_categories->itemAt(mouse->position().toPoint())) {
            m_categories->setCurrentItem(item);
            item->setSelected(true);
            ListBox1DblClick(ctrl);
            return true;
        }
    } else if (watched == m_search && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->modifiers() & Qt::ControlModifier) &&
            (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            // The arrow replaces the whole search text but starts no search; that still takes
            // Enter or one of the buttons.
            m_search->setText(key->key() == Qt::Key_Up ? QStringLiteral("↑") : QStringLiteral("↓"));
            return true;
        }
    } else if (watched == m_grid && event->type() == QEvent::KeyPress) {
        return StringGrid1KeyPress(static_cast<QKeyEvent *>(event));
    }
    return QObject::eventFilter(watched, event);
}

// Returns true for a key used up here. False leaves it to the grid, as for Escape, other Ctrl
// combinations and the arrow keys, which carry no printable text.
bool ProductGrid::StringGrid1KeyPress(QKeyEvent *event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int row = m_grid->currentRow(), column = m_grid->currentColumn();
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        ctrl ? Button26Click() : Button1Click();
        return true;
    }
    // Column 0 copies the item number, column 1 the rendered description. The key is consumed even
    // where nothing is copied, so the grid doesn't act on it either.
    if (ctrl && key == Qt::Key_C) {
        if (productRow(row)) {
            const QString itemNo = cell(0, row);
            if (column == 0)
                m_platform.clipboard->setText(itemNo);
            else if (column == 1)
                m_platform.clipboard->setText(renderDescription(itemNo));
        }
        return true;
    }
    if (ctrl && key == Qt::Key_S) {
        if (productRow(row))
            emit copyBarRequested(row);
        return true;
    }
    if (ctrl || key == Qt::Key_Escape)
        return false;
    // Typing in the grid types into the search field.
    if (key == Qt::Key_Backspace) {
        m_search->clear();
        return true;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint()) {
        m_search->setText(m_search->text() + text);
        return true;
    }
    return false;
}

void ProductGrid::StringGrid1Click(int row, int column) {
    if (!productRow(row))
        return;
    const QString text = cell(column, row);
    if (column == ProductTableModel::WebColumn && text.startsWith(QStringLiteral("http"))) {
        if (m_platform.dialogs->confirm(m_grid, QStringLiteral("确定要打开网址吗？")))
            m_platform.shell->openUrl(text);
        return;
    }
    if (column != ProductTableModel::NumberColumn || m_model->listView())
        return;
    const int modelRow = row - StringGrid::kFixedRows;
    // A plain click sets the anchor for a later Ctrl click, even if the product has no data folder
    // and so can't be marked. Removing a mark needs no folder.
    if (!m_ctrlAtMouse) {
        m_anchor = row;
        if (m_model->marked(modelRow))
            m_model->setMarked(modelRow, false);
        else if (hasDataFolder(cell(0, row)))
            m_model->setMarked(modelRow, true);
        return;
    }
    if (!productRow(m_anchor) || m_anchor >= row)
        return;
    // A Ctrl click extends the anchor's state downwards. With a marked anchor in row 3, a Ctrl
    // click in row 7 marks rows 4 to 7 except products without a data folder; with an unmarked
    // anchor it clears all four. The anchor stays, so a further Ctrl click starts from row 3
    // again.
    const bool marking = m_model->marked(m_anchor - StringGrid::kFixedRows);
    for (int r = m_anchor + 1; r <= row; ++r) {
        const int at = r - StringGrid::kFixedRows;
        if (!marking)
            m_model->setMarked(at, false);
        else if (hasDataFolder(cell(0, r)))
            m_model->setMarked(at, true);
    }
}

// The order of the tests decides. The item column opens the page editor whatever the Ctrl state,
// unless that editor is already open. A listed product missing from the catalogue is then offered
// for import. After that a plain double-click edits the product, and one with Ctrl adds it to the
// document being edited or, with none, to an order.
void ProductGrid::StringGrid1DblClick(int row, int column) {
    if (!productRow(row))
        return;
    const QString itemNo = cell(0, row);
    if (column == ProductTableModel::ItemColumn && !m_pageEditorOpen) {
        // Item "A1" with price "12.5" and name "Cup" is handed over as "A1|12.5|Cup", the price
        // before the name although its column comes after.
        emit openPageEditorRequested(itemNo + u'|' + cell(2, row) + u'|' + cell(1, row));
        return;
    }
    if (m_model->listView() && !m_model->inCatalogue(itemNo)) {
        emit listImportRequested(m_model->listLineAt(row - StringGrid::kFixedRows));
        return;
    }
    if (m_ctrlAtMouse && m_documentEditing) {
        emit addDocumentItemRequested(itemNo);
        return;
    }
    if (!m_ctrlAtMouse) {
        emit editProductRequested(itemNo);
        return;
    }
    emit orderItemRequested(itemNo, cell(2, row));
}

QStringList ProductGrid::markedItems() const {
    QStringList items;
    // These are model rows starting at 0, so no fixed rows are subtracted here.
    for (int row = 0; row < m_model->productRows(); ++row)
        if (m_model->marked(row))
            items << m_model->itemAt(row);
    return items;
}
