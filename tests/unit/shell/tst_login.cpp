// The login's texts and files: proof, login.keys, reply fields, cfg.cfg, caption and update notice.

#include "shell/login.h"

#include "storage/aes.h"
#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/textfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// QtTest runs the slots in the order they are declared, and they share one folder. Several use the
// same login.keys, so each test that reads it must first write the content it needs and not count
// on what an earlier one left.
class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void requestText();
    void codeMessages_data();
    void codeMessages();
    void loginKeysRoundTrip_data();
    void loginKeysRoundTrip();
    void loginKeysChecksumMismatch();
    void loginKeysOnlyForTheOwner();
    void loginKeysUndecipherable_data();
    void loginKeysUndecipherable();
    void successReply_data();
    void successReply();
    void configDownloadEnd();
    void readConfig();
    void incompatibleConfig();
    void caption();
    void updateNotice_data();
    void updateNotice();
    void bannerAndCertificationTexts();

private:
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // Lives as long as the test object, so files stay from one slot to the next and the folder is
    // removed at the end.
    QTemporaryDir m_dir;
};

void TestLogin::requestText() {
    const QString text = login::requestText(QStringLiteral("10001"), QStringLiteral("alice"),
                                            QStringLiteral("密码1"), QStringLiteral("0123456789"));
    // The split into exactly four parts works because none of the inputs holds a "-". The account
    // is sent in upper case, while the merchant and the last field pass through unchanged.
    const QStringList f = text.split(QLatin1Char('-'));
    QCOMPARE(f.size(), 4);
    QCOMPARE(f[0], QStringLiteral("10001"));
    QCOMPARE(f[1], QStringLiteral("ALICE"));
    QCOMPARE(f[3], QStringLiteral("0123456789"));
    // The proof is the password's CRC text enciphered with itself; it deciphers back with that key.
    const QString p = CrcText(ansi::fromUnicode(QStringLiteral("密码1")));
    QCOMPARE(f[2].size(), 8);
    QVERIFY(f[2] != p);
    // The key comes first and the text second. Here the key is the CRC text itself, so only
    // someone who already holds that text gets it back from the proof.
    QCOMPARE(ShiftDecode(p, f[2]), p);
    QCOMPARE(login::workerName(QString()), QStringLiteral("guest"));
    QCOMPARE(login::workerName(QStringLiteral("bob")), QStringLiteral("bob"));
    QCOMPARE(login::credentialsKeyText().size(), 32);
}

void TestLogin::codeMessages_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("message");
    QTest::newRow("0") << QByteArray("0") << QStringLiteral("此版本过旧，已停止使用，将启动升级程序！");
    QTest::newRow("1") << QByteArray("1") << QStringLiteral("找不到店铺，请登陆官网查询！");
    QTest::newRow("3") << QByteArray("3") << QStringLiteral("用户名或密码错误！");
    QTest::newRow("4") << QByteArray("4") << QStringLiteral("你的帐号已被冻结，请与客服联系！");
    QTest::newRow("5") << QByteArray("5") << QStringLiteral("服务器维护中，请稍后重试！");
    QTest::newRow("2 shows nothing") << QByteArray("2") << QString();
    // The whole payload has to be a known code: "33" must not be taken for "3" by its first
    // character.
    QTest::newRow("not a code") << QByteArray("33") << QString();
}

void TestLogin::codeMessages() {
    QFETCH(QByteArray, payload);
    QFETCH(QString, message);
    QCOMPARE(login::codeMessage(payload), message);
}

void TestLogin::loginKeysRoundTrip_data() {
    QTest::addColumn<QString>("merchant");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << "10001"
                           << "alice"
                           << "secret";
    // Characters outside GBK and a "|" inside the password survive: the split stops at the second "|".
    QTest::newRow("wide and bar") << "10002"
                                  << "店长"
                                  << "p|w😀d";
}

