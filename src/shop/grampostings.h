#pragma once
// For a run of records (at most 65,536), which records hold each key of their upper-case UTF-8 text:
// every pair of neighbouring ASCII bytes, and every other character. A search looks up its needle's
// keys and reads only the records that hold all of them, instead of scanning every record.

#include <QByteArray>
#include <cstdint>
#include <vector>

class GramPostings {
public:
    // One stretch of the run: records' texts, each followed by '\n', starting at starts (then the end).
    struct Source {
        const QByteArray *bytes;
        const std::vector<std::uint32_t> *starts;
    };
    explicit GramPostings(const std::vector<Source> &sources);

    // The needle's keys; none for a needle of one ASCII byte, which the keys cannot narrow.
    static std::vector<std::uint32_t> keysOf(const QByteArray &needle);
    // Whether a record holding the needle's keys is sure to hold the needle: it is one key.
    static bool keysAreNeedle(const QByteArray &needle);

    // Positions in the run (ascending) of the records holding every key.
    std::vector<std::uint16_t> holdingAll(const std::vector<std::uint32_t> &keys) const;
    size_t bytesUsed() const;

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    enum class Kind : std::uint8_t { Gaps, Bits, Missing };
    struct List {
        std::uint32_t key;
        std::uint32_t at;   // into m_bytes for gaps and missing records, into m_bits for a bitmap
        std::uint32_t size; // records holding the key
        Kind kind;
    };
    class Reader;
    struct Tally;
    void fill(const std::vector<Source> &sources, std::vector<Tally> &tally);
    const List *find(std::uint32_t key) const;
    void makeMissingLists(const std::vector<std::uint64_t> &holders);

    std::uint32_t m_records = 0;
    std::vector<List> m_lists;         // by key
    std::vector<std::uint8_t> m_bytes; // lists of records as gaps from the one before, 7 bits a byte
    std::vector<std::uint64_t> m_bits; // one bit per record of the run, per bitmap
};
