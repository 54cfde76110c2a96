#include "shop/ui/productgrid.h"

#include "shell/ui/controls.h"
#include "shop/catalogue.h"
#include "shop/stockfile.h"
#include "shop/ui/productpanel.h"
#include "shop/ui/shopcontext.h"
#include "storage/textfile.h"

#include <QDir>
#include <QFileInfo>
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
        painter->fillRect(option.rect, m_grid->cellColour(index.column(), index.row()));
        painter->setPen(Qt::black);
        painter->setFont(option.font);
        const QString text = index.data().toString();
        painter->drawText(option.rect, Qt::AlignCenter | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(text, Qt::ElideNone, option.rect.width()));
    }

private:
    const ProductGrid *m_grid;
};

const QString kMark = QStringLiteral("√");

} // namespace

ProductGrid::ProductGrid(StringGrid *grid, QLineEdit *search, QPushButton *fullSearch,
                         QPushButton *categorySearch, QListWidget *categories, ProductPanel *panel,
                         QObject *parent)
    : QObject(parent), m_grid(grid), m_search(search), m_categories(categories), m_panel(panel) {
    m_grid->setItemDelegate(new CellPainter(this, m_grid));
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    m_search->installEventFilter(this);
    m_categories->viewport()->installEventFilter(this);

    connect(fullSearch, &QPushButton::clicked, this, &ProductGrid::Button1Click);
    connect(categorySearch, &QPushButton::clicked, this, &ProductGrid::Button26Click);
    connect(m_search, &QLineEdit::returnPressed, this, &ProductGrid::Button1Click);
    connect(m_grid, &QTableWidget::cellClicked, this, &ProductGrid::StringGrid1Click);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &ProductGrid::StringGrid1DblClick);
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        m_selectedRow = row;
        m_grid->viewport()->update();
    });
    if (m_panel) {
        connect(m_panel, &ProductPanel::productModified, this, &ProductGrid::updateProductRow);
        connect(m_panel, &ProductPanel::closed, this, [this] { m_grid->viewport()->update(); });
    }
}

ProductGrid::~ProductGrid() = default;

void ProductGrid::setContext(const ShopContext *context) {
    m_context = context;
    m_finder = context && context->products ? std::make_unique<ProductSearch>(*context->products) : nullptr;
    reloadRemarkColours();
}

void ProductGrid::reloadRemarkColours() {
    m_colours =
        m_context ? RemarkColours(readTextLines(m_context->programFolder + QStringLiteral("default/f_1.txt")))
                  : RemarkColours();
}

QColor ProductGrid::cellColour(int column, int row) const {
    if (row < m_grid->fixedRows())
        return m_grid->palette().button().color();
    QColor colour = row == m_selectedRow ? QColor(Qt::yellow) : QColor(Qt::white);
    if (column == 0 && m_listView)
        colour = inCatalogue(m_grid->cell(0, row)) ? QColor(Qt::yellow) : QColor(Qt::white);
    if (column == 5)
        if (const auto remark = m_colours.colourFor(m_grid->cell(5, row)))
            colour = *remark;
    return colour;
}

bool ProductGrid::inCatalogue(const QString &itemNo) const {
    return m_context && m_context->products && Catalogue(*m_context->products).find(itemNo).found;
}

bool ProductGrid::hasDataFolder(const QString &itemNo) const {
    return m_context && QFileInfo(m_context->programFolder + QStringLiteral("data/") + itemNo).isDir();
}

// ---- Filling ----

void ProductGrid::reset() {
    m_grid->clearSelection();
    m_grid->setRowCount(m_grid->fixedRows());
    m_rows = 0;
    m_selectedRow = -1;
    m_anchor = -1;
}

void ProductGrid::addRow(const QString &record, bool withCategory) {
    QStringList none;
    const StockFile stock(m_context && m_context->stock ? *m_context->stock : none);
    const int row = m_grid->fixedRows() + m_rows;
    ++m_rows;
    const QString itemNo = parseProduct(record, withCategory).itemNo;
    const QStringList cells = gridRow(record, stock.stock(itemNo), row, withCategory);
    for (int c = 0; c < cells.size(); ++c)
        m_grid->setCell(c, row, cells.at(c));
}