void TestLogin::loginKeysRoundTrip() {
    QFETCH(QString, merchant);
    QFETCH(QString, account);
    QFETCH(QString, password);
    const QString file = path("login.keys");
    // The braces fill Credentials in the order merchant, account, password; the three comparisons
    // at the end would show a swapped pair.
    QVERIFY(login::writeLoginKeys(file, {merchant, account, password}));
    const QStringList lines = readTextLines(file);
    QCOMPARE(lines.size(), 1);
    // CRC text of the rest, then upper-case hex: nothing typed is readable in the file.
    QCOMPARE(lines[0].left(8), CrcText(ansi::fromUnicode(lines[0].mid(8))));
    // The first eight characters are the checksum of the hex text that follows, not of the typed
    // data, so it can be checked before anything is deciphered.
    QVERIFY(!lines[0].contains(password));
    login::Credentials c;
    QCOMPARE(login::restoreLoginKeys(file, &c), login::Restore::Restored);
    QCOMPARE(c.merchant, merchant);
    QCOMPARE(c.account, account);
    QCOMPARE(c.password, password);
}

void TestLogin::loginKeysChecksumMismatch() {
    const QString file = path("login.keys");
    QVERIFY(login::writeLoginKeys(file, {"10001", "alice", "secret"}));
    QString line = readTextLines(file).first();
    // Swaps the first checksum character for a different one whatever it was: "0" becomes "1" and
    // anything else becomes "0". The sealed part stays intact.
    line[0] = line[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    QVERIFY(saveTextFile(file, {line}));
    login::Credentials c;
    // A wrong checksum leaves the file where it is and the caller's Credentials empty. This
    // differs from a fitting checksum with unusable content, which deletes the file, and from an
    // absent file, which gives Missing.
    QCOMPARE(login::restoreLoginKeys(file, &c), login::Restore::Ignored);
    QVERIFY(QFile::exists(file));
    QVERIFY(c.merchant.isEmpty() && c.account.isEmpty() && c.password.isEmpty());
    QCOMPARE(login::restoreLoginKeys(path("none.keys"), &c), login::Restore::Missing);
}

void TestLogin::loginKeysUndecipherable_data() {
    QTest::addColumn<QByteArray>("content");
    // Puts a correct checksum before any content, so these rows get past the checksum test and
    // fail at a later step.
    auto line = [](const QByteArray &rest) { return CrcText(rest).toLatin1() + rest + "\r\n"; };
    TAes aes;
    // Sealed with the real key, so deciphering works, but the text has no "|" to split the three
    // fields at.
    const QString sealed =
        aes.EntryptString(QStringLiteral("no separators here"), login::credentialsKeyText(), 128);
    // A file that exists but is empty counts as damaged and is deleted; it is not reported as
    // Missing.
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("checksum fits, not hex") << line("ZZZZ");
    QTest::newRow("deciphers, no separators") << line(sealed.toLatin1());
}

void TestLogin::loginKeysUndecipherable() {
    QFETCH(QByteArray, content);
    const QString file = path("login.keys");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    // Closed first so that the content is on disk when restoreLoginKeys reads the file and removes
    // it.
    f.close();
    login::Credentials c;
    QCOMPARE(login::restoreLoginKeys(file, &c), login::Restore::Deleted);
    QVERIFY(!QFile::exists(file));
    QVERIFY(c.merchant.isEmpty() && c.account.isEmpty() && c.password.isEmpty());
}

void TestLogin::successReply_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<QString>("suffix");
    // The third field must have exactly 40 characters; the "short F3" row cuts it to 39 and is
    // refused.
    const QString f3(40, QLatin1Char('A'));
    // The reply is five fields divided by "}". A first field of "0" means the local cfg.cfg is
    // current; otherwise it is an address and a stamp divided by "|".
    QTest::newRow("current") << "0}ALICE-3331}" + f3 + "}a,b}店员 A" << true << "0"
                             << ""
                             << "店员 A";
    QTest::newRow("new cfg, 9 digits")
        << "http://h/cfg.cfg|123456789}ALICE-3331}" + f3 + "}a}x" << true << "http://h/cfg.cfg"
        << "123456789"
        << "x";
    // Only the first four braces divide fields, so the last field may contain more of them.
    QTest::newRow("suffix keeps braces") << "0}A-1111}" + f3 + "}a}x}y" << true << "0"
                                         << ""
                                         << "x}y";
    QTest::newRow("four fields") << "0}A-1111}" + f3 + "}a" << false << ""
                                 << ""
                                 << "";
    QTest::newRow("short F3") << "0}A-1111}" + f3.left(39) + "}a}x" << false << ""
                              << ""
                              << "";
    QTest::newRow("stamp of 8 digits") << "http://h|12345678}A-1111}" + f3 + "}a}x" << false << ""
                                       << ""
                                       << "";
    // Nine characters long like the accepted stamp, so it is the letter that gets it refused and
    // not the length.
    QTest::newRow("stamp not digits") << "http://h|12345678X}A-1111}" + f3 + "}a}x" << false << ""
                                      << ""
                                      << "";
    QTest::newRow("no address") << "|123456789}A-1111}" + f3 + "}a}x" << false << ""
                                << ""
                                << "";
}

