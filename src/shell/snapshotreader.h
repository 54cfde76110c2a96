#pragma once
// A snapshot file read for the rebuild: its line 1 and its records, as cloudsync::snapshotRecords gives
// them from the file's lines, without the sealed lines ever being held all at once. The lines are
// opened in batches on the thread pool while the file is still being read.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace cloudsync {

struct Snapshot {
    QString stamp;
    QStringList records;
};
// Missing or unreadable: nothing.
Snapshot readSnapshot(const QString &path, const QByteArray &dataKey);

} // namespace cloudsync
