#include "shared/ui/stringgrid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>

TextTableModel::TextTableModel(int columns, int rows, QObject *parent)
    : QAbstractTableModel(parent), m_columns(columns), m_captions(columns) {
    setRowCount(rows);
}

int TextTableModel::rowCount(const QModelIndex &parent) const {
    // A table has no child rows, so a valid parent yields 0, as Qt expects of flat models.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TextTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QVariant TextTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role == Qt::ForegroundRole) {
        // A cell's own colour wins over the model-wide one; with neither, the empty result leaves
        // the choice to the view's palette.
        const auto own = m_cellColours.constFind({index.row(), index.column()});
        if (own != m_cellColours.constEnd())
            return *own;
        if (m_foreground.isValid())
            return m_foreground;
    }
    return {};
}

QVariant TextTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_captions.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool TextTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                                   int role) {
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    setCaption(section, value.toString());
    return true;
}

void TextTableModel::setCellForeground(int row, int column, const QColor &colour) {
    m_cellColours.insert({row, column}, colour);
    emit dataChanged(index(row, column), index(row, column), {Qt::ForegroundRole});
}

QString TextTableModel::text(int row, int column) const {
    // Stored rows may be shorter than the column count, even empty; value() reads the absent cells
    // as empty text.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).value(column) : QString();
}

// Grows the model to include the cell, columns first and then rows. Row and column must not be
// negative, since only the upper bounds are extended.
void TextTableModel::setText(int row, int column, const QString &text) {
    if (column >= m_columns) {
        // Writing column 5 of a 3-column model announces columns 3 to 5 and leaves 6. The count
        // may change only between the begin and end calls, or attached views lose track.
        beginInsertColumns({}, m_columns, column);
        m_columns = column + 1;
        m_captions.resize(m_columns);
        endInsertColumns();
    }
    if (row >= m_rows.size())
        setRowCount(row + 1);
    // Taken after the growth above, because resizing m_rows can move its rows and leave an earlier
    // reference dangling.
    QStringList &cells = m_rows[row];
    if (cells.size() <= column)
        cells.resize(m_columns);
    cells[column] = text;
    emit dataChanged(index(row, column), index(row, column));
}

void TextTableModel::setCaption(int column, const QString &caption) {
    // Writing the cell's present text back widens the model through setText without altering any
    // text; it also creates a first row when there is none.
    if (column >= m_columns)
        setText(0, column, text(0, column));
    m_captions[column] = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void TextTableModel::setRowCount(int rows) {
    // The grid passes its own count minus the header, so a grid count of 0 arrives here as -1 and
    // is clamped.
    rows = qMax(0, rows);
    const int now = int(m_rows.size());
    if (rows > now) {
        // Both ranges are inclusive: going from 2 rows to 5 inserts 2 to 4, and going back removes
        // 2 to 4. An equal count emits nothing.
        beginInsertRows({}, now, rows - 1);
        m_rows.resize(rows);
        endInsertRows();
    } else if (rows < now) {
        beginRemoveRows({}, rows, now - 1);
        m_rows.resize(rows);
        endRemoveRows();
    }
}

void TextTableModel::setRows(const QList<QStringList> &rows, int columns) {
    // A reset makes views drop their selection and current cell, so callers wanting these kept
    // must restore them. With columns left at 0, the column count and captions stay as they are.
    beginResetModel();
    if (columns > 0) {
        m_columns = columns;
        m_captions.resize(columns);
    }
    m_rows = rows;
    m_cellColours.clear();
    endResetModel();
}

void TextTableModel::setForeground(const QColor &colour) {
    m_foreground = colour;
    // Without rows the last index would have row -1 and be invalid, so the colour is only stored
    // and applies once rows appear.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, m_columns - 1), {Qt::ForegroundRole});
}

StringGrid::StringGrid(QWidget *parent, const QString &name, const QRect &geometry, int columns, int rows)
    : QTableView(parent), m_text(new TextTableModel(columns, qMax(0, rows), this)) {
    setObjectName(name);
    setGeometry(geometry);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(24);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultSectionSize(64);
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setFixedHeight(24);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setModel(m_text);
    connectCurrent();
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &i) { emit clickedCell(i.row(), i.column()); });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &i) { emit doubleClickedCell(i.row(), i.column()); });
}

void StringGrid::connectCurrent() {
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &i) {
        emit currentMoved(i.isValid() ? i.row() : -1, i.isValid() ? i.column() : -1);
    });
}

void StringGrid::setGridModel(QAbstractItemModel *model) {
    QList<int> widths;
    // The widths are read while the old model is still set, because changing the model sets up the
    // header sections anew. The old text model stays alive as the grid's child.
    for (int c = 0; c < colCount(); ++c)
        widths << columnWidth(c);
    setModel(model);
    connectCurrent();
    for (int c = 0; c < widths.size(); ++c)
        setColumnWidth(c, widths.at(c));
}

QString StringGrid::text(int row, int column) const {
    return model()->index(row, column).data().toString();
}

void StringGrid::setText(int row, int column, const QString &text) {
    if (auto *texts = textModel(); texts && row >= 0)
        texts->setText(row, column, text);
}

QString StringGrid::caption(int column) const {
    return model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

void StringGrid::setCaption(int column, const QString &caption) {
    model()->setHeaderData(column, Qt::Horizontal, caption);
}

void StringGrid::setHeaders(const QStringList &headers) {
    for (int c = 0; c < headers.size(); ++c)
        setCaption(c, headers.at(c));
}

int StringGrid::rows() const {
    return model()->rowCount();
}

void StringGrid::setRows(int rows) {
    if (auto *texts = textModel())
        texts->setRowCount(rows);
}

int StringGrid::colCount() const {
    return model()->columnCount();
}

void StringGrid::setColWidth(int column, int width) {
    setColumnWidth(column, width);
}

// Cell and header margins of the style, both sides.
static int cellPadding(const QWidget *grid) {
    return 2 * grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 8;
}

int StringGrid::captionWidth(int column) const {
    return horizontalHeader()->fontMetrics().horizontalAdvance(caption(column)) + cellPadding(this);
}

int StringGrid::fitColumn(int column, const QString &sample) {
    const int padding = cellPadding(this);
    const int caption = captionWidth(column);
    const int text = sample.isEmpty() ? 0 : fontMetrics().horizontalAdvance(sample) + padding;
    const int before = columnWidth(column);
    const int needed = qMax(caption, text);
    if (needed <= before)
        return 0;
    setColumnWidth(column, needed);
    return needed - before;
}

GridCell StringGrid::current() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? GridCell{i.row(), i.column()} : GridCell{};
}

void StringGrid::setCurrent(int row, int column) {
    if (row < 0 || column < 0) {
        selectionModel()->clearCurrentIndex();
        clearSelection();
        return;
    }
    setCurrentIndex(model()->index(row, column));
}

QRect StringGrid::cellArea(int row, int column) const {
    return visualRect(model()->index(row, column));
}
