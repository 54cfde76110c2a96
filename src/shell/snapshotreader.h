#pragma once
// A snapshot file read for the rebuild: its line 1 and its records, as cloudsync::snapshotRecords gives
// them from the file's lines, without the sealed lines ever being held all at once. The lines are
// opened in batches on the thread pool while the file is still being read; the same workers can build the
// records' search index as they go, so that it is ready when the records are.

#include "shop/searchindex.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace cloudsync {

struct Snapshot {
    QString stamp;
    QStringList records;
    // With an index block size: the records' index blocks, in order (none when the file had to be read
    // the slow way).
    std::vector<SearchIndex::Block> index;
};
// Missing or unreadable: nothing.
Snapshot readSnapshot(const QString &path, const QByteArray &dataKey, qsizetype indexBlockSize = 0);

} // namespace cloudsync
