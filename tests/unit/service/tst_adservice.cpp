// The seller circle on the real service: ads handed out per category in a turning order, clicks and
// reports counted so that repeating them changes nothing, statistics only for the shop itself, and
// publishing only for a certified shop with a live login.

#include "admin.h"
#include "adservice.h"
#include "shopservice.h"

#include "storage/ansi.h"
#include "storage/codecs.h"

#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

namespace {

// A request starts with four bytes: its whole length, header included, in little-endian order,
// then version 1 and the type. A click on ad "999999" has six bytes of payload, so the length is
// 10 and the frame begins 0A 00 01 07.
QByteArray frame(int type, const QByteArray &payload) {
    QByteArray f(4, '\0');
    qToLittleEndian<quint16>(static_cast<quint16>(4 + payload.size()), f.data());
    f[2] = 1;
    f[3] = static_cast<char>(type);
    return f + payload;
}

// One workstation: its own socket, as the desktop program has.
struct Station {
    // Bound to port 0, so the system gives each station a free port of its own. The service can
    // tell two stations at the same address apart only by that port.
    QUdpSocket socket;
    Station() { socket.bind(QHostAddress::LocalHost, 0); }
    void send(int type, const QByteArray &payload, quint16 port) {
        // Replies left over from an earlier request are thrown away first, or reply() would hand
        // one out as the answer to this request.
        while (socket.hasPendingDatagrams())
            socket.receiveDatagram();
        socket.writeDatagram(frame(type, payload), QHostAddress::LocalHost, port);
    }
    // The payload of the reply, or "none" when nothing came within the wait.
    QByteArray reply(int waitMs = 1500) {
        // The wait runs the event loop, so the service living in this same process can go on
        // working while the test waits.
        if (!QTest::qWaitFor([&] { return socket.hasPendingDatagrams(); }, waitMs))
            return "none";
        // A reply has a header of three bytes, one less than a request, so the payload begins at
        // index 3.
        return socket.receiveDatagram().data().mid(3);
    }
};

// The checksum is taken over the encoded bytes of the body with the report key behind them, and
// only the checksum is sent, after "{". The text therefore has to be encoded before the checksum
// is made.
QByteArray reportPayload(const QString &id, const QString &title) {
    const QByteArray body =
        ansi::fromUnicode(id + QStringLiteral("}") + title + QStringLiteral("}http://p}http://l}0"));
    return body + '{' + CrcText(body + AdService::reportKey().toLatin1()).toLatin1();
}

} // namespace

class TestAdService : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the slots in the order they are declared, and they share one database. The
    // first list tests expect exactly the ads of initTestCase, so they must stay ahead of the
    // tests that publish more.
    void initTestCase();
    void adsPerCategory_data();
    void adsPerCategory();
    void listTurnsInNumberOrder();
    void malformedRowRequestsGetNoReply_data();
    void malformedRowRequestsGetNoReply();
    void clickCountedOncePerShop();
    void reportCountedOncePerShop();
    void statisticsOnlyForTheShopItself();
    void publishing_data();
    void publishing();
    void adminRemovesAnAd();

private:
    int admin(const QStringList &args, QString *out = nullptr);
    QString addAd(int category, const QString &title);
    // Logs the station in as the account; returns the session secret.
    QString login(Station &s, const QString &merchant, const QString &account, const QString &password);
    // Ad numbers of rows 0..9 as one fresh list asks for them.
    QStringList loadList(Station &s, int category);
    quint16 servicePort() { return m_service->serviceEndpoint().localPort(); }
    // List requests, type 5, go to this port and all other types used here to servicePort(). Both
    // ports are chosen by the system, so they can be asked for only after initTestCase has made
    // the service.
    quint16 adPort() { return m_service->adEndpoint().localPort(); }

    // Declared before m_service and so destroyed after it: the service is gone before the
    // directory with its database is removed.
    QTemporaryDir m_dir;
    ServiceSettings m_settings;
    std::unique_ptr<ShopService> m_service;
    QString m_plain;     // uncertified shop
    QString m_certified; // certified shop
    // Numbers of the ads addAd() made, in the order of adding. Ads published by datagram are not
    // entered here.
    QHash<int, QStringList> m_byCategory;
};

// Runs a command in this process on the same settings as the service. Input is an empty string, so
// a command that reads it meets the end at once instead of waiting for a terminal. Only the exit
// code and the trimmed output come back, not the error text.
int TestAdService::admin(const QStringList &args, QString *out) {
    QString o, e, i;
    QTextStream os(&o), es(&e), is(&i);
    const int rc = runAdmin(m_settings, args, os, es, is);
    os.flush();
    if (out)
        *out = o.trimmed();
    return rc;
}

