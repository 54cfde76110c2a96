#include "shop/searchindex.h"

#include "pages/pyindex.h"
#include "shop/recorddiff.h"
#include "storage/ansi.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace {

// The same address and length is the same text: the index holds a reference to the data it indexed,
// so that data cannot change, and any edit of the list's record gives it new data.
bool sameText(const QString &a, const QString &b) {
    return a.constData() == b.constData() && a.size() == b.size();
}

// What each character contributes to a record's upper-case UTF-8 text and upper-case UTF-8 initials
// text, found from the exact conversions of that character alone, the first time it is met. Joining
// these equals converting the whole record as long as every character is a BMP character whose GBK form
// is one ASCII byte or one two-byte pair: then the initials walk pairs the GBK bytes character by
// character, and both case mapping and the code page convert character by character. Other records
// (with a surrogate, or the euro sign's single byte 0x80) are converted whole.
class CharKeys {
public:
    CharKeys() : m_slots(0x10000) {}

    bool convert(const QString &record, QByteArray &upper, QByteArray &initials) {
        m_upper.clear();
        m_initials.clear();
        for (QChar ch : record) {
            const Slot &slot = slotOf(ch.unicode());
            if (!slot.joinable)
                return false;
            m_upper.append(m_pool, slot.offset, slot.upperSize);
            m_initials.append(m_pool, slot.offset + slot.upperSize, slot.initialsSize);
        }
        upper = QByteArray(m_upper.data(), qsizetype(m_upper.size()));
        initials = QByteArray(m_initials.data(), qsizetype(m_initials.size()));
        return true;
    }

private:
    struct Slot {
        quint32 offset = 0; // in m_pool: the upper-case bytes, then the initials bytes
        quint8 upperSize = 0;
        quint8 initialsSize = 0;
        bool known = false;
        bool joinable = false;
    };

    const Slot &slotOf(char16_t c) {
        Slot &slot = m_slots[c];
        if (!slot.known)
            learn(c, slot);
        return slot;
    }

    void learn(char16_t c, Slot &slot) {
        slot.known = true;
        const QChar ch(c);
        if (ch.isSurrogate())
            return;
        const QString text(ch);
        const QByteArray gbk = ansi::fromUnicode(text);
        const auto byte = [&](qsizetype i) { return unsigned(static_cast<unsigned char>(gbk.at(i))); };
        const bool ascii = gbk.size() == 1 && byte(0) < 0x80;
        const bool pair =
            gbk.size() == 2 && byte(0) >= 0x81 && byte(1) >= 0x40 && byte(1) != 0x7F && byte(1) != 0xFF;
        if (!ascii && !pair)
            return;
        const QByteArray upper = text.toUpper().toUtf8();
        const QByteArray initials = pyindex::initialsText(text).toUpper().toUtf8();
        if (upper.size() > 255 || initials.size() > 255)
            return;
        slot.offset = quint32(m_pool.size());
        slot.upperSize = quint8(upper.size());
        slot.initialsSize = quint8(initials.size());
        slot.joinable = true;
        m_pool.append(upper.constData(), size_t(upper.size()));
        m_pool.append(initials.constData(), size_t(initials.size()));
    }

    std::vector<Slot> m_slots; // by UTF-16 code unit
    std::string m_pool;
    std::string m_upper; // scratch for the record being converted
    std::string m_initials;
};

// Records per run of postings, which number them in 16 bits.
constexpr qsizetype kMaxRun = 65536;

// One per thread, as indexes live on their owner's thread.
CharKeys &charKeys() {
    thread_local CharKeys keys;
    return keys;
}

} // namespace

SearchIndex::SearchIndex(const QStringList &records, qsizetype blockSize)
    : m_records(records), m_blockSize(std::max<qsizetype>(blockSize, 1)) {}

QByteArray SearchIndex::Text::at(size_t i) const {
    return bytes.mid(starts[i], starts[i + 1] - starts[i] - 1);
}

bool SearchIndex::buildSome(qsizetype count) {
    const qsizetype total = m_records.size();
    if (m_count < total && count > 0)
        replace(m_count, 0, std::min(count, total - m_count));
    return m_count >= total;
}

void SearchIndex::recordInserted(qsizetype i) {
    if (i >= 0 && i <= m_count && i < m_records.size())
        replace(i, 0, 1);
}

void SearchIndex::recordChanged(qsizetype i) {
    if (i >= 0 && i < m_count && i < m_records.size())
        replace(i, 1, 1);
}

void SearchIndex::recordRemoved(qsizetype i) {
    if (i >= 0 && i < m_count)
        replace(i, 1, 0);
}

void SearchIndex::reset() {
    m_blocks.clear();
    m_count = 0;
}

