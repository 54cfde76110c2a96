// shopservice's own checks: hostile datagrams get no reply, nothing secret is stored in the clear,
// cfg.cfg needs a fresh login's token, and the admin commands refuse what would break the protocol.

#include "admin.h"
#include "shopservice.h"

#include "storage/ansi.h"
#include "storage/codecs.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkDatagram>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

namespace {

// The length counts the four header bytes too. The probe "AD00000000" has ten bytes of payload, so
// its frame begins 0E 00 01 00.
QByteArray frame(int type, const QByteArray &payload, int version = 1) {
    QByteArray f(4, '\0');
    qToLittleEndian<quint16>(static_cast<quint16>(4 + payload.size()), f.data());
    f[2] = static_cast<char>(version);
    f[3] = static_cast<char>(type);
    return f + payload;
}

} // namespace

// The slots run in the order declared, on one service and one database. Tests that need clean
// counts or locks add a shop of their own and put its number in m_merchant for the time being;
// those that need a damaged or older database make a separate file and start a second service on
// it.
class TestService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void hostileDatagrams_data();
    void hostileDatagrams();
    void noSecretsInTheClear();
    void configNeedsToken();
    void adminRefusals_data();
    void adminRefusals();
    void workAccountsAreNumbers();
    void olderDatabaseNumbersItsAccounts();
    void stampsOnlyGrow_data();
    void stampsOnlyGrow();
    void floodFromOneSourceIsHeldBack();
    void liveSessionsPerAccountAreCapped();
    void wrongPasswordsLockTheAccount();
    void sealedValueMovedToAnotherRowDoesNotOpen();
    void unboundValuesAreSealedToTheirRows();
    void keyFileReadableByOthersIsRefused();
    void databaseIsPrivate_data();
    void databaseIsPrivate();
    void publicBaseWithUnderscoreIsRefused();
    void statusShowsTheRunningInstance();

private:
    QByteArray ask(const QByteArray &datagram, quint16 port = 0);
    // F2 and F5 of a successful login reply, or the reply itself when it is not one.
    QString workAccountAndCaption(const QString &account, const QString &password, quint16 port = 0);
    int admin(const QStringList &args, QString *out = nullptr);
    QString loginText(const QString &account, const QString &password) const;

    // Declared before m_service, so the service is destroyed before the directory that holds its
    // database.
    QTemporaryDir m_dir;
    ServiceSettings m_settings;
    std::unique_ptr<ShopService> m_service;
    QUdpSocket m_client;
    // The shop loginText() logs in to. A test that exchanges it must put the old number back,
    // since later tests build their logins from it.
    QString m_merchant;
};

// Runs a command against the main database, also while the service has it open. Input is empty, so
// a command that wants to read a password gets none instead of waiting.
int TestService::admin(const QStringList &args, QString *out) {
    QString o, e, i;
    QTextStream os(&o), es(&e), is(&i);
    const int rc = runAdmin(m_settings, args, os, es, is);
    os.flush();
    if (out)
        *out = o.trimmed();
    return rc;
}

// The account is used as given, without changing its case, so callers pass "ALICE" for the account
// added as "alice". The checksum of the password serves as both the text and the key of the
// encoding.
QString TestService::loginText(const QString &account, const QString &password) const {
    const QString p = CrcText(ansi::fromUnicode(password));
    return m_merchant + QLatin1Char('-') + account + QLatin1Char('-') + ShiftEncode(p, p) +
           QStringLiteral("-0000000000");
}

// The shop and its account must be in the database before the service starts, and the service must
// run before ask() can look up its port.
void TestService::initTestCase() {
    m_settings.database = m_dir.filePath(QStringLiteral("s.db"));
    // The tests ask quickly from one address; the limit has a test of its own.
    m_settings.sourceRate = 0;
    m_settings.udpPort = 0;
    m_settings.httpPort = 0;
    QCOMPARE(admin({"init"}), 0);
    QCOMPARE(admin({"add-merchant", "--name", "小店"}, &m_merchant), 0);
    QCOMPARE(admin({"add-account", "--merchant", m_merchant, "--account", "alice", "--password", "Secret-Pw",
                    "--rights", "3331"}),
             0);
    QCOMPARE(admin({"add-category", "--merchant", m_merchant, "--name", "服装"}), 0);
    m_service = std::make_unique<ShopService>(m_settings);
    QString error;
    QVERIFY2(m_service->start(&error), qPrintable(error));
    QVERIFY(m_client.bind(QHostAddress::LocalHost, 0));
}

