// Logins a second and uploads a minute through nginx with 1, 2 and 3 instances on one PostgreSQL
// (tools/cluster), each instance pinned to a core of its own, 48 workstations from their own loopback
// addresses asking as fast as replies come. The one-instance figure is the floor the others are
// compared with.

#include "admin.h"
#include "servicesettings.h"
#include "support/ports.h"
#include "support/shopclient.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// One pass runs kShops × kStaff = 48 threads, four accounts in each of twelve shops.
constexpr int kShops = 12;
constexpr int kStaff = 4;
constexpr int kWindowMs = 3000;

struct Cluster {
    QTemporaryDir dir;
    // First port of the cluster; run() derives the ports the clients use from it.
    quint16 base = 0;
    QStringList merchants;

    // Runs the cluster tool on this object's directory and blocks until it ends, for at most 60
    // seconds. A timeout counts as failure just like a non-zero exit code, and the tool's merged
    // output is then logged.
    bool tool(const QStringList &args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(QM_CLUSTER_TOOL), args + QStringList{"--dir", dir.path()});
        const bool ok = p.waitForFinished(60000) && p.exitCode() == 0;
        if (!ok)
            qWarning("%s", p.readAll().constData());
        return ok;
    }
    // Brings the cluster up first, then adds the shops and accounts through the admin code with
    // the settings found in the cluster's directory. Returns false when the tool fails, before any
    // shop is added.
    bool start(int instances) {
        base = freeClusterBase(instances);
        if (!tool({"start", "--instances", QString::number(instances), "--port", QString::number(base),
                   "--shopservice", QStringLiteral(QM_SHOPSERVICE), "--cpus",
                   qEnvironmentVariable("QM_BENCH_CPUS", "10,11,12")}))
            return false;
        ServiceSettings settings;
        QStringList rest;
        QString error;
        settings.parse({"--config", dir.filePath("shopservice.ini")}, &rest, &error);
        for (int s = 0; s < kShops; ++s) {
            QString o, e, i;
            QTextStream os(&o), es(&e), is(&i);
            runAdmin(settings, {"add-merchant", "--name", "shop"}, os, es, is);
            os.flush();
            // The number is taken from the output before the account commands write to the same
            // string. Its position in the list is the shop index that run() uses.
            merchants << o.trimmed();
            for (int a = 0; a < kStaff; ++a)
                runAdmin(settings,
                         {"add-account", "--merchant", merchants.last(), "--account",
                          QStringLiteral("s%1").arg(a), "--password", "pw"},
                         os, es, is);
        }
        return true;
    }
    // The body runs before the members are destroyed, so the tool still finds the directory when
    // it stops the instances. This also happens when start() failed and run() returns early.
    ~Cluster() { tool({"stop"}); }
};

// Each thread a workstation; counts what succeeded inside the window.
class Load : public QThread {
public:
    Load(int number, QString merchant, QString account, ShopPorts ports, bool uploads)
        : m_number(number), m_merchant(std::move(merchant)), m_account(std::move(account)), m_ports(ports),
          m_uploads(uploads) {}
    // Written by the worker thread; run() reads the total after wait() has returned.
    std::atomic<int> done{0};

protected:
    void run() override {
        ShopClient client(QHostAddress(QStringLiteral("127.0.2.%1").arg(m_number + 1)), m_merchant, m_account,
                          "pw", m_ports, 1000);
        QElapsedTimer t;
        t.start();
        // Uploads need one login beforehand. It falls inside the window but is not counted, and a
        // refused one ends the thread with a count of zero.
        if (m_uploads && !client.login())
            return;
        // The clock is checked only between requests, so one begun just before the limit still
        // finishes and counts.
        for (int serial = 0; t.elapsed() < kWindowMs; ++serial) {
            if (!m_uploads) {
                done += client.login() ? 1 : 0;
                continue;
            }
            // Three digits of workstation and five of serial: workstation 7 at serial 42 gives
            // 00700042. Keys differ between threads as long as a serial stays below 100000.
            const QString key = QStringLiteral("%1%2")
                                    .arg(m_number, 3, 10, QLatin1Char('0'))
                                    .arg(serial, 5, 10, QLatin1Char('0'));
            // The same pair as one number in eight hex digits: 7 × 100000 + 42 = 700042 gives
            // 000AAE8A.
            const QString token =
                QStringLiteral("%1").arg(m_number * 100000 + serial, 8, 16, QLatin1Char('0')).toUpper();
            done += client.uploadOrders(token, {{key, key + "}订单"}}) ? 1 : 0;
        }
    }

private:
    int m_number;
    QString m_merchant, m_account;
    ShopPorts m_ports;
    bool m_uploads;
};

void run(benchmark::State &state, bool uploads) {
    const int instances = int(state.range(0));
    Cluster cluster;
    if (!cluster.start(instances)) {
        state.SkipWithError("the cluster did not start");
        return;
    }
    // Adding to a quint16 yields an int, which braces would refuse to narrow, hence the casts.
    const ShopPorts ports{cluster.base, quint16(cluster.base + 1), quint16(cluster.base + 3)};
    for (auto _ : state) {
        std::vector<std::unique_ptr<Load>> load;
        // Staff of one shop are neighbours: w = 13 is shop 3, account S1. All threads are built
        // before the clock starts.
        for (int w = 0; w < kShops * kStaff; ++w)
            load.push_back(std::make_unique<Load>(w, cluster.merchants[w / kStaff],
                                                  QStringLiteral("S%1").arg(w % kStaff), ports, uploads));
        QElapsedTimer t;
        t.start();
        for (auto &l : load)
            l->start();
        int done = 0;
        // Each thread must have ended before its count is read and before the vector destroys it,
        // since destroying a running QThread aborts the program.
        for (auto &l : load) {
            l->wait();
            done += l->done;
        }
        // The time runs until the last thread ends, so requests that overrun the window are paid
        // for as well as counted.
        state.SetIterationTime(double(t.elapsed()) / 1000.0);
        const double seconds = double(t.elapsed()) / 1000.0;
        // Already divided by the time, hence a plain counter: 600 uploads in 3 seconds give 12000
        // a minute.
        if (uploads)
            state.counters["uploads_per_minute"] = done * 60.0 / seconds;
        else
            state.counters["logins_per_second"] = done / seconds;
    }
}

void BM_ClusterLogins(benchmark::State &state) {
    run(state, false);
}
void BM_ClusterUploads(benchmark::State &state) {
    run(state, true);
}
// One iteration is enough, as it already lasts the whole window. Manual time leaves starting and
// filling the cluster out of the figure.
BENCHMARK(BM_ClusterLogins)->DenseRange(1, 3)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClusterUploads)->DenseRange(1, 3)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
