// Attacks on the real shopservice program over loopback, from many source addresses of 127.0.0.0/8,
// with only what an outsider has: the datagram protocol and HTTP. Each attack is bounded in time and
// traffic; figures are printed for the record.

#include "support/ports.h"
#include "support/serviceadmin.h"

#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/settings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("Honest-1");

QByteArray frame(int type, const QByteArray &payload) {
    QByteArray f(4, '\0');
    qToLittleEndian<quint16>(static_cast<quint16>(4 + payload.size()), f.data());
    f[2] = 1;
    f[3] = static_cast<char>(type);
    return f + payload;
}

QString proofOf(const QString &password) {
    const QString p = CrcText(ansi::fromUnicode(password));
    return ShiftEncode(p, p);
}

sockaddr_in loopback(const QString &address, quint16 port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address.toLatin1().constData(), &a.sin_addr);
    return a;
}

// 127.0.<2 + n / 250>.<1 + n % 250>: a distinct source address for each n.
QString sourceAddress(int n) {
    return QStringLiteral("127.0.%1.%2").arg(2 + n / 250).arg(1 + n % 250);
}

// A blocking UDP socket bound to one source address; replies are waited for with poll.
class Station {
public:
    explicit Station(const QString &address) {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const sockaddr_in a = loopback(address, 0);
        bind(m_fd, reinterpret_cast<const sockaddr *>(&a), sizeof a);
    }
    ~Station() { ::close(m_fd); }
    Station(const Station &) = delete;
    Station &operator=(const Station &) = delete;

