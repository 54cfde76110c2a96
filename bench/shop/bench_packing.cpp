// Packing and unpacking a workspace of 2,000 products with 10 images each, against the bare 7zz
// command on the same files in the same run; and compaction of a 50,000-document stock.db against a
// plain copy of its live records.

#include "shop/packing.h"
#include "shop/tidy.h"
#include "storage/textfile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Together with kImages this gives 2,000 × 10 = 20,000 image files of 3,000 bytes, 60,000,000
// bytes of input for each pack.
constexpr int kProducts = 2000;
constexpr int kImages = 10;
constexpr int kDocuments = 50000;
constexpr int kDead = 10000; // the leading dead documents compaction drops

QString itemNo(int i) {
    // The offset keeps every number at eight hex digits with a leading A: 0 gives A0000000 and 10
    // gives A000000A.
    return QStringLiteral("%1").arg(0xA0000000u + uint(i), 8, 16, QLatin1Char('0')).toUpper();
}

// The workspace and the item list, made once.
struct Workspace {
    // Owns the files on disk. They last as long as the Workspace, which is a static in
    // workspace(), so the benchmarks must not change or remove them.
    QTemporaryDir dir;
    QString folder;
    QStringList items;
    Workspace() {
        folder = dir.path() + u'/';
        // The fixed seed gives the same image bytes in every run, so timings of different runs
        // compare the same work.
        QRandomGenerator rng(11);
        // Half noise, half text: image-sized files that compress a little, as JPEGs barely do.
        for (int i = 0; i < kProducts; ++i) {
            const QString item = itemNo(i);
            items << item;
            QDir().mkpath(folder + "data/" + item);
            for (int k = 0; k < kImages; ++k) {
                // All 3,000 bytes start as the letter a, and the loop below overwrites the first
                // 1,500 with random values. The second half stays compressible.
                QByteArray bytes(3000, 'a');
                for (int b = 0; b < 1500; ++b)
                    bytes[b] = char(rng.bounded(256));
                QFile f(folder + "data/" + item + u'/' + item + u'_' + QString::number(k) + ".jpg");
                f.open(QIODevice::WriteOnly);
                f.write(bytes);
            }
        }
        // The item list lies beside the item folders, where the bare 7zz run picks it up by its
        // own pattern.
        saveTextFile(folder + "data/list.txt", items);
    }
};

// Built on the first call and shared afterwards. Both pack benchmarks call it ahead of their timed
// loops, so writing the 20,000 files does not count.
Workspace &workspace() {
    static Workspace w;
    return w;
}

// The archive the unpack benchmarks read, packed once.
const QString &archive() {
    // The outcome's text is the path of the packed archive, which both unpack benchmarks then
    // read. The February date keeps this pack's time apart from the January times that BM_PackOurs
    // passes.
    static const QString path = [] {
        const std::atomic<bool> cancel{false};
        return packing::pack(workspace().folder, 3, workspace().items, QDateTime(QDate(2026, 2, 1), QTime()),
                             {}, cancel)
            .text;
    }();
    return path;
}

// Waits without a time limit. A 7zz that cannot be started makes waitForFinished return false, so
// it counts as a failure just like a non-zero exit code.
bool run7zz(const QStringList &args, const QString &folder) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("7zz"), args);
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

void BM_PackOurs(benchmark::State &state) {
    Workspace &w = workspace();
    const std::atomic<bool> cancel{false};
    int n = 0;
    for (auto _ : state) {
        // Each iteration passes another second, 00:00:00, 00:00:01 and 00:00:02 for the three
        // registered ones, so no two of them pack under the same time. The remainder keeps the
        // seconds within 0 to 59.
        const packing::Outcome o = packing::pack(
            w.folder, 3, w.items, QDateTime(QDate(2026, 1, 1), QTime(0, 0, n++ % 60)), {}, cancel);
        if (!o.ok)
            state.SkipWithError("pack failed");
    }
}

