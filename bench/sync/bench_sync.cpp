// Sync timings, each beside the floor measured in the same run:
// - an upload of 1000 change lines through the service on loopback (the service on a thread of its own,
//   so the CPU column is the client's) against a bare datagram ping-pong of the same count;
// - the login rebuild from a snapshot of 10,000, 100,000 (and with QM_BENCH_LARGE=1 1,000,000) products
//   against reading the snapshot's lines alone, with the peak and steady memory of a fresh process;
// - pending product lines in no item order applied by the rebuild, against sorting them alone;
// - update.upd taking a finished upload of 1000 lines when it already holds 100,000 (1,000,000) lines,
//   against rewriting it whole and against writing the 1000 lines alone.

#include "admin.h"
#include "shell/channel.h"
#include "shell/httpclient.h"
#include "shell/login.h"
#include "shell/synccontroller.h"
#include "shell/syncformat.h"
#include "shop/productsearch.h"
#include "shop/shopmodel.h"
#include "shopservice.h"
#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QUdpSocket>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

constexpr int kLines = 1000;
constexpr char kDataKey[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr char kMerchant[] = "10001";

bool large() {
    return std::getenv("QM_BENCH_LARGE") != nullptr;
}

// 10,000 and 100,000 always; 1,000,000 with QM_BENCH_LARGE=1.
void productCounts(benchmark::internal::Benchmark *b) {
    b->Arg(10000)->Arg(100000);
    if (large())
        b->Arg(1000000);
}
// The same counts in one product set and in two.
void productCountsAndSets(benchmark::internal::Benchmark *b) {
    for (int sets : {1, 2}) {
        b->Args({10000, sets})->Args({100000, sets});
        if (large())
            b->Args({1000000, sets});
    }
}

// Builds one record whose item number is i as eight hex digits: 255 gives 3|000000FF|商品名称255 and
// so on. The number always takes characters 2 to 9, which the callers cut out with mid(2, 8).
QString product(int i) {
    const QString item = QStringLiteral("%1").arg(i, 8, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("3|") + item +
           QStringLiteral("|商品名称%1|12.5|25|http://shop/item%1|[%2]|a|供货商|备注").arg(i).arg(item);
}

QString addLine(int i) {
    const QString record = product(i);
    return "0" + record.mid(2, 8) + "a&" + record;
}

// ---- Upload through the service ----

struct Service {
    QTemporaryDir dir;
    ServiceSettings settings;
    QThread thread;
    QObject *context = new QObject;
    std::unique_ptr<ShopService> service;
    std::unique_ptr<ShopModel> shop = std::make_unique<ShopModel>(folder());
    ServiceChannel channel;
    HttpClient http;
    std::unique_ptr<SyncController> sync;
    QString folder() const { return dir.path() + u'/'; }
};

Service &service() {
    static Service *b = [] {
        auto *b = new Service;
        b->settings.database = b->dir.filePath("b.db");
        b->settings.udpPort = 0;
        b->settings.httpPort = 0;
        QString o, e, i;
        QTextStream os(&o), es(&e), is(&i);
        runAdmin(b->settings, {"init"}, os, es, is);
        runAdmin(b->settings, {"add-merchant", "--name", "shop"}, os, es, is);
        os.flush();
        const QString merchant = o.trimmed();
        runAdmin(b->settings, {"add-account", "--merchant", merchant, "--account", "a", "--password", "p"},
                 os, es, is);
        // The service answers from its own thread: the benchmark's CPU time is then the client's alone.
        b->thread.start();
        b->context->moveToThread(&b->thread);
        QString error;
        bool started = false;
        QMetaObject::invokeMethod(
            b->context,
            [&] {
                b->service = std::make_unique<ShopService>(b->settings);
                started = b->service->start(&error);
            },
            Qt::BlockingQueuedConnection);
        if (!started)
            qFatal("service: %s", qPrintable(error));

        QUdpSocket s;
        s.bind(QHostAddress::LocalHost, 0);
        s.writeDatagram(frames::buildRequest(
                            1, 1, ansi::fromUnicode(login::requestText(merchant, "a", "p", "0000000000"))),
                        QHostAddress::LocalHost, b->service->serviceEndpoint().localPort());
        while (!s.hasPendingDatagrams())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const auto reply = login::parseSuccess(ansi::toUnicode(s.receiveDatagram().data().mid(3)));
        const QString p = login::passwordKey("p");
        b->shop->session().merchant = merchant;
        b->shop->session().workAccount = reply->workAccount();
        b->shop->session().rights = reply->rights();
        b->shop->session().dataKey = ShiftDecode(p, reply->f3.left(32));
        b->shop->session().sessionSecret = ShiftDecode(p, reply->f3.mid(32, 8));
        b->shop->session().cloudFileNames = reply->f4 + u',';

        QDir(b->dir.path()).mkpath("bf");
        QDir(b->dir.path()).mkpath("cloud");
        b->channel.setPorts(
            {0, b->service->serviceEndpoint().localPort(), b->service->uploadEndpoint().localPort(), 0});
        b->channel.setServerAddress("127.0.0.1");
        b->channel.open();
        b->shop->setStock({"000000000000000000"});
        b->sync = std::make_unique<SyncController>(b->shop.get());
        b->sync->attach(&b->channel, &b->http);
        b->sync->upload()->setTransferToken("00000000");
        return b;
    }();
    return *b;
}

void BM_Upload1000Lines(benchmark::State &state) {
    Service &b = service();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QStringList pending;
        for (int i = 0; i < kLines; ++i)
            pending << addLine(round * kLines + i);
        b.shop->setPending(pending);
        ++round;
        state.ResumeTiming();
        QEventLoop loop;
        QObject::connect(b.sync->upload(), &SyncUpload::finished, &loop, &QEventLoop::quit);
        b.sync->upload()->Button8Click();
        loop.exec();
    }
}
BENCHMARK(BM_Upload1000Lines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

// The floor of the same exchange: 1000 bare datagrams each answered (on another thread, as the
// service answers) before the next is sent.
void BM_PingPong1000(benchmark::State &state) {
    QThread thread;
    thread.start();
    auto *server = new QUdpSocket;
    server->bind(QHostAddress::LocalHost, 0);
    server->moveToThread(&thread);
    QObject::connect(server, &QUdpSocket::readyRead, server, [server] {
        while (server->hasPendingDatagrams()) {
            const QNetworkDatagram d = server->receiveDatagram();
            server->writeDatagram("ok", d.senderAddress(), quint16(d.senderPort()));
        }
    });
    QUdpSocket client;
    client.bind(QHostAddress::LocalHost, 0);
    const quint16 port = server->localPort();
    const QByteArray line(300, 'x');
    int left = 0;
    QEventLoop loop;
    QObject::connect(&client, &QUdpSocket::readyRead, [&] {
        while (client.hasPendingDatagrams()) {
            client.receiveDatagram();
            if (--left == 0)
                loop.quit();
            else
                client.writeDatagram(line, QHostAddress::LocalHost, port);
        }
    });
    for (auto _ : state) {
        left = kLines;
        client.writeDatagram(line, QHostAddress::LocalHost, port);
        loop.exec();
    }
    server->deleteLater();
    thread.quit();
    thread.wait();
}
BENCHMARK(BM_PingPong1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

// ---- Rebuild at login ----

void setUpSession(Session &s) {
    s.merchant = QString::fromLatin1(kMerchant);
    s.workAccount = QStringLiteral("a");
    s.rights = {3, 3, 3, 1};
    s.dataKey = QString::fromLatin1(kDataKey);
    s.cloudFileNames = QStringLiteral("d,");
}

// A workspace whose product set holds count products, sorted by item number as the service serves them;
// with sets = 2 they are dealt to two sets in turn ("d" and "e"), as a shop's sets fill up side by side.
QString workspace(int count, int sets = 1) {
    static QTemporaryDir root;
    static QHash<int, QString> made;
    const int key = sets == 1 ? count : -count;
    if (made.contains(key))
        return made.value(key);
    const QString folder = root.filePath(QString::number(key)) + u'/';
    QDir().mkpath(folder + "cloud");
    QDir().mkpath(folder + "bf");
    std::vector<QStringList> lines(size_t(sets), QStringList{"0102030405"});
    for (QStringList &set : lines)
        set.reserve(count / sets + 1);
    for (int i = 0; i < count; ++i) {
        const QString record = product(0x100000 + i);
        lines[size_t(i % sets)] << record.mid(2, 8) +
                                       QString::fromLatin1(SealData(kDataKey, ansi::fromUnicode(record)));
    }
    for (int k = 0; k < sets; ++k)
        saveTextFile(cloudsync::snapshotPath(folder, kMerchant, QString(QChar(u'd' + k))), lines[size_t(k)]);
    saveTextFile(folder + "stock.data", {"000000000000000000"});
    made.insert(key, folder);
    return folder;
}

struct Login {
    ShopModel shop;
    SyncController sync{&shop};
    explicit Login(const QString &folder, int sets = 1) : shop(folder) {
        setUpSession(shop.session());
        if (sets == 2)
            shop.session().cloudFileNames = QStringLiteral("d,e,");
        shop.loadLists();
    }
    // The rebuild, then until the search index is ready.
    void rebuild() { sync.Button16Click(); }
    void waitForIndex() {
        while (shop.searchIndexBuilding())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

// range(1): product sets (2: items taking turns between them, which the rebuild merges).
void BM_LoginRebuild(benchmark::State &state) {
    const int sets = int(state.range(1));
    const QString folder = workspace(int(state.range(0)), sets);
    double indexReady = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto login = std::make_unique<Login>(folder, sets);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        login->rebuild();
        state.PauseTiming();
        login->waitForIndex();
        indexReady += double(clock.nsecsElapsed()) / 1e6;
        if (login->shop.products().size() != state.range(0))
            state.SkipWithError("the rebuild lost products");
        login.reset();
        state.ResumeTiming();
    }
    state.counters["index_ready_ms"] = benchmark::Counter(indexReady, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoginRebuild)
    ->Apply(productCountsAndSets)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);

// Pending lines for the rebuild to apply over a snapshot of count products: none; an insertion near
// the start, a change in the middle and a removal near the end; or 300 of each spread over the list.
QStringList pendingOver(int count, int kind) {
    QStringList lines;
    const auto item = [](int i) { return product(0x100000 + i).mid(2, 8); };
    const auto change = [&](int i) { return "1" + item(i) + "a&" + product(0x100000 + i) + "改"; };
    const auto remove = [&](int i) { return "2" + item(i) + "a&"; };
    if (kind == 1) {
        lines << addLine(0x0FFFFF) << change(count / 2) << remove(count - 2);
    } else if (kind == 2) {
        for (int k = 0; k < 300; ++k) {
            const int at = int(qint64(count) * k / 300);
            lines << addLine(0x100000 + count + k) << change(at) << remove(at + 1);
        }
    }
    return lines;
}

// The first search once a login's rebuild has returned, pending lines applied on top: the index must
// be ready with the lists. Beside it the floor: memmem over the same records' text.
void BM_FirstSearchAfterLogin(benchmark::State &state) {
    const int count = int(state.range(0));
    const QString folder = workspace(count);
    const QStringList pending = pendingOver(count, int(state.range(1)));
    const QString query = QStringLiteral("spmc%1").arg(0x100000 + count / 3);
    double rebuild = 0, postings = 0;
    qsizetype hits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto login = std::make_unique<Login>(folder);
        login->shop.setPending(pending);
        QElapsedTimer clock;
        clock.start();
        login->rebuild();
        rebuild += double(clock.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
        hits = login->shop.productSearch().search(query).size();
        state.PauseTiming();
        const auto [with, blocks] = login->shop.productSearch().blocksWithPostings();
        postings += blocks ? double(with) / double(blocks) : 0;
        login.reset();
        state.ResumeTiming();
    }
    state.counters["hits"] = double(hits);
    state.counters["rebuild_ms"] = benchmark::Counter(rebuild, benchmark::Counter::kAvgIterations);
    state.counters["blocks_with_postings"] = benchmark::Counter(postings, benchmark::Counter::kAvgIterations);
}

void firstSearchArgs(benchmark::internal::Benchmark *b) {
    for (int kind : {0, 1, 2}) {
        b->Args({10000, kind})->Args({100000, kind});
        if (large())
            b->Args({1000000, kind});
    }
}
BENCHMARK(BM_FirstSearchAfterLogin)
    ->Apply(firstSearchArgs)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);

void BM_MemmemAfterLogin(benchmark::State &state) {
    const int count = int(state.range(0));
    Login login(workspace(count));
    login.rebuild();
    const QByteArray text = login.shop.products().join(u'\n').toUpper().toUtf8();
    const QByteArray needle = QStringLiteral("SPMC%1").arg(0x100000 + count / 3).toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            memmem(text.constData(), size_t(text.size()), needle.constData(), size_t(needle.size())));
}
BENCHMARK(BM_MemmemAfterLogin)
    ->Apply(productCounts)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5);

// The floor: reading the snapshot's lines, which no rebuild can avoid.
void BM_ReadSnapshotLines(benchmark::State &state) {
    const QString path = cloudsync::snapshotPath(workspace(int(state.range(0))), kMerchant, "d");
    for (auto _ : state)
        benchmark::DoNotOptimize(readTextLines(path).size());
}
BENCHMARK(BM_ReadSnapshotLines)
    ->Apply(productCounts)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);

