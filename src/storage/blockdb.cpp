/*
 * Keeps stock documents as a chain of records in one file, where the block count in each head
 * leads to the next record. Scans begin at m_startBlock and stop as soon as a head cannot be
 * believed, since the position of everything behind it is then unknown. Lookups by key consider
 * only records of status 1; ReadAllRecords sets that status to 0 once a record is too old.
 * Appending first checks the whole chain and builds the record in memory, then writes it at the
 * end found by that check.
 */
#include "storage/blockdb.h"

#include "storage/ansi.h"
#include "storage/fstream.h"
#include "storage/stamps.h"
#include "storage/textfile.h"
#include "storage/workspacefiles.h"

#include <QtEndian>
#include <cstring>

namespace {

// Offsets inside a record head.
constexpr int kOffCount = 0;
// The fields are packed without gaps, so the 8-byte key sits unaligned at 5 and is read through
// the endian helpers. Each text has its full room reserved: 18 + 46 = 64, 68 + 250 = 318, and the
// last 4-byte size ends at 322, the head size.
constexpr int kOffStatus = 4;
constexpr int kOffKey = 5;
constexpr int kOffKind = 13;
constexpr int kOffLen1 = 14;
constexpr int kOffText1 = 18;
constexpr int kOffLen2 = 64;
constexpr int kOffText2 = 68;
constexpr int kOffSize = 318;

struct Head {
    uint8_t raw[BlockDatabase::kHeadSize] = {};

    uint32_t u32(int at) const { return qFromLittleEndian<uint32_t>(raw + at); }
    uint32_t count() const { return u32(kOffCount); }
    uint8_t status() const { return raw[kOffStatus]; }
    int64_t key() const { return qFromLittleEndian<int64_t>(raw + kOffKey); }
    uint8_t kind() const { return raw[kOffKind]; }
    uint32_t len1() const { return u32(kOffLen1); }
    uint32_t len2() const { return u32(kOffLen2); }
    uint32_t textSize() const { return u32(kOffSize); }
    // A count of 0 would keep a scan on the same block for ever, so scans test this before
    // stepping on.
    bool countValid() const { return count() >= 1 && count() <= uint32_t(BlockDatabase::kMaxBlocks); }
};

qint64 blockOffset(qint64 block) {
    return block * BlockDatabase::kBlockSize;
}

// Reads the first `bytes` of the head at `block`; false when the file ends before that.
bool readHead(TFStream &db, qint64 block, Head &head, int bytes) {
    // Callers ask for just the bytes they use; head fields beyond that stay zero and must not be
    // relied on.
    const qint64 at = blockOffset(block);
    if (at < 0 || at + bytes > db.Size())
        return false;
    db.Seek(at, 0);
    return db.Read(head.raw, bytes) == bytes;
}

void appendNumber(QString &line, int64_t value) {
    char16_t digits[24];
    int n = 0;
    // Negating in unsigned arithmetic also works for the lowest int64_t, whose positive value
    // would not fit the signed type. The digits are filled from the right, and the do loop makes 0
    // give one digit.
    uint64_t v = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    do {
        digits[23 - n++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v);
    if (value < 0)
        digits[23 - n++] = u'-';
    line.append(QStringView(digits + 24 - n, n));
}

void appendAnsi(QString &line, const uint8_t *bytes, uint32_t length) {
    line += ansi::toUnicode(QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), int(length)));
}

// Builds status|count|key|text1|kind|text2|size. StartBlockOf takes the count from field 1, which
// stands before both free texts, so a '|' inside those cannot shift it. The caller must have
// checked the two lengths, as they decide how far the raw head is read.
QString indexLine(const Head &h) {
    QString line;
    line.reserve(64 + int(h.len1() + h.len2()));
    appendNumber(line, h.status());
    line += u'|';
    appendNumber(line, h.count());
    line += u'|';
    appendNumber(line, h.key());
    line += u'|';
    appendAnsi(line, h.raw + kOffText1, h.len1());
    line += u'|';
    appendNumber(line, h.kind());
    line += u'|';
    appendAnsi(line, h.raw + kOffText2, h.len2());
    line += u'|';
    appendNumber(line, h.textSize());
    return line;
}

