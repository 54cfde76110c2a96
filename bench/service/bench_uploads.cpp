// Uploads a minute through the service's upload handlers (start, every line, the transaction that
// applies it) into a shop that already holds 1,000 or 100,000 records, on SQLite and PostgreSQL, with
// the database's own insert-and-commit floor in the same run. No sockets: the figure is what the
// service itself can carry, one upload after another, as its single thread takes them.

#include "servicebench.h"

#include "storage/ansi.h"
#include "storage/codecs.h"

#include <QCoreApplication>
#include <QSqlError>

using namespace servicebench;

namespace {

// Feeds hand-built datagrams straight to SyncService and times whole uploads. bench() sets up the
// store, merchant and session once, and every benchmark run shares them; upload() then opens an
// upload with start() and sends its lines one by one. The session and the datagrams must carry
// this same value.
constexpr char kSecret[] = "5EC2E701";

struct Shop {
    std::unique_ptr<SyncService> sync;
    QString merchant;
    QByteArray dataKey;
    int serial = 0;
};

QString productKey(int n) {
    return QStringLiteral("P%1").arg(n, 7, 10, QLatin1Char('0'));
}

// A shop whose product set holds `records` products, written straight into the table.
Shop *shop(int backend, int records) {
    static QHash<QPair<int, int>, Shop *> shops;
    if (Shop *s = shops.value({backend, records}))
        return s;
    Database *d = database(backend);
    if (!d)
        return nullptr;
    auto *s = new Shop;
    d->admin({"add-merchant", "--name", "shop"}, &s->merchant);
    const qint64 merchant = s->merchant.toLongLong();
    d->store->addSession(merchant, "A", kSecret, "T" + s->merchant, "127.0.0.1:1");
    s->sync = std::make_unique<SyncService>(*d->store, "http://127.0.0.1:1");
    QString error;
    if (!s->sync->prepare(&error))
        qFatal("%s", qPrintable(error));
    QSqlDatabase db = QSqlDatabase::database(d->store->connectionName());
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "INSERT INTO cloud_records (merchant, set_name, rec_key, ordinal, record) VALUES (?, 'd', ?, ?, ?)"));
    for (int i = 0; i < records; ++i) {
        q.addBindValue(merchant);
        q.addBindValue(productKey(i));
        q.addBindValue(i + 1);
        q.addBindValue(productKey(i) + QStringLiteral("}商品}0}0"));
        if (!q.exec())
            qFatal("seeding: %s", qPrintable(q.lastError().text()));
    }
    db.commit();
    // Set sizes, where they are kept, are counted again from the rows just written.
    d->store->setMeta(QStringLiteral("cloud_sizes"), QStringLiteral("0"));
    if (!s->sync->prepare(&error))
        qFatal("%s", qPrintable(error));
    s->dataKey = d->store->merchant(merchant)->dataKey.toLatin1();
    shops.insert({backend, records}, s);
    return s;
}

// One upload of `lines` product changes to stored products; false when a step was refused.
bool upload(Shop &s, int lines, int records) {
    const int serial = ++s.serial;
    const QString token = QStringLiteral("%1").arg(serial, 8, 16, QLatin1Char('0')).toUpper();
    const auto grant =
        s.sync->start(request((s.merchant + kSecret + token + QString::number(lines)).toLatin1()));
    if (!grant || grant->payload.at(0) == 0)
        return false;
    const char slot = grant->payload.at(0);
    for (int r = lines; r >= 1; --r) {
        const QString key = productKey(int((qint64(serial) * 7919 + r * 104729) % records));
        const QString line =
            u'1' + key + u'&' +
            QString::fromLatin1(SealData(s.dataKey, ansi::fromUnicode(key + "}商品 " + token)));
        QByteArray frame(3, '\0');
        frame[0] = slot;
        frame[1] = static_cast<char>(r & 0xFF);
        frame[2] = static_cast<char>(r >> 8);
        frame += ansi::fromUnicode(s.merchant + token + (r == 1 ? QString::fromLatin1(kSecret) : QString()) +
                                   line);
        const auto ack = s.sync->line(request(frame));
        if (!ack)
            return false;
    }
    return true;
}

// Arguments: backend, records the shop holds, lines an upload carries.
void BM_Uploads(benchmark::State &state) {
    const int backend = int(state.range(0)), records = int(state.range(1)), lines = int(state.range(2));
    Shop *s = shop(backend, records);
    if (!s) {
        state.SkipWithError("database not available");
        return;
    }
    state.SetLabel(backendName(backend));
    for (auto _ : state) {
        if (!upload(*s, lines, records)) {
            state.SkipWithError("upload refused");
            break;
        }
    }
    state.counters["uploads_per_minute"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 60, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Uploads)
    ->ArgsProduct({{kSqlite, kPostgres}, {1000, 100000}, {1, 10, 100}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

void BM_UploadFloor(benchmark::State &state) {
    Database *d = database(int(state.range(0)));
    if (!d) {
        state.SkipWithError("database not available");
        return;
    }
    state.SetLabel(backendName(int(state.range(0))));
    floor(state, *d);
}
BENCHMARK(BM_UploadFloor)->Arg(kSqlite)->Arg(kPostgres)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