// Returns the whole datagram with its header, because callers tell a login's reply from the
// probe's by the third byte. Port 0 stands for the main service; tests with a second service pass
// its port.
QByteArray TestService::ask(const QByteArray &datagram, quint16 port) {
    // After an answered request the probe's own reply is still to be read. It has to go, or the
    // next call would take it for its answer.
    while (m_client.hasPendingDatagrams())
        m_client.receiveDatagram();
    if (port == 0)
        port = m_service->serviceEndpoint().localPort();
    m_client.writeDatagram(datagram, QHostAddress::LocalHost, port);
    // A probe behind it: replies come back in order, so the first reply tells whether the datagram got one.
    m_client.writeDatagram(frame(0, "AD00000000"), QHostAddress::LocalHost, port);
    if (!QTest::qWaitFor([&] { return m_client.hasPendingDatagrams(); }, 3000))
        return "timeout";
    return m_client.receiveDatagram().data();
}

void TestService::hostileDatagrams_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("answered");
    // Only the form has to be good here: the test expects a reply code, not a successful login.
    // The rows below with a login each spoil one part of it.
    const QByteArray good = frame(1, "10001-ALICE-5QC0A8WE-0000000000");
    QByteArray longer = good;
    // The payload has 31 bytes, so the true length is 35; the field now says 36 while 35 bytes
    // arrive.
    longer[0] = static_cast<char>(longer[0] + 1);
    QTest::newRow("well-formed login") << good << true;
    QTest::newRow("length field too large") << longer << false;
    // The length field says 3 and three bytes arrive, so the two agree; what is wrong is that the
    // four-byte header is incomplete. The size is given because the data contains a zero byte.
    QTest::newRow("three bytes") << QByteArray("\x03\x00\x01", 3) << false;
    QTest::newRow("unknown type") << frame(77, "x") << false;
    QTest::newRow("login, three fields") << frame(1, "10001-ALICE-5QC0A8WE") << false;
    QTest::newRow("login, merchant not digits") << frame(1, "1x001-ALICE-5QC0A8WE-0000000000") << false;
    QTest::newRow("login, proof outside alphabet") << frame(1, "10001-ALICE-5QC0a8WE-0000000000") << false;
    QTest::newRow("login, short stamp") << frame(1, "10001-ALICE-5QC0A8WE-000000000") << false;
    QTest::newRow("login, control character") << frame(1, "10001-AL\nICE-5QC0A8WE-0000000000") << false;
    QTest::newRow("login, no account") << frame(1, "10001--5QC0A8WE-0000000000") << false;
    QTest::newRow("banner, lower-case crc") << frame(0, "AD00000abc") << false;
    // The size 10 is needed: without it the text would end before the zero byte and the row would
    // test a payload of nine bytes.
    QTest::newRow("banner, NUL in crc") << frame(0, QByteArray("AD0000000\0", 10)) << false;
    QTest::newRow("certification, bad proof") << frame(2, "10001-00000000-http://x") << false;
    QTest::newRow("certification, no page") << frame(2, "10001-00000000-") << false;
}

void TestService::hostileDatagrams() {
    QFETCH(QByteArray, datagram);
    QFETCH(bool, answered);
    const QByteArray first = ask(datagram);
    QVERIFY(first != "timeout");
    // The third byte of a reply is its type: 1 for a login, 0 for the probe. When a login is
    // dropped, the probe's reply comes first and the comparison gives false.
    QCOMPARE(first.size() > 2 && first[2] == 1, answered);
    // Three header bytes and one digit.
    if (answered)
        QCOMPARE(first.size(), 4); // a reply code
}

