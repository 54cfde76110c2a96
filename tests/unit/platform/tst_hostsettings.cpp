/*
 * Checks how hosts.ini in a folder becomes a HostSettings, and how page addresses are built from
 * one. The load test runs once per data row: it writes the row's bytes to a fresh folder, loads
 * that folder and compares the result with the expected settings, both flattened to text. Expected
 * settings are written as changes to a default-built object, so whatever the loader can't use has
 * to come back as its default. The other tests cover an absent file, the seed file of the source
 * tree and the address builder, which reads no file.
 */
#include "platform/workspace.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using platform::HostSettings;

class TestHostSettings : public QObject {
    Q_OBJECT
private slots:
    void load_data();
    void load();
    void missingFile();
    void seedFileGivesDefaults();
    void vendorPage();
};

// Lets a HostSettings travel through a QVariant, which the "expected" column and QFETCH need.
Q_DECLARE_METATYPE(HostSettings)

namespace {

HostSettings with(std::function<void(HostSettings &)> change) {
    HostSettings s;
    change(s);
    return s;
}

// Joins the nine fields into one string, so a single QCOMPARE covers them and a failure prints
// both sides in full. A field left out here would go unchecked in the load tests.
QString describe(const HostSettings &s) {
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
        .arg(s.serviceHost, s.updateHost, s.webSite)
        .arg(s.servicePort)
        .arg(s.uploadPort)
        .arg(s.adPort)
        .arg(s.clientPort)
        .arg(s.updaterPort)
        .arg(s.httpPort);
}

} // namespace

void TestHostSettings::load_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<HostSettings>("expected");

    QTest::newRow("every value") << QByteArray("[hosts]\nservice=10.0.0.5\nupdate=upd.example.net\n"
                                               "web=www.example.net:8080\n[ports]\nservice=20088\n"
                                               "upload=20089\nads=20090\nclient=20047\nupdater=20048\n"
                                               "http=8081\n")
                                 << with([](HostSettings &s) {
                                        s.serviceHost = "10.0.0.5";
                                        s.updateHost = "upd.example.net";
                                        s.webSite = "www.example.net:8080";
                                        s.servicePort = 20088;
                                        s.uploadPort = 20089;
                                        s.adPort = 20090;
                                        s.clientPort = 20047;
                                        s.updaterPort = 20048;
                                        s.httpPort = 8081;
                                    });
    QTest::newRow("CR LF lines, spaces around values")
        << QByteArray("[hosts]\r\nservice = 192.168.1.9 \r\n")
        << with([](HostSettings &s) { s.serviceHost = "192.168.1.9"; });
    // One bad value must not spoil its neighbours: 70000 is above the 65535 a quint16 holds, 0 and
    // -5 are no usable ports, and the hosts contain a space or a scheme. The web and http values
    // of the same file are still taken.
    QTest::newRow("unusable values fall back one by one")
        << QByteArray("[hosts]\nservice=bad host\nupdate=http://x/y\nweb=shop.example\n[ports]\nservice=abc\n"
                      "upload=70000\nads=0\nclient=-5\nhttp=9000\n")
        << with([](HostSettings &s) {
               s.webSite = "shop.example";
               s.httpPort = 9000;
           });
    QTest::newRow("empty file") << QByteArray() << HostSettings();
    static const char garbage[] = "\x00\xff\xfe[[[=\x01\x02\n\x00=\x00";
    // The array holds zero bytes, so its length is passed explicitly; the minus one drops the
    // terminator the compiler adds.
    QTest::newRow("binary garbage") << QByteArray(garbage, sizeof garbage - 1) << HostSettings();
    QTest::newRow("keys outside their section") << QByteArray("service=10.1.1.1\nhttp=1\n") << HostSettings();
}

void TestHostSettings::load() {
    QFETCH(QByteArray, ini);
    QFETCH(HostSettings, expected);
    QTemporaryDir dir;
    QFile f(dir.filePath("hosts.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(ini);
    f.close();
    QCOMPARE(describe(HostSettings::load(dir.path())), describe(expected));
    // The folder may be given with or without its closing slash.
    QCOMPARE(describe(HostSettings::load(dir.path() + "/")), describe(expected));
}

void TestHostSettings::missingFile() {
    QTemporaryDir dir;
    QCOMPARE(describe(HostSettings::load(dir.path())), describe(HostSettings()));
    // A folder where the file should be is as good as no file.
    QVERIFY(QDir(dir.path()).mkdir("hosts.ini"));
    QCOMPARE(describe(HostSettings::load(dir.path())), describe(HostSettings()));
    QCOMPARE(HostSettings().serviceHost, QString("127.0.0.1"));
    QCOMPARE(HostSettings().servicePort, quint16(10088));
    QCOMPARE(HostSettings().clientPort, quint16(10047));
}

void TestHostSettings::seedFileGivesDefaults() {
    const QString seed = qEnvironmentVariable("QM_SOURCE_DIR") + "/apps/workspace/hosts.ini";
    // With the variable unset the path starts at /apps, does not exist, and the test is skipped.
    if (!QFile::exists(seed))
        QSKIP("source folder not known");
    QTemporaryDir dir;
    QVERIFY(QFile::copy(seed, dir.filePath("hosts.ini")));
    // Ties the seed file to the built-in defaults: changing a value on one side alone fails here.
    QCOMPARE(describe(HostSettings::load(dir.path())), describe(HostSettings()));
}

void TestHostSettings::vendorPage() {
    HostSettings s;
    s.webSite = "www.example.net:8080";
    QCOMPARE(s.vendorPage("soft.htm?url=1"), QString("http://www.example.net:8080/soft.htm?url=1"));
    QCOMPARE(s.vendorPage(), QString("http://www.example.net:8080/"));
}

QTEST_GUILESS_MAIN(TestHostSettings)
#include "tst_hostsettings.moc"
