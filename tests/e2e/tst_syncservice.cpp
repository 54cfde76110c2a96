// The service's side of sync in process, driven by the real client code over loopback: two
// workstations of one merchant upload and download through the upload port, the cloud check and the
// HTTP snapshots; with datagrams lost every line is applied once and in order.

#include "admin.h"
#include "shell/channel.h"
#include "shell/httpclient.h"
#include "shell/login.h"
#include "shell/synccontroller.h"
#include "shell/syncformat.h"
#include "shop/shopmodel.h"
#include "shop/stockbase.h"
#include "shopservice.h"

#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/textfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkDatagram>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

namespace {

QString product(const QString &item, const QString &name) {
    return QStringLiteral("0|") + item + QStringLiteral("|") + name + QStringLiteral("|1|2|||alice||");
}

QString key8(int i, char prefix) {
    return QStringLiteral("%1%2").arg(QLatin1Char(prefix)).arg(i, 7, 10, QLatin1Char('0'));
}

// The quantities of stock lines, by item.
QMap<QString, qint64> quantities(const QStringList &stock) {
    QMap<QString, qint64> out;
    for (const QString &line : stock.mid(1))
        out.insert(line.left(8), line.mid(8).toLongLong());
    return out;
}

} // namespace

struct Workstation {
    QTemporaryDir dir;
    std::unique_ptr<ShopModel> shop = std::make_unique<ShopModel>(folder());
    ServiceChannel channel;
    HttpClient http;
    std::unique_ptr<SyncController> sync;

    QString folder() const { return dir.path() + u'/'; }
    void addPending(const QString &line) { shop->setPending(shop->pending() + QStringList{line}); }
};

class TestSyncService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void changesPropagate();
    void checkReplyAndSnapshotRoute();
    void snapshotsOnlyForTheShopsLogins();
    void refusedStarts_data();
    void refusedStarts();
    void lossAppliesEachLineOnce();
    void replayAppliesNothingTwice_data();
    void replayAppliesNothingTwice();
    void finishedUploadsFreeTheirSlots();
    void oneSessionCannotDrainTheSlots();
    void unparsedLinesAreCounted();
    void cutOffUploadIsRedoneOnce();
    void stockOfEveryStationIsMerged();

private:
    // A one-line upload straight over the upload port: the slot, then the line's remaining count 0.
    int rawUpload(Workstation *w, const QString &token, const QString &line, quint8 *slot = nullptr);
    std::unique_ptr<Workstation> station(const QString &account, const QString &password);
    void upload(Workstation *w);
    void update(Workstation *w);
    QByteArray ask(quint16 port, int type, const QByteArray &payload);
    int httpStatus(const QString &address);

    QTemporaryDir m_dir;
    ServiceSettings m_settings;
    std::unique_ptr<ShopService> m_service;
    QString m_merchant;
};

void TestSyncService::initTestCase() {
    m_settings.database = m_dir.filePath(QStringLiteral("s.db"));
    m_settings.udpPort = 0;
    m_settings.httpPort = 0;
    // Many workstations share one address here, and some tests start hundreds of uploads.
    m_settings.sourceRate = 0;
    QString o, e, i;
    QTextStream os(&o), es(&e), is(&i);
    auto admin = [&](const QStringList &args) {
        o.clear();
        const int rc = runAdmin(m_settings, args, os, es, is);
        os.flush();
        return rc;
    };
    QCOMPARE(admin({"init"}), 0);
    QCOMPARE(admin({"add-merchant", "--name", "小店"}), 0);
    m_merchant = o.trimmed();
    QCOMPARE(admin({"set-cloud-sets", "--merchant", m_merchant, "--sets", "a,b,c,d,e"}), 0);
    QCOMPARE(admin({"add-account", "--merchant", m_merchant, "--account", "alice", "--password", "pw1"}), 0);
    QCOMPARE(admin({"add-account", "--merchant", m_merchant, "--account", "bob", "--password", "pw2",
                    "--rights", "3331"}),
             0);
    m_service = std::make_unique<ShopService>(m_settings);
    QString error;
    QVERIFY2(m_service->start(&error), qPrintable(error));
}

