// Sync timings: an upload of 1000 change lines through an in-process service on loopback (against a
// bare datagram ping-pong of the same count in the same run), and the rebuild of the lists from a
// 100,000-product snapshot (against reading the same file's lines alone).

#include "admin.h"
#include "shell/channel.h"
#include "shell/httpclient.h"
#include "shell/login.h"
#include "shell/synccontroller.h"
#include "shell/syncformat.h"
#include "shop/shopmodel.h"
#include "shopservice.h"
#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/textfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUdpSocket>
#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 1000;
constexpr int kProducts = 100000;

struct Bench {
    QTemporaryDir dir;
    ServiceSettings settings;
    std::unique_ptr<ShopService> service;
    std::unique_ptr<ShopModel> shop = std::make_unique<ShopModel>(folder());
    ServiceChannel channel;
    HttpClient http;
    std::unique_ptr<SyncController> sync;
    QString folder() const { return dir.path() + u'/'; }
};

Bench &bench() {
    static Bench *b = [] {
        auto *b = new Bench;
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
        b->service = std::make_unique<ShopService>(b->settings);
        QString error;
        if (!b->service->start(&error))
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

QString product(int i) {
    const QString item = QStringLiteral("%1").arg(i, 8, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("3|") + item +
           QStringLiteral("|商品名称%1|12.5|25|http://shop/item%1|[%2]|a|供货商|备注").arg(i).arg(item);
}

void BM_Upload1000Lines(benchmark::State &state) {
    Bench &b = bench();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QStringList pending;
        for (int i = 0; i < kLines; ++i) {
            const QString record = product(round * kLines + i);
            pending << "0" + record.mid(2, 8) + "a&" + record;
        }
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

// The floor of the same exchange: 1000 bare datagrams each answered before the next is sent.
void BM_PingPong1000(benchmark::State &state) {
    QUdpSocket server, client;
    server.bind(QHostAddress::LocalHost, 0);
    client.bind(QHostAddress::LocalHost, 0);
    const QByteArray line(300, 'x');
    int left = 0;
    QEventLoop loop;
    QObject::connect(&server, &QUdpSocket::readyRead, [&] {
        while (server.hasPendingDatagrams()) {
            const QNetworkDatagram d = server.receiveDatagram();
            server.writeDatagram("ok", d.senderAddress(), quint16(d.senderPort()));
        }
    });
    QObject::connect(&client, &QUdpSocket::readyRead, [&] {
        while (client.hasPendingDatagrams()) {
            client.receiveDatagram();
            if (--left == 0)
                loop.quit();
            else
                client.writeDatagram(line, QHostAddress::LocalHost, server.localPort());
        }
    });
    for (auto _ : state) {
        left = kLines;
        client.writeDatagram(line, QHostAddress::LocalHost, server.localPort());
        loop.exec();
    }
}
BENCHMARK(BM_PingPong1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

void writeSnapshot(Bench &b) {
    static bool done = false;
    if (done)
        return;
    done = true;
    QStringList lines{"0102030405"};
    const QByteArray key = b.shop->session().dataKey.toLatin1();
    for (int i = 0; i < kProducts; ++i) {
        const QString record = product(i * 7919 % kProducts + 0x100000);
        lines << record.mid(2, 8) + QString::fromLatin1(SealData(key, ansi::fromUnicode(record)));
    }
    lines.sort(); // as the service serves them, by item number
    saveTextFile(cloudsync::snapshotPath(b.folder(), b.shop->session().merchant, "d"), lines);
}

void BM_Rebuild100kProducts(benchmark::State &state) {
    Bench &b = bench();
    writeSnapshot(b);
    b.shop->setPending({});
    // The upload benchmark leaves its lines in update.upd, which a rebuild would apply on top.
    saveTextFile(b.folder() + "update.upd", {});
    for (auto _ : state) {
        b.sync->Button16Click();
        benchmark::DoNotOptimize(b.shop->products().size());
    }
    if (b.shop->products().size() != kProducts)
        state.SkipWithError("the rebuild lost products");
}
BENCHMARK(BM_Rebuild100kProducts)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3);

// Only reading the snapshot's lines, the part no rebuild can avoid.
void BM_ReadSnapshotLines(benchmark::State &state) {
    Bench &b = bench();
    writeSnapshot(b);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            readTextLines(cloudsync::snapshotPath(b.folder(), b.shop->session().merchant, "d")).size());
}
BENCHMARK(BM_ReadSnapshotLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
