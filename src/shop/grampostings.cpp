#include "shop/grampostings.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::uint32_t kPairKeys = 128 * 128;
constexpr std::uint32_t kKeys = kPairKeys + 0x10000 + 0x1000;

// Calls key(k) for every key of the UTF-8 text [p, end) (no line break inside).
template <typename F> void forEachKey(const unsigned char *p, const unsigned char *end, F &&key) {
    while (p < end) {
        const unsigned b = *p;
        if (b < 0x80) {
            if (p + 1 < end && p[1] < 0x80)
                key(b * 128 + p[1]);
            ++p;
            continue;
        }
        const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (length == 1 || p + length > end) {
            ++p; // not the start of a character: only in text that is not UTF-8, never matched whole
            continue;
        }
        std::uint32_t cp = b & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            cp = cp << 6 | (p[k] & 0x3F);
        key(cp < 0x10000 ? kPairKeys + cp : kPairKeys + 0x10000 + (cp & 0xFFF));
        p += length;
    }
}

// A key held by more than one record in this many gets a bitmap; one missing from fewer than one in this
// many, a list of the records without it. Other keys list their records as gaps of one to three bytes,
// mostly one: a bitmap costs less than that only past this share.
constexpr std::uint32_t kDenseShare = 8;

// Runs of at least this many records are built on workers, one at a time per thread.
constexpr size_t kOwnTableFrom = 8192;

std::uint32_t gapBytes(std::uint32_t gap) {
    return 1 + std::uint32_t(gap >= 0x80) + std::uint32_t(gap >= 0x4000);
}

void putGap(std::uint8_t *&out, std::uint32_t gap) {
    if (gap < 0x80) [[likely]] {
        *out++ = std::uint8_t(gap);
        return;
    }
    while (gap >= 0x80) {
        *out++ = std::uint8_t(gap | 0x80);
        gap >>= 7;
    }
    *out++ = std::uint8_t(gap);
}

} // namespace

// Counted, then filled, over a scratch table of every key; one small entry per key keeps each visit to
// one cache line.
struct GramPostings::Tally {
    std::uint32_t last = kNone; // the record that last held the key
    std::uint32_t count = 0;    // then its kind
    std::uint32_t bytes = 0;    // of its gaps, then where its next gap or its bitmap goes
};

GramPostings::GramPostings(const std::vector<Source> &sources) {
    // A big run, built on a worker, has a table of its own: one kept per idle worker would stay in
    // memory until the pool lets the thread go.
    size_t records = 0;
    for (const Source &s : sources)
        records += s.starts->size() - 1;
    if (records >= kOwnTableFrom) {
        std::vector<Tally> own(kKeys);
        fill(sources, own);
        return;
    }
    // Small runs, built in slices between events, share one, left clear after each use: clearing only
    // the keys met costs a small run far less than a table of its own.
    thread_local std::vector<Tally> tally(kKeys);
    try {
        fill(sources, tally);
    } catch (...) {
        tally.assign(kKeys, Tally());
        throw;
    }
    for (const List &list : m_lists)
        tally[list.key] = Tally();
}

void GramPostings::fill(const std::vector<Source> &sources, std::vector<Tally> &tally) {
    // onKey(its tally, record, the key's record before, or kNone) once per key and record, in order.
    const auto eachRecordKey = [&](auto &&onKey) {
        std::uint32_t record = 0;
        for (const Source &s : sources) {
            const auto *base = reinterpret_cast<const unsigned char *>(s.bytes->constData());
            for (size_t i = 0; i + 1 < s.starts->size(); ++i, ++record) {
                forEachKey(base + (*s.starts)[i], base + (*s.starts)[i + 1] - 1, [&](std::uint32_t k) {
                    Tally &t = tally[k];
                    if (t.last != record)
                        onKey(t, record, std::exchange(t.last, record));
                });
            }
        }
        return record;
    };
    // Gaps count from kNone, so a list's first gap is its first record plus one.
    // The keys met, one bit each, so that they are visited in order without a pass over every key.
    thread_local std::vector<std::uint64_t> met((kKeys + 63) / 64);
    m_records = eachRecordKey([&](Tally &t, std::uint32_t record, std::uint32_t before) {
        if (t.count++ == 0) {
            const auto k = std::uint32_t(&t - tally.data());
            met[k / 64] |= std::uint64_t(1) << (k % 64);
        }
        t.bytes += gapBytes(record - before);
    });
    std::vector<std::uint32_t> keys;
    for (std::uint32_t w = 0; w < met.size(); ++w) {
        for (std::uint64_t b = met[w]; b; b &= b - 1)
            keys.push_back(w * 64 + unsigned(__builtin_ctzll(b)));
        met[w] = 0;
    }
    m_lists.reserve(keys.size());
    const std::uint32_t words = (m_records + 63) / 64;
    std::uint32_t used = 0, bits = 0, missingBits = 0;
    for (const std::uint32_t k : keys) {
        Tally &t = tally[k];
        t.last = kNone;
        Kind kind = Kind::Gaps;
        if ((m_records - t.count) * kDenseShare < m_records)
            kind = Kind::Missing;
        else if (t.count * kDenseShare > m_records && t.count > 64)
            kind = Kind::Bits;
        std::uint32_t &next = kind == Kind::Gaps ? used : kind == Kind::Bits ? bits : missingBits;
        const std::uint32_t at = next;
        next += kind == Kind::Gaps ? t.bytes : words;
        m_lists.push_back({k, at, t.count, kind});
        t.count = std::uint32_t(kind);
        t.bytes = at;
    }
    // The records without a near-universal key are found from a scratch bitmap once all are read.
    std::vector<std::uint64_t> holders(missingBits);
    m_bytes.resize(used);
    m_bits.assign(bits, 0);
    std::uint8_t *const gaps = m_bytes.data();
    eachRecordKey([&](Tally &t, std::uint32_t record, std::uint32_t before) {
        if (t.count == std::uint32_t(Kind::Gaps)) {
            std::uint8_t *out = gaps + t.bytes;
            putGap(out, record - before);
            t.bytes = std::uint32_t(out - gaps);
        } else {
            std::uint64_t *map = t.count == std::uint32_t(Kind::Bits) ? m_bits.data() : holders.data();
            map[t.bytes + record / 64] |= std::uint64_t(1) << (record % 64);
        }
    });
    makeMissingLists(holders);
}