// The summary row: the number of product rows in column 1, every other cell empty.
void ProductGrid::finish() {
    const int row = m_grid->fixedRows() + m_rows;
    for (int c = 0; c < m_grid->colCount(); ++c)
        m_grid->setCell(c, row, c == 1 ? QString::number(m_rows) : QString());
    m_grid->setRowCount(row + 1);
    m_grid->viewport()->update();
}

void ProductGrid::fill(const QList<qsizetype> &indices) {
    reset();
    m_grid->setUpdatesEnabled(false);
    m_grid->setRowCount(m_grid->fixedRows() + int(indices.size()) + 1);
    for (qsizetype i : indices)
        addRow(m_context->products->at(i), true);
    finish();
    m_grid->setUpdatesEnabled(true);
}

int ProductGrid::selectedCategory() const {
    const QListWidgetItem *item = m_categories->currentItem();
    return item && item->isSelected() ? m_categories->currentRow() : -1;
}

bool ProductGrid::productRow(int row) const {
    return row >= m_grid->fixedRows() && row < m_grid->rowCount() && !m_grid->cell(0, row).isEmpty();
}

void ProductGrid::ListBox1DblClick(bool ctrl) {
    if (!m_context || !m_context->products)
        return;
    const int category = selectedCategory();
    if (ctrl && category == 0) {
        // The packed product list, row r showing line r - 1 of the file.
        const QStringList lines = readTextLines(m_context->programFolder + QStringLiteral("data/list.txt"));
        if (lines.isEmpty())
            return;
        m_listLines = lines;
        m_listView = true;
        reset();
        m_grid->setUpdatesEnabled(false);
        for (const QString &line : lines)
            addRow(line, false);
        finish();
        m_grid->setUpdatesEnabled(true);
        return;
    }
    m_listView = false;
    const QStringList &products = *m_context->products;
    if (category < 0 || products.isEmpty()) {
        reset();
        finish();
        return;
    }
    QStringList entries;
    for (int i = 0; i < m_categories->count(); ++i)
        entries << m_categories->item(i)->text();
    const CategoryFilter filter(entries, category);
    QList<qsizetype> indices;
    for (qsizetype i = 0; i < products.size(); ++i)
        if (filter.accepts(products.at(i)))
            indices.append(i);
    fill(indices);
}

void ProductGrid::Button1Click() {
    if (!m_context || !m_finder)
        return;
    if (m_context->products->isEmpty()) {
        reset();
        finish();
        return;
    }
    fill(m_finder->search(m_search->text()));
}

void ProductGrid::Button26Click() {
    if (!m_context || !m_finder)
        return;
    const int category = selectedCategory();
    if (category < 0 || m_context->products->isEmpty()) {
        reset();
        finish();
        return;
    }
    QStringList entries;
    for (int i = 0; i < m_categories->count(); ++i)
        entries << m_categories->item(i)->text();
    fill(m_finder->search(m_search->text(), CategoryFilter(entries, category)));
}

void ProductGrid::updateProductRow(const QString &itemNo, const QString &name, const QString &salePrice,
                                   const QString &webAddress, const QString &stock, const QString &remark) {
    for (int row = m_grid->fixedRows(); row < m_grid->rowCount(); ++row) {
        if (m_grid->cell(0, row) != itemNo)
            continue;
        m_grid->setCell(1, row, name);
        m_grid->setCell(2, row, salePrice);
        m_grid->setCell(3, row, webAddress);
        m_grid->setCell(4, row, stock);
        m_grid->setCell(5, row, remark);
        return;
    }
}

// ---- Input ----