void TestLogin::successReply() {
    QFETCH(QString, payload);
    QFETCH(bool, valid);
    const auto r = login::parseSuccess(payload);
    QCOMPARE(r.has_value(), valid);
    // An empty optional must not be dereferenced, and the remaining columns mean nothing for a
    // refused payload.
    if (!valid)
        return;
    QFETCH(QString, address);
    QFETCH(QString, stamp);
    QFETCH(QString, suffix);
    QCOMPARE(r->configCurrent(), address == QLatin1String("0"));
    // Address and stamp exist only when a new file is offered, so a current configuration skips
    // both checks.
    if (!r->configCurrent()) {
        QCOMPARE(r->configAddress(), address);
        QCOMPARE(r->configStamp(), stamp);
    }
    QCOMPARE(r->f5, suffix);
}

void TestLogin::configDownloadEnd() {
    const QByteArray body = "0000000001\r\n1}0}\xD0\xA1\xB5\xEA\r\n0\r\n0\r\n0\r\n";
    // The first line of the body is replaced by the stamp from the login reply, padded to ten
    // digits: 123456789 becomes 0123456789. The rest is decoded from GBK, and the closing line end
    // adds no sixth line.
    QStringList lines = login::configDownloadEnd(body, QStringLiteral("123456789"));
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QStringLiteral("0123456789"));
    QCOMPARE(lines[1], QStringLiteral("1}0}小店"));
    QCOMPARE(login::configDownloadEnd(body, QStringLiteral("1234567890")).first(),
             QStringLiteral("1234567890"));
    // A missing file counts as stamp zero, in the same ten-digit form.
    QCOMPARE(login::configStamp(path("missing.cfg")), QStringLiteral("0000000000"));
}

void TestLogin::readConfig() {
    const QByteArray key = "0123456789ABCDEF0123456789ABCDEF";
    // Seals one category the way the file holds it: GBK bytes, enciphered with the data key and
    // kept as Latin-1 text.
    auto seal = [&](const QString &c) { return QString::fromLatin1(SealData(key, ansi::fromUnicode(c))); };
    const QString file = path("cfg.cfg");
    // Layout of cfg.cfg: the stamp, then format}certified}shop name, three advertisement lines,
    // and from the sixth line on one sealed category per line. The shop name comes last in its
    // line, so it may contain "}".
    QVERIFY(saveTextFile(file, {"0123456789", "1}1}小店}分店", "ad1", "ad2", "ad3", seal("1|服装"),
                                "not hex!", seal("2|鞋帽")}));
    QCOMPARE(login::configStamp(file), QStringLiteral("0123456789"));
    const login::Config c = login::readConfig(file, QString::fromLatin1(key));
    QVERIFY(c.compatible());
    QCOMPARE(c.certified, QStringLiteral("1"));
    QCOMPARE(c.shopName, QStringLiteral("小店}分店"));
    QCOMPARE(c.houseAds[0], QStringLiteral("ad1"));
    QCOMPARE(c.houseAds[2], QStringLiteral("ad3"));
    // The damaged line is skipped; the others open in order.
    QCOMPARE(c.categories, QStringList({"1|服装", "2|鞋帽"}));
}

