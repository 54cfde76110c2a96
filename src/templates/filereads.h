#pragma once
// The workspace files one render has read. A render reads each file once however many markers
// refer to it. Decoded text is also kept between renders in a FileCache, but only while the file's
// identity, size and change times are what they were, so an edited file takes effect at the next render.

#include <QHash>
#include <QString>
#include <QStringList>
#include <ctime>
#include <sys/types.h>

// Decoded workspace text files kept across renders; checked against the file on every first use in a
// render. Used from one thread at a time (the engine's owner).
class FileCache {
public:
    // False when the file is not a regular file (or cannot be read); lines then empty.
    bool read(const QString &path, QStringList &lines);

private:
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
        bool operator==(const Stamp &o) const;
    };
    struct Entry {
        Stamp stamp;
        QStringList lines;
    };
    QHash<QString, Entry> m_entries;
};

class FileReads {
public:
    explicit FileReads(FileCache *cache = nullptr) : m_cache(cache) {}
    // The file's lines (empty when it is missing or unreadable).
    QStringList lines(const QString &path);
    bool exists(const QString &path);
    // "width:Wpx;height:Hpx;" of an existing image file (0 by 0 when it cannot be measured).
    QString sizeStyle(const QString &path);

private:
    struct Entry {
        bool exists = false;
        QStringList lines;
    };
    // By value: QHash may move its entries on insertion.
    Entry entry(const QString &path);

    FileCache *m_cache;
    QHash<QString, Entry> m_files;
    QHash<QString, QString> m_sizes;
};