    void send(quint16 port, const QByteArray &datagram) const {
        const sockaddr_in to = loopback(QStringLiteral("127.0.0.1"), port);
        sendto(m_fd, datagram.constData(), size_t(datagram.size()), 0,
               reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }
    // The payload of the next reply (its 3-byte header taken off), or nullopt after timeoutMs.
    std::optional<QByteArray> reply(int timeoutMs) const {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return std::nullopt;
        char buffer[2048];
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        return n >= 3 ? std::optional(QByteArray(buffer + 3, n - 3)) : std::nullopt;
    }
    void drain() const {
        char buffer[2048];
        while (recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
    }
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

// A TCP connection from a source address, left blocking with a short send timeout.
int connectFrom(const QString &address, quint16 port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in from = loopback(address, 0), to = loopback(QStringLiteral("127.0.0.1"), port);
    if (bind(fd, reinterpret_cast<const sockaddr *>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    timeval t{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
    return fd;
}

QByteArray readSome(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0)
        return {};
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    return n > 0 ? QByteArray(buffer, n) : QByteArray();
}

} // namespace

class TestAttack : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void uploadStartFromAnotherAddress();
    void loginFloodFromManyAddresses();
    void uploadLineFloodFromOneAddress();
    void idleConnectionsUnderFileLimit();
    void largeBodiesAndHeads();
    void clicksAndReportsWithoutLogin();

private:
    bool startService(int fileLimit = 0);
    int admin(const QStringList &args, QString *out = nullptr);
    // The session secret of a successful login, empty when it failed or went unanswered.
    QString login(const Station &s, const QString &password, int timeoutMs = 1000);
    // The slot granted to an upload start, 0 when refused, -1 when unanswered.
    int uploadStart(const Station &s, const QString &secret, const QString &token);
    qint64 serviceRssKb() const;
    qint64 serviceCpuMs() const;
    bool serviceAnswersLogins(int attempts);

    QString m_program;
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_service;
    QString m_merchant;
    quint16 m_udp = 0, m_upload = 0, m_ad = 0, m_http = 0;
};

void TestAttack::initTestCase() {
    m_program = QStringLiteral(QM_SHOPSERVICE);
    QVERIFY(QFile::exists(m_program));
    // Our side holds thousands of sockets at once.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    QVERIFY2(limit.rlim_cur >= 4096, "the tests need 4096 open files");
}

int TestAttack::admin(const QStringList &args, QString *out) {
    return runServiceAdmin(m_program, {QStringLiteral("--db"), m_dir->filePath(QStringLiteral("s.db"))}, args,
                           out);
}

void TestAttack::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QCOMPARE(admin({"init"}), 0);
    QCOMPARE(admin({"add-merchant", "--name", "小店", "--certified"}, &m_merchant), 0);
    QCOMPARE(admin({"add-account", "--merchant", m_merchant, "--account", "alice", "--password", kPassword,
                    "--rights", "3331"}),
             0);
}

void TestAttack::cleanup() {
    if (m_service.state() != QProcess::NotRunning) {
        m_service.kill();
        m_service.waitForFinished(5000);
    }
}

bool TestAttack::startService(int fileLimit) {
    m_udp = freePort(QAbstractSocket::UdpSocket);
    m_upload = freePort(QAbstractSocket::UdpSocket);
    m_ad = freePort(QAbstractSocket::UdpSocket);
    m_http = freePort(QAbstractSocket::TcpSocket);
    const QStringList serve = {m_program,
                               QStringLiteral("serve"),
                               QStringLiteral("--db"),
                               m_dir->filePath(QStringLiteral("s.db")),
                               QStringLiteral("--listen"),
                               QStringLiteral("127.0.0.1"),
                               QStringLiteral("--udp-port"),
                               QString::number(m_udp),
                               QStringLiteral("--upload-port"),
                               QString::number(m_upload),
                               QStringLiteral("--ad-port"),
                               QString::number(m_ad),
                               QStringLiteral("--http-port"),
                               QString::number(m_http)};
    // The limit is set for soft and hard alike, as an operator's ulimit -n does.
    const QString limit = fileLimit > 0 ? QStringLiteral("ulimit -n %1 && ").arg(fileLimit) : QString();
    m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_service.start(QStringLiteral("/bin/sh"),
                    QStringList{QStringLiteral("-c"), limit + "exec \"$0\" \"$@\""} + serve);
    return m_service.waitForStarted(5000) &&
           QTest::qWaitFor([&] { return m_service.canReadLine() || m_service.state() != QProcess::Running; },
                           10000) &&
           m_service.readLine().startsWith("shopservice: UDP");
}

QString TestAttack::login(const Station &s, const QString &password, int timeoutMs) {
    s.drain();
    s.send(m_udp, frame(1, (m_merchant + QStringLiteral("-ALICE-") + proofOf(password) +
                            QStringLiteral("-0000000000"))
                               .toLatin1()));
    const auto r = s.reply(timeoutMs);
    if (!r || r->size() <= 1) {
        qInfo("login: %s", r ? r->constData() : "no reply");
        return {};
    }
    const QStringList f = ansi::toUnicode(*r).split(u'}');
    const QString p = CrcText(ansi::fromUnicode(password));
    return f.size() >= 3 ? ShiftDecode(p, f[2].mid(32, 8)) : QString();
}

int TestAttack::uploadStart(const Station &s, const QString &secret, const QString &token) {
    s.drain();
    s.send(m_upload, frame(2, (m_merchant + secret + token + QStringLiteral("1")).toLatin1()));
    const auto r = s.reply(500);
    return r && r->size() == 1 ? static_cast<quint8>(r->at(0)) : -1;
}

qint64 TestAttack::serviceRssKb() const {
    QFile f(QStringLiteral("/proc/%1/status").arg(m_service.processId()));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

qint64 TestAttack::serviceCpuMs() const {
    QFile f(QStringLiteral("/proc/%1/stat").arg(m_service.processId()));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toLongLong() + fields.value(12).toLongLong()) * 1000 / sysconf(_SC_CLK_TCK);
}

bool TestAttack::serviceAnswersLogins(int attempts) {
    const Station s(QStringLiteral("127.0.0.9"));
    for (int i = 0; i < attempts; ++i)
        if (login(s, kPassword).isEmpty())
            return false;
    return true;
}

// Delete and stock lines carry nothing sealed: the session secret alone must not let another address
// upload, and guessing must soon go unanswered.
void TestAttack::uploadStartFromAnotherAddress() {
    QVERIFY(startService());
    const Station honest(QStringLiteral("127.0.0.2")), attacker(QStringLiteral("127.0.0.3"));
    const QString secret = login(honest, kPassword);
    QVERIFY(!secret.isEmpty());
    QCOMPARE(uploadStart(attacker, secret, QStringLiteral("0000000A")), 0);
    int answered = 0;
    for (int i = 0; i < 10; ++i)
        answered += uploadStart(attacker, QStringLiteral("%1").arg(i, 8, 16, QLatin1Char('0')).toUpper(),
                                QStringLiteral("0000000B")) >= 0;
    qInfo("refused starts answered before the lock: %d of 10", answered);
    QVERIFY(answered < 10);
    QVERIFY(uploadStart(attacker, secret, QStringLiteral("0000000C")) <= 0);
    // The workstation itself still uploads.
    QVERIFY(uploadStart(honest, secret, QStringLiteral("0000000D")) > 0);
}

// Wrong passwords from 2,000 addresses, as fast as the service allows: a workstation that was logged
// in before still logs in and uploads.
void TestAttack::loginFloodFromManyAddresses() {
    QVERIFY(startService());
    const Station honest(QStringLiteral("127.0.0.2"));
    QVERIFY(!login(honest, kPassword).isEmpty());

    constexpr int kSources = 2000;
    constexpr double kPerSecond = 60000;
    std::vector<int> sockets;
    for (int n = 0; n < kSources; ++n) {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const sockaddr_in a = loopback(sourceAddress(n), 0);
        QVERIFY(bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0);
        sockets.push_back(fd);
    }
    std::vector<QByteArray> payloads;
    for (int n = 0; n < 64; ++n) {
        // Half at the honest account, half at accounts that spread over the per-account budget.
        const QString account = n % 2 ? QStringLiteral("ALICE") : QStringLiteral("X%1").arg(n);
        payloads.push_back(frame(1, (m_merchant + u'-' + account + u'-' + proofOf(QString::number(n)) +
                                     QStringLiteral("-0000000000"))
                                        .toLatin1()));
    }
    std::atomic<bool> stop{false};
    std::atomic<qint64> sent{0};
    const sockaddr_in to = loopback(QStringLiteral("127.0.0.1"), m_udp);
    std::thread flood([&] {
        QElapsedTimer clock;
        clock.start();
        qint64 n = 0;
        while (!stop && clock.elapsed() < 20000) {
            const QByteArray &p = payloads[size_t(n % 64)];
            sendto(sockets[size_t(n % kSources)], p.constData(), size_t(p.size()), 0,
                   reinterpret_cast<const sockaddr *>(&to), sizeof to);
            if (++n % 100 == 0)
                while (!stop && n > clock.elapsed() * kPerSecond / 1000)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        sent = n;
    });
    QTest::qWait(500);
    const qint64 cpuBefore = serviceCpuMs();
    int logins = 0;
    QString secret;
    QElapsedTimer took;
    took.start();
    for (int i = 0; i < 9; ++i) {
        const QString s = login(honest, kPassword);
        logins += !s.isEmpty();
        if (!s.isEmpty())
            secret = s;
        QTest::qWait(300);
    }
    const Station uploader(QStringLiteral("127.0.0.2"));
    const int slot = secret.isEmpty() ? -1 : uploadStart(uploader, secret, QStringLiteral("0000001A"));
    std::optional<QByteArray> ack;
    if (slot > 0) {
        QByteArray line(3, '\0');
        line[0] = static_cast<char>(slot);
        qToLittleEndian<quint16>(1, line.data() + 1);
        uploader.send(m_upload,
                      frame(3, line + (m_merchant + QStringLiteral("0000001A") + secret + u'x').toLatin1()));
        ack = uploader.reply(1000);
    }
    const qint64 elapsed = took.elapsed();
    const qint64 cpu = serviceCpuMs() - cpuBefore;
    stop = true;
    flood.join();
    for (int fd : sockets)
        ::close(fd);
    qInfo("flood: %lld wrong-password logins from %d addresses; honest logins answered %d of 9 in %lld ms "
          "(service busy %lld ms of them); upload slot %d",
          qlonglong(sent.load()), kSources, logins, qlonglong(elapsed), qlonglong(cpu), slot);
    QVERIFY(logins >= 7);
    QVERIFY(slot > 0);
    QVERIFY(ack && ack->size() == 2 && qFromLittleEndian<quint16>(ack->constData()) == 0);
}

// Upload lines for no slot of the sender, as fast as one address can send them: they count against
// the sender's share like any other request, and the other ports go on answering.
void TestAttack::uploadLineFloodFromOneAddress() {
    QVERIFY(startService());
    std::atomic<bool> stop{false};
    std::atomic<qint64> sent{0};
    // Several senders, so that the lines arrive faster than the service can read them.
    auto send = [&] {
        const Station attacker(QStringLiteral("127.0.0.3"));
        QByteArray line(3, '\0');
        line[0] = 1;
        qToLittleEndian<quint16>(1, line.data() + 1);
        const QByteArray datagram = frame(3, line + "10001ABCDEF01x");
        const sockaddr_in to = loopback(QStringLiteral("127.0.0.1"), m_upload);
        QElapsedTimer clock;
        clock.start();
        qint64 n = 0;
        while (!stop && clock.elapsed() < 20000) {
            sendto(attacker.fd(), datagram.constData(), size_t(datagram.size()), 0,
                   reinterpret_cast<const sockaddr *>(&to), sizeof to);
            ++n;
        }
        sent += n;
    };
    std::vector<std::thread> flood;
    for (int t = 0; t < 3; ++t)
        flood.emplace_back(send);
    QTest::qWait(300);
    const Station honest(QStringLiteral("127.0.0.2"));
    int logins = 0;
    QElapsedTimer took;
    took.start();
    for (int i = 0; i < 7; ++i) {
        logins += !login(honest, kPassword).isEmpty();
        QTest::qWait(200);
    }
    const qint64 elapsed = took.elapsed();
    stop = true;
    for (std::thread &t : flood)
        t.join();
    qInfo("line flood: %lld upload lines from one address; honest logins answered %d of 7 in %lld ms",
          qlonglong(sent.load()), logins, qlonglong(elapsed));
    QVERIFY(logins >= 6);
}

// More idle connections than the service may have files: logins go on being answered and the idle
// connections are closed within seconds.
void TestAttack::idleConnectionsUnderFileLimit() {
    QVERIFY(startService(1024));
    constexpr int kConnections = 1100;
    std::vector<int> fds;
    for (int n = 0; n < kConnections; ++n) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const sockaddr_in from = loopback(QStringLiteral("127.0.1.%1").arg(1 + n / 100), 0),
                          to = loopback(QStringLiteral("127.0.0.1"), m_http);
        bind(fd, reinterpret_cast<const sockaddr *>(&from), sizeof from);
        ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        fds.push_back(fd);
        // In steps, as the listen queue takes them: a burst beyond it would only be retried later.
        if (n % 50 == 49)
            QTest::qWait(20);
    }
    QElapsedTimer since;
    since.start();
    QTest::qWait(300);
    QVERIFY2(serviceAnswersLogins(3), "logins went unanswered while 1,100 connections were open");
    // Every connection ends: refused at once above the cap, closed when idle below it.
    std::vector<bool> closed(kConnections, false);
    int open = kConnections;
    while (open > 0 && since.elapsed() < 15000) {
        for (int n = 0; n < kConnections; ++n) {
            if (closed[size_t(n)])
                continue;
            char c;
            const ssize_t r = recv(fds[size_t(n)], &c, 1, MSG_DONTWAIT);
            if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINPROGRESS &&
                           errno != ENOTCONN)) {
                closed[size_t(n)] = true;
                --open;
            }
        }
        QTest::qWait(100);
    }
    const qint64 closing = since.elapsed();
    for (int fd : fds)
        ::close(fd);
    qInfo("idle: %d of %d connections closed by the service after %lld ms", kConnections - open, kConnections,
          qlonglong(closing));
    QCOMPARE(open, 0);
    QVERIFY(closing < 10000);
    QVERIFY(serviceAnswersLogins(3));
    // And HTTP answers again.
    const int fd = connectFrom(QStringLiteral("127.0.0.4"), m_http);
    QVERIFY(fd >= 0);
    const QByteArray get = "GET /banner.png HTTP/1.1\r\nHost: x\r\n\r\n";
    send(fd, get.constData(), size_t(get.size()), MSG_NOSIGNAL);
    QVERIFY(readSome(fd, 3000).startsWith("HTTP/1.1 404"));
    ::close(fd);
}