// The same files with the same switches, named by one pattern list in the data folder itself.
void BM_PackBare7zz(benchmark::State &state) {
    Workspace &w = workspace();
    // One line for list.txt and four for each item, 8,001 in all. The workspace holds only .jpg
    // files, so the other three patterns of an item match nothing.
    QStringList patterns{"list.txt"};
    for (const QString &item : w.items)
        for (const char *ext : {"*.jpg", "*.png", "*.bmp", "*.gif"})
            patterns << item + u'/' + QLatin1String(ext);
    // The pattern list and the archive live outside the data folder, so neither can become part of
    // what is packed.
    QTemporaryDir work;
    const QString list = work.filePath("include");
    QFile f(list);
    f.open(QIODevice::WriteOnly);
    f.write(patterns.join(u'\n').toUtf8());
    // Closing flushes the buffered patterns to disk. 7zz reads the file from another process and
    // could otherwise see only part of it.
    f.close();
    for (auto _ : state) {
        // The command "a" updates an archive that already exists, so without the removal later
        // iterations would not build theirs from nothing.
        QFile::remove(work.filePath("bare.7z"));
        if (!run7zz({"a", "-t7z", "-mx=5", "-m0=Deflate64", "-ssc-", "-bso0", "-bsp0", "-ir@" + list, "--",
                     work.filePath("bare.7z")},
                    w.folder + "data"))
            state.SkipWithError("7zz failed");
    }
}

void BM_UnpackOurs(benchmark::State &state) {
    const std::atomic<bool> cancel{false};
    for (auto _ : state) {
        state.PauseTiming();
        // A new empty directory for each iteration, made while the clock is stopped, so that no
        // run finds files unpacked by an earlier one.
        QTemporaryDir target;
        const QString folder = target.path() + u'/';
        state.ResumeTiming();
        if (!packing::unpack(folder, archive(), {}, cancel).ok)
            state.SkipWithError("unpack failed");
    }
}

void BM_UnpackBare7zz(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir target;
        state.ResumeTiming();
        // The switches -y and -aoa answer every question and overwrite in advance. A prompt would
        // leave run7zz waiting, as it has no time limit.
        if (!run7zz({"x", "-t7z", "-y", "-aoa", "-bso0", "-bsp0", "-o" + target.path() + "/data", "--",
                     archive()},
                    target.path()))
            state.SkipWithError("7zz failed");
    }
}

// 50,000 one-block documents, the first kDead of them past their expiry.
QByteArray storeBytes() {
    static const QByteArray bytes = [] {
        QTemporaryDir dir;
        BlockDatabase db;
        db.SetDbFile(dir.filePath("stock.db"));
        QFile(dir.filePath("stock.db")).open(QIODevice::WriteOnly);
        const QByteArray dead = db.PrepareRecord(1, "old", "", {"old document"}, 240105101010).record;
        const QByteArray live = db.PrepareRecord(2, "new", "", {"live document"}, 250105101010).record;
        QByteArray all;
        all.reserve(qsizetype(kDocuments) * BlockDatabase::kBlockSize);
        // The dead records all come first, which lets BM_CopyLiveRecords skip them with a single
        // seek.
        for (int i = 0; i < kDocuments; ++i)
            all += i < kDead ? dead : live;
        return all;
    }();
    return bytes;
}

void BM_Compaction(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Compaction rewrites the store, so each iteration starts from a new copy. Writing it and
        // reading the index that compact() takes are left out of the time.
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        saveBytesFile(folder + "stock.db", storeBytes());
        BlockDatabase db;
        db.SetDbFile(folder + "stock.db");
        QStringList index;
        db.ReadAllRecords(index, QDate(2025, 2, 1));
        state.ResumeTiming();
        const tidy::Compaction c =
            tidy::compact(db, index, folder, QDateTime(QDate(2025, 2, 1), QTime(1, 2, 3)));
        // A run that found nothing to drop would look very fast, so it is reported as an error
        // instead of a timing.
        if (!c.compacted)
            state.SkipWithError("not compacted");
    }
}

// What compaction must at least do: write the live records to a new file, durably.
void BM_CopyLiveRecords(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        saveBytesFile(dir.filePath("stock.db"), storeBytes());
        state.ResumeTiming();
        QFile in(dir.filePath("stock.db"));
        in.open(QIODevice::ReadOnly);
        // Skips 10,000 blocks, one for each dead document, and leaves the 40,000 live ones to be
        // read and saved.
        in.seek(qint64(kDead) * BlockDatabase::kBlockSize);
        if (!saveBytesFile(dir.filePath("copy.db"), in.readAll()))
            state.SkipWithError("copy failed");
    }
}

} // namespace

BENCHMARK(BM_PackOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PackBare7zz)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnpackOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UnpackBare7zz)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Compaction)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CopyLiveRecords)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