QByteArray TestSyncService::ask(quint16 port, int type, const QByteArray &payload) {
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    s.writeDatagram(frames::buildRequest(1, type, payload), QHostAddress::LocalHost, port);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (s.hasPendingDatagrams())
            return s.receiveDatagram().data();
    }
    return {};
}

std::unique_ptr<Workstation> TestSyncService::station(const QString &account, const QString &password) {
    auto w = std::make_unique<Workstation>();
    for (const char *d : {"cloud", "bf"})
        QDir(w->dir.path()).mkpath(QString::fromLatin1(d));
    w->shop->setStock({"000000000000000000"});
    saveTextFile(w->folder() + "stock.data", w->shop->stock());
    stockbase::ensure(w->folder(), w->shop->stock());
    w->channel.setPorts(
        {0, m_service->serviceEndpoint().localPort(), m_service->uploadEndpoint().localPort(), 0});
    w->channel.setServerAddress("127.0.0.1");
    if (!w->channel.open())
        return nullptr;
    // The login goes out on the channel's service socket, as the desktop sends it: the service answers
    // the cloud check only there.
    QSignalSpy replies(&w->channel, &ServiceChannel::replyReceived);
    w->channel.send(login::requestText(m_merchant, account, password, "0000000000"),
                    ServiceChannel::Socket::Service, 1);
    if (!replies.wait(3000))
        return nullptr;
    const auto ok = login::parseSuccess(ansi::toUnicode(replies[0][2].toByteArray()));
    if (!ok)
        return nullptr;
    const QString p = login::passwordKey(password);
    w->shop->session().merchant = m_merchant;
    w->shop->session().workAccount = ok->workAccount();
    w->shop->session().rights = ok->rights();
    w->shop->session().dataKey = ShiftDecode(p, ok->f3.left(32));
    w->shop->session().sessionSecret = ShiftDecode(p, ok->f3.mid(32, 8));
    w->shop->session().cloudFileNames = ok->f4 + u',';
    w->sync = std::make_unique<SyncController>(w->shop.get());
    w->sync->attach(&w->channel, &w->http);
    w->sync->upload()->setTransferToken("0A0B0C0D");
    // The resend rule counts ticks; short ticks keep the loss test quick.
    w->sync->upload()->Timer1->setInterval(40);
    w->sync->Button16Click();
    return w;
}

void TestSyncService::upload(Workstation *w) {
    QSignalSpy done(w->sync->upload(), &SyncUpload::finished);
    QSignalSpy refused(w->sync.get(), &SyncController::message);
    // A lost start or an upload given up is simply started again, as the user would.
    for (int attempt = 0; attempt < 20 && done.isEmpty(); ++attempt) {
        w->sync->upload()->Button8Click();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1000 && done.isEmpty() && !w->sync->upload()->running())
            QTest::qWait(5);
        while (t.elapsed() < 15000 && done.isEmpty() && w->sync->upload()->running())
            QTest::qWait(5);
        QVERIFY2(refused.isEmpty(), qPrintable(refused.value(0).value(0).toString()));
    }
    QCOMPARE(done.size(), 1);
    QVERIFY(w->shop->pending().isEmpty());
}

void TestSyncService::update(Workstation *w) {
    QSignalSpy status(w->sync.get(), &SyncController::statusChanged);
    w->sync->Button9Click();
    QTRY_VERIFY(!status.isEmpty() && (status.last().value(0).toString().contains("下载完成") ||
                                      status.last().value(0).toString().contains("一致")));
}