void SearchIndex::sync() {
    const qsizetype total = m_records.size();
    const qsizetype head = commonHead();
    if (head == m_count && head == total)
        return;
    // Only the rest to build (a search before the build got there): on all threads.
    if (head == m_count && head < total) {
        applyHunks({{m_count, 0, total - m_count}});
        return;
    }
    // Edits here and there re-join only their own blocks; past a quarter of the list changed one
    // replacement of everything between the longest common head and tail is cheaper.
    if (catchUp(std::max(total / 4, 4 * m_blockSize)))
        return;
    const qsizetype tail = commonTail(std::min(m_count, total) - head);
    replace(head, m_count - head - tail, total - head - tail);
}

qsizetype SearchIndex::commonHead() const {
    const qsizetype total = m_records.size();
    qsizetype head = 0;
    for (const Block &block : m_blocks) {
        for (const QString &held : block.held) {
            if (head >= total || !sameText(held, m_records.at(head)))
                return head;
            ++head;
        }
    }
    return head;
}

qsizetype SearchIndex::commonTail(qsizetype room) const {
    const qsizetype total = m_records.size();
    qsizetype tail = 0;
    for (auto block = m_blocks.crbegin(); block != m_blocks.crend(); ++block) {
        for (auto held = block->held.crbegin(); held != block->held.crend(); ++held) {
            if (tail >= room || !sameText(*held, m_records.at(total - 1 - tail)))
                return tail;
            ++tail;
        }
    }
    return tail;
}

bool SearchIndex::inStep() const {
    return m_count == m_records.size() && commonHead() == m_count;
}

// Marks every record whose slot holds needle; a hit never spans two records, as the marks are
// separated by line breaks and the needle holds none.
static void scanText(const QByteArray &bytes, const std::vector<qsizetype> &starts, const QByteArray &needle,
                     char *hit) {
    const char *base = bytes.constData();
    const size_t total = size_t(bytes.size());
    size_t from = 0;
    while (from < total) {
        const void *at = memmem(base + from, total - from, needle.constData(), size_t(needle.size()));
        if (!at)
            break;
        const auto pos = qsizetype(static_cast<const char *>(at) - base);
        const auto next = std::upper_bound(starts.begin(), starts.end(), pos);
        hit[next - starts.begin() - 1] = 1;
        from = size_t(*next);
    }
}

void SearchIndex::scan(const QByteArray &needle, bool initials, std::vector<char> &hit) const {
    if (needle.isEmpty())
        return;
    const std::vector<std::uint32_t> keys = GramPostings::keysOf(needle);
    const bool keysAreNeedle = GramPostings::keysAreNeedle(needle);
    const GramPostings *run = nullptr;
    std::vector<std::uint16_t> holding; // of the current run
    char *marks = hit.data();
    for (const Block &block : m_blocks) {
        const Text &text = initials ? block.initials : block.plain;
        if (keys.empty() || !text.postings) {
            scanText(text.bytes, text.starts, needle, marks);
        } else {
            if (text.postings.get() != run) {
                run = text.postings.get();
                holding = run->holdingAll(keys);
            }
            const auto from = std::lower_bound(holding.begin(), holding.end(), text.runBase);
            const auto to = std::lower_bound(from, holding.end(), text.runBase + std::uint32_t(block.size()));
            for (auto r = from; r != to; ++r) {
                const size_t i = *r - text.runBase;
                const qsizetype start = text.starts[i];
                if (keysAreNeedle ||
                    memmem(text.bytes.constData() + start, size_t(text.starts[i + 1] - 1 - start),
                           needle.constData(), size_t(needle.size())))
                    marks[i] = 1;
            }
        }
        marks += block.size();
    }
}

size_t SearchIndex::bytesUsed() const {
    size_t total = 0;
    for (const Block &block : m_blocks)
        for (const Text *text : {&block.plain, &block.initials})
            total += size_t(text->bytes.size()) + text->starts.size() * sizeof(qsizetype);
    return total + postingBytes();
}

size_t SearchIndex::postingBytes() const {
    size_t total = 0;
    const GramPostings *last[2] = {nullptr, nullptr};
    for (const Block &block : m_blocks) {
        for (int k = 0; k < 2; ++k) {
            const GramPostings *p = (k ? block.initials : block.plain).postings.get();
            if (p && p != last[k])
                total += p->bytesUsed();
            last[k] = p;
        }
    }
    return total;
}

std::pair<size_t, size_t> SearchIndex::blocksWithPostings() const {
    const auto with = std::count_if(m_blocks.begin(), m_blocks.end(),
                                    [](const Block &b) { return b.plain.postings != nullptr; });
    return {size_t(with), m_blocks.size()};
}

