/*
 * Keeps the workspace small and recoverable: it cuts dead documents off the front of the store,
 * writes the three lists to backup files and names leftovers without a product. compact() changes
 * the store and the index together, so both must describe the same documents when it is called.
 */
#include "shop/tidy.h"

#include "shop/catalogue.h"
#include "shop/stockfile.h"
#include "storage/textfile.h"
#include "storage/workspacefiles.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace tidy {

// Stops at the first line that does not begin with "0|", so dead lines further down do not count.
// Three dead lines at the front give 2, a position and not a count.
int leadingDeadEnd(const QStringList &index) {
    int n = -1;
    for (int i = 0; i < index.size() && index.at(i).startsWith(QStringLiteral("0|")); ++i)
        n = i;
    return n;
}

Compaction compact(BlockDatabase &db, QStringList &index, const QString &folder, const QDateTime &now) {
    Compaction c;
    if (index.size() <= 100)
        return c;
    const int n = leadingDeadEnd(index);
    // n is a position: 100 means 101 dead lines, which is still too few; 102 are needed.
    if (n <= 100)
        return c;
    c.due = true;
    const Workspace workspace(folder);
    const QString backup = workspace.backupFile(
        QStringLiteral("stock_") + now.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".db"));
    QDir().mkpath(workspace.backupFolder());
    // QFile::copy does not overwrite, so a file of the same second has to go first.
    QFile::remove(backup);
    if (!QFile::copy(workspace.stockDb(), backup)) {
        c.error = QStringLiteral("数据库备份失败，本次未整理数据库：") + backup;
        return c;
    }
    c.backup = backup;
    // Kept so that a failed cut can put the start block back.
    const int before = db.startBlock();
    QString found;
    db.StartBlockOf(index, n, QString(), found);
    if (!db.CutBeforeStart(folder)) {
        db.SetStartBlock(before);
        c.error = QStringLiteral("数据库整理失败，数据库未改动，备份位于：") + backup;
        return c;
    }
    // The kept blocks now begin the file.
    db.SetStartBlock(0);
    // Drops positions 0 to n, hence the + 1.
    index.erase(index.begin(), index.begin() + n + 1);
    c.compacted = true;
    return c;
}

bool writeBackups(const QString &folder, const QStringList &products, const QStringList &orders,
                  const QStringList &suppliers) {
    const Workspace workspace(folder);
    QDir().mkpath(workspace.backupFolder());
    bool ok = saveTextFile(workspace.backupFile(QStringLiteral("p1.bf")), products);
    // The call stands before && ok so that a failed file does not keep the next one from being
    // written.
    ok = saveTextFile(workspace.backupFile(QStringLiteral("p2.bf")), orders) && ok;
    return saveTextFile(workspace.backupFile(QStringLiteral("p3.bf")), suppliers) && ok;
}

QStringList orphans(const QStringList &dataNames, const QStringList &products,
                    const QStringList &stockLines) {
    QSet<QString> items;
    for (const QString &record : products)
        items.insert(Catalogue::itemNoOf(record));
    QStringList out;
    for (const QString &name : dataNames)
        if (name != QLatin1String("list.txt") && !items.contains(name.left(8)))
            out << name + QStringLiteral(" 文件夹");
    // Without a sentinel indexOf gives -1, and the loop starts at the first line.
    const qsizetype sentinel = stockLines.indexOf(QString::fromLatin1(StockFile::kSentinel));
    for (qsizetype i = sentinel + 1; i < stockLines.size(); ++i) {
        const QString item = stockLines.at(i).left(8);
        if (!item.isEmpty() && !items.contains(item))
            out << item + QStringLiteral(" 库存");
    }
    return out;
}

} // namespace tidy