// Day number of the first six digits of the key's decimal text.
int keyDayNumber(int64_t key) {
    // Twelve-digit keys are handled without making a string: 240315000001 gives 240315, then 24 *
    // 366 + 3 * 31 + 15 = 8892. Both paths must count on the same scale as dayNumber, because
    // expired() subtracts one from the other.
    if (key >= 100000000000 && key <= 999999999999) {
        const int64_t d = key / 1000000;
        return int(d / 10000) * 366 + int(d / 100 % 100) * 31 + int(d % 100);
    }
    return dayNumber(QString::number(key).left(6));
}

bool expired(int64_t key, int today) {
    // A difference of exactly 100 still counts as current; 101 is expired.
    return today - keyDayNumber(key) > BlockDatabase::kExpiryDays;
}

} // namespace

BlockDatabase::ReadResult BlockDatabase::ReadAllRecords(QStringList &list, const QDate &today) {
    const int todayNumber = dayNumber(today);
    TFStream db(m_file);
    if (!db.ok() || db.Size() < kBlockSize)
        return ReadResult::TooShort;
    if (db.Size() % kBlockSize != 0)
        return ReadResult::Damaged;
    for (qint64 b = m_startBlock; blockOffset(b) < db.Size();) {
        Head head;
        if (!readHead(db, b, head, kHeadSize) || !head.countValid())
            return ReadResult::Damaged;
        // The mark goes into the file and into the copy in memory, so the index line built below
        // already shows status 0.
        if (head.status() == 1 && expired(head.key(), todayNumber)) {
            const uint8_t zero = 0;
            db.Seek(blockOffset(b) + kOffStatus, 0);
            db.write(&zero, 1);
            head.raw[kOffStatus] = 0;
        }
        // These limits keep indexLine inside the head buffer, so the test has to precede it.
        if (head.len1() > uint32_t(kMaxHead1) || head.len2() > uint32_t(kMaxHead2) ||
            head.textSize() > uint32_t(kMaxText))
            return ReadResult::Damaged;
        list.append(indexLine(head));
        b += head.count();
    }
    return ReadResult::AllRead;
}

int BlockDatabase::AppendRecord(uint8_t kind, const QByteArray &headText1, const QByteArray &headText2,
                                const QStringList &text, int64_t key) {
    const Prepared p = PrepareRecord(kind, headText1, headText2, text, key);
    return p.blocks > 0 && WriteRecordAt(p.end, p.record) ? p.blocks : 0;
}

BlockDatabase::Prepared BlockDatabase::PrepareRecord(uint8_t kind, const QByteArray &headText1,
                                                     const QByteArray &headText2, const QStringList &text,
                                                     int64_t key) {
    TFStream db(m_file);
    if (!db.ok() || db.Size() % kBlockSize != 0)
        return {};
    for (qint64 b = m_startBlock; blockOffset(b) < db.Size();) {
        Head head;
        if (!readHead(db, b, head, kOffKind) || !head.countValid())
            return {};
        // Only a live record blocks its key; the key of an expired one can be used again.
        if (head.status() == 1 && head.key() == key)
            return {};
        b += head.count();
    }
    if (headText1.size() > kMaxHead1 || headText2.size() > kMaxHead2 || text.isEmpty())
        return {};
    const QByteArray body = encodeLines(text, TextEncoding::Ansi);
    if (body.size() > kMaxText)
        return {};
    // The division always leaves at least one spare byte: a body of 701 bytes takes 1 block, one
    // of 702 fills 1024 exactly and takes 2. The largest body, 10240, gives 10562 / 1024 + 1 = 11,
    // which is just kMaxBlocks.
    const int blocks = blockCountFor(int(body.size()));

    Head head;
    qToLittleEndian<uint32_t>(uint32_t(blocks), head.raw + kOffCount);
    head.raw[kOffStatus] = 1;
    qToLittleEndian<int64_t>(key, head.raw + kOffKey);
    head.raw[kOffKind] = kind;
    qToLittleEndian<uint32_t>(uint32_t(headText1.size()), head.raw + kOffLen1);
    std::memcpy(head.raw + kOffText1, headText1.constData(), size_t(headText1.size()));
    qToLittleEndian<uint32_t>(uint32_t(headText2.size()), head.raw + kOffLen2);
    std::memcpy(head.raw + kOffText2, headText2.constData(), size_t(headText2.size()));
    qToLittleEndian<uint32_t>(uint32_t(body.size()), head.raw + kOffSize);

    Prepared p;
    p.blocks = blocks;
    p.end = db.Size();
    // Zero-filled, so the room behind the body holds no stray memory.
    p.record = QByteArray(blocks * kBlockSize, '\0');
    std::memcpy(p.record.data(), head.raw, kHeadSize);
    std::memcpy(p.record.data() + kHeadSize, body.constData(), size_t(body.size()));
    return p;
}

