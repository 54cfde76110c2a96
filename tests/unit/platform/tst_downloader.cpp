/*
 * Tests HttpDownloader against a small HTTP server in the same process, so each outcome can be
 * staged without a network. CannedServer maps a request path to raw bytes, which allows replies
 * that are cut short or left hanging. The download cases go through run(), which starts a
 * transfer, spins the event loop until it ends and returns what the callbacks reported. A theme
 * shared by the tests is the target file: it changes on success, and keeps its old content with no
 * leftovers beside it on failure or cancel.
 */
#include "platform/downloader.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

// Answers each request with the canned response for its path. A response marked to stall is sent and
// the connection is then left open.
class CannedServer : public QTcpServer {
public:
    // The raw bytes go out as they are, so a reply can promise a length it doesn't deliver.
    struct Answer {
        QByteArray raw;
        bool stall = false;
    };
    QMap<QByteArray, Answer> answers;
    QList<QByteArray> requests; // the raw request heads

    CannedServer() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, so the queue is
            // emptied each time. The socket is the context of the inner connection, which
            // therefore ends with it.
            while (QTcpSocket *s = nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
        });
    }

    // The extra headers must each end in a line break of their own, because the blank line that
    // closes the head follows them directly.
    static QByteArray response(const QByteArray &status, const QByteArray &body,
                               const QByteArray &extra = {}) {
        return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\nConnection: close\r\n" + extra + "\r\n" + body;
    }

private:
    void serve(QTcpSocket *s) {
        // A request may arrive in pieces. What has come so far is kept on the socket itself, and
        // the answer waits for the blank line that ends the head.
        QByteArray head = s->property("head").toByteArray() + s->readAll();
        s->setProperty("head", head);
        if (!head.contains("\r\n\r\n"))
            return;
        requests << head;
        // "GET /file HTTP/1.1" gives "/file". A head without a second word gives an empty path,
        // which ends in the 404 below like other unknown paths.
        const QByteArray path = head.split(' ').value(1);
        const Answer a = answers.value(path, {response("404 Not Found", "no such file"), false});
        s->write(a.raw);
        if (!a.stall)
            s->disconnectFromHost();
    }
};

class TestDownloader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void download_data();
    void download();
    void bypassesCaches();
    void cancelKeepsTarget();

private:
    struct Result {
        bool called = false;
        int calls = 0;
        bool ok = false;
        QString error;
        // Starts at -1 so that "no progress reported" differs from a reported 0.
        qint64 lastReceived = -1, lastTotal = -1;
    };
    Result run(platform::HttpDownloader &d, const QString &url, const QString &target);

    CannedServer m_server;
    QByteArray m_body;
    quint16 m_closedPort = 0;
};

void TestDownloader::initTestCase() {
    m_body.resize(200 * 1024);
    // The pattern repeats every 251 bytes, which doesn't line up with power-of-two buffer sizes,
    // so a lost or swapped block changes the content.
    for (int i = 0; i < m_body.size(); ++i)
        m_body[i] = char(i * 7 % 251);
    m_server.answers["/file"] = {CannedServer::response("200 OK", m_body), false};
    m_server.answers["/empty"] = {CannedServer::response("200 OK", ""), false};
    m_server.answers["/moved"] = {CannedServer::response("302 Found", "", "Location: /file\r\n"), false};
    m_server.answers["/error"] = {CannedServer::response("500 Internal Server Error", "oops"), false};
    // Promises more than it sends, then closes: a transfer cut short.
    m_server.answers["/cut"] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" + m_body.left(5000), false};
    QVERIFY(m_server.listen(QHostAddress::LocalHost));

    // The system picks a free port, and closing the socket leaves that port refusing connections.
    QTcpServer probe; // a port nobody listens on
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    m_closedPort = probe.serverPort();
    probe.close();
}

TestDownloader::Result TestDownloader::run(platform::HttpDownloader &d, const QString &url,
                                           const QString &target) {
    // The callbacks share ownership of the result, so one that arrives after the timeout still
    // writes to live memory and not to a finished stack frame.
    auto r = std::make_shared<Result>();
    d.download(
        url, target,
        [r](qint64 received, qint64 total) {
            r->lastReceived = received;
            r->lastTotal = total;
        },
        [r](bool ok, const QString &error) {
            r->called = true;
            ++r->calls;
            r->ok = ok;
            r->error = error;
        });
    // The macro leaves its function with a plain return, which a function with a result can't do.
    // Inside the lambda it ends only the lambda. After a timeout run() still returns, with calls
    // at 0.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(r->called, 10000); }();
    QTest::qWait(20); // a second done call would show up here
    return *r;
}