double statusMegabytes(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// In a fresh process: the memory before the login, its peak during the rebuild and the index build,
// and what stays once the index is ready.
int rssChild(const QString &folder) {
    Login login(folder);
    const double before = statusMegabytes("VmRSS:");
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5"); // the peak counts from here
    clear.close();
    login.rebuild();
    login.waitForIndex();
    std::printf("%f %f %f\n", before, statusMegabytes("VmHWM:"), statusMegabytes("VmRSS:"));
    return 0;
}

void BM_LoginMemory(benchmark::State &state) {
    const QString folder = workspace(int(state.range(0)));
    double before = 0, peak = 0, steady = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--rss-child", folder});
        if (!child.waitForFinished(300000) || child.exitCode() != 0) {
            state.SkipWithError("the measuring process failed");
            break;
        }
        const QList<QByteArray> f = child.readAllStandardOutput().simplified().split(' ');
        before = f.value(0).toDouble();
        peak = f.value(1).toDouble();
        steady = f.value(2).toDouble();
    }
    state.counters["before_MB"] = before;
    state.counters["peak_MB"] = peak;
    state.counters["steady_MB"] = steady;
    state.counters["peak_per_steady"] = steady > 0 ? peak / steady : 0;
}
BENCHMARK(BM_LoginMemory)
    ->Apply(productCounts)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

