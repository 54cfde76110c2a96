#include "shell/snapshotreader.h"

#include "shell/syncformat.h"
#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/linereader.h"
#include "storage/textfile.h"

#include <QFileInfo>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

namespace cloudsync {

namespace {

constexpr qsizetype kBatchLines = 4096;
constexpr qsizetype kMinBatchLines = 512;

struct Batch {
    std::vector<QByteArray> sealed; // each line's part after its 8 skipped characters
    QStringList records;
    std::vector<SearchIndex::Block> index;
};

void open(Batch &batch, const QByteArray &dataKey, qsizetype indexBlockSize) {
    batch.records.reserve(qsizetype(batch.sealed.size()));
    for (const QByteArray &sealed : batch.sealed) {
        try {
            batch.records << ansi::toUnicode(OpenData(dataKey, sealed));
        } catch (const ConversionError &) {
            // A damaged line loses only its own record.
        }
    }
    batch.sealed = {};
    if (indexBlockSize > 0)
        batch.index = SearchIndex::build(batch.records, 0, batch.records.size(), indexBlockSize);
}

// Batches opened on the pool, taken back in file order; only a few are out at a time, so the sealed
// text in memory stays a few batches long however fast the file reads.
class Opener {
public:
    Opener(const QByteArray &dataKey, qsizetype indexBlockSize)
        : m_key(dataKey), m_blockSize(indexBlockSize),
          m_limit(std::max(2, 2 * QThreadPool::globalInstance()->maxThreadCount())) {}

    // A small file goes in smaller batches, so that every thread gets a share; batches stay whole index
    // blocks, so that none is cut short at a batch's end.
    void expect(qint64 fileSize, qsizetype lineSize) {
        const qint64 lines = fileSize / std::max<qsizetype>(lineSize + 2, 1);
        const qint64 share = lines / std::max(1, QThreadPool::globalInstance()->maxThreadCount());
        m_batchLines = qsizetype(std::clamp<qint64>(share, kMinBatchLines, kBatchLines));
        if (m_blockSize > 0 && m_blockSize <= m_batchLines)
            m_batchLines -= m_batchLines % m_blockSize;
    }
    ~Opener() { m_done->acquire(m_out); }

    void add(QByteArrayView sealed) {
        if (!m_filling)
            m_filling = std::make_shared<Batch>();
        m_filling->sealed.emplace_back(sealed.toByteArray());
        if (qsizetype(m_filling->sealed.size()) >= m_batchLines)
            send();
    }

    // The records, and their index blocks into index.
    QStringList finish(std::vector<SearchIndex::Block> &index) {
        if (m_filling)
            send();
        m_done->acquire(std::exchange(m_out, 0));
        qsizetype total = 0;
        size_t blocks = 0;
        for (const auto &b : m_batches) {
            total += b->records.size();
            blocks += b->index.size();
        }
        QStringList records;
        records.reserve(total);
        index.reserve(blocks);
        for (const auto &b : m_batches) {
            records << std::exchange(b->records, {});
            std::move(b->index.begin(), b->index.end(), std::back_inserter(index));
            b->index = {};
        }
        return records;
    }

private:
    void send() {
        if (m_out == m_limit) {
            m_done->acquire();
            --m_out;
        }
        m_batches.push_back(std::exchange(m_filling, {}));
        ++m_out;
        QThreadPool::globalInstance()->start(
            [batch = m_batches.back(), key = m_key, done = m_done, blockSize = m_blockSize] {
                open(*batch, key, blockSize);
                done->release();
            });
    }

    QByteArray m_key;
    qsizetype m_blockSize;
    qsizetype m_batchLines = kBatchLines;
    int m_limit;
    int m_out = 0; // batches sent and not yet counted back
    std::shared_ptr<QSemaphore> m_done = std::make_shared<QSemaphore>();
    std::shared_ptr<Batch> m_filling;
    std::vector<std::shared_ptr<Batch>> m_batches;
};

} // namespace

Snapshot readSnapshot(const QString &path, const QByteArray &dataKey, qsizetype indexBlockSize) {
    Snapshot snapshot;
    Opener opener(dataKey, indexBlockSize);
    bool first = true, firstRecord = true, plain = true;
    const bool read = forEachRawLine(path, [&](QByteArrayView line) {
        // Served snapshots are ASCII (a stamp, then hex), where bytes and characters are one; any other
        // file (a byte-order mark is not ASCII either) is read the general way below.
        plain = std::all_of(line.begin(), line.end(), [](char c) { return uchar(c) < 0x80; });
        if (!plain)
            return false;
        if (std::exchange(first, false))
            snapshot.stamp = QString::fromLatin1(line);
        if (line.size() > 18) {
            if (std::exchange(firstRecord, false))
                opener.expect(QFileInfo(path).size(), line.size());
            opener.add(line.sliced(8));
        }
        return true;
    });
    QStringList records = opener.finish(snapshot.index);
    if (!read)
        return {};
    if (!plain) {
        const QStringList lines = readTextLines(path);
        return {lines.value(0), snapshotRecords(lines, dataKey), {}};
    }
    snapshot.records = std::move(records);
    return snapshot;
}

} // namespace cloudsync