void TestService::noSecretsInTheClear() {
    // The login comes first so that a live session exists, whose secret can then be looked for in
    // the file.
    const QByteArray reply = ask(frame(1, ansi::fromUnicode(loginText("ALICE", "Secret-Pw"))));
    QVERIFY(reply.size() > 4);
    const Merchant m = *m_service->store().merchant(m_merchant.toLongLong());
    const QString secret = m_service->store().sessionSecrets(m.number, 60).value(0);
    // Makes sure there is a secret of full length before the file is searched for it; an empty one
    // would be found in any file.
    QCOMPARE(secret.size(), 8);
    QFile db(m_settings.database);
    QVERIFY(db.open(QIODevice::ReadOnly));
    const QByteArray bytes = db.readAll();
    // The checksum matters as much as the password, since loginText() needs nothing else to build
    // a valid login.
    for (const QString &s : {QStringLiteral("Secret-Pw"), CrcText("Secret-Pw"), m.dataKey, secret})
        QVERIFY2(!bytes.contains(s.toLatin1()), qPrintable(s));
    // The key file is the owner's alone.
    const auto others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    QCOMPARE(QFile::permissions(m_settings.effectiveKeyFile()) & others, QFileDevice::Permissions());
}

// The first field of the login reply is an address and a stamp with "|" between them. The address
// contains the shop's number and a token, and the file it leads to must begin with that same
// stamp.
void TestService::configNeedsToken() {
    const QByteArray reply = ask(frame(1, ansi::fromUnicode(loginText("ALICE", "Secret-Pw"))));
    const QString f1 = QString::fromLatin1(reply.mid(3)).section(QLatin1Char('}'), 0, 0);
    const QString url = f1.section(QLatin1Char('|'), 0, 0);
    QVERIFY(url.contains(QStringLiteral("/cfg/%1/").arg(m_merchant)));
    QNetworkAccessManager net;
    // Waits in a local event loop rather than blocking, because the service that answers lives in
    // this process. The signal is connected before the loop starts, and a finished request ends
    // it.
    auto get = [&](const QString &u, QByteArray *body) {
        QNetworkReply *r = net.get(QNetworkRequest(QUrl(u)));
        QEventLoop loop;
        connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        *body = r->readAll();
        // deleteLater() acts only when control returns to an event loop, so the status can still
        // be read in the next line.
        r->deleteLater();
        return r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    QByteArray body;
    QCOMPARE(get(url, &body), 200);
    QVERIFY(
        body.startsWith(LoginService::tenDigits(f1.section(QLatin1Char('|'), 1).toLongLong()).toLatin1()));
    // Compared as raw bytes, so the name has to arrive in exactly this encoding.
    QVERIFY(body.contains("1}0}\xD0\xA1\xB5\xEA\r\n"));
    QString forged = url;
    // The part before the last "/" and after the one preceding it is the token. It is replaced by
    // another of ordinary form, so only its not having been issued can lead to the 404.
    forged.replace(url.section(QLatin1Char('/'), -2, -2), QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
    QCOMPARE(get(forged, &body), 404);
}

void TestService::adminRefusals_data() {
    QTest::addColumn<QStringList>("args");
    const QString m = QStringLiteral("10001");
    QTest::newRow("rights not digits") << QStringList{
        "add-account", "--merchant", m, "--account", "x", "--password", "p", "--rights", "33a1"};
    // "-" separates the fields of a login. With the account "a-b" a login would have five fields
    // instead of four.
    QTest::newRow("account with dash")
        << QStringList{"add-account", "--merchant", m, "--account", "a-b", "--password", "p"};
    QTest::newRow("no password") << QStringList{"add-account", "--merchant", m, "--account", "x"};
    QTest::newRow("unknown merchant")
        << QStringList{"add-account", "--merchant", "5", "--account", "x", "--password", "p"};
    // The account was added as "alice", so this row also shows that names differing only in case
    // are the same account.
    QTest::newRow("account twice") << QStringList{"add-account", "--merchant", m,  "--account",
                                                  "ALICE",       "--password", "p"};
    QTest::newRow("category with bar") << QStringList{"add-category", "--merchant", m, "--name", "a|b"};
    QTest::newRow("house ad slot 4") << QStringList{"set-house-ad", "--merchant", m, "--slot", "4",
                                                    "--text",       "x"};
    QTest::newRow("freeze unknown") << QStringList{"freeze", "--merchant", m, "--account", "nobody"};
    QTest::newRow("maintenance maybe") << QStringList{"maintenance", "maybe"};
}

void TestService::adminRefusals() {
    QFETCH(QStringList, args);
    // Which code a refusal returns is left open; it only must not be 0.
    QVERIFY(admin(args) != 0);
}

// A successful reply has five fields separated by "}", of which the second and fifth are joined:
// "1-3331" and "alice" give "1-3331 alice". A refusal such as "3" has no separator and is returned
// as it came, so one comparison covers both cases.
QString TestService::workAccountAndCaption(const QString &account, const QString &password, quint16 port) {
    const QString reply =
        ansi::toUnicode(ask(frame(1, ansi::fromUnicode(loginText(account, password))), port).mid(3));
    const QStringList f = reply.split(QLatin1Char('}'));
    return f.size() == 5 ? f[1] + QLatin1Char(' ') + f[4] : reply;
}

void TestService::workAccountsAreNumbers() {
    // Each account is its shop's next number: distinct creators, and 1 marks the shop's stock keeper.
    QCOMPARE(admin({"add-account", "--merchant", m_merchant, "--account", "bob", "--password", "b",
                    "--rights", "3330"}),
             0);
    QCOMPARE(workAccountAndCaption("ALICE", "Secret-Pw"), QStringLiteral("1-3331 alice"));
    QCOMPARE(workAccountAndCaption("BOB", "b"), QStringLiteral("2-3330 bob"));
    // Another shop counts from 1 again.
    QString other;
    QCOMPARE(admin({"add-merchant", "--name", "二店"}, &other), 0);
    // No rights are given here, and the login below expects 3331, so that is the default.
    QCOMPARE(admin({"add-account", "--merchant", other, "--account", "carol", "--password", "c"}), 0);
    const QString saved = m_merchant;
    // loginText() reads the shop from m_merchant, so it has to be exchanged before logging in as
    // carol.
    m_merchant = other;
    QCOMPARE(workAccountAndCaption("CAROL", "c"), QStringLiteral("1-3331 carol"));
    m_merchant = saved;
}

void TestService::olderDatabaseNumbersItsAccounts() {
    // A database made before accounts were numbered: the service numbers them in the order they were
    // added when it starts.
    ServiceSettings settings = m_settings;
    settings.database = m_dir.filePath(QStringLiteral("old.db"));
    QString out, err, in;
    QTextStream os(&out), es(&err), is(&in);
    QCOMPARE(runAdmin(settings, {"init"}, os, es, is), 0);
    QCOMPARE(runAdmin(settings, {"add-merchant", "--name", "老店"}, os, es, is), 0);
    os.flush();
    // The stream collects the output of all commands run so far. The number is therefore taken
    // now, before the accounts are added, and relies on "init" printing nothing to it.
    const QString merchant = out.trimmed();
    // Added against the alphabet on purpose: zed must become 1 and amy 2, which numbering by name
    // would turn round.
    for (const char *name : {"zed", "amy"})
        QCOMPARE(runAdmin(settings,
                          {"add-account", "--merchant", merchant, "--account", QString::fromLatin1(name),
                           "--password", "pw"},
                          os, es, is),
                 0);
    {
        // A connection of its own, in a block of its own: the database and query objects must be
        // gone before removeDatabase() is called, or Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        db.setDatabaseName(settings.database);
        QVERIFY(db.open());
        // Without this column the file looks as it did before accounts had numbers.
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("ALTER TABLE accounts DROP COLUMN work_no")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
    ShopService old(settings);
    QString error;
    QVERIFY2(old.start(&error), qPrintable(error));
    const QString saved = m_merchant;
    m_merchant = merchant;
    // The main service is still running, so the logins below have to name the second one's port.
    const quint16 port = old.serviceEndpoint().localPort();
    QCOMPARE(workAccountAndCaption("ZED", "pw", port), QStringLiteral("1-3331 zed"));
    QCOMPARE(workAccountAndCaption("AMY", "pw", port), QStringLiteral("2-3331 amy"));
    m_merchant = saved;
}

// The next stamp is the clock or the previous stamp plus one, whichever is larger. A changed set
// thus gets a new, higher stamp even when two changes fall in the same second.
void TestService::stampsOnlyGrow_data() {
    QTest::addColumn<qint64>("previous");
    QTest::addColumn<qint64>("clock");
    QTest::addColumn<qint64>("next");
    QTest::newRow("later second") << 1215100900LL << 1215100918LL << 1215100918LL;
    QTest::newRow("same second") << 1215100918LL << 1215100918LL << 1215100919LL;
    // A third upload in that second: the clock is behind the stamp the set has.
    QTest::newRow("clock behind") << 1215100919LL << 1215100918LL << 1215100920LL;
    // With the new year the clock's number drops from 1231235959 to 101000001. The stamp goes on
    // from the old one to 1231235960, which is no time of day any more but still larger.
    QTest::newRow("new year") << 1231235959LL << 101000001LL << 1231235960LL;
}

void TestService::stampsOnlyGrow() {
    QFETCH(qint64, previous);
    QFETCH(qint64, clock);
    QFETCH(qint64, next);
    QCOMPARE(Store::nextStamp(previous, clock), next);
}

void TestService::floodFromOneSourceIsHeldBack() {
    DatagramEndpoint &endpoint = m_service->serviceEndpoint();
    endpoint.setSourceLimit(5); // bursts of 10
    // The counter runs on for the life of the service, so only the difference is compared.
    const qint64 before = endpoint.limitedRequests();
    QUdpSocket flood;
    // A separate socket, so the forty replies do not mix with those m_client waits for. The
    // password is wrong, but any reply counts as an answer; none of the later tests logs in as
    // alice.
    QVERIFY(flood.bind(QHostAddress::LocalHost, 0));
    for (int i = 0; i < 40; ++i)
        flood.writeDatagram(frame(1, ansi::fromUnicode(loginText("ALICE", "wrong"))), QHostAddress::LocalHost,
                            endpoint.localPort());
    QTest::qWait(500);
    int answered = 0;
    while (flood.hasPendingDatagrams()) {
        flood.receiveDatagram();
        ++answered;
    }
    // Switched off before the checks: a failed check leaves the function at once, and the limit
    // would then hold back the tests that follow.
    endpoint.setSourceLimit(0);
    // Ten pass at once, and at 5 a second the half second of waiting adds two or three more. The
    // range leaves some room for timing.
    QVERIFY2(answered >= 10 && answered <= 14, qPrintable(QString::number(answered)));
    // Every datagram must be either answered or counted as limited: with 12 answers the counter
    // has to grow by 28.
    QCOMPARE(endpoint.limitedRequests() - before, 40 - answered);
}

// The shop is new, so its session count starts at 0 and no login of another test disturbs it.
void TestService::liveSessionsPerAccountAreCapped() {
    QString shop;
    QCOMPARE(admin({"add-merchant", "--name", "三店"}, &shop), 0);
    QCOMPARE(admin({"add-account", "--merchant", shop, "--account", "dave", "--password", "d"}), 0);
    const QString saved = m_merchant;
    m_merchant = shop;
    // Reads the tokens through the service's own connection, by shop. They come in no promised
    // order, so the test asks only whether one is among them.
    auto tokens = [&] {
        QStringList out;
        QSqlQuery q(QSqlDatabase::database(m_service->store().connectionName()));
        q.exec(QStringLiteral("SELECT token FROM sessions WHERE merchant = %1").arg(shop));
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    QCOMPARE(workAccountAndCaption("DAVE", "d"), QStringLiteral("1-3331 dave"));
    const QStringList first = tokens();
    QCOMPARE(first.size(), 1);
    // The further logins come within the same second or two: the first one must still be the one ended.
    for (int i = 0; i < LoginService::kSessionsPerAccount; ++i)
        QCOMPARE(workAccountAndCaption("DAVE", "d"), QStringLiteral("1-3331 dave"));
    m_merchant = saved;
    // One login more than the cap was made, so exactly the cap must remain.
    QCOMPARE(m_service->store().sessionSecrets(shop.toLongLong(), LoginService::kSessionLifetime).size(),
             LoginService::kSessionsPerAccount);
    // The count alone would also be right if a newer session had been ended; this shows it was the
    // oldest.
    QVERIFY(!tokens().contains(first.first()));
}

// Five wrong passwords a minute, then "try again later" even for the right one; a workstation logged in
// to the shop from its own address keeps its own budget.
void TestService::wrongPasswordsLockTheAccount() {
    QString shop;
    QCOMPARE(admin({"add-merchant", "--name", "五店"}, &shop), 0);
    QCOMPARE(admin({"add-account", "--merchant", shop, "--account", "eve", "--password", "e"}), 0);
    const QString saved = m_merchant;
    m_merchant = shop;
    QUdpSocket trusted;
    QVERIFY(trusted.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    auto loginFromTrusted = [&] {
        trusted.writeDatagram(frame(1, ansi::fromUnicode(loginText("EVE", "e"))), QHostAddress::LocalHost,
                              m_service->serviceEndpoint().localPort());
        if (!QTest::qWaitFor([&] { return trusted.hasPendingDatagrams(); }, 3000))
            return QByteArray("timeout");
        return trusted.receiveDatagram().data().mid(3);
    };
    // This login has to come before the wrong passwords: it is what makes the address known as one
    // the shop is logged in from.
    QVERIFY(loginFromTrusted().size() > 1);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(workAccountAndCaption("EVE", "wrong"), QStringLiteral("3"));
    // The code changes from 3 to 5, so the right password is turned down because of the lock and
    // not as wrong.
    QCOMPARE(workAccountAndCaption("EVE", "e"), QStringLiteral("5"));
    QVERIFY(loginFromTrusted().size() > 1);
    m_merchant = saved;
}

// Sealed values are tied to their rows. If they were not, anyone able to write to the database
// could copy a key they know the password of into another account.
void TestService::sealedValueMovedToAnotherRowDoesNotOpen() {
    // bob's password key replaced by alice's sealed one: alice's password must not open bob's account.
    QString shop;
    QCOMPARE(admin({"add-merchant", "--name", "四店"}, &shop), 0);
    QCOMPARE(admin({"add-account", "--merchant", shop, "--account", "al", "--password", "known"}), 0);
    QCOMPARE(admin({"add-account", "--merchant", shop, "--account", "bo", "--password", "unknown"}), 0);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("move"));
        db.setDatabaseName(m_settings.database);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // The names are in upper case because that is how accounts are stored. The sealed text is
        // copied as it stands, without being opened.
        QVERIFY(
            q.exec(QStringLiteral("UPDATE accounts SET password_key = (SELECT password_key FROM accounts"
                                  " WHERE merchant = %1 AND name = 'AL') WHERE merchant = %1 AND name = 'BO'")
                       .arg(shop)));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("move"));
    const QString saved = m_merchant;
    m_merchant = shop;
    // al must still get in, which shows that the copied value is itself intact and only its place
    // is wrong.
    QCOMPARE(workAccountAndCaption("AL", "known"), QStringLiteral("1-3331 al"));
    // The result is kept and compared later, so that m_merchant is back in place first.
    const QString moved = workAccountAndCaption("BO", "known");
    m_merchant = saved;
    QCOMPARE(moved.toLatin1(), QByteArray("3")); // no such account or wrong password
}

void TestService::unboundValuesAreSealedToTheirRows() {
    // A database from before values were bound: its values open and are sealed again, bound.
    ServiceSettings settings = m_settings;
    settings.database = m_dir.filePath(QStringLiteral("unbound.db"));
    QString out, err, in;
    QTextStream os(&out), es(&err), is(&in);
    QCOMPARE(runAdmin(settings, {"init"}, os, es, is), 0);
    QCOMPARE(runAdmin(settings, {"add-merchant", "--name", "旧店"}, os, es, is), 0);
    os.flush();
    const QString merchant = out.trimmed();
    QCOMPARE(runAdmin(settings,
                      {"add-account", "--merchant", merchant, "--account", "old", "--password", "pw"}, os, es,
                      is),
             0);
    // Loads the key file the service will use too; a value sealed with any other key could not be
    // opened by it.
    Vault vault;
    QString error;
    QVERIFY(vault.load(settings.effectiveKeyFile(), false, &error));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("unbound"));
        db.setDatabaseName(settings.database);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.prepare(QStringLiteral("UPDATE accounts SET password_key = ?")));
        // What is sealed is the checksum of the password, the same value loginText() starts from.
        q.addBindValue(vault.sealUnbound(CrcText("pw")));
        QVERIFY(q.exec());
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("unbound"));
    ShopService old(settings);
    QVERIFY2(old.start(&error), qPrintable(error));
    const QString saved = m_merchant;
    m_merchant = merchant;
    // The login shows that the old value could be opened; the count below shows that it did not
    // stay in its old form.
    QCOMPARE(workAccountAndCaption("OLD", "pw", old.serviceEndpoint().localPort()),
             QStringLiteral("1-3331 old"));
    m_merchant = saved;
    // Unbound values begin with "v1:". After the start and the login none may be left.
    QSqlQuery q(QSqlDatabase::database(old.store().connectionName()));
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE password_key LIKE 'v1:%'")) &&
            q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

void TestService::keyFileReadableByOthersIsRefused() {
    ServiceSettings settings = m_settings;
    settings.database = m_dir.filePath(QStringLiteral("open.db"));
    QString out, err, in;
    QTextStream os(&out), es(&err), is(&in);
    QCOMPARE(runAdmin(settings, {"init"}, os, es, is), 0);
    // The owner's rights stay as they were, so the added right to read for others is the only
    // thing to object to.
    QFile::setPermissions(settings.effectiveKeyFile(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    ShopService service(settings);
    QString error;
    QVERIFY(!service.start(&error));
    // The message must tell the operator how to put it right, not merely that the start failed.
    QVERIFY2(error.contains(QStringLiteral("chmod 600")), qPrintable(error));
}

// SQLite keeps pages of the database in these side files, so a readable one gives away the same
// records as the database itself.
void TestService::databaseIsPrivate_data() {
    QTest::addColumn<QString>("suffix");
    QTest::newRow("database") << QString();
    QTest::newRow("journal") << QStringLiteral("-journal");
    QTest::newRow("write-ahead log") << QStringLiteral("-wal");
}

// The database holds every shop's records and the live download tokens.
void TestService::databaseIsPrivate() {
    QFETCH(QString, suffix);
    ServiceSettings settings = m_settings;
    // Each row has a file of its own, named after it, so rights loosened for one row do not reach
    // the next.
    settings.database = m_dir.filePath(QStringLiteral("private%1.db").arg(QTest::currentDataTag()));
    QString out, err, in;
    QTextStream os(&out), es(&err), is(&in);
    QCOMPARE(runAdmin(settings, {"init"}, os, es, is), 0);
    // Qt also reports the rights of the current user, which repeat the owner's here; they are
    // masked out so that only owner, group and others are compared.
    QCOMPARE(QFile::permissions(settings.database) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        // With the rights as "init" set them the service starts, so the refusal further down comes
        // from the loosened file alone. This one is destroyed at the end of the block, before the
        // second is made.
        ShopService service(settings);
        QString error;
        QVERIFY2(service.start(&error), qPrintable(error));
    }
    const QString file = settings.database + suffix;
    // A side file need not exist after the service has closed the database, so an empty one is put
    // there; its rights are what is tested, not its content.
    if (!QFileInfo::exists(file)) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ShopService service(settings);
    QString error;
    QVERIFY(!service.start(&error));
    QVERIFY2(error.contains(QStringLiteral("chmod 600")), qPrintable(error));
    if (!suffix.isEmpty())
        QFile::remove(file);
}

void TestService::publicBaseWithUnderscoreIsRefused() {
    ServiceSettings settings = m_settings;
    // The other settings are those the main service started with, so the "_" in the host name is
    // the only reason for a refusal.
    settings.publicBase = QStringLiteral("http://shop_one.example:10080");
    ShopService service(settings);
    QString error;
    QVERIFY(!service.start(&error));
    QVERIFY2(error.contains(QStringLiteral("\"_\"")), qPrintable(error));
}

// The other services started by these tests had their own databases, and the one refused just
// before used this one, so it must not be counted either.
void TestService::statusShowsTheRunningInstance() {
    QString out;
    QCOMPARE(admin({"status"}, &out), 0);
    // The line end belongs to the text looked for, or a count of 1 would not be told from one that
    // merely begins with 1, such as 10.
    QVERIFY2(out.contains("instances seen in the last minute: 1\n"), qPrintable(out));
    QVERIFY2(out.contains("uploads in flight: 0\n"), qPrintable(out));
    // The first digit may not be 0, so an empty size fails.
    QVERIFY2(QRegularExpression("database size: [1-9][0-9]* bytes").match(out).hasMatch(), qPrintable(out));
}

// A core application gives the sockets and the HTTP requests their event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestService)
#include "tst_service.moc"