// ---- Pending lines in no item order ----

QStringList shuffledAdds(int count) {
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines << addLine(0x200000 + i);
    std::shuffle(lines.begin(), lines.end(), std::mt19937(17));
    return lines;
}

// Nothing downloaded yet, count products added locally in no order: the rebuild applies them all.
void BM_RebuildPendingAdds(benchmark::State &state) {
    static QTemporaryDir empty;
    const QStringList pending = shuffledAdds(int(state.range(0)));
    Login login(empty.path() + u'/');
    login.shop.setPending(pending);
    for (auto _ : state) {
        login.rebuild();
        benchmark::DoNotOptimize(login.shop.products().size());
    }
    if (login.shop.products().size() != state.range(0))
        state.SkipWithError("the rebuild lost products");
}
BENCHMARK(BM_RebuildPendingAdds)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);

// The floor: sorting the same lines by item number, the least a merge of them does.
void BM_SortPendingByItem(benchmark::State &state) {
    const QStringList pending = shuffledAdds(int(state.range(0)));
    for (auto _ : state) {
        QStringList sorted = pending;
        std::stable_sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
            return QStringView(a).mid(1, 8) < QStringView(b).mid(1, 8);
        });
        benchmark::DoNotOptimize(sorted.size());
    }
}
BENCHMARK(BM_SortPendingByItem)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);