std::vector<SearchIndex::Block> SearchIndex::build(const QStringList &records, qsizetype first,
                                                   qsizetype count, qsizetype blockSize) {
    const std::vector<Entry> entries = entriesOf(records, first, count, {});
    std::vector<Block> blocks;
    for (auto from = entries.cbegin(); from != entries.cend();) {
        const auto to = from + std::min<qsizetype>(blockSize, entries.cend() - from);
        blocks.push_back(pack(from, to));
        from = to;
    }
    addPostingsInRuns(blocks.begin(), blocks.end(), blockSize);
    return blocks;
}

// Runs of whole blocks, as a run's records are numbered in 16 bits.
void SearchIndex::addPostingsInRuns(std::vector<Block>::iterator from, std::vector<Block>::iterator to,
                                    qsizetype blockSize) {
    if (blockSize > kMaxRun)
        return;
    const qsizetype perRun = std::max<qsizetype>(kMaxRun / std::max<qsizetype>(blockSize, 1), 1);
    for (auto b = from; b != to;) {
        const auto end = b + std::min<qsizetype>(perRun, to - b);
        addPostings(b, end);
        b = end;
    }
}

void SearchIndex::addPostings(std::vector<Block>::iterator from, std::vector<Block>::iterator to) {
    for (Text Block::*text : {&Block::plain, &Block::initials}) {
        std::vector<GramPostings::Source> sources;
        for (auto b = from; b != to; ++b)
            sources.push_back({&((*b).*text).bytes, &((*b).*text).starts});
        const auto postings = std::make_shared<const GramPostings>(sources);
        std::uint32_t base = 0;
        for (auto b = from; b != to; ++b) {
            ((*b).*text).postings = postings;
            ((*b).*text).runBase = base;
            base += std::uint32_t(b->size());
        }
    }
}

void SearchIndex::append(std::vector<Block> &&blocks) {
    for (const Block &block : blocks)
        m_count += block.size();
    m_blocks.insert(m_blocks.end(), std::make_move_iterator(blocks.begin()),
                    std::make_move_iterator(blocks.end()));
}

std::vector<qsizetype> SearchIndex::inexact() const {
    std::vector<qsizetype> out;
    qsizetype base = 0;
    for (const Block &block : m_blocks) {
        for (qsizetype i : block.inexact)
            out.push_back(base + i);
        base += block.size();
    }
    return out;
}

QList<SearchIndex::Entry> SearchIndex::entries() const {
    std::vector<Entry> all;
    for (const Block &block : m_blocks)
        unpack(block, all);
    return QList<Entry>(std::make_move_iterator(all.begin()), std::make_move_iterator(all.end()));
}

// Replaces the indexed records [first, first + removed) with the list's [first, first + inserted),
// re-joining only the blocks they fall in.
void SearchIndex::replace(qsizetype first, qsizetype removed, qsizetype inserted) {
    if (removed == 0 && inserted == 0)
        return;
    // New records past the indexed ones, enough for blocks of their own: built with postings.
    if (removed == 0 && first == m_count && inserted >= m_blockSize) {
        append(build(m_records, first, inserted, m_blockSize));
        return;
    }
    const Span span = spanOf(first, removed, inserted);
    std::vector<Entry> flat;
    for (size_t b = span.first; b < span.last; ++b)
        unpack(m_blocks[b], flat);
    const auto at = flat.begin() + (first - span.base);
    std::vector<Entry> gone(std::make_move_iterator(at), std::make_move_iterator(at + removed));
    const auto pos = flat.erase(at, at + removed);
    std::vector<Entry> fresh = entriesOf(m_records, first, inserted, std::move(gone));
    flat.insert(pos, std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));

    // Even blocks of at most m_blockSize records.
    const auto n = qsizetype(flat.size());
    const qsizetype parts = (n + m_blockSize - 1) / m_blockSize;
    std::vector<Block> blocks;
    blocks.reserve(size_t(parts));
    for (qsizetype k = 0; k < parts; ++k)
        blocks.push_back(pack(flat.cbegin() + n * k / parts, flat.cbegin() + n * (k + 1) / parts));
    const auto where =
        m_blocks.erase(m_blocks.begin() + qsizetype(span.first), m_blocks.begin() + qsizetype(span.last));
    m_blocks.insert(where, std::make_move_iterator(blocks.begin()), std::make_move_iterator(blocks.end()));
    m_count += inserted - removed;
}