void TestSyncService::changesPropagate() {
    auto a = station("alice", "pw1");
    auto b = station("bob", "pw2");
    QVERIFY(a && b);
    a->shop->setPending({"0AAAAAAAAalice&" + product("AAAAAAAA", "棉衣"),
                         "0BBBBBBBBalice&" + product("BBBBBBBB", "帽子"),
                         "0CCCCCCCCalice&" + product("CCCCCCCC", "鞋"), "3K1111111K1111111}订单一",
                         "3K2222222K2222222}订单二", "6S1111111S1111111}供货商", "9"});
    a->shop->setStock({"000000000000000000", "AAAAAAAA5", "BBBBBBBB7"});
    upload(a.get());
    // The stock goes as its base line and one piece.
    QCOMPARE(readTextLines(a->folder() + "update.upd").size(), 8);

    update(b.get());
    QCOMPARE(b->shop->products(), QStringList({product("AAAAAAAA", "棉衣"), product("BBBBBBBB", "帽子"),
                                               product("CCCCCCCC", "鞋")}));
    QCOMPARE(b->shop->orders(), QStringList({"K1111111}订单一", "K2222222}订单二"}));
    QCOMPARE(b->shop->suppliers(), QStringList{"S1111111}供货商"});
    QCOMPARE(b->shop->stock().mid(1), QStringList({"AAAAAAAA5", "BBBBBBBB7"}));
    QCOMPARE(readTextLines(b->folder() + "stock.data").mid(1), QStringList({"AAAAAAAA5", "BBBBBBBB7"}));
    // New products are spread over the product sets d and e.
    QVERIFY(QFile::exists(b->folder() + "cloud/" + m_merchant + "_d.dt"));
    QVERIFY(QFile::exists(b->folder() + "cloud/" + m_merchant + "_e.dt"));

    // Changes and deletes go the other way.
    b->shop->setPending({"1BBBBBBBBalice&" + product("BBBBBBBB", "草帽"), "2AAAAAAAAalice&",
                         "4K2222222K2222222}改了", "5K1111111", "8S1111111"});
    upload(b.get());
    update(a.get());
    QCOMPARE(a->shop->products(), QStringList({product("BBBBBBBB", "草帽"), product("CCCCCCCC", "鞋")}));
    QCOMPARE(a->shop->orders(), QStringList{"K2222222}改了"});
    QCOMPARE(a->shop->suppliers(), QStringList{});
    QVERIFY(readTextLines(a->folder() + "update.upd").isEmpty());

    // Nothing new: the next check fetches nothing.
    QSignalSpy status(a->sync.get(), &SyncController::statusChanged);
    a->sync->Button9Click();
    QTRY_COMPARE(status.size(), 1);
    QCOMPARE(status[0][0].toString(), QStringLiteral("同步状态：本地数据与云数据一致！"));
}

void TestSyncService::checkReplyAndSnapshotRoute() {
    auto a = station("alice", "pw1");
    QVERIFY(a);
    QSignalSpy replies(&a->channel, &ServiceChannel::replyReceived);
    a->channel.send(m_merchant + "a,b,c,d,e,", ServiceChannel::Socket::Service, 4);
    QVERIFY(replies.wait(3000));
    const QString text = QString::fromLatin1(replies[0][2].toByteArray());
    const QString prefix = text.section(u'|', 0, 0);
    const QString token = prefix.section(u'/', -2, -2);
    QCOMPARE(token.size(), 32);
    QVERIFY2(prefix == m_service->sync().prefix(token), qPrintable(text));
    QVERIFY(text.mid(prefix.size()).startsWith("|a-"));
    QCOMPARE(text.count(u','), 5);
    // The address the desktop builds names its set between the first "_" and the next ".".
    QCOMPARE(cloudsync::nameOfAddress(prefix + m_merchant + "_d.txt?new"), QStringLiteral("d"));

    const SyncService &s = m_service->sync();
    QVERIFY(s.snapshot(token, m_merchant + "_d.txt").has_value());
    QCOMPARE(s.snapshot(token, "99999_d.txt"), std::nullopt);
    QCOMPARE(s.snapshot(token, m_merchant + "_z.txt"), std::nullopt);
    QCOMPARE(s.snapshot(token, m_merchant + "_../d.txt"), std::nullopt);
}