bool BlockDatabase::WriteRecordAt(qint64 end, const QByteArray &record) {
    TFStream db(m_file);
    if (!db.writable() || end < 0 || end > db.Size() || end % kBlockSize != 0 ||
        record.size() % kBlockSize != 0)
        return false;
    // Each step runs only if the one before succeeded. With end at 2048 and a file of 3072 bytes,
    // the last block is dropped before the record is written.
    const bool written = (end == db.Size() || db.truncate(int(end))) && db.addbyte(int(record.size())) &&
                         db.Seek(end, 0) == end &&
                         db.write(record.constData(), int(record.size())) == record.size() && db.flush();
    if (!written && db.Size() > end) {
        // Nothing half-written may stay behind: the tail would read as damage and stop all posting.
        db.truncate(int(end));
        db.flush();
    }
    return written;
}

bool BlockDatabase::ReadRecordText(QStringList &list, int64_t key) {
    TFStream db(m_file);
    if (!db.ok())
        return false;
    for (qint64 b = m_startBlock; blockOffset(b) < db.Size();) {
        Head head;
        if (!readHead(db, b, head, kHeadSize) || !head.countValid() || head.textSize() > uint32_t(kMaxText))
            return false;
        // An expired record is passed over, so its text is reported as not found; list changes
        // only on success.
        if (head.status() == 1 && head.key() == key) {
            QByteArray bytes(int(head.textSize()), Qt::Uninitialized);
            db.Seek(blockOffset(b) + kHeadSize, 0);
            // A text cut off by the end of the file is damage, not a shorter document.
            if (db.Read(bytes.data(), int(bytes.size())) != bytes.size())
                return false;
            list = splitLines(decodeText(bytes));
            return true;
        }
        b += head.count();
    }
    return false;
}

bool BlockDatabase::SetRecordKind(uint8_t kind, int64_t key) {
    TFStream db(m_file);
    if (!db.ok())
        return false;
    for (qint64 b = m_startBlock; blockOffset(b) < db.Size();) {
        Head head;
        if (!readHead(db, b, head, kOffKind + 1) || !head.countValid())
            return false;
        if (head.status() == 1 && head.key() == key) {
            const uint8_t before = head.kind();
            db.Seek(blockOffset(b) + kOffKind, 0);
            if (db.write(&kind, 1) != 1)
                return false;
            if (db.flush())
                return true;
            // Not on the disk: put the old kind back so that what is shown matches what will be read.
            db.Seek(blockOffset(b) + kOffKind, 0);
            db.write(&before, 1);
            return false;
        }
        b += head.count();
    }
    return false;
}

bool BlockDatabase::CutBeforeStart(const QString &folder) {
    QByteArray rest;
    {
        // The inner scope ends the use of the old file before saving, which may replace that same
        // file; rest holds its own copy of the bytes.
        TFStream db(m_file);
        const qint64 k = blockOffset(m_startBlock);
        // Never guess at a cut outside the file: keeping everything is the safe answer.
        if (!db.ok() || k < 0 || k > db.Size())
            return false;
        if (k < db.Size())
            rest = QByteArray(reinterpret_cast<const char *>(db.Data() + k), int(db.Size() - k));
    }
    return saveBytesFile(Workspace(folder).stockDb(), rest);
}

void BlockDatabase::StartBlockOf(const QStringList &index, int n, const QString &searchText,
                                 QString &foundLine) {
    foundLine.clear();
    if (index.isEmpty() || n == -1) {
        m_startBlock = 0;
        return;
    }
    if (!searchText.isEmpty()) {
        n = int(index.size()) - 1;
        for (int i = 0; i < index.size(); ++i) {
            if (index[i].contains(searchText)) {
                foundLine = index[i];
                n = i - 1;
                break;
            }
        }
        if (n == -1) {
            m_startBlock = 0;
            return;
        }
    }
    int block = 0;
    const int last = std::min<int>(n, int(index.size()) - 1);
    for (int i = 0; i <= last; ++i)
        block += QStringView(index[i]).split(u'|').value(1).toInt();
    m_startBlock = block;
}