// The blocks an edit at first touches (for an insertion past the end, the last block).
SearchIndex::Span SearchIndex::spanOf(qsizetype first, qsizetype removed, qsizetype inserted) const {
    Span span;
    if (m_blocks.empty())
        return span;
    // Enough new records for blocks of their own, between two blocks: nothing to re-join.
    if (removed == 0 && inserted >= m_blockSize / 2) {
        while (span.first < m_blocks.size() && span.base < first)
            span.base += m_blocks[span.first++].size();
        if (span.base == first) {
            span.last = span.first;
            return span;
        }
        span = Span();
    }
    const qsizetype lastTouched = first + std::max<qsizetype>(removed, 1) - 1;
    size_t b = 0;
    while (b + 1 < m_blocks.size() && span.base + m_blocks[b].size() <= first)
        span.base += m_blocks[b++].size();
    span.first = b;
    qsizetype end = span.base + m_blocks[b].size();
    while (b + 1 < m_blocks.size() && end <= lastTouched)
        end += m_blocks[++b].size();
    span.last = b + 1;
    // A block left small takes in a neighbour, so removals do not leave the list in crumbs.
    if (end - span.base - removed + inserted < m_blockSize / 2) {
        if (span.last < m_blocks.size()) {
            ++span.last;
        } else if (span.first > 0) {
            --span.first;
            span.base -= m_blocks[span.first].size();
        }
    }
    return span;
}

// Entries of the list's records [first, first + count): those of reusable records (by the identity of
// their text) are taken over, the rest converted together.
std::vector<SearchIndex::Entry> SearchIndex::entriesOf(const QStringList &records, qsizetype first,
                                                       qsizetype count, std::vector<Entry> &&reusable) {
    QHash<const QChar *, const Entry *> byAddress;
    if (count > 0)
        for (const Entry &e : reusable)
            byAddress.insert(e.record.constData(), &e);
    std::vector<Entry> out(static_cast<size_t>(count));
    QStringList fresh;
    std::vector<size_t> freshAt;
    for (qsizetype k = 0; k < count; ++k) {
        const QString &record = records.at(first + k);
        const auto known = byAddress.constFind(record.constData());
        if (known != byAddress.cend() && sameText((*known)->record, record)) {
            out[size_t(k)] = **known;
        } else {
            fresh.append(record);
            freshAt.push_back(size_t(k));
        }
    }
    // Most records are converted character by character; the others together, as a whole text each.
    CharKeys &keys = charKeys();
    QStringList whole;
    std::vector<size_t> wholeAt;
    for (qsizetype j = 0; j < fresh.size(); ++j) {
        Entry &e = out[freshAt[size_t(j)]];
        if (keys.convert(fresh.at(j), e.upper, e.initials)) {
            e.record = fresh.at(j);
        } else {
            whole.append(fresh.at(j));
            wholeAt.push_back(freshAt[size_t(j)]);
        }
    }
    const QStringList initials = pyindex::initialsTexts(whole);
    for (qsizetype j = 0; j < whole.size(); ++j)
        out[wholeAt[size_t(j)]] = makeEntry(whole.at(j), initials.at(j));
    return out;
}

SearchIndex::Entry SearchIndex::makeEntry(const QString &record, const QString &initials) {
    Entry e;
    e.record = record;
    const QString upper = record.toUpper();
    e.exact = upper.isValidUtf16();
    if (e.exact)
        e.upper = upper.toUtf8();
    e.initials = initials.toUpper().toUtf8();
    return e;
}

void SearchIndex::unpack(const Block &block, std::vector<Entry> &into) {
    auto inexact = block.inexact.cbegin();
    for (size_t i = 0; i < block.held.size(); ++i) {
        Entry e;
        e.record = block.held[i];
        e.upper = block.plain.at(i);
        e.initials = block.initials.at(i);
        e.exact = inexact == block.inexact.cend() || *inexact != qsizetype(i);
        if (!e.exact)
            ++inexact;
        into.push_back(std::move(e));
    }
}

SearchIndex::Block SearchIndex::pack(std::vector<Entry>::const_iterator from,
                                     std::vector<Entry>::const_iterator to) {
    Block block;
    const auto n = size_t(to - from);
    qsizetype plainSize = 0, initialsSize = 0;
    for (auto e = from; e != to; ++e) {
        plainSize += e->upper.size() + 1;
        initialsSize += e->initials.size() + 1;
    }
    block.held.reserve(n);
    block.plain.bytes.reserve(plainSize);
    block.initials.bytes.reserve(initialsSize);
    block.plain.starts.reserve(n + 1);
    block.initials.starts.reserve(n + 1);
    for (auto e = from; e != to; ++e) {
        if (!e->exact)
            block.inexact.push_back(qsizetype(block.held.size()));
        block.held.push_back(e->record);
        for (auto [text, bytes] : {std::pair{&block.plain, &e->upper}, {&block.initials, &e->initials}}) {
            text->starts.push_back(text->bytes.size());
            text->bytes += *bytes;
            text->bytes += '\n';
        }
    }
    block.plain.starts.push_back(block.plain.bytes.size());
    block.initials.starts.push_back(block.initials.bytes.size());
    return block;
}