void TestSyncService::snapshotsOnlyForTheShopsLogins() {
    auto a = station("alice", "pw1");
    QVERIFY(a);
    const quint16 http = m_service->httpPort();
    const QString base = QStringLiteral("http://127.0.0.1:%1/cloud/").arg(http);
    // A guessed merchant number alone, or with a made-up token, opens nothing.
    QCOMPARE(httpStatus(base + m_merchant + "_d.txt?new"), 404);
    QCOMPARE(httpStatus(base + QString(32, u'A') + u'/' + m_merchant + "_d.txt?new"), 404);
    // A cloud check from a socket that did not log in gets no answer, not even for a real merchant.
    QVERIFY(
        ask(m_service->serviceEndpoint().localPort(), 4, (m_merchant + "a,b,c,d,e,").toLatin1()).isEmpty());
    // Another shop's login holds no token for this one.
    QString o, e, i;
    QTextStream os(&o), es(&e), is(&i);
    QCOMPARE(runAdmin(m_settings, {"add-merchant", "--name", "别家"}, os, es, is), 0);
    os.flush();
    const QString other = o.trimmed();
    QCOMPARE(runAdmin(m_settings, {"add-account", "--merchant", other, "--account", "eve", "--password", "e"},
                      os, es, is),
             0);
    const QString saved = m_merchant;
    m_merchant = other;
    auto eve = station("eve", "e");
    m_merchant = saved;
    QVERIFY(eve);
    QSignalSpy replies(&eve->channel, &ServiceChannel::replyReceived);
    eve->channel.send(other + "a,b,c,d,", ServiceChannel::Socket::Service, 4);
    QVERIFY(replies.wait(3000));
    const QString eveToken =
        QString::fromLatin1(replies[0][2].toByteArray()).section(u'|', 0, 0).section(u'/', -2, -2);
    QCOMPARE(httpStatus(base + eveToken + u'/' + other + "_d.txt?new"), 200);
    QCOMPARE(httpStatus(base + eveToken + u'/' + m_merchant + "_d.txt?new"), 404);
    // ... and the shop's own check from eve's socket is not answered.
    eve->channel.send(m_merchant + "a,b,c,d,e,", ServiceChannel::Socket::Service, 4);
    QVERIFY(!replies.wait(1500));
}

int TestSyncService::httpStatus(const QString &address) {
    QNetworkAccessManager net;
    QNetworkReply *r = net.get(QNetworkRequest(QUrl(address)));
    QSignalSpy done(r, &QNetworkReply::finished);
    done.wait(5000);
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r->deleteLater();
    return status;
}

void TestSyncService::refusedStarts_data() {
    QTest::addColumn<QString>("tail"); // after the merchant number
    QTest::newRow("wrong secret") << "FFFFFFFF0A0B0C0D3";
    QTest::newRow("no total") << "SECRET0A0B0C0D";
    QTest::newRow("token not hex") << "SECRETxxxxxxxx3";
}

void TestSyncService::refusedStarts() {
    QFETCH(QString, tail);
    auto a = station("alice", "pw1");
    QVERIFY(a);
    tail.replace("SECRET", a->shop->session().sessionSecret.left(6));
    const QByteArray reply = ask(m_service->uploadEndpoint().localPort(), 2, (m_merchant + tail).toLatin1());
    QCOMPARE(reply.mid(2), QByteArray("\x02\x00", 2));
}

void TestSyncService::lossAppliesEachLineOnce() {
    auto a = station("alice", "pw1");
    auto b = station("bob", "pw2");
    QVERIFY(a && b);
    update(b.get());
    // Adds, changes and deletes of the same keys: a line applied twice or out of turn shows.
    QStringList expected;
    for (int i = 0; i < 40; ++i) {
        const QString k = key8(i, 'L');
        a->addPending("3" + k + k + "}v1");
        if (i % 3 == 0)
            a->addPending("4" + k + k + "}v2");
        if (i % 5 == 0)
            a->addPending("5" + k);
    }
    for (int i = 0; i < 40; ++i) {
        if (i % 5 != 0)
            expected << key8(i, 'L') + key8(i, 'L').mid(0, 0) + "}" + (i % 3 == 0 ? "v2" : "v1");
    }
    for (QString &e : expected)
        e = e.left(8) + e.mid(8);
    m_service->uploadEndpoint().setDropShare(0.3);
    upload(a.get());
    m_service->uploadEndpoint().setDropShare(0);
    update(b.get());
    QStringList withKeys;
    for (const QString &o : b->shop->orders())
        if (o.startsWith(u'L'))
            withKeys << o;
    QCOMPARE(withKeys, expected);
}

void TestSyncService::replayAppliesNothingTwice_data() {
    QTest::addColumn<QStringList>("laterLines"); // made between the two attempts
    QTest::addColumn<QStringList>("expected");   // orders R* after both
    QTest::newRow("the same lines") << QStringList() << QStringList{"R0000001}bob's"};
    QTest::newRow("a line made in between")
        << QStringList{"3R0000003R0000003}later"} << QStringList{"R0000001}bob's", "R0000003}later"};
}

