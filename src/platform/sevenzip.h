#pragma once
// The 7zz program as the archive library: runs it, follows its progress records and lists archives.
// Blocking; meant for a worker thread.

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace platform {

struct SevenZipRun {
    enum Status { Ok, Missing, Failed, Cancelled };
    Status status = Failed;
    int exitCode = -1;
    QString output; // what 7zz said on its error stream
};

struct ArchiveEntry {
    QString path;
    bool folder = false;
    bool link = false;
};

class SevenZip {
public:
    // The program path, or "" when 7zz is not installed.
    static QString program();
    // Runs 7zz with args in folder. progress(percent) for every progress record; cancel is polled.
    static SevenZipRun run(const QStringList &args, const QString &folder,
                           const std::function<void(int)> &progress, const std::atomic<bool> *cancel);
    // The entries of a 7z archive; false with 7zz's words when it cannot be read as one.
    static bool list(const QString &archive, QList<ArchiveEntry> *entries, QString *error);
    // Parses progress records out of the output so far (records are separated by backspaces and line
    // ends); returns the last percentage seen, or -1. Consumed text is removed from buffer.
    static int lastPercent(QByteArray *buffer);
};

} // namespace platform
