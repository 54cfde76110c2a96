// Listing stock.db against the floor of reading just the record heads with plain positioned reads.

#include "storage/ansi.h"
#include "storage/blockdb.h"
#include "storage/stamps.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Times a full listing through BlockDatabase and, as its lower bound, a bare walk over the record
// heads of the same file. Both benchmarks share one fixture, built on first use before either
// timed loop starts. Each pass must find exactly kRecords records, or the run is reported as an
// error instead of a time.
constexpr int kRecords = 50000;

struct Fixture {
    QTemporaryDir dir;
    QString path;
    int blocks = 0;

    Fixture() {
        path = dir.filePath("stock.db");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.close();
        BlockDatabase db;
        db.SetDbFile(path);
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < kRecords; ++i) {
            QStringList lines;
            // Records carry 3 to 22 lines, so their sizes vary: i = 25 gives 3 + 5 = 8.
            for (int l = 0; l < 3 + i % 20; ++l)
                lines << QStringLiteral("%1|商品%2|%3|%4.50")
                             .arg(CrcLike(i * 31 + l))
                             .arg(l)
                             .arg(i % 7 + 1)
                             .arg(l);
            // Appending at the end skips the duplicate scan, so building the file stays linear.
            db.SetStartBlock(blocks);
            const int64_t key = longStamp(now.addSecs(-i)).toLongLong();
            // The returned block count moves the end of the file forward, which is where the next
            // SetStartBlock must point.
            blocks +=
                db.AppendRecord(uint8_t(1 + i % 4), ansi::fromUnicode(QStringLiteral("供货商%1").arg(i % 50)),
                                ansi::fromUnicode(QStringLiteral("备注 %1").arg(i)), lines, key);
        }
    }

    static QString CrcLike(int n) {
        // Unsigned arithmetic wraps modulo 2^32, and the odd multiplier keeps different n
        // different. Since l stays below 31, i * 31 + l never repeats across lines.
        return QStringLiteral("%1").arg(uint(n) * 2654435761u, 8, 16, QLatin1Char('0'));
    }
};

Fixture &fixture() {
    static Fixture f;
    return f;
}

void BM_ReadAllRecords(benchmark::State &state) {
    Fixture &f = fixture();
    BlockDatabase db;
    db.SetDbFile(f.path);
    const QDate today = QDate::currentDate();
    for (auto _ : state) {
        QStringList index;
        if (db.ReadAllRecords(index, today) != BlockDatabase::ReadResult::AllRead || index.size() != kRecords)
            state.SkipWithError("unexpected result");
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_ReadAllRecords)->Unit(benchmark::kMillisecond);

void BM_PreadHeads(benchmark::State &state) {
    Fixture &f = fixture();
    const QByteArray name = QFile::encodeName(f.path);
    for (auto _ : state) {
        const int fd = ::open(name.constData(), O_RDONLY);
        // If the open failed, size is -1, the walk is skipped and the record count check reports
        // it.
        off_t size = ::lseek(fd, 0, SEEK_END);
        int records = 0;
        unsigned char head[BlockDatabase::kHeadSize];
        for (off_t at = 0; at < size;) {
            if (::pread(fd, head, sizeof head, at) != ssize_t(sizeof head))
                break;
            uint32_t count;
            std::memcpy(&count, head, 4);
            // A count of 0 would leave the offset in place and loop forever.
            if (count < 1 || count > 11)
                break;
            // The head's count covers the whole record: 3 moves the offset by three blocks to the
            // next head.
            at += off_t(count) * BlockDatabase::kBlockSize;
            ++records;
        }
        ::close(fd);
        if (records != kRecords)
            state.SkipWithError("unexpected record count");
        benchmark::DoNotOptimize(records);
    }
}
BENCHMARK(BM_PreadHeads)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
