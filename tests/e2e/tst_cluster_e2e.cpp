// Three shopservice instances on one private PostgreSQL behind nginx (tools/cluster), 30 workstations
// of 10 shops, each from its own loopback address, logging in, uploading and downloading through the
// balancer. One instance is killed with SIGKILL while uploads run and started again; every change a
// workstation saw acknowledged is in its shop exactly once, and every workstation downloads its shop's
// data whole.

#include "admin.h"
#include "servicesettings.h"
#include "shell/channel.h"
#include "shell/login.h"
#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/textfile.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUdpSocket>
#include <QUrl>
#include <QtEndian>
#include <atomic>

namespace {

constexpr int kShops = 10;
constexpr int kStaffPerShop = 3;
constexpr int kUploads = 4;
constexpr int kLines = 5;
constexpr int kReplyMs = 400;

struct Ports {
    quint16 service = 0, upload = 0, http = 0;
};

// One workstation: blocking sockets of its own address, in its own thread.
class Workstation : public QThread {
public:
    Workstation(int number, QString merchant, QString account, Ports ports, std::atomic<int> *finished,
                const std::atomic<bool> *stop)
        : m_number(number), m_merchant(std::move(merchant)), m_account(std::move(account)), m_ports(ports),
          m_finished(finished), m_stop(stop) {}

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
        m_address = QHostAddress(QStringLiteral("127.0.1.%1").arg(m_number + 1));
        // Made here: a socket belongs to the thread that makes it.
        QUdpSocket service, upload;
        service.bind(m_address, 0);
        upload.bind(m_address, 0);
        m_service = &service;
        m_upload = &upload;
        for (int u = 0; u < kUploads && error.isEmpty() && !downloading; ++u) {
            QList<QPair<QString, QString>> lines;
            for (int l = 0; l < kLines; ++l) {
                const QString key = QStringLiteral("%1%2%3")
                                        .arg(m_number, 3, 10, QLatin1Char('0'))
                                        .arg(u, 2, 10, QLatin1Char('0'))
                                        .arg(l, 3, 10, QLatin1Char('0'));
                lines.append({key, key + QStringLiteral("}订单}") + m_account});
            }
            if (uploadAll(QStringLiteral("%1").arg(m_number * 100 + u, 8, 16, QLatin1Char('0')).toUpper(),
                          lines)) {
                for (const auto &l : lines)
                    acknowledged << l.first;
            }
            ++*m_finished;
        }
        if (error.isEmpty() && downloading)
            download();
        m_service = m_upload = nullptr;
    }

private:
    std::optional<QByteArray> ask(QUdpSocket &socket, quint16 port, const QByteArray &frame, int type) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            while (socket.hasPendingDatagrams())
                socket.receiveDatagram();
            socket.writeDatagram(frame, QHostAddress::LocalHost, port);
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < kReplyMs && socket.waitForReadyRead(int(kReplyMs - t.elapsed()))) {
                while (socket.hasPendingDatagrams()) {
                    const QByteArray d = socket.receiveDatagram().data();
                    if (d.size() >= 3 && d.at(2) == type) // length (2), type, payload
                        return d.mid(3);
                }
            }
        }
        return std::nullopt;
    }

    bool login() {
        const auto reply =
            ask(*m_service, m_ports.service,
                frames::buildRequest(
                    1, 1,
                    ansi::fromUnicode(login::requestText(m_merchant, m_account, QStringLiteral("pw"),
                                                         QStringLiteral("0000000000")))),
                1);
        const auto success = reply ? login::parseSuccess(ansi::toUnicode(*reply)) : std::nullopt;
        if (!success)
            return false;
        const QString key = login::passwordKey(QStringLiteral("pw"));
        m_dataKey = ShiftDecode(key, success->f3.left(32)).toLatin1();
        m_secret = ShiftDecode(key, success->f3.mid(32));
        return true;
    }

    // One attempt: login, start, every line. The same token on every attempt, so a retry after a
    // lost acknowledgement is not applied twice.
    bool attempt(const QString &token, const QList<QPair<QString, QString>> &lines) {
        if (!login())
            return false;
        const int total = int(lines.size());
        const auto grant = ask(
            *m_upload, m_ports.upload,
            frames::buildRequest(1, 2, (m_merchant + m_secret + token + QString::number(total)).toLatin1()),
            2);
        if (!grant || grant->isEmpty() || grant->at(0) == 0)
            return false;
        const auto slot = static_cast<quint8>(grant->at(0));
        for (int i = 0; i < total; ++i) {
            const int remaining = total - i;
            const QString sealed =
                QString::fromLatin1(SealData(m_dataKey, ansi::fromUnicode(lines[i].second)));
            const QString text =
                m_merchant + token + (remaining == 1 ? m_secret : QString()) + u'3' + lines[i].first + sealed;
            const auto ack =
                ask(*m_upload, m_ports.upload,
                    frames::buildUploadLine(1, slot, quint16(remaining), ansi::fromUnicode(text)), 3);
            if (!ack || ack->size() < 2 || qFromLittleEndian<quint16>(ack->constData()) != remaining - 1)
                return false;
        }
        return true;
    }

    bool uploadAll(const QString &token, const QList<QPair<QString, QString>> &lines) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000 && !*m_stop) {
            if (attempt(token, lines))
                return true;
            ++retries;
        }
        error = QStringLiteral("workstation %1: upload %2 never acknowledged").arg(m_number).arg(token);
        return false;
    }

    void download() {
        if (!login()) {
            error = QStringLiteral("workstation %1: no final login").arg(m_number);
            return;
        }
        const auto check = ask(*m_service, m_ports.service,
                               frames::buildRequest(1, 4, (m_merchant + "a,b,c,d,").toLatin1()), 4);
        if (!check) {
            error = QStringLiteral("workstation %1: the cloud check went unanswered").arg(m_number);
            return;
        }
        const QString prefix = QString::fromLatin1(*check).section(u'|', 0, 0);
        const QString path = QUrl(prefix).path() + m_merchant + QStringLiteral("_a.txt");
        QTcpSocket http;
        http.connectToHost(QHostAddress::LocalHost, m_ports.http);
        if (!http.waitForConnected(5000)) {
            error = QStringLiteral("workstation %1: no HTTP").arg(m_number);
            return;
        }
        http.write("GET " + path.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        QByteArray response;
        while (http.state() == QAbstractSocket::ConnectedState && http.waitForReadyRead(5000))
            response += http.readAll();
        response += http.readAll();
        const qsizetype bodyAt = response.indexOf("\r\n\r\n");
        if (!response.startsWith("HTTP/1.1 200") || bodyAt < 0) {
            error = QStringLiteral("workstation %1: download failed: %2")
                        .arg(m_number)
                        .arg(QString::fromLatin1(response.left(80)));
            return;
        }
        const QStringList rows = splitLines(ansi::toUnicode(response.mid(bodyAt + 4)));
        for (const QString &row : rows.mid(1)) {
            if (row.isEmpty())
                continue;
            ++downloadedLines;
            downloaded.insert(row.left(8), ansi::toUnicode(OpenData(m_dataKey, row.mid(8).toLatin1())));
        }
    }

    int m_number;
    QString m_merchant, m_account;
    Ports m_ports;
    std::atomic<int> *m_finished;
    const std::atomic<bool> *m_stop;
    QHostAddress m_address;
    QUdpSocket *m_service = nullptr, *m_upload = nullptr;
    QByteArray m_dataKey;
    QString m_secret;
};

