#pragma once
// The grids of every window: a table view under a real header that never scrolls away, its cells
// addressed by (row, column) as the model's are, row 0 the first row under the header. A grid keeps its
// cells in a TextTableModel unless a window gives it a model of its own (the product grid does).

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

// Where the current cell is; -1 for both when there is none.
struct GridCell {
    int row = -1;
    int column = -1;
};

class StringGrid : public QTableView {
    Q_OBJECT
public:
    // rows: data rows, under the header.
    StringGrid(QWidget *parent, const QString &name, const QRect &geometry, int columns, int rows);

    QString text(int row, int column) const;
    // Only for grids on their own text model.
    void setText(int row, int column, const QString &text);
    QString caption(int column) const;
    void setCaption(int column, const QString &caption);
    void setHeaders(const QStringList &headers);
    int rows() const;
    // Only for grids on their own text model.
    void setRows(int rows);
    int colCount() const;
    void setColWidth(int column, int width);
    int colWidth(int column) const { return columnWidth(column); }
    GridCell current() const;
    // A row or column below 0 leaves no cell current.
    void setCurrent(int row, int column);
    // Where a cell is drawn, in viewport coordinates.
    QRect cellArea(int row, int column) const;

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
    void clickedCell(int row, int column);
    void doubleClickedCell(int row, int column);
    // row and column are -1 when no cell is current any more.
    void currentMoved(int row, int column);

private:
    void connectCurrent();

    TextTableModel *m_text;
};