void TestSyncService::replayAppliesNothingTwice() {
    // The first attempt is applied but its last acknowledgement is lost; the other workstation then
    // changes the order and deletes another; the whole upload comes again under the same token.
    QFETCH(QStringList, laterLines);
    QFETCH(QStringList, expected);
    static int round = 0;
    const QString token = QStringLiteral("5EED%1").arg(++round, 4, 10, QLatin1Char('0'));
    auto a = station("alice", "pw1");
    auto b = station("bob", "pw2");
    QVERIFY(a && b);
    for (QString id : {"R0000001", "R0000002", "R0000003"})
        b->addPending("5" + id);
    upload(b.get()); // orders left by an earlier row
    const QStringList first{"3R0000001R0000001}alice's", "3R0000002R0000002}second"};
    a->shop->setPending(first);
    a->sync->upload()->setTransferToken(token);
    upload(a.get());
    update(b.get());
    b->shop->setPending({"4R0000001R0000001}bob's", "5R0000002"});
    upload(b.get());

    a->shop->setPending(first + laterLines);
    a->sync->upload()->setTransferToken(token);
    upload(a.get());
    update(b.get());
    QStringList orders;
    for (const QString &o : b->shop->orders())
        if (o.startsWith(u'R'))
            orders << o;
    QCOMPARE(orders, expected);
}

int TestSyncService::rawUpload(Workstation *w, const QString &token, const QString &line, quint8 *slot) {
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    const quint16 port = m_service->uploadEndpoint().localPort();
    auto exchange = [&](const QByteArray &frame) {
        s.writeDatagram(frame, QHostAddress::LocalHost, port);
        if (!QTest::qWaitFor([&] { return s.hasPendingDatagrams(); }, 3000))
            return QByteArray();
        return s.receiveDatagram().data();
    };
    const QByteArray grant = exchange(frames::buildRequest(
        1, 2, (w->shop->session().merchant + w->shop->session().sessionSecret + token + "1").toLatin1()));
    if (grant.size() != 4 || grant.at(3) == 0)
        return 0;
    const auto granted = static_cast<quint8>(grant.at(3));
    if (slot)
        *slot = granted;
    if (line.isEmpty())
        return granted;
    const QByteArray ack = exchange(frames::buildUploadLine(
        1, granted, 1,
        (w->shop->session().merchant + token + w->shop->session().sessionSecret + line).toLatin1()));
    return ack == QByteArray("\x05\x00\x03\x00\x00", 5) ? granted : -1;
}

void TestSyncService::finishedUploadsFreeTheirSlots() {
    // More uploads than there are slots, one after the other: each gives its slot back when done.
    auto a = station("alice", "pw1");
    QVERIFY(a);
    for (int i = 0; i < 300; ++i) {
        const QString token = QStringLiteral("F%1").arg(i, 7, 16, QLatin1Char('0')).toUpper();
        QVERIFY2(rawUpload(a.get(), token, "5" + key8(i, 'F')) > 0, qPrintable(QString::number(i)));
    }
    QCOMPARE(m_service->sync().activeUploads(), 0);
}

void TestSyncService::oneSessionCannotDrainTheSlots() {
    auto a = station("alice", "pw1");
    auto b = station("bob", "pw2");
    QVERIFY(a && b);
    int granted = 0;
    for (int i = 0; i < 255; ++i)
        granted += rawUpload(a.get(), QStringLiteral("D%1").arg(i, 7, 10, QLatin1Char('0')), {}) > 0 ? 1 : 0;
    QCOMPARE(granted, SyncService::kUploadsPerSession);
    // The shop's other workstation still uploads.
    b->shop->setPending({"3Q0000001Q0000001}still"});
    upload(b.get());
}