// Returns the new ad's number, or an empty string when the command fails; a failed ad is not
// entered in m_byCategory.
QString TestAdService::addAd(int category, const QString &title) {
    QString id;
    if (admin({"add-ad", "--category", QString::number(category), "--title", title, "--picture",
               "http://127.0.0.1/p.png", "--link", "http://127.0.0.1/shop", "--price", "9.9"},
              &id) != 0)
        return {};
    m_byCategory[category] << id;
    return id;
}

// The password is never sent: its checksum is encoded with itself as the key and travels as the
// third of four fields joined by "-". The account name goes in upper case, whatever case it was
// added in.
QString TestAdService::login(Station &s, const QString &merchant, const QString &account,
                             const QString &password) {
    const QString p = CrcText(ansi::fromUnicode(password));
    s.send(1,
           (merchant + u'-' + account.toUpper() + u'-' + ShiftEncode(p, p) + QStringLiteral("-0000000000"))
               .toLatin1(),
           servicePort());
    const QByteArray r = s.reply();
    // A refusal is a single digit, so a payload shorter than two bytes means there is no session
    // to look up.
    if (r.size() < 2)
        return {};
    // The secret comes straight from the service's store. The lookup is by shop, not by account or
    // station, and takes the first secret listed.
    return m_service->store().sessionSecrets(merchant.toLongLong(), 60).value(0);
}

// Each request names the ad shown before it, so the rows have to be asked for one after another.
// For category 2 the first request is "0-02-0-000000"; if the reply ends in "{0-3", the next is
// "0-02-1-000003".
QStringList TestAdService::loadList(Station &s, int category) {
    QStringList ids;
    QString last = QStringLiteral("000000");
    for (int row = 0; row < 10; ++row) {
        s.send(
            5,
            QStringLiteral("0-%1-%2-%3").arg(category, 2, 10, QLatin1Char('0')).arg(row).arg(last).toLatin1(),
            adPort());
        const QString r = ansi::toUnicode(s.reply());
        const QString tail = r.section(u'{', 1);
        // The reply must repeat the row asked for. On a mismatch, or on "none", the list returned
        // has one entry holding the reply, so the caller's comparison fails and shows it.
        if (tail.section(u'-', 0, 0) != QString::number(row))
            return {QStringLiteral("bad reply ") + r};
        ids << r.section(u'}', 0, 0);
        last = QStringLiteral("%1").arg(tail.section(u'-', 1).toInt(), 6, 10, QLatin1Char('0'));
    }
    return ids;
}

// The database, shops, accounts and ads are made by admin commands before the service starts on
// them. A source rate of 0 turns the limit per source off, and port 0 lets the system choose, so
// parallel runs do not collide.
void TestAdService::initTestCase() {
    m_settings.database = m_dir.filePath(QStringLiteral("s.db"));
    m_settings.sourceRate = 0;
    m_settings.udpPort = 0;
    m_settings.httpPort = 0;
    QCOMPARE(admin({"init"}), 0);
    QCOMPARE(admin({"add-merchant", "--name", "甲店"}, &m_plain), 0);
    QCOMPARE(admin({"add-merchant", "--name", "乙店", "--certified"}, &m_certified), 0);
    QCOMPARE(admin({"add-account", "--merchant", m_plain, "--account", "a", "--password", "pa"}), 0);
    QCOMPARE(admin({"add-account", "--merchant", m_certified, "--account", "b", "--password", "pb"}), 0);
    // The categories alternate, so the ads of category 2 are the first, third and fifth added. A
    // list that merely stepped to the next number would leave the category.
    for (const auto &[category, title] :
         {std::pair{2, "数码一"}, {5, "服饰一"}, {2, "数码二"}, {5, "服饰二"}, {2, "数码三"}})
        QVERIFY(!addAd(category, QString::fromUtf8(title)).isEmpty());
    m_service = std::make_unique<ShopService>(m_settings);
    QString error;
    QVERIFY2(m_service->start(&error), qPrintable(error));
}

void TestAdService::adsPerCategory_data() {
    QTest::addColumn<int>("category");
    QTest::addColumn<QList<int>>("fromCategories");
    QTest::newRow("one category") << 2 << QList<int>{2};
    QTest::newRow("another") << 5 << QList<int>{5};
    QTest::newRow("all categories") << 0 << QList<int>{2, 5};
    QTest::newRow("a category without ads shows every ad") << 9 << QList<int>{2, 5};
}

// Ten rows are more than the five ads there are, so one list goes through a full turn. Comparing
// the sets then catches both an ad from a wrong category and one that is never shown.
void TestAdService::adsPerCategory() {
    QFETCH(int, category);
    QFETCH(QList<int>, fromCategories);
    Station s;
    const QStringList ids = loadList(s, category);
    QCOMPARE(ids.size(), 10);
    QSet<QString> allowed, seen(ids.begin(), ids.end());
    for (int c : fromCategories)
        allowed.unite(QSet<QString>(m_byCategory[c].begin(), m_byCategory[c].end()));
    QCOMPARE(seen, allowed);
}