bool ProductGrid::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonPress) {
        m_ctrlAtMouse = static_cast<QMouseEvent *>(event)->modifiers() & Qt::ControlModifier;
    } else if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        m_ctrlAtMouse = static_cast<QMouseEvent *>(event)->modifiers() & Qt::ControlModifier;
    } else if (watched == m_categories->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const bool ctrl = mouse->modifiers() & Qt::ControlModifier;
        if (QListWidgetItem *item = m_categories->itemAt(mouse->position().toPoint())) {
            m_categories->setCurrentItem(item);
            item->setSelected(true);
            ListBox1DblClick(ctrl);
            return true;
        }
    } else if (watched == m_search && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & Qt::ControlModifier) {
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                m_search->setText(key->key() == Qt::Key_Up ? QStringLiteral("↑") : QStringLiteral("↓"));
                return true;
            }
        }
    } else if (watched == m_grid && event->type() == QEvent::KeyPress) {
        return StringGrid1KeyPress(static_cast<QKeyEvent *>(event));
    }
    return QObject::eventFilter(watched, event);
}

bool ProductGrid::StringGrid1KeyPress(QKeyEvent *event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int row = m_grid->currentRow(), column = m_grid->currentColumn();
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        ctrl ? Button26Click() : Button1Click();
        return true;
    }
    if (ctrl && key == Qt::Key_C) {
        if (productRow(row) && m_context && m_context->platform.clipboard) {
            const QString itemNo = m_grid->cell(0, row);
            if (column == 0)
                m_context->platform.clipboard->setText(itemNo);
            else if (column == 1 && renderDescription)
                m_context->platform.clipboard->setText(renderDescription(itemNo));
        }
        return true;
    }
    if (ctrl && key == Qt::Key_S) {
        if (productRow(row) && showCopyBar)
            showCopyBar(row);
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
    if (!productRow(row) || !m_context)
        return;
    const QString text = m_grid->cell(column, row);
    if (column == 3 && text.startsWith(QStringLiteral("http"))) {
        const auto &p = m_context->platform;
        if (p.dialogs && p.dialogs->confirm(m_grid, QStringLiteral("确定要打开网址吗？")) && p.shell)
            p.shell->openUrl(text);
        return;
    }
    if (column != 6 || m_listView)
        return;
    if (!m_ctrlAtMouse) {
        m_anchor = row;
        if (text.endsWith(kMark))
            m_grid->setCell(6, row, text.chopped(1));
        else if (hasDataFolder(m_grid->cell(0, row)))
            m_grid->setCell(6, row, text + kMark);
        return;
    }
    if (!productRow(m_anchor) || m_anchor >= row)
        return;
    const bool marking = m_grid->cell(6, m_anchor).endsWith(kMark);
    for (int r = m_anchor + 1; r <= row; ++r) {
        if (!marking)
            m_grid->setCell(6, r, QString::number(r));
        else if (hasDataFolder(m_grid->cell(0, r)))
            m_grid->setCell(6, r, QString::number(r) + kMark);
    }
}

void ProductGrid::StringGrid1DblClick(int row, int column) {
    if (!productRow(row) || !m_context)
        return;
    const QString itemNo = m_grid->cell(0, row);
    if (column == 0 && !(pageEditorOpen && pageEditorOpen())) {
        if (openPageEditor)
            openPageEditor(itemNo + u'|' + m_grid->cell(2, row) + u'|' + m_grid->cell(1, row));
        return;
    }
    if (m_listView && !inCatalogue(itemNo)) {
        if (m_panel && row - 1 < m_listLines.size())
            m_panel->takeOverFromList(m_listLines.at(row - 1));
        return;
    }
    if (m_ctrlAtMouse && documentEditing && documentEditing()) {
        if (addDocumentItem)
            addDocumentItem(itemNo);
        return;
    }
    if (!m_ctrlAtMouse) {
        if (m_panel) {
            QStringList cells;
            for (int c = 0; c < m_grid->colCount(); ++c)
                cells << m_grid->cell(c, row);
            m_panel->openForEditing(cells);
        }
        return;
    }
    if (orderItem)
        orderItem(itemNo, m_grid->cell(2, row));
}