void TestSyncService::unparsedLinesAreCounted() {
    auto a = station("alice", "pw1");
    QVERIFY(a);
    auto rejected = [&] {
        QString o, e, i;
        QTextStream os(&o), es(&e), is(&i);
        runAdmin(m_settings, {"rejected-lines"}, os, es, is);
        os.flush();
        for (const QString &line : o.split(u'\n'))
            if (line.startsWith(m_merchant + u'\t'))
                return line.section(u'\t', 1, 1).toInt();
        return 0;
    };
    const int before = rejected();
    // An unknown code, and a product line without its "&": acknowledged, left out, counted.
    QVERIFY(rawUpload(a.get(), "BAD00001", "Zjunk") > 0);
    QVERIFY(rawUpload(a.get(), "BAD00002", "0AAAAAAAAalice") > 0);
    QCOMPARE(rejected(), before + 2);
    // Changes to a product and an order that no set holds (deleted elsewhere): nothing to apply them to.
    const QByteArray key = a->shop->session().dataKey.toLatin1();
    QVERIFY(rawUpload(a.get(), "BAD00003",
                      cloudsync::sealedLine("10000FFFFalice&" + product("0000FFFF", "x"), key)) > 0);
    QVERIFY(rawUpload(a.get(), "BAD00004", cloudsync::sealedLine("4Q9999999Q9999999}x", key)) > 0);
    QCOMPARE(rejected(), before + 4);

    // The workstation may ask, under its login's download token, which of its lines were left out.
    QSignalSpy replies(&a->channel, &ServiceChannel::replyReceived);
    a->channel.send(m_merchant + "a,b,c,d,e,", ServiceChannel::Socket::Service, 4);
    QVERIFY(replies.wait(3000));
    const QString token =
        QString::fromLatin1(replies[0][2].toByteArray()).section(u'|', 0, 0).section(u'/', -2, -2);
    const SyncService &s = m_service->sync();
    const QList<QPair<QString, QByteArray>> answers{{"BAD00001", "RZjunk\r\n"},
                                                    {"BAD00002", "R0AAAAAAAA\r\n"},
                                                    {"BAD00003", "D10000FFFF\r\n"},
                                                    {"BAD00004", "D4Q9999999\r\n"}};
    for (const auto &[transfer, body] : answers)
        QCOMPARE(s.leftOut(token, m_merchant + u'_' + transfer + ".left"), std::optional<QByteArray>(body));
    // Sent again under the same token: still listed once.
    QVERIFY(rawUpload(a.get(), "BAD00001", "Zjunk") > 0);
    QCOMPARE(s.leftOut(token, m_merchant + "_BAD00001.left"), std::optional<QByteArray>("RZjunk\r\n"));
    QCOMPARE(s.leftOut(token, m_merchant + "_0000CAFE.left"), std::optional<QByteArray>(QByteArray()));
    QCOMPARE(s.leftOut(QString(32, u'A'), m_merchant + "_BAD00001.left"), std::nullopt);
    QCOMPARE(s.leftOut(token, "99999_BAD00001.left"), std::nullopt);
    QCOMPARE(s.leftOut(token, m_merchant + "_../../x.left"), std::nullopt);
    const QString base = QStringLiteral("http://127.0.0.1:%1/cloud/").arg(m_service->httpPort());
    QCOMPARE(httpStatus(base + token + u'/' + m_merchant + "_BAD00003.left"), 200);
    QCOMPARE(httpStatus(base + QString(32, u'A') + u'/' + m_merchant + "_BAD00003.left"), 404);
}

void TestSyncService::cutOffUploadIsRedoneOnce() {
    // The first attempt stops after one of its two lines; the workstation starts again with the same
    // token from another socket and sends both. The first attempt's slot is given back at once.
    auto a = station("alice", "pw1");
    auto b = station("bob", "pw2");
    QVERIFY(a && b);
    const QString token = QStringLiteral("C0FF0001");
    const QStringList lines{"3C0000001C0000001}one", "4C0000001C0000001}two"};
    const quint16 port = m_service->uploadEndpoint().localPort();
    auto attempt = [&](int sent) {
        QUdpSocket s;
        s.bind(QHostAddress::LocalHost, 0);
        auto exchange = [&](const QByteArray &frame) {
            s.writeDatagram(frame, QHostAddress::LocalHost, port);
            return QTest::qWaitFor([&] { return s.hasPendingDatagrams(); }, 3000) ? s.receiveDatagram().data()
                                                                                  : QByteArray();
        };
        const QByteArray grant = exchange(frames::buildRequest(
            1, 2,
            (m_merchant + a->shop->session().sessionSecret + token + QString::number(lines.size()))
                .toLatin1()));
        if (grant.size() != 4 || grant.at(3) == 0)
            return false;
        for (int i = 0; i < sent; ++i) {
            const int remaining = int(lines.size()) - i;
            const QString head =
                m_merchant + token + (remaining == 1 ? a->shop->session().sessionSecret : QString());
            if (exchange(frames::buildUploadLine(
                             1, quint8(grant.at(3)), quint16(remaining),
                             ansi::fromUnicode(head + cloudsync::sealedLine(
                                                          lines[i], a->shop->session().dataKey.toLatin1()))))
                    .isEmpty())
                return false;
        }
        return true;
    };
    const int before = m_service->sync().activeUploads(); // left by earlier tests
    QVERIFY(attempt(1));
    QCOMPARE(m_service->sync().activeUploads(), before + 1);
    QVERIFY(attempt(2));
    QCOMPARE(m_service->sync().activeUploads(), before);
    update(b.get());
    QStringList orders;
    for (const QString &o : b->shop->orders())
        if (o.startsWith(u'C'))
            orders << o;
    QCOMPARE(orders, QStringList{"C0000001}two"});
}

