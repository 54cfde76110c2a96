#pragma once
// The grids of every window: a table view with one fixed header row (a real header that never scrolls
// away), addressed as the windows' handlers expect — cells by (column, row) where row 0 is the header
// and row r the model's row r - 1. A grid keeps its cells in a TextTableModel unless a window gives it a
// model of its own (the product grid does).

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QRect>
#include <QStringList>
#include <QTableView>

// Rows of plain texts under one row of captions, centred.
class TextTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TextTableModel(int columns, int rows, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

    QString text(int row, int column) const;
    void setText(int row, int column, const QString &text);
    void setCaption(int column, const QString &caption);
    void setRowCount(int rows);
    // Replaces every row at once (one reset, no per-cell work); columns > 0 also sets their number.
    void setRows(const QList<QStringList> &rows, int columns = 0);
    void setForeground(const QColor &colour);
    // One cell's text colour, until the rows are next replaced.
    void setCellForeground(int row, int column, const QColor &colour);

private:
    int m_columns;
    QList<QStringList> m_rows;
    QStringList m_captions;
    QColor m_foreground;
    QHash<QPair<int, int>, QColor> m_cellColours;
};

class StringGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int kFixedRows = 1;

    StringGrid(QWidget *parent, const QString &name, const QRect &geometry, int columns, int rows);

    // Row 0 reads the header caption.
    QString cell(int column, int row) const;
    // Only for grids on their own text model; row 0 sets the caption.
    void setCell(int column, int row, const QString &text);
    void setHeaders(const QStringList &headers);
    // Rows counted with the header row.
    int rowCount() const;
    void setRowCount(int rows);
    int colCount() const;
    int fixedRows() const { return kFixedRows; }
    void setColWidth(int column, int width);
    int colWidth(int column) const { return columnWidth(column); }
    // Grid coordinates (header row included); -1 when there is none.
    int currentRow() const;
    int currentColumn() const;
    void setCurrentCell(int row, int column);
    // Where a cell is drawn, in viewport coordinates (the header row: in the header's own).
    QRect cellRect(int column, int row) const;
    // The text model shown, or null when the grid shows a model of another kind.
    TextTableModel *textModel() const { return qobject_cast<TextTableModel *>(model()); }
    // Gives the grid a model of its own (owned elsewhere); the text model is no longer shown.
    void setGridModel(QAbstractItemModel *model);
    // Widens a column, if need be, so that its caption and the sample text fit in the font in use; the
    // width set before stays the minimum. Returns how much wider it became.
    int fitColumn(int column, const QString &sample = QString());
    // The width the column's caption needs to show whole.
    int captionWidth(int column) const;

signals:
    void cellClicked(int row, int column);
    void cellDoubleClicked(int row, int column);
    void currentCellChanged(int row, int column);

private:
    void connectCurrent();

    TextTableModel *m_text;
};
