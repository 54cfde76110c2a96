// Uploads a minute through the service's upload handlers (start, every line, the transaction that
// applies it), on SQLite in a temporary folder. No sockets: the figure is what the service itself can
// carry, one upload after another, as its single thread takes them.

#include "admin.h"
#include "shopservice.h"
#include "storage/ansi.h"
#include "storage/codecs.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>

namespace {

// Feeds hand-built datagrams straight to SyncService and times whole uploads. bench() sets up the
// store, merchant and session once, and every benchmark run shares them; upload() then opens an
// upload with start() and sends its lines one by one. The session and the datagrams must carry
// this same value.
constexpr char kSecret[] = "5EC2E701";

struct Bench {
    QTemporaryDir dir;
    ServiceSettings settings;
    Store store;
    std::unique_ptr<SyncService> sync;
    QString merchant;
    QByteArray dataKey;
};

// Built on the first call and shared by later ones, so the setup runs once, before the timed loop.
Bench &bench() {
    static Bench *b = [] {
        auto *b = new Bench;
        b->settings.database = b->dir.filePath("b.db");
        QString o, e, i;
        QTextStream os(&o), es(&e), is(&i);
        runAdmin(b->settings, {"init"}, os, es, is);
        runAdmin(b->settings, {"add-merchant", "--name", "shop"}, os, es, is);
        // QTextStream buffers its output, so it is flushed before the merchant number is read from
        // o.
        os.flush();
        b->merchant = o.trimmed();
        QString error;
        if (!b->store.open(b->settings, false, &error))
            qFatal("%s", qPrintable(error));
        b->store.addSession(b->merchant.toLongLong(), "A", kSecret, "T", "127.0.0.1:1");
        b->sync = std::make_unique<SyncService>(b->store, "http://127.0.0.1:1");
        if (!b->sync->prepare(&error))
            qFatal("%s", qPrintable(error));
        b->dataKey = b->store.merchant(b->merchant.toLongLong())->dataKey.toLatin1();
        return b;
    }();
    return *b;
}

DatagramRequest request(const QByteArray &payload) {
    DatagramRequest r;
    r.version = 1;
    r.payload = payload;
    r.from = QHostAddress::LocalHost;
    r.fromPort = 4000;
    return r;
}

// One upload of `lines` order changes; false when a step was refused.
bool upload(Bench &b, int serial, int lines) {
    // Eight upper-case hex digits: serial 26 gives "0000001A".
    const QString token = QStringLiteral("%1").arg(serial, 8, 16, QLatin1Char('0')).toUpper();
    const auto grant =
        b.sync->start(request((b.merchant + kSecret + token + QString::number(lines)).toLatin1()));
    if (!grant || grant->payload.at(0) == 0)
        return false;
    // The first byte of the grant is the slot, which each line frame repeats as its first byte;
    // zero means refusal.
    const char slot = grant->payload.at(0);
    for (int r = lines; r >= 1; --r) {
        // The remainder keeps the keys within 5000 values, so long runs come back to earlier
        // orders. Serial 3 with 10 lines gives K0000034 at r = 4.
        const QString key = QStringLiteral("K%1").arg((serial * lines + r) % 5000, 7, 10, QLatin1Char('0'));
        // The type digit and key stay readable in front; the sealed part repeats the key before
        // the order text.
        const QString line =
            u'3' + key + QString::fromLatin1(SealData(b.dataKey, ansi::fromUnicode(key + "}订单 " + token)));
        QByteArray frame(3, '\0');
        frame[0] = slot;
        // The line number is sent low byte first: 300 becomes 0x2C, 0x01.
        frame[1] = static_cast<char>(r & 0xFF);
        frame[2] = static_cast<char>(r >> 8);
        frame += ansi::fromUnicode(b.merchant + token + (r == 1 ? QString::fromLatin1(kSecret) : QString()) +
                                   line);
        const auto ack = b.sync->line(request(frame));
        if (!ack)
            return false;
    }
    return true;
}

void BM_Uploads(benchmark::State &state) {
    Bench &b = bench();
    // Static because the library calls this function several times, for calibration and for each
    // argument; the count goes on, so tokens do not repeat in the shared store.
    static int serial = 0;
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (!upload(b, ++serial, lines)) {
            state.SkipWithError("upload refused");
            break;
        }
    }
    // kIsRate divides by the elapsed seconds, hence the factor 60: 200 uploads in 4 s give 200 *
    // 60 / 4 = 3000 a minute.
    state.counters["uploads_per_minute"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 60, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Uploads)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
