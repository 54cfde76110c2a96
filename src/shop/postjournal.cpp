/*
 * Keeps a copy of one posting beside the database, holding the record, its position and the full
 * stock file, so that a posting broken off halfway can be completed. The copy must be written
 * before the database or stock file is touched, and finish called once both are done. recover
 * completes whatever copy it still finds and removes it last.
 */
#include "shop/postjournal.h"

#include "storage/fstream.h"
#include "storage/textfile.h"

#include <QFile>
#include <QtEndian>
#include <cstring>

namespace {

constexpr char kMagic[] = "QMJ1";
constexpr int kMagicSize = 4;
// The head is 16 bytes: magic at 0, record position at 4 and record length at 12, both
// little-endian. The record follows, then the stock bytes up to the end of the file.
constexpr int kHeadSize = kMagicSize + 8 + 4;
// The status (expiry) and kind (reversal) bytes may change after the record was written.
constexpr int kStatusByte = 4;
constexpr int kKindByte = 13;

struct Copy {
    qint64 end = 0;
    QByteArray record;
    QByteArray stock;
};

// The length is checked against the bytes present before anything is cut out, so a shortened
// record is rejected. Empty stock bytes are accepted.
bool parse(const QByteArray &bytes, Copy &copy) {
    if (bytes.size() < kHeadSize || !bytes.startsWith(kMagic))
        return false;
    const auto *raw = reinterpret_cast<const uchar *>(bytes.constData());
    copy.end = qFromLittleEndian<qint64>(raw + kMagicSize);
    const quint32 length = qFromLittleEndian<quint32>(raw + kMagicSize + 8);
    if (copy.end < 0 || length == 0 || length % BlockDatabase::kBlockSize != 0 ||
        qint64(length) > bytes.size() - kHeadSize)
        return false;
    copy.record = bytes.mid(kHeadSize, int(length));
    copy.stock = bytes.mid(kHeadSize + int(length));
    return true;
}

// stored must hold at least record.size() bytes; recover tests the file size before calling this.
bool sameRecord(const uchar *stored, const QByteArray &record) {
    for (int i = 0; i < record.size(); ++i)
        if (i != kStatusByte && i != kKindByte && stored[i] != uchar(record[i]))
            return false;
    return true;
}

} // namespace

PostingJournal::PostingJournal(BlockDatabase &db, const QString &stockPath)
    : m_db(db), m_stockPath(stockPath), m_path(db.dbFile() + QStringLiteral(".jnl")) {}

bool PostingJournal::pending() const {
    return QFile::exists(m_path);
}

bool PostingJournal::write(const BlockDatabase::Prepared &record, const QByteArray &stockBytes) const {
    QByteArray bytes(kHeadSize, '\0');
    std::memcpy(bytes.data(), kMagic, kMagicSize);
    qToLittleEndian<qint64>(record.end, bytes.data() + kMagicSize);
    qToLittleEndian<quint32>(quint32(record.record.size()), bytes.data() + kMagicSize + 8);
    bytes += record.record;
    bytes += stockBytes;
    return saveBytesFile(m_path, bytes);
}

// A copy already gone counts as success, and the folder is synced even then.
bool PostingJournal::finish() const {
    return (!QFile::exists(m_path) || QFile::remove(m_path)) && syncFolderOf(m_path);
}

PostingJournal::Recovery PostingJournal::recover(QStringList &stockLines) const {
    QFile file(m_path);
    if (!file.exists())
        return Recovery::Nothing;
    if (!file.open(QIODevice::ReadOnly))
        return Recovery::Failed;
    Copy copy;
    const bool valid = parse(file.readAll(), copy);
    file.close();
    // A copy is saved whole or not at all; one that does not parse is not ours to apply.
    if (!valid)
        return finish() ? Recovery::Nothing : Recovery::Failed;

    bool whole = false;
    qint64 size = 0;
    {
        // This stream lives in its own scope, so it is closed before WriteRecordAt works on the
        // same file.
        TFStream db(m_db.dbFile());
        if (!db.ok())
            return Recovery::Failed;
        size = db.Size();
        whole = size >= copy.end + copy.record.size() && db.Data() &&
                sameRecord(db.Data() + copy.end, copy.record);
    }
    // Records are only appended, and every posting finishes the copy before its own: the copy's record
    // is the last one, whole or torn.
    if (!whole && size <= copy.end + copy.record.size() && !m_db.WriteRecordAt(copy.end, copy.record))
        return Recovery::Failed;
    // The stock file is written even when the record was whole, since the break may have come
    // between the two. A failure here leaves the copy in place, and recover can run again with the
    // same result.
    if (!saveBytesFile(m_stockPath, copy.stock))
        return Recovery::Failed;
    stockLines = splitLines(decodeText(copy.stock));
    return finish() ? Recovery::Finished : Recovery::Failed;
}