// ---- update.upd after a finished upload ----

void uploadedCounts(benchmark::internal::Benchmark *b) {
    b->Arg(100000);
    if (large())
        b->Arg(1000000);
}

// A workspace whose update.upd already holds count uploaded lines.
QString uploadedWorkspace(QTemporaryDir &dir, int count) {
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines << addLine(i);
    saveTextFile(dir.filePath("update.upd"), lines);
    QDir(dir.path()).mkpath("bf");
    return dir.path() + u'/';
}

QStringList upload1000() {
    QStringList lines;
    for (int i = 0; i < kLines; ++i)
        lines << addLine(0x300000 + i);
    return lines;
}

// The model's step at the end of an upload: update.upd, up.upd, the token and the copy in bf/.
void BM_FinishUpload(benchmark::State &state) {
    QTemporaryDir dir;
    ShopModel shop(uploadedWorkspace(dir, int(state.range(0))));
    const QStringList sent = upload1000();
    for (auto _ : state) {
        state.PauseTiming();
        shop.setPending(sent);
        state.ResumeTiming();
        shop.confirmUploaded(kLines, "00000000", "11111111");
    }
}
BENCHMARK(BM_FinishUpload)
    ->Apply(uploadedCounts)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3);

// For comparison: update.upd read and written again whole with the 1000 lines added.
void BM_RewriteUploaded(benchmark::State &state) {
    QTemporaryDir dir;
    const QString path = uploadedWorkspace(dir, int(state.range(0))) + "update.upd";
    const QStringList sent = upload1000();
    for (auto _ : state)
        saveTextFile(path, readTextLines(path) + sent);
}
BENCHMARK(BM_RewriteUploaded)
    ->Apply(uploadedCounts)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3);

// The floor: writing the 1000 lines alone, once, to a file of their own.
void BM_Write1000Lines(benchmark::State &state) {
    QTemporaryDir dir;
    const QStringList sent = upload1000();
    for (auto _ : state)
        saveTextFile(dir.filePath("sent.upd"), sent);
}
BENCHMARK(BM_Write1000Lines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--rss-child") == 0)
        return rssChild(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
