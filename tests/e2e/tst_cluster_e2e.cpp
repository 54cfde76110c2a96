// Three shopservice instances on one private PostgreSQL behind nginx (tools/cluster), 30 workstations
// of 10 shops, each from its own loopback address, logging in, uploading and downloading through the
// balancer. One instance is killed with SIGKILL while uploads run and started again; every change a
// workstation saw acknowledged is in its shop exactly once, and every workstation downloads its shop's
// data whole.

#include "admin.h"
#include "servicesettings.h"
#include "support/ports.h"
#include "support/shopclient.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUdpSocket>
#include <atomic>

namespace {

constexpr int kShops = 10;
constexpr int kStaffPerShop = 3;
// Each workstation uploads at least this often, and goes on until the killed instance is back.
constexpr int kUploads = 4;
constexpr int kLines = 5;

// One workstation in its own thread, from its own loopback address.
class Workstation : public QThread {
public:
    Workstation(int number, QString merchant, QString account, ShopPorts ports, std::atomic<int> *finished,
                const std::atomic<bool> *stop, const std::atomic<bool> *restarted)
        : m_number(number), m_merchant(std::move(merchant)), m_account(std::move(account)), m_ports(ports),
          m_finished(finished), m_stop(stop), m_restarted(restarted) {}

    // Run once to upload, then again with this set to download, once every workstation is done.
    bool downloading = false;
    QStringList acknowledged;
    // Upload attempts that had to start again (the instance went away, or a reply did not come).
    int retries = 0;
    // Key to record, as the last download read them.
    QHash<QString, QString> downloaded;
    int downloadedLines = 0;
    QString error;

protected:
    void run() override {
        ShopClient client(QHostAddress(QStringLiteral("127.0.1.%1").arg(m_number + 1)), m_merchant, m_account,
                          QStringLiteral("pw"), m_ports);
        for (int u = 0; (u < kUploads || !*m_restarted) && u < 100 && error.isEmpty() && !downloading; ++u) {
            QList<QPair<QString, QString>> lines;
            for (int l = 0; l < kLines; ++l) {
                const QString key = QStringLiteral("%1%2%3")
                                        .arg(m_number, 3, 10, QLatin1Char('0'))
                                        .arg(u, 2, 10, QLatin1Char('0'))
                                        .arg(l, 3, 10, QLatin1Char('0'));
                lines.append({key, key + QStringLiteral("}订单}") + m_account});
            }
            const QString token =
                QStringLiteral("%1").arg(m_number * 100 + u, 8, 16, QLatin1Char('0')).toUpper();
            if (uploadAll(client, token, lines)) {
                for (const auto &l : lines)
                    acknowledged << l.first;
            }
            ++*m_finished;
        }
        if (error.isEmpty() && downloading)
            download(client);
    }

private:
    // Login and upload again, with the same token, until it is acknowledged.
    bool uploadAll(ShopClient &client, const QString &token, const QList<QPair<QString, QString>> &lines) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000 && !*m_stop) {
            if (client.login() && client.uploadOrders(token, lines))
                return true;
            ++retries;
        }
        error = QStringLiteral("workstation %1: upload %2 never acknowledged").arg(m_number).arg(token);
        return false;
    }

    void download(ShopClient &client) {
        QString why = QStringLiteral("no final login");
        const auto orders = client.login() ? client.downloadOrders(&why) : std::nullopt;
        if (!orders) {
            error = QStringLiteral("workstation %1: %2").arg(m_number).arg(why);
            return;
        }
        downloadedLines = int(orders->size());
        for (const auto &[key, record] : *orders)
            downloaded.insert(key, record);
    }

    int m_number;
    QString m_merchant, m_account;
    ShopPorts m_ports;
    std::atomic<int> *m_finished;
    const std::atomic<bool> *m_stop;
    const std::atomic<bool> *m_restarted;
};

} // namespace

class TestClusterEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void instanceKilledMidUpload();

private:
    bool cluster(const QStringList &args, QString *out = nullptr);
    int admin(const QStringList &args, QString *out = nullptr);

    QTemporaryDir m_dir;
    ServiceSettings m_settings;
    quint16 m_base = 0;
    bool m_started = false;
};

bool TestClusterEndToEnd::cluster(const QStringList &args, QString *out) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(QM_CLUSTER_TOOL), args + QStringList{"--dir", m_dir.path()});
    const bool done = p.waitForFinished(60000);
    const QString text = QString::fromLocal8Bit(p.readAll());
    if (out)
        *out = text;
    if (!done || p.exitCode() != 0)
        qWarning("tools/cluster %s: %s", qPrintable(args.join(u' ')), qPrintable(text));
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

