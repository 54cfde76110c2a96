#pragma once
// The block database stock.db: posted stock documents as records of whole 1024-byte blocks, each with a
// 322-byte head. Every operation opens the file anew and scans from the start block.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>

class BlockDatabase {
public:
    static constexpr int kBlockSize = 1024;
    static constexpr int kHeadSize = 322;
    static constexpr int kMaxBlocks = 11;
    static constexpr int kMaxText = 10240;
    static constexpr int kMaxHead1 = 46;
    static constexpr int kMaxHead2 = 250;
    static constexpr int kExpiryDays = 100;

    void SetDbFile(const QString &path) { m_file = path; }
    QString dbFile() const { return m_file; }
    void SetStartBlock(int block) { m_startBlock = block; }
    int startBlock() const { return m_startBlock; }

    // What a read found; the numbers are those the file's other readers report.
    enum class ReadResult { TooShort = 0, Damaged = 1, AllRead = 2 };
    // Index lines are appended to list, up to any damage.
    ReadResult ReadAllRecords(QStringList &list, const QDate &today = QDate::currentDate());
    // Number of blocks written, or 0 when refused. The record is on the disk when this returns.
    int AppendRecord(uint8_t kind, const QByteArray &headText1, const QByteArray &headText2,
                     const QStringList &text, int64_t key);

    // AppendRecord in two steps, so that a caller can keep a copy of the record before it is written.
    struct Prepared {
        int blocks = 0;    // 0 when refused
        qint64 end = 0;    // where the record goes: the current end of the file
        QByteArray record; // the whole record, blocks * kBlockSize bytes
    };
    Prepared PrepareRecord(uint8_t kind, const QByteArray &headText1, const QByteArray &headText2,
                           const QStringList &text, int64_t key);
    // Cuts the file back to `end` (dropping a torn earlier attempt), writes the record there and syncs
    // the file. False, with the file back at `end`, when any step fails.
    bool WriteRecordAt(qint64 end, const QByteArray &record);
    bool ReadRecordText(QStringList &list, int64_t key);
    // The changed byte is on the disk when this returns true.
    bool SetRecordKind(uint8_t kind, int64_t key);
    // Rewrites <folder>/stock.db with the blocks from the start block on. False when nothing was written
    // (the file cannot be read, the start block lies outside it, or the write failed).
    bool CutBeforeStart(const QString &folder);
    // Sets the start block from a document index (see the index line format).
    void StartBlockOf(const QStringList &index, int n, const QString &searchText, QString &foundLine);

    static int blockCountFor(int textSize) { return (textSize + kHeadSize) / kBlockSize + 1; }

private:
    QString m_file;
    int m_startBlock = 0;
};