void TestLogin::incompatibleConfig() {
    const QString file = path("cfg2.cfg");
    // A leading 2 in the second line marks a format this program does not read. No categories
    // follow, so the key passed below plays no part.
    QVERIFY(saveTextFile(file, {"0123456789", "2}0}小店", "0", "0", "0"}));
    QVERIFY(!login::readConfig(file, QStringLiteral("K")).compatible());
    QVERIFY(!login::readConfig(path("absent.cfg"), QStringLiteral("K")).compatible());
}

void TestLogin::caption() {
    QCOMPARE(login::caption(QStringLiteral("小店"), QStringLiteral("0"), QStringLiteral("ALICE")),
             QStringLiteral("Quillmart 小店[未认证] - ALICE"));
    QCOMPARE(login::caption(QStringLiteral("小店"), QStringLiteral("1"), QStringLiteral("ALICE")),
             QStringLiteral("Quillmart 小店 - ALICE"));
}

void TestLogin::updateNotice_data() {
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<int>("notice");
    using N = login::UpdateNotice;
    // An equal stamp after the "}" wins over everything else, even though a .txt list is named.
    QTest::newRow("same stamp") << "http://u/upd.txt}1A2B3C4D"
                                << "1A2B3C4D" << int(N::None);
    QTest::newRow("only ini: required") << "http://u/vs.ini}1A2B3C4D"
                                        << "" << int(N::Required);
    QTest::newRow("txt: optional") << "http://u/upd.txt}1A2B3C4D"
                                   << "00000000" << int(N::Optional);
    // A .txt name makes the update optional even beside an .ini; it is required only when an .ini
    // stands alone.
    QTest::newRow("ini and txt: optional") << "a.ini b.txt}1A2B3C4D"
                                           << "" << int(N::Optional);
    QTest::newRow("no list named") << "0"
                                   << "" << int(N::None);
}

void TestLogin::updateNotice() {
    QFETCH(QString, info);
    QFETCH(QString, stamp);
    QFETCH(int, notice);
    QCOMPARE(int(login::updateNotice(info, stamp)), notice);
}

void TestLogin::bannerAndCertificationTexts() {
    QCOMPARE(login::bannerRequestText(path("no.png")), QStringLiteral("AD00000000"));
    QFile f(path("ad.png"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("abc");
    f.close();
    // The request is "AD" plus the CRC-32 of the file in eight hex digits, here that of "abc"; a
    // missing file gave eight zeros above.
    QCOMPARE(login::bannerRequestText(path("ad.png")), QStringLiteral("AD352441C2"));
    // Only the first "|" divides the reply, so the update part keeps its own.
    const login::BannerReply b =
        login::parseBannerReply(QStringLiteral("http://h/b.png|http://u/upd.txt}X|Y"));
    QCOMPARE(b.bannerAddress, QStringLiteral("http://h/b.png"));
    QCOMPARE(b.updateInfo, QStringLiteral("http://u/upd.txt}X|Y"));
    // The checksum covers merchant, page and key joined without separators, while the key itself
    // is not sent. The page comes last because it may contain "-", as it does here.
    QCOMPARE(login::certificationRequestText(QStringLiteral("10001"), QStringLiteral("http://s/p-1"),
                                             QStringLiteral("ABCD1234")),
             QStringLiteral("10001-") + CrcText("10001http://s/p-1ABCD1234") +
                 QStringLiteral("-http://s/p-1"));
}

void TestLogin::loginKeysOnlyForTheOwner() {
    // Also when an older file could be read by others: the new one replaces its mode too.
    const QString file = path("login.keys");
    QVERIFY(saveTextFile(file, {"old"}));
    // Starts from mode 0644, so a writer that merely overwrote the content would leave the file
    // readable by others.
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                            QFile::ReadOther));
    QVERIFY(login::writeLoginKeys(file, {"10001", "alice", "secret"}));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions.
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
}

QTEST_GUILESS_MAIN(TestLogin)
#include "tst_login.moc"