// Bodies nobody asked for are refused before they are read; so are endless request heads.
void TestAttack::largeBodiesAndHeads() {
    QVERIFY(startService());
    const qint64 before = serviceRssKb();
    constexpr qint64 kSendEach = 64 << 20;
    const QByteArray zeros(1 << 20, '\0');
    std::vector<int> fds;
    QList<QByteArray> answers;
    for (int c = 0; c < 4; ++c) {
        const int fd = connectFrom(QStringLiteral("127.0.0.%1").arg(2 + c), m_http);
        QVERIFY(fd >= 0);
        const QByteArray head = "POST /banner.png HTTP/1.1\r\nHost: x\r\nContent-Length: 734003200\r\n\r\n";
        send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
        answers << readSome(fd, 1000);
        fds.push_back(fd);
    }
    qint64 peak = before, sentTotal = 0;
    for (int fd : fds) {
        for (qint64 sentHere = 0; sentHere < kSendEach;) {
            const ssize_t n = send(fd, zeros.constData(), size_t(zeros.size()), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sentHere += n;
            sentTotal += n;
            peak = std::max(peak, serviceRssKb());
        }
        ::close(fd);
    }
    QTest::qWait(200);
    peak = std::max(peak, serviceRssKb());
    qInfo("bodies: %lld MB sent in 4 requests of 700 MB; service RSS %lld kB before, %lld kB at most",
          qlonglong(sentTotal >> 20), qlonglong(before), qlonglong(peak));
    for (const QByteArray &a : answers)
        QVERIFY2(a.startsWith("HTTP/1.1 413"), a.left(40).constData());
    QVERIFY(peak - before < 64 * 1024);

    const int fd = connectFrom(QStringLiteral("127.0.0.7"), m_http);
    QByteArray head = "GET /banner.png HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 2000; ++i)
        head += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(40, 'a') + "\r\n";
    send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
    const QByteArray answer = readSome(fd, 2000);
    ::close(fd);
    QVERIFY2(answer.startsWith("HTTP/1.1 431"), answer.left(40).constData());
    QVERIFY(serviceAnswersLogins(2));
}

// Clicks and reports count shops with a live login, not addresses.
void TestAttack::clicksAndReportsWithoutLogin() {
    QString id;
    QCOMPARE(
        admin({"add-ad", "--category", "3", "--title", "正经广告", "--picture", "http://127.0.0.1/a.png"},
              &id),
        0);
    QVERIFY(startService());
    for (int n = 0; n < 300; ++n)
        Station(sourceAddress(n)).send(m_udp, frame(7, id.toLatin1()));
    const QByteArray body =
        ansi::fromUnicode(id + QStringLiteral("}正经广告}http://127.0.0.1/a.png}http://l}3"));
    const QByteArray report =
        body + '{' +
        CrcText(body + MD5Hex(QByteArray(settings::kCredentialsKeyConstant)).toLatin1()).toLatin1();
    for (int n = 0; n < 3; ++n)
        Station(sourceAddress(400 + n)).send(m_udp, frame(9, report));
    // One shop from three workstations reports three times: that is one report.
    for (int n = 0; n < 3; ++n) {
        const Station shop(QStringLiteral("127.0.0.%1").arg(20 + n));
        QVERIFY(!login(shop, kPassword).isEmpty());
        shop.send(m_udp, frame(9, report));
        shop.send(m_udp, frame(7, id.toLatin1()));
    }
    QTest::qWait(500);
    QString ads;
    QCOMPARE(admin({"list-ads"}, &ads), 0);
    const QStringList row =
        ads.split(u'\n').filter(QRegularExpression(QStringLiteral("^%1\\t").arg(id))).value(0).split(u'\t');
    QVERIFY2(row.size() > 5, qPrintable(ads));
    qInfo("circle: 300 clicks and 3 reports without login, then one shop from 3 addresses: clicked %s, "
          "reports %s",
          qPrintable(row[4]), qPrintable(row[5]));
    QCOMPARE(row[4], QStringLiteral("1"));
    QCOMPARE(row[5], QStringLiteral("1"));
}

QTEST_GUILESS_MAIN(TestAttack)
#include "tst_attack.moc"