int TestClusterEndToEnd::admin(const QStringList &args, QString *out) {
    QString o, e, i;
    QTextStream os(&o), es(&e), is(&i);
    const int rc = runAdmin(m_settings, args, os, es, is);
    os.flush();
    es.flush();
    if (out)
        *out = o.trimmed();
    if (rc != 0)
        qWarning("admin %s: %s", qPrintable(args.join(u' ')), qPrintable(e));
    return rc;
}

void TestClusterEndToEnd::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("nginx"), {"/usr/sbin", "/usr/bin"}).isEmpty())
        QSKIP("nginx is not installed (Debian packages nginx, libnginx-mod-stream)");
    m_base = freeClusterBase(3);
    QVERIFY(m_base != 0);
    const QString program = qEnvironmentVariable("QM_BINARY_DIR") + QStringLiteral("/bin/shopservice");
    QString out;
    m_started = cluster(
        {"start", "--instances", "3", "--port", QString::number(m_base), "--shopservice", program}, &out);
    QVERIFY2(m_started, qPrintable(out));
    QStringList rest;
    QString error;
    QVERIFY2(m_settings.parse({"--config", m_dir.filePath("shopservice.ini")}, &rest, &error),
             qPrintable(error));
}

void TestClusterEndToEnd::cleanupTestCase() {
    if (m_started)
        cluster({"stop"});
}

void TestClusterEndToEnd::instanceKilledMidUpload() {
    QStringList merchants;
    for (int s = 0; s < kShops; ++s) {
        QString m;
        QCOMPARE(admin({"add-merchant", "--name", QStringLiteral("店%1").arg(s)}, &m), 0);
        for (int a = 0; a < kStaffPerShop; ++a)
            QCOMPARE(admin({"add-account", "--merchant", m, "--account", QStringLiteral("staff%1").arg(a),
                            "--password", "pw"}),
                     0);
        merchants << m;
    }
    const ShopPorts ports{m_base, quint16(m_base + 1), quint16(m_base + 3)};
    std::atomic<int> finished{0};
    std::atomic<bool> stop{false}, restarted{false};
    std::vector<std::unique_ptr<Workstation>> stations;
    // A failed check returns early: the threads still end before they are destroyed.
    const auto join = qScopeGuard([&] {
        stop = true;
        for (auto &s : stations)
            s->wait();
    });
    for (int w = 0; w < kShops * kStaffPerShop; ++w)
        stations.push_back(std::make_unique<Workstation>(w, merchants[w / kStaffPerShop],
                                                         QStringLiteral("STAFF%1").arg(w % kStaffPerShop),
                                                         ports, &finished, &stop, &restarted));
    for (auto &s : stations)
        s->start();
    const int total = kShops * kStaffPerShop * kUploads;
    QVERIFY(QTest::qWaitFor([&] { return finished >= total / 3; }, 60000));
    QVERIFY(cluster({"kill-instance", "2"}));
    QTest::qWait(1000);
    QVERIFY(cluster({"start-instance", "2"}));
    // Uploads go on for a moment through the instance that came back.
    QTest::qWait(1000);
    restarted = true;
    for (auto &s : stations)
        QVERIFY(s->wait(120000));
    int retries = 0;
    for (auto &s : stations)
        retries += s->retries;
    // The killed instance held uploads in flight: their workstations had to start again.
    QVERIFY(retries > 0);
    for (auto &s : stations) {
        s->downloading = true;
        s->start();
    }
    for (auto &s : stations)
        QVERIFY(s->wait(60000));

    for (int shop = 0; shop < kShops; ++shop) {
        QSet<QString> expected;
        for (int a = 0; a < kStaffPerShop; ++a) {
            const Workstation &w = *stations[size_t(shop * kStaffPerShop + a)];
            QVERIFY2(w.error.isEmpty(), qPrintable(w.error));
            QVERIFY(w.acknowledged.size() >= kUploads * kLines);
            for (const QString &k : w.acknowledged)
                expected.insert(k);
        }
        for (int a = 0; a < kStaffPerShop; ++a) {
            const Workstation &w = *stations[size_t(shop * kStaffPerShop + a)];
            // Each acknowledged change once, nothing else, each record as its workstation wrote it.
            QCOMPARE(w.downloadedLines, int(expected.size()));
            QCOMPARE(QSet<QString>(w.downloaded.keyBegin(), w.downloaded.keyEnd()), expected);
            for (auto it = w.downloaded.cbegin(); it != w.downloaded.cend(); ++it)
                QVERIFY2(it.value().startsWith(it.key() + QStringLiteral("}订单}STAFF")),
                         qPrintable(it.value()));
        }
    }
    for (int k = 1; k <= 3; ++k) {
        QFile log(m_dir.filePath(QStringLiteral("instance-%1.log").arg(k)));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY2(!text.contains("duplicate key") && !text.contains("upload refused (not applied)"),
                 text.right(2000).constData());
    }
}

QTEST_GUILESS_MAIN(TestClusterEndToEnd)
#include "tst_cluster_e2e.moc"
