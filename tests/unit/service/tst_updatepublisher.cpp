/*
 * Publishes small releases into a running ShopService and checks what an updater would then
 * receive over UDP and HTTP. A package and a release text are written to one folder, and publish()
 * turns them into a list and renamed packages in another, recording the answer in the service's
 * own store. The order of the tests matters: the refusal tests compare with the answer stored by
 * the successful publication, and the last ones ask for names near those it produced.
 */
#include "shopservice.h"
#include "updatepublisher.h"

#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/textfile.h"

#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkDatagram>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

class TestUpdatePublisher : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void publishesAndServes_data();
    void publishesAndServes();
    void refusedReleases_data();
    void refusedReleases();
    void servesOnlyPublishedNames_data();
    void servesOnlyPublishedNames();

private:
    QByteArray get(const QString &path, int *status);
    QByteArray check();
    void writeRelease(const QByteArray &releaseText);

    QTemporaryDir m_dir;
    ServiceSettings m_settings;
    std::unique_ptr<ShopService> m_service;
    // The folder a release is read from and the one publish() fills. The service is started before
    // either is set and is never given them directly.
    QString m_release, m_files;
};

void TestUpdatePublisher::initTestCase() {
    m_settings.database = m_dir.filePath("s.db");
    m_settings.sourceRate = 0;
    m_settings.udpPort = 0;
    m_settings.httpPort = 0;
    {
        // The block closes this store before the service opens the same database.
        Store store;
        QString error;
        QVERIFY2(store.open(m_settings, true, &error) && store.createSchema(&error), qPrintable(error));
    }
    m_service = std::make_unique<ShopService>(m_settings);
    QString error;
    QVERIFY2(m_service->start(&error), qPrintable(error));
    m_release = m_dir.filePath("release");
    m_files = m_dir.filePath("files");
    QDir().mkpath(m_release);
    QFile pkg(m_release + "/pkg.7z");
    QVERIFY(pkg.open(QIODevice::WriteOnly));
    // These 13 bytes give the size and the CRC that the published list is expected to show.
    pkg.write("package bytes");
}

// Opening for writing empties the file, so each row replaces the release before it. The file is
// closed on return, so publish() reads the whole text.
void TestUpdatePublisher::writeRelease(const QByteArray &releaseText) {
    QFile f(m_release + "/release.txt");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(releaseText);
}

QByteArray TestUpdatePublisher::get(const QString &path, int *status) {
    QNetworkAccessManager net;
    QNetworkReply *reply = net.get(
        QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_service->httpPort()).arg(path))));
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

// The updater's check: type 5 without payload; the reply (type 3) is the published answer.
QByteArray TestUpdatePublisher::check() {
    // The socket is not bound explicitly; sending the first datagram gives it a port, and the
    // reply comes back to that.
    QUdpSocket s;
    QByteArray frame(4, '\0');
    qToLittleEndian<quint16>(4, frame.data());
    frame[2] = 1;
    frame[3] = 5;
    s.writeDatagram(frame, QHostAddress::LocalHost, m_service->serviceEndpoint().localPort());
    // The service answers on this thread's event loop.
    for (int i = 0; i < 100 && !s.hasPendingDatagrams(); ++i)
        QTest::qWait(20);
    if (!s.hasPendingDatagrams())
        return "no reply";
    const QByteArray reply = s.receiveDatagram().data();
    return reply.size() >= 3 && reply[2] == 3 ? reply.mid(3) : "wrong type";
}

// The same release in both encodings has to give the same published list. The second row publishes
// over the files of the first.
void TestUpdatePublisher::publishesAndServes_data() {
    QTest::addColumn<QByteArray>("release");
    const QByteArray text =
        "1}$a.txt}0}pkg.7z}主程序\r\n<1>\r\n1|$update\\X.upd|$\r\n</>\r\n<->\r\n0|3\r\n</>\r\n";
    QTest::newRow("UTF-8") << text;
    QTest::newRow("GBK") << ansi::fromUnicode(QString::fromUtf8(text));
}

void TestUpdatePublisher::publishesAndServes() {
    QFETCH(QByteArray, release);
    writeRelease(release);
    Store &store = m_service->store();
    UpdatePublisher::Published published;
    QString error;
    QVERIFY2(UpdatePublisher::publish(store, m_release, m_files, "http://h:1", true, &published, &error),
             qPrintable(error));
    const QString crc = CrcText("package bytes");
    const QStringList list = readTextLines(m_files + "/upd.txt");
    // The package name is replaced by its download address, named after the CRC, and the size and
    // CRC are added at the end. The lines after it pass through unchanged.
    QCOMPARE(list.value(0), "1}$a.txt}0}http://h:1/update/" + crc + ".upd}主程序}13}" + crc);
    QCOMPARE(list.mid(1), QStringList({"<1>", "1|$update\\X.upd|$", "</>", "<->", "0|3", "</>"}));
    QCOMPARE(published.info, "http://h:1/update/upd.txt}" + CrcFile(m_files + "/upd.txt"));
    QCOMPARE(published.version, 3);
    QCOMPARE(store.meta("min_version"), QString("3"));
    QCOMPARE(check(), ansi::fromUnicode(published.info));
    int status = 0;
    // The host h:1 appears only in the published text. The fetch uses the path alone on the
    // service's real port.
    QCOMPARE(get("/update/" + crc + ".upd", &status), QByteArray("package bytes"));
    QCOMPARE(status, 200);
    QCOMPARE(CrcText(get("/update/upd.txt", &status)), published.info.section(u'}', 1));
}

void TestUpdatePublisher::refusedReleases_data() {
    QTest::addColumn<QByteArray>("release");
    // The database does lie one level above the release folder, so this is refused for its place
    // and not because the file is missing.
    QTest::newRow("package outside the release") << QByteArray("1}$a}0}../s.db}n\r\n");
    QTest::newRow("missing package") << QByteArray("1}$a}0}none.7z}n\r\n");
    // This line already has the size and CRC that publish() adds itself: seven fields where a
    // release line has five.
    QTest::newRow("finished item line") << QByteArray("1}$a}0}pkg.7z}n}13}AAAAAAAA\r\n");
}

void TestUpdatePublisher::refusedReleases() {
    QFETCH(QByteArray, release);
    writeRelease(release);
    const QString before = m_service->store().meta("update_info");
    UpdatePublisher::Published published;
    QString error;
    QVERIFY(!UpdatePublisher::publish(m_service->store(), m_release, m_dir.filePath("other"), "http://h:1",
                                      false, &published, &error));
    QVERIFY(!error.isEmpty());
    // A refused release must leave the earlier answer in force, so updaters keep getting the last
    // good one.
    QCOMPARE(m_service->store().meta("update_info"), before);
}

void TestUpdatePublisher::servesOnlyPublishedNames_data() {
    QTest::addColumn<QString>("path");
    // The same package is served under its upper-case name, so only the case differs.
    QTest::newRow("lower case") << "/update/" + CrcText("package bytes").toLower() + ".upd";
    QTest::newRow("database") << "/update/s.db";
    // The encoded slash keeps the path from being shortened before it is sent. Decoded, it would
    // lead from the published folder to the database.
    QTest::newRow("climbing") << "/update/..%2Fs.db";
    QTest::newRow("unknown package") << "/update/00000000.upd";
}

void TestUpdatePublisher::servesOnlyPublishedNames() {
    QFETCH(QString, path);
    int status = 0;
    get(path, &status);
    QCOMPARE(status, 404);
}

QTEST_GUILESS_MAIN(TestUpdatePublisher)
#include "tst_updatepublisher.moc"