void TestAdService::listTurnsInNumberOrder() {
    Station s;
    const QStringList cat2 = m_byCategory[2]; // three ads, ascending numbers
    QStringList expected;
    for (int i = 0; i < 10; ++i)
        expected << cat2[i % 3];
    // With three ads, rows 0, 1 and 2 show each once and row 3 starts over. Row 9 shows the first
    // again, since 9 % 3 is 0.
    QCOMPARE(loadList(s, 2), expected);
    // The next fresh list goes on after the ad its tenth row showed.
    const QStringList again = loadList(s, 2);
    // The second list also starts with "000000", so the request does not say where the first one
    // ended: the service remembers it for this socket. Ten rows were shown and 10 % 3 is 1, so the
    // second ad comes next.
    QCOMPARE(again.first(), cat2[(10) % 3]);
    // Another workstation starts at the beginning.
    Station other;
    QCOMPARE(loadList(other, 2).first(), cat2[0]);
}

// Apart from the empty one, each payload breaks a single part of the valid form "0-02-0-000000".
// Category 16 and row 10 have the right shape but lie outside the range.
void TestAdService::malformedRowRequestsGetNoReply_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("three fields") << QByteArray("0-02-0");
    QTest::newRow("category one digit") << QByteArray("0-2-0-000000");
    QTest::newRow("category too high") << QByteArray("0-16-0-000000");
    QTest::newRow("row 10") << QByteArray("0-02-10-000000");
    QTest::newRow("ad number not digits") << QByteArray("0-02-0-00x000");
    QTest::newRow("empty") << QByteArray();
}

void TestAdService::malformedRowRequestsGetNoReply() {
    QFETCH(QByteArray, payload);
    Station s;
    s.send(5, payload, adPort());
    QCOMPARE(s.reply(300), QByteArray("none"));
}

// A click counts for a shop logged in from that socket, once a day however many workstations it has.
void TestAdService::clickCountedOncePerShop() {
    const QString id = m_byCategory[5].first();
    Station anonymous, s, other;
    // Sent before any login, so this click belongs to no shop and must not be counted.
    anonymous.send(7, id.toLatin1(), servicePort());
    QVERIFY(!login(s, m_plain, QStringLiteral("a"), QStringLiteral("pa")).isEmpty());
    QVERIFY(!login(other, m_plain, QStringLiteral("a"), QStringLiteral("pa")).isEmpty());
    s.send(7, id.toLatin1(), servicePort());
    s.send(7, id.toLatin1(), servicePort());
    other.send(7, id.toLatin1(), servicePort());
    s.send(7, "999999", servicePort());
    // Clicks are not answered, so the counter is polled. Polling stops at the first 1; the second
    // look after a pause is what would notice a repeated click being added late.
    QTRY_COMPARE(AdStore(m_service->store()).ad(id.toLongLong())->clicked, 1);
    QTest::qWait(200);
    QCOMPARE(AdStore(m_service->store()).ad(id.toLongLong())->clicked, 1);
}

void TestAdService::reportCountedOncePerShop() {
    const QString id = m_byCategory[2].last();
    Station s;
    QVERIFY(!login(s, m_plain, QStringLiteral("a"), QStringLiteral("pa")).isEmpty());
    QByteArray forged = reportPayload(id, QStringLiteral("数码三"));
    forged.chop(1);
    forged += forged.endsWith('0') ? '1' : '0';
    s.send(9, forged, servicePort());
    s.send(9, reportPayload(id, QStringLiteral("数码三")), servicePort());
    s.send(9, reportPayload(id, QStringLiteral("数码三")), servicePort());
    QTRY_COMPARE(AdStore(m_service->store()).ad(id.toLongLong())->reports, 1);
    QTest::qWait(200);
    QCOMPARE(AdStore(m_service->store()).ad(id.toLongLong())->reports, 1);
    // The reporter kept is the shop's number, not the account that was logged in.
    QCOMPARE(AdStore(m_service->store()).reports().first().reporter, m_plain);
}

