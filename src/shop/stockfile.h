#pragma once
// stock.data: the current stock of every item, one line per item number ("XXXXXXXX" + quantity),
// sorted like the product list, below the sentinel line. A view of the stock list the main window owns.

#include <QString>
#include <QStringList>

class StockFile {
public:
    struct Position {
        bool found = false;
        qsizetype index = 0; // lower bound among the lines
    };

    static constexpr char kSentinel[] = "000000000000000000";

    explicit StockFile(QStringList &lines) : m_lines(lines) {}

    // Reads the file; false when it cannot be read (the lines are then left unchanged).
    bool load(const QString &path);
    bool save(const QString &path) const;

    const QStringList &lines() const { return m_lines; }

    Position find(const QString &itemNo) const;
    // Searches over lines no one may change.
    static Position findIn(const QStringList &lines, const QString &itemNo);
    static QString stockIn(const QStringList &lines, const QString &itemNo);
    // The stock text of an item: what follows its item number, "0" when it has no line.
    QString stock(const QString &itemNo) const;
    // Sets the quantity, adding the item's line at its place when there is none.
    void set(const QString &itemNo, qint64 quantity);

private:
    QStringList &m_lines;
};