void TestDownloader::download_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("errorPart");
    // The port is known by now because Qt Test runs initTestCase before it asks for the rows.
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    QTest::newRow("200") << base + "/file" << true << "";
    QTest::newRow("empty body") << base + "/empty" << true << "";
    QTest::newRow("redirect followed") << base + "/moved" << true << "";
    QTest::newRow("404") << base + "/missing" << false << "404";
    QTest::newRow("500") << base + "/error" << false << "500";
    // An empty error part matches any text, so these rows only ask that some error is given.
    QTest::newRow("cut short") << base + "/cut" << false << "";
    QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:%1/file").arg(m_closedPort) << false << "";
    QTest::newRow("not an address") << "::nonsense" << false << "";
}

void TestDownloader::download() {
    QFETCH(QString, url);
    QFETCH(bool, ok);
    QFETCH(QString, errorPart);
    QTemporaryDir dir;
    const QString target = dir.filePath("cloud.dt");
    // The old content lets the failure rows show that the target was left alone, and the success
    // rows that it was replaced.
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("previous snapshot");
    old.close();

    platform::HttpDownloader d;
    const Result r = run(d, url, target);
    QCOMPARE(r.calls, 1);
    QCOMPARE(r.ok, ok);
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    if (ok) {
        QVERIFY(r.error.isEmpty());
        // The redirect row ends at "/file", so it expects the full body too.
        const QByteArray expected = url.endsWith("/empty") ? QByteArray() : m_body;
        QCOMPARE(written.size(), expected.size());
        QVERIFY(written == expected);
        if (!expected.isEmpty())
            QCOMPARE(r.lastReceived, qint64(expected.size()));
    } else {
        QVERIFY2(!r.error.isEmpty(), "a failure needs a text");
        QVERIFY2(r.error.contains(errorPart), qPrintable(r.error));
        QCOMPARE(written, QByteArray("previous snapshot"));
    }
    // No temporary files are left next to the target.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"cloud.dt"});
}

void TestDownloader::bypassesCaches() {
    QTemporaryDir dir;
    platform::HttpDownloader d;
    // The server is shared by all tests, so earlier requests must go before counting.
    m_server.requests.clear();
    const Result r =
        run(d, QStringLiteral("http://127.0.0.1:%1/file").arg(m_server.serverPort()), dir.filePath("x"));
    QVERIFY(r.ok);
    QCOMPARE(m_server.requests.size(), 1);
    // Header names ignore case, so the head is lowered before the search.
    QVERIFY2(m_server.requests[0].toLower().contains("cache-control: no-cache"),
             m_server.requests[0].constData());

    // A target in a folder that does not exist fails at once, with a text.
    const Result bad = run(d, QStringLiteral("http://127.0.0.1:%1/file").arg(m_server.serverPort()),
                           dir.filePath("no/such/folder/x"));
    QVERIFY(!bad.ok);
    QVERIFY(!bad.error.isEmpty());
}

void TestDownloader::cancelKeepsTarget() {
    // Promises 300000 bytes, sends 100000 and leaves the connection open, so the transfer stays
    // active until it is cancelled.
    m_server.answers["/stall"] = {"HTTP/1.1 200 OK\r\nContent-Length: 300000\r\n\r\n" + m_body.left(100000),
                                  true};
    QTemporaryDir dir;
    const QString target = dir.filePath("update.upd");
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("kept");
    old.close();

    platform::HttpDownloader d;
    bool done = false;
    qint64 received = 0, total = 0;
    d.download(
        QStringLiteral("http://127.0.0.1:%1/stall").arg(m_server.serverPort()), target,
        [&](qint64 r, qint64 t) {
            received = r;
            total = t;
        },
        [&](bool, const QString &) { done = true; });
    // Waiting for all the bytes that were sent puts the cancel in the middle of a transfer, with
    // data already received.
    QTRY_COMPARE(received, qint64(100000));
    QCOMPARE(total, qint64(300000));
    QCOMPARE(d.activeCount(), 1);
    d.cancelAll();
    QTRY_COMPARE(d.activeCount(), 0);
    QTest::qWait(50);
    // A cancelled download reports nothing. The wait before this would let a late call show
    // itself.
    QVERIFY(!done);
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("kept"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"update.upd"});
}

QTEST_GUILESS_MAIN(TestDownloader)
#include "tst_downloader.moc"