// A base port whose balancer ports and instance blocks are free on loopback, both protocols.
quint16 freeBlock() {
    for (int tries = 0; tries < 50; ++tries) {
        const auto base = static_cast<quint16>(20000 + QRandomGenerator::global()->bounded(400) * 100);
        bool free = true;
        for (int off : {0, 1, 2, 3, 9, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33}) {
            QUdpSocket u;
            QTcpServer t;
            free = free && u.bind(QHostAddress::LocalHost, quint16(base + off)) &&
                   t.listen(QHostAddress::LocalHost, quint16(base + off));
        }
        if (free)
            return base;
    }
    return 0;
}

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
    m_base = freeBlock();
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
    const Ports ports{m_base, quint16(m_base + 1), quint16(m_base + 3)};
    std::atomic<int> finished{0};
    std::atomic<bool> stop{false};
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
                                                         ports, &finished, &stop));
    for (auto &s : stations)
        s->start();
    const int total = kShops * kStaffPerShop * kUploads;
    QVERIFY(QTest::qWaitFor([&] { return finished >= total / 3; }, 60000));
    QVERIFY(cluster({"kill-instance", "2"}));
    const int atKill = finished;
    QTest::qWait(1000);
    QVERIFY(cluster({"start-instance", "2"}));
    for (auto &s : stations)
        QVERIFY(s->wait(120000));
    QVERIFY2(atKill < total, "the instance was killed after every upload had finished");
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
            QCOMPARE(w.acknowledged.size(), kUploads * kLines);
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
        QVERIFY2(!text.contains("duplicate key") && !text.contains("not applied"),
                 text.right(2000).constData());
    }
}

QTEST_GUILESS_MAIN(TestClusterEndToEnd)
#include "tst_cluster_e2e.moc"
