#pragma once
// The product search's index: for every record its upper-case text and upper-case initials text (as
// UTF-8), joined per block of neighbouring records, so that a search scans a few hundred long texts and
// an edit re-joins one block instead of the whole list. Blocks built together in a run also share the
// run's postings (see GramPostings), so a search reads only the records that hold its needle's keys; a
// block re-joined after an edit is scanned whole until the list is indexed again.

#include "shop/grampostings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace recorddiff {
struct Hunk;
}

class SearchIndex {
public:
    // What one record contributes; the upper-case text is left empty when it cannot be carried exactly in
    // UTF-8 (a lone surrogate), and such a record is matched on its text instead.
    struct Entry {
        QString record;
        QByteArray upper;
        QByteArray initials;
        bool exact = true;
        bool operator==(const Entry &) const = default;
    };

    // records: the owner's list, which must outlive the index. blockSize: records per joined text.
    explicit SearchIndex(const QStringList &records, qsizetype blockSize = 512);

    // Indexes up to count more records after the ones already indexed; true when the whole list is.
    // The index always covers a leading part of the list, so a GUI owner can call this from a zero-timer
    // and take edits in between.
    bool buildSome(qsizetype count);
    qsizetype indexedCount() const { return m_count; }

    // Edits of the list, told right after they happen (positions in the list as it is then). Records the
    // build has not reached yet are left to it.
    void recordInserted(qsizetype i);
    void recordChanged(qsizetype i);
    void recordRemoved(qsizetype i);
    // The list was replaced: the index starts again from nothing.
    void reset();

    // Completes the index and brings it in step with the list whatever was not told: each indexed record
    // holds its text's data, so a record that was replaced or edited since has another address.
    void sync();
    // The same, re-joining only the blocks the differences fall in (on the worker threads), unless more
    // than most records were inserted or removed; then nothing changes and false is returned.
    bool catchUp(qsizetype most);
    // Whether every record is indexed, in list order, with the text it has now.
    bool inStep() const;

    // Marks in hit (one slot per record, from sync()) every record whose upper-case text (or, with
    // initials set, initials text) holds needle. Needle must hold no line break.
    void scan(const QByteArray &needle, bool initials, std::vector<char> &hit) const;
    // Positions of the records whose upper-case text is not indexed.
    std::vector<qsizetype> inexact() const;

    // What is indexed, in order.
    QList<Entry> entries() const;
    // Bytes held by the blocks' texts and filters.
    size_t bytesUsed() const;
    size_t postingBytes() const;
    // How many blocks have postings, of how many.
    std::pair<size_t, size_t> blocksWithPostings() const;

    struct Text {
        QByteArray bytes;                             // every record's text followed by '\n'
        std::vector<qsizetype> starts;                // where each record begins in bytes, then bytes' size
        std::shared_ptr<const GramPostings> postings; // of the run the block was built in, if any
        std::uint32_t runBase = 0;                    // the block's first record in that run
        QByteArray at(size_t i) const;
    };
    struct Block {
        std::vector<QString> held; // keeps each record's data, so its address identifies the text
        Text plain;
        Text initials;
        std::vector<qsizetype> inexact; // positions in the block
        qsizetype size() const { return qsizetype(held.size()); }
    };
    // Blocks for records [first, first + count), on any thread; records is a copy of the owner's list,
    // so the blocks hold the same data as the owner's records.
    static std::vector<Block> build(const QStringList &records, qsizetype first, qsizetype count,
                                    qsizetype blockSize);
    qsizetype blockSize() const { return m_blockSize; }
    // Takes in blocks built for the records right after the indexed ones.
    void append(std::vector<Block> &&blocks);

private:
    struct Span {
        size_t first = 0; // blocks [first, last)
        size_t last = 0;
        qsizetype base = 0; // position of the first block's first record
    };

    void replace(qsizetype first, qsizetype removed, qsizetype inserted);
    static void addPostings(std::vector<Block>::iterator from, std::vector<Block>::iterator to);
    static void addPostingsInRuns(std::vector<Block>::iterator from, std::vector<Block>::iterator to,
                                  qsizetype blockSize);
    void applyHunks(const std::vector<recorddiff::Hunk> &hunks);
    Span spanOf(qsizetype first, qsizetype removed, qsizetype inserted) const;
    qsizetype commonHead() const;
    qsizetype commonTail(qsizetype room) const;
    static std::vector<Entry> entriesOf(const QStringList &records, qsizetype first, qsizetype count,
                                        std::vector<Entry> &&reusable);
    static Entry makeEntry(const QString &record, const QString &initials);
    static void unpack(const Block &block, std::vector<Entry> &into);
    static Block pack(std::vector<Entry>::const_iterator from, std::vector<Entry>::const_iterator to);

    const QStringList &m_records;
    qsizetype m_blockSize;
    std::vector<Block> m_blocks;
    qsizetype m_count = 0; // records indexed: the list's first m_count, as far as it was told
};
