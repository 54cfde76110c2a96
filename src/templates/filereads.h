#pragma once
// The workspace files the renderer reads, kept decoded between renders while they are unchanged on
// disk. A file is checked (stat) at its first use in each render, so an edit takes effect at the next
// render; inside a render batch it is checked once for the whole batch instead. Picture sizes and
// expanded templates are kept the same way, tied to the identity of the files they came from.

#include <QHash>
#include <QString>
#include <QStringList>
#include <ctime>
#include <optional>
#include <sys/types.h>

// Used from one thread at a time (the engine's owner).
class FileCache {
public:
    // A new render: outside a batch, every file is checked again at its first use.
    void beginRender();
    // Batches nest; the files are checked once from the outermost begin to its end.
    void beginBatch();
    void endBatch();

    // False when the file is not a regular file (or cannot be read); lines then empty.
    bool read(const QString &path, QStringList &lines);
    bool exists(const QString &path);
    // "width:Wpx;height:Hpx;" of an existing picture (0 by 0 when it cannot be measured); nothing when
    // it is missing.
    std::optional<QString> sizeStyle(const QString &path);
    // The first (or last) line of the file that begins with prefix, remembered until the file changes.
    std::optional<QString> lineStartingWith(const QString &path, const QString &prefix, bool last);
    // Changes whenever the file is found different from its last check (created, removed, edited).
    quint64 version(const QString &path);

    // An expansion of template files, kept while every file it read is at the version it had.
    struct Derived {
        QList<std::pair<QString, quint64>> sources;
        QStringList lines;
    };
    const QStringList *derived(const QString &key);
    void storeDerived(const QString &key, Derived value);

private:
    struct Stamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
        bool operator==(const Stamp &o) const;
    };
    struct Entry {
        QByteArray nativePath; // encoded once, since it is asked about at every render
        Stamp stamp;
        quint64 checked = 0; // the generation of the last check
        quint64 version = 0;
        bool loaded = false;
        bool readable = false;
        QStringList lines;
        std::optional<QString> sizeStyle;
        QHash<QString, std::optional<QString>> firstLines, lastLines;
    };
    Entry &loaded(const QString &path);
    Entry &check(const QString &path);
    void startGeneration();

    static constexpr qsizetype kMaxEntries = 20000;

    QHash<QString, Entry> m_entries;
    QHash<QString, Derived> m_derived;
    quint64 m_generation = 1;
    quint64 m_versions = 0;
    int m_batchDepth = 0;
};

// One render's view of the cache.
class FileReads {
public:
    explicit FileReads(FileCache &cache) : m_cache(cache) { m_cache.beginRender(); }
    // The file's lines (empty when it is missing or unreadable).
    QStringList lines(const QString &path);
    bool exists(const QString &path);
    // "width:Wpx;height:Hpx;" of an existing image file (0 by 0 when it cannot be measured).
    QString sizeStyle(const QString &path);
    std::optional<QString> lineStartingWith(const QString &path, const QString &prefix, bool last) {
        note(path);
        return m_cache.lineStartingWith(path, prefix, last);
    }
    FileCache &cache() { return m_cache; }

    // While a list is set, every path read is added to it (the sources of a derived value).
    void record(QStringList *paths) { m_recorded = paths; }

private:
    void note(const QString &path) {
        if (m_recorded)
            m_recorded->append(path);
    }
    FileCache &m_cache;
    QStringList *m_recorded = nullptr;
};
