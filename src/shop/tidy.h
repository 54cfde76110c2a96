#pragma once
// Organising the workspace: compaction of the document store when many dead documents lead it, backups
// of the lists, and the product folders and stock lines that no longer belong to any product.

#include "storage/blockdb.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tidy {

// Position of the last line of the run of not-live lines (status "0") that starts the index, or -1.
int leadingDeadEnd(const QStringList &index);

struct Compaction {
    bool due = false; // the index asked for it
    bool compacted = false;
    QString backup; // bf/stock_<YYYYMMDDHHMMSS>.db; "" when not made
    QString error;  // for the user, when due but not done
};
// Compacts when the index has more than 100 lines and more than 101 dead lines lead it: backs stock.db
// up, cuts the store before the first kept block and drops those lines from index. Every live document
// stays readable: the store's start block is the file's start again afterwards.
Compaction compact(BlockDatabase &db, QStringList &index, const QString &folder, const QDateTime &now);

// bf/p1.bf, bf/p2.bf, bf/p3.bf: products, orders, suppliers, one record per line. False when one failed.
bool writeBackups(const QString &folder, const QStringList &products, const QStringList &orders,
                  const QStringList &suppliers);

// "<name> 文件夹" for data folder entries (list.txt aside) whose first eight characters name no product,
// then "<item> 库存" for stock lines after the sentinel whose item is no product.
QStringList orphans(const QStringList &dataNames, const QStringList &products, const QStringList &stockLines);

} // namespace tidy
