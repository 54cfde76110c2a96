#include "shop/grampostings.h"

#include <algorithm>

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

// Records holding a key in more than one in this many get a bitmap instead of a list.
constexpr std::uint32_t kDenseShare = 16;

} // namespace

GramPostings::GramPostings(const std::vector<Source> &sources) {
    // Counted, then filled, over a scratch table of every key.
    thread_local std::vector<std::uint32_t> count, last;
    count.assign(kKeys, 0);
    last.assign(kKeys, UINT32_MAX);
    const auto eachRecordKey = [&](auto &&onKey) {
        std::uint32_t record = 0;
        for (const Source &s : sources) {
            const auto *base = reinterpret_cast<const unsigned char *>(s.bytes->constData());
            for (size_t i = 0; i + 1 < s.starts->size(); ++i, ++record) {
                forEachKey(base + (*s.starts)[i], base + (*s.starts)[i + 1] - 1, [&](std::uint32_t k) {
                    if (last[k] != record) {
                        last[k] = record;
                        onKey(k, record);
                    }
                });
            }
        }
        return record;
    };
    m_records = eachRecordKey([&](std::uint32_t k, std::uint32_t) { ++count[k]; });
    const std::uint32_t words = (m_records + 63) / 64;
    std::uint32_t ids = 0, bits = 0;
    for (std::uint32_t k = 0; k < kKeys; ++k) {
        if (!count[k])
            continue;
        const bool dense = count[k] * kDenseShare > m_records && count[k] > 64;
        m_lists.push_back({k, dense ? bits : ids, count[k], dense});
        (dense ? bits : ids) += dense ? words : count[k];
    }
    m_ids.resize(ids);
    m_bits.assign(bits, 0);
    // Where each key's next record goes, reusing the count table.
    for (const List &list : m_lists)
        count[list.key] = list.at;
    std::vector<bool> isDense(kKeys, false);
    for (const List &list : m_lists)
        isDense[list.key] = list.dense;
    last.assign(kKeys, UINT32_MAX);
    eachRecordKey([&](std::uint32_t k, std::uint32_t record) {
        if (isDense[k])
            m_bits[count[k] + record / 64] |= std::uint64_t(1) << (record % 64);
        else
            m_ids[count[k]++] = std::uint16_t(record);
    });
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

bool GramPostings::holds(const List &list, std::uint16_t record) const {
    if (list.dense)
        return m_bits[list.at + record / 64u] >> (record % 64u) & 1;
    const auto from = m_ids.begin() + list.at;
    return std::binary_search(from, from + list.size, record);
}

std::vector<std::uint16_t> GramPostings::holdingAll(const std::vector<std::uint32_t> &keys) const {
    std::vector<const List *> lists;
    for (std::uint32_t k : keys) {
        const List *list = find(k);
        if (!list)
            return {};
        lists.push_back(list);
    }
    std::sort(lists.begin(), lists.end(), [](const List *a, const List *b) { return a->size < b->size; });
    std::vector<std::uint16_t> out;
    const List &first = *lists.front();
    const auto keep = [&](std::uint16_t r) {
        for (size_t j = 1; j < lists.size(); ++j)
            if (!holds(*lists[j], r))
                return;
        out.push_back(r);
    };
    if (first.dense) {
        for (std::uint32_t w = 0; w < (m_records + 63) / 64; ++w)
            for (std::uint64_t bits = m_bits[first.at + w]; bits; bits &= bits - 1)
                keep(std::uint16_t(w * 64 + unsigned(__builtin_ctzll(bits))));
    } else {
        for (std::uint32_t i = 0; i < first.size; ++i)
            keep(m_ids[first.at + i]);
    }
    return out;
}

size_t GramPostings::bytesUsed() const {
    return m_lists.size() * sizeof(List) + m_ids.size() * 2 + m_bits.size() * 8;
}