void TestSyncService::stockOfEveryStationIsMerged() {
    auto a = station("alice", "pw1");
    auto b = station("bob", "pw2");
    QVERIFY(a && b);
    update(a.get());
    update(b.get());
    // Tokens are the workstations' own; the harness gives every station the same first one.
    a->sync->upload()->setTransferToken("5A0B0C0D");
    b->sync->upload()->setTransferToken("5B0B0C0D");
    // A posting as the document store makes it: new stock written, the stock queued.
    auto post = [](Workstation *w, const QString &item, qint64 moved) {
        QMap<QString, qint64> q = quantities(w->shop->stock());
        q[item] += moved;
        QStringList stock{w->shop->stock().first()};
        for (auto it = q.cbegin(); it != q.cend(); ++it)
            stock << it.key() + QString::number(it.value());
        w->shop->setStock(stock);
        saveTextFile(w->folder() + "stock.data", stock);
        if (!w->shop->pending().contains("9"))
            w->addPending("9");
    };
    const QString m1 = "5A000001", m2 = "5A000002";
    const QMap<QString, qint64> start = quantities(a->shop->stock());
    auto moved = [&](const Workstation &w, const QString &item) {
        return quantities(w.shop->stock()).value(item) - start.value(item);
    };
    post(a.get(), m1, 5);
    post(b.get(), m1, -2);
    post(b.get(), m2, 3);
    // Both upload between downloads: the second does not undo the first.
    upload(b.get());
    upload(a.get());
    update(b.get());
    update(a.get());
    for (Workstation *w : {a.get(), b.get()}) {
        QCOMPARE(moved(*w, m1), 3);
        QCOMPARE(moved(*w, m2), 3);
        QCOMPARE(readTextLines(w->folder() + "stock.data"), w->shop->stock());
    }
    // b's posting not yet sent stays on top of a's when b downloads, and goes up afterwards.
    post(b.get(), m2, 1);
    post(a.get(), m2, 2);
    upload(a.get());
    update(b.get());
    QCOMPARE(moved(*b, m2), 6);
    upload(b.get());
    update(a.get());
    QCOMPARE(moved(*a, m2), 6);

    // a's upload is applied but its last acknowledgement never comes: it keeps its lines, its token and
    // its base, posts once more and sends everything again after b moved the item too. Only a's new
    // posting and b's are added.
    const QString baseFile = Workspace(a->folder()).stockBaseFile();
    const QStringList base = readTextLines(baseFile);
    post(a.get(), m1, 4);
    const QStringList pendingBefore = a->shop->pending();
    a->sync->upload()->setTransferToken("57000001");
    upload(a.get());
    post(b.get(), m1, 10);
    upload(b.get());
    saveTextFile(baseFile, base);
    a->shop->setPending(pendingBefore);
    post(a.get(), m1, 1);
    a->sync->upload()->setTransferToken("57000001");
    upload(a.get());
    update(b.get());
    QCOMPARE(moved(*b, m1), 18);

    // An older workstation sends its stock without a base: it replaces the shop's stock whole.
    QVERIFY(rawUpload(a.get(), "0D000001", "9" + m2 + "42|") > 0);
    update(b.get());
    QCOMPARE(b->shop->stock().mid(1), QStringList{m2 + "42"});
}

QTEST_GUILESS_MAIN(TestSyncService)
#include "tst_syncservice.moc"