void TestAdService::statisticsOnlyForTheShopItself() {
    Station b, stranger;
    const QString secret = login(b, m_certified, QStringLiteral("b"), QStringLiteral("pb"));
    QVERIFY(!secret.isEmpty());
    // A publishing request, type 8: shop, picture, link, title and price separated by "}", then
    // after "{" the session secret and a two-digit category. The reply is the new ad's number.
    b.send(8,
           ansi::fromUnicode(m_certified +
                             QStringLiteral("}http://127.0.0.1/b.png}http://127.0.0.1/b}乙的广告}8}{") +
                             secret + QStringLiteral("-03")),
           servicePort());
    const QString id = QString::fromLatin1(b.reply());
    QVERIFY2(id.toInt() > 0, qPrintable(id));
    Station viewer;
    QVERIFY(!login(viewer, m_plain, QStringLiteral("a"), QStringLiteral("pa")).isEmpty());
    // This is the only ad in category 3, so all ten rows show it. That gives the 10 expected in
    // the statistics below.
    QCOMPARE(loadList(viewer, 3).first(), id);
    viewer.send(7, id.toLatin1(), servicePort());
    // The statistics are asked for only once the click has been counted, or the reply could still
    // say 0.
    QTRY_COMPARE(AdStore(m_service->store()).ad(id.toLongLong())->clicked, 1);
    b.send(6, m_certified.toLatin1(), servicePort());
    // Ad number, times shown, clicks: ten rows and one click.
    QCOMPARE(QString::fromLatin1(b.reply()), QStringLiteral("%1-10-1").arg(id));
    stranger.send(6, m_certified.toLatin1(), servicePort());
    QCOMPARE(stranger.reply(300), QByteArray("none"));
}

// A refusal has two forms: "0" when the session is good but the ad is not allowed, and no reply at
// all when the secret is wrong. The two title lengths sit on either side of the limit.
void TestAdService::publishing_data() {
    QTest::addColumn<bool>("certifiedShop");
    QTest::addColumn<bool>("rightSecret");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("expected"); // "id", "0" or "none"
    QTest::newRow("certified") << true << true << QStringLiteral("好货") << "04"
                               << "id";
    QTest::newRow("not certified") << false << true << QStringLiteral("好货") << "04"
                                   << "0";
    QTest::newRow("wrong secret") << true << false << QStringLiteral("好货") << "04"
                                  << "none";
    QTest::newRow("30 Chinese characters") << true << true << QString(30, QChar(0x4E2D)) << "04"
                                           << "id";
    QTest::newRow("31 Chinese characters") << true << true << QString(31, QChar(0x4E2D)) << "04"
                                           << "0";
    QTest::newRow("no category") << true << true << QStringLiteral("好货") << "00"
                                 << "0";
}

void TestAdService::publishing() {
    QFETCH(bool, certifiedShop);
    QFETCH(bool, rightSecret);
    QFETCH(QString, title);
    QFETCH(QString, category);
    QFETCH(QString, expected);
    Station s;
    const QString merchant = certifiedShop ? m_certified : m_plain;
    QString secret = certifiedShop ? login(s, merchant, QStringLiteral("b"), QStringLiteral("pb"))
                                   : login(s, merchant, QStringLiteral("a"), QStringLiteral("pa"));
    QVERIFY(!secret.isEmpty());
    // The login itself was real, so the secret is the only thing wrong with the request.
    if (!rightSecret)
        secret = QStringLiteral("00000000");
    const int before = AdStore(m_service->store()).list().size();
    s.send(8,
           ansi::fromUnicode(merchant + QStringLiteral("}http://127.0.0.1/x.png}http://127.0.0.1/x}") +
                             title + QStringLiteral("}1}{") + secret + u'-' + category),
           servicePort());
    const QByteArray r = s.reply(expected == QLatin1String("none") ? 300 : 1500);
    if (expected == QLatin1String("id")) {
        // A missing reply arrives here as "none", which converts to 0 and fails with its text
        // shown.
        QVERIFY2(r.toInt() > 0, r.constData());
        const auto own = AdStore(m_service->store()).adOf(merchant.toLongLong());
        QCOMPARE(own->id, r.toLongLong());
        QCOMPARE(own->txt, title);
        // A shop has one ad: publishing again replaces it.
        QVERIFY(AdStore(m_service->store()).list().size() <= before + 1);
    } else {
        QCOMPARE(r, expected.toLatin1());
        QCOMPARE(AdStore(m_service->store()).list().size(), before);
    }
}

void TestAdService::adminRemovesAnAd() {
    const QString id = addAd(12, QStringLiteral("将被删除"));
    QVERIFY(!id.isEmpty());
    QString listing;
    QCOMPARE(admin({"list-ads"}, &listing), 0);
    QVERIFY(listing.contains(QStringLiteral("将被删除")));
    QCOMPARE(admin({"remove-ad", "--id", id}), 0);
    // The same command again must fail, as the ad is already gone.
    QCOMPARE(admin({"remove-ad", "--id", id}), 1);
    QCOMPARE(admin({"add-ad", "--category", "16", "--title", "x", "--picture", "http://a/b.png"}), 1);
    QCOMPARE(admin({"add-ad", "--category", "3", "--title", "x", "--picture", "file:///etc/passwd"}), 1);
}

// Sockets need an event loop but no display, so a core application is enough.
QTEST_GUILESS_MAIN(TestAdService)
#include "tst_adservice.moc"