// Lists the records without each near-universal key, from the bitmaps of those holding it.
void GramPostings::makeMissingLists(const std::vector<std::uint64_t> &holders) {
    for (List &list : m_lists) {
        if (list.kind != Kind::Missing)
            continue;
        const std::uint64_t *own = holders.data() + list.at;
        list.at = std::uint32_t(m_bytes.size());
        std::uint32_t before = kNone;
        for (std::uint32_t r = 0; r < m_records; ++r) {
            if (own[r / 64] >> (r % 64) & 1)
                continue;
            std::uint8_t gap[3];
            std::uint8_t *end = gap;
            putGap(end, r - before);
            m_bytes.insert(m_bytes.end(), gap, end);
            before = r;
        }
    }
    m_bytes.shrink_to_fit();
}

std::vector<std::uint32_t> GramPostings::keysOf(const QByteArray &needle) {
    std::vector<std::uint32_t> keys;
    const auto *p = reinterpret_cast<const unsigned char *>(needle.constData());
    forEachKey(p, p + needle.size(), [&](std::uint32_t k) { keys.push_back(k); });
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

bool GramPostings::keysAreNeedle(const QByteArray &needle) {
    const auto b = [&](qsizetype i) { return unsigned(static_cast<unsigned char>(needle.at(i))); };
    // Two ASCII bytes, or one character of the BMP written in two or three bytes.
    if (needle.size() == 2)
        return (b(0) < 0x80 && b(1) < 0x80) || (b(0) >= 0xC0 && b(0) < 0xE0);
    return needle.size() == 3 && b(0) >= 0xE0 && b(0) < 0xF0;
}

const GramPostings::List *GramPostings::find(std::uint32_t key) const {
    const auto at = std::lower_bound(m_lists.begin(), m_lists.end(), key,
                                     [](const List &l, std::uint32_t k) { return l.key < k; });
    return at != m_lists.end() && at->key == key ? &*at : nullptr;
}

// Reads a list of gaps in order: the records holding the key, or for a complement those missing it.
class GramPostings::Reader {
public:
    Reader(const GramPostings &postings, const List &list) : m_list(list) {
        if (list.kind == Kind::Bits) {
            m_bits = postings.m_bits.data() + list.at;
            return;
        }
        m_next = postings.m_bytes.data() + list.at;
        m_left = list.kind == Kind::Missing ? postings.m_records - list.size : list.size;
        advance();
    }

    // Asked of ascending records only.
    bool holds(std::uint32_t record) {
        if (m_list.kind == Kind::Bits)
            return m_bits[record / 64] >> (record % 64) & 1;
        while (m_current < record && m_current != kNone)
            advance();
        return (m_current == record) == (m_list.kind == Kind::Gaps);
    }

    // The records in the list, then kNone.
    std::uint32_t next() {
        const std::uint32_t r = m_current;
        advance();
        return r;
    }

private:
    void advance() {
        if (m_left == 0) {
            m_current = kNone;
            return;
        }
        --m_left;
        std::uint32_t gap = 0;
        for (int shift = 0;; shift += 7) {
            const std::uint8_t b = *m_next++;
            gap |= std::uint32_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                break;
        }
        m_current += gap; // from kNone, the first gap wraps round to the first record
    }

    const List &m_list;
    const std::uint64_t *m_bits = nullptr;
    const std::uint8_t *m_next = nullptr;
    std::uint32_t m_left = 0;
    std::uint32_t m_current = kNone;
};

std::vector<std::uint16_t> GramPostings::holdingAll(const std::vector<std::uint32_t> &keys) const {
    std::vector<const List *> lists;
    for (std::uint32_t k : keys) {
        const List *list = find(k);
        if (!list)
            return {};
        lists.push_back(list);
    }
    std::sort(lists.begin(), lists.end(), [](const List *a, const List *b) { return a->size < b->size; });
    std::vector<Reader> others;
    for (size_t j = 1; j < lists.size(); ++j)
        others.emplace_back(*this, *lists[j]);
    std::vector<std::uint16_t> out;
    const auto keep = [&](std::uint32_t r) {
        for (Reader &other : others)
            if (!other.holds(r))
                return;
        out.push_back(std::uint16_t(r));
    };
    const List &first = *lists.front();
    if (first.kind == Kind::Bits) {
        for (std::uint32_t w = 0; w < (m_records + 63) / 64; ++w)
            for (std::uint64_t bits = m_bits[first.at + w]; bits; bits &= bits - 1)
                keep(w * 64 + unsigned(__builtin_ctzll(bits)));
    } else if (first.kind == Kind::Gaps) {
        Reader holders(*this, first);
        for (std::uint32_t r = holders.next(); r != kNone; r = holders.next())
            keep(r);
    } else {
        Reader missing(*this, first);
        for (std::uint32_t r = 0; r < m_records; ++r)
            if (missing.holds(r))
                keep(r);
    }
    return out;
}

size_t GramPostings::bytesUsed() const {
    return m_lists.size() * sizeof(List) + m_bytes.size() + m_bits.size() * 8;
}
