// Bringing an index in step with a list that differs from what it holds here and there (a list loaded
// with its index, then changed by pending lines; a list replaced by one much like it): only the blocks
// the differences fall in are joined again, and they get their postings again, so later searches stay
// as quick as over a freshly built index.

#include "shop/recorddiff.h"
#include "shop/searchindex.h"

#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <iterator>

namespace {

// Records joined by one worker at a time.
constexpr qsizetype kPiece = 4096;

} // namespace

bool SearchIndex::catchUp(qsizetype most) {
    std::vector<const QString *> held;
    held.reserve(size_t(m_count));
    for (const Block &block : m_blocks)
        for (const QString &record : block.held)
            held.push_back(&record);
    const std::optional<std::vector<recorddiff::Hunk>> hunks = recorddiff::diff(held, m_records, most);
    if (!hunks)
        return false;
    held = {};
    applyHunks(*hunks);
    return true;
}

void SearchIndex::applyHunks(const std::vector<recorddiff::Hunk> &hunks) {
    if (hunks.empty())
        return;
    // Each stretch of touched blocks is joined again from its stretch of the list.
    struct Run {
        size_t first, last; // touched blocks [first, last)
        qsizetype listFirst, count;
        std::vector<Block> blocks;
    };
    std::vector<Run> runs;
    // A long stretch goes in pieces of about kPiece records, each with its share of the blocks to take
    // records from (a record falling in the neighbour's share is merely converted afresh).
    const auto addRun = [&runs](size_t first, size_t last, qsizetype listFirst, qsizetype count) {
        const qsizetype pieces = std::max<qsizetype>((count + kPiece - 1) / kPiece, 1);
        const auto blocks = qsizetype(last - first);
        for (qsizetype p = 0; p < pieces; ++p)
            runs.push_back({first + size_t(blocks * p / pieces),
                            first + size_t(blocks * (p + 1) / pieces),
                            listFirst + count * p / pieces,
                            count * (p + 1) / pieces - count * p / pieces,
                            {}});
    };
    const size_t n = m_blocks.size();
    qsizetype delta = 0;
    if (n == 0) {
        delta = m_records.size();
        addRun(0, 0, 0, delta);
    } else {
        std::vector<qsizetype> starts(n + 1, 0); // where each block begins among the held records
        for (size_t b = 0; b < n; ++b)
            starts[b + 1] = starts[b] + m_blocks[b].size();
        const auto blockOf = [&](qsizetype held) {
            return std::min(n - 1,
                            size_t(std::upper_bound(starts.begin(), starts.begin() + qsizetype(n), held) -
                                   starts.begin() - 1));
        };
        // A hunk touches the blocks of the records it removes, or the block it inserts in front of (the
        // last block for an insertion at the end).
        std::vector<char> touched(n, 0);
        std::vector<qsizetype> heldAt; // of each hunk
        heldAt.reserve(hunks.size());
        for (const recorddiff::Hunk &h : hunks) {
            const qsizetype at = h.at - delta;
            heldAt.push_back(at);
            const size_t last = blockOf(at + std::max<qsizetype>(h.removed, 1) - 1);
            std::fill(touched.begin() + qsizetype(blockOf(at)), touched.begin() + qsizetype(last) + 1, 1);
            delta += h.inserted - h.removed;
        }
        qsizetype shift = 0; // list position minus held position, at the block being looked at
        size_t k = 0;
        for (size_t b = 0; b < n;) {
            if (!touched[b]) {
                ++b;
                continue;
            }
            size_t e = b;
            while (e < n && touched[e])
                ++e;
            for (; k < hunks.size() && heldAt[k] < starts[b]; ++k)
                shift += hunks[k].inserted - hunks[k].removed;
            const qsizetype first = starts[b] + shift;
            for (; k < hunks.size() && (heldAt[k] < starts[e] || e == n); ++k)
                shift += hunks[k].inserted - hunks[k].removed;
            addRun(b, e, first, starts[e] + shift - first);
            b = e;
        }
    }

    // The pieces side by side on the worker threads (all static, reading only shared data).
    const auto join = [this](Run &run) {
        std::vector<Entry> reusable;
        for (size_t r = run.first; r < run.last; ++r)
            unpack(m_blocks[r], reusable);
        const std::vector<Entry> fresh = entriesOf(m_records, run.listFirst, run.count, std::move(reusable));
        const qsizetype parts = (run.count + m_blockSize - 1) / m_blockSize;
        for (qsizetype p = 0; p < parts; ++p)
            run.blocks.push_back(
                pack(fresh.cbegin() + run.count * p / parts, fresh.cbegin() + run.count * (p + 1) / parts));
        addPostingsInRuns(run.blocks.begin(), run.blocks.end(), m_blockSize);
    };
    QSemaphore done;
    for (size_t r = 1; r < runs.size(); ++r)
        QThreadPool::globalInstance()->start([&join, &done, &run = runs[r]] {
            join(run);
            done.release();
        });
    join(runs.front());
    done.acquire(int(runs.size()) - 1);

    std::vector<Block> out;
    out.reserve(n + size_t(std::max<qsizetype>(delta, 0) / m_blockSize) + hunks.size());
    size_t b = 0;
    for (Run &run : runs) {
        for (; b < run.first; ++b)
            out.push_back(std::move(m_blocks[b]));
        std::move(run.blocks.begin(), run.blocks.end(), std::back_inserter(out));
        b = run.last;
    }
    for (; b < n; ++b)
        out.push_back(std::move(m_blocks[b]));
    m_blocks = std::move(out);
    m_count += delta;
}
