// Frames, the acceptance check and dispatch of the service channel, over loopback with moved ports.

#include "shell/channel.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

namespace {

// Builds a server-to-client frame: a little-endian 16-bit length that counts its own three header
// bytes, the type byte, then the payload. lengthAdjust falsifies the length field only, so
// reply(1, "abcdef", 1) claims 10 bytes but holds 9.
QByteArray reply(int type, const QByteArray &payload, int lengthAdjust = 0) {
    QByteArray d(3, '\0');
    qToLittleEndian<quint16>(static_cast<quint16>(3 + payload.size() + lengthAdjust), d.data());
    d[2] = static_cast<char>(type);
    return d + payload;
}

} // namespace

// The slots up to dottedIPv4 call the frames functions directly and need no socket.
// loopbackDispatch and resolveLoopback drive a ServiceChannel and depend on the event loop, which
// the QTRY macros keep running.
class TestChannel : public QObject {
    Q_OBJECT
private slots:
    void requestFrameLayout();
    void uploadLineLayout();
    void oversizeRequest();
    void acceptance_data();
    void acceptance();
    void dottedIPv4();
    void loopbackDispatch();
    void resolveLoopback();
};

void TestChannel::requestFrameLayout() {
    // Version 0x1234 keeps its low byte; the payload is GBK bytes without terminator.
    const QByteArray payload = QByteArray("AB\xC4\xE3", 4);
    const QByteArray f = frames::buildRequest(0x1234, 1, payload);
    // Eight bytes in all: 08 00 counts four header bytes plus four of payload, 34 is the version
    // byte and 01 the type. The explicit size 4 is needed because the literal contains a zero
    // byte.
    QCOMPARE(f, QByteArray("\x08\x00\x34\x01", 4) + payload);
}

void TestChannel::uploadLineLayout() {
    const QByteArray f = frames::buildUploadLine(7, 200, 0x0102, "xyz");
    // The header takes seven bytes: length 10, version 7, a fixed 3, 200 as one byte (C8), then
    // 0x0102 low byte first. The escape \x01 ends before "xyz" because x is not a hex digit.
    QCOMPARE(f, QByteArray("\x0A\x00\x07\x03\xC8\x02\x01xyz", 10));
}

void TestChannel::oversizeRequest() {
    // Larger than the 1025-byte request buffer: sent whole with a true length field.
    const QByteArray big(3000, 'A');
    const QByteArray f = frames::buildRequest(1, 3, big);
    QCOMPARE(f.size(), 3004);
    QCOMPARE(qFromLittleEndian<quint16>(f.constData()), quint16(3004));
    // Beyond one datagram it is refused rather than truncated.
    QVERIFY(frames::buildRequest(1, 3, QByteArray(65504, 'A')).isEmpty());
    // 65504 + 4 and 65501 + 7 both make 65508, one byte more than a UDP datagram can carry over
    // IPv4.
    QVERIFY(frames::buildUploadLine(1, 1, 1, QByteArray(65501, 'A')).isEmpty());
}

void TestChannel::acceptance_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("accepted");

    const QString server = QStringLiteral("10.1.2.3");
    QTest::newRow("3 bytes, empty payload") << reply(1, {}) << server << server << true;
    // The length field says 2 and agrees with what was received, yet the frame is refused because
    // it has no type byte.
    QTest::newRow("2 bytes") << QByteArray("\x02\x00", 2) << server << server << false;
    QTest::newRow("length 10, 9 received") << reply(1, "abcdef", 1) << server << server << false;
    // The field says 8 and 9 bytes came: surplus bytes are refused just as missing ones are.
    QTest::newRow("length short of received") << reply(1, "abcdef", -1) << server << server << false;
    QTest::newRow("foreign sender") << reply(1, "3") << QStringLiteral("10.1.2.4") << server << false;
    QTest::newRow("no server address yet") << reply(1, "3") << server << QString() << false;
    // 3 + 1021 = 1024 bytes is still accepted; the next row is one byte longer and is not.
    QTest::newRow("1024 bytes") << reply(4, QByteArray(1021, 'x')) << server << server << true;
    QTest::newRow("over the reply buffer") << reply(4, QByteArray(1022, 'x')) << server << server << false;
}

void TestChannel::acceptance() {
    QFETCH(QByteArray, datagram);
    QFETCH(QString, sender);
    QFETCH(QString, server);
    QFETCH(bool, accepted);
    const auto r = frames::acceptReply(datagram, sender, server);
    QCOMPARE(r.has_value(), accepted);
    if (accepted) {
        // Going through quint8 keeps type bytes above 127 from comparing as negative numbers.
        QCOMPARE(r->type, int(static_cast<quint8>(datagram[2])));
        QCOMPARE(r->payload, datagram.mid(3));
    }
}

void TestChannel::dottedIPv4() {
    QCOMPARE(frames::dottedIPv4(QHostAddress(QStringLiteral("192.168.0.20"))),
             QStringLiteral("192.168.0.20"));
    // An IPv4-mapped address is reduced to its dotted form, so it can equal a server address held
    // as dotted text. The IPv6 loopback in the next check gives an empty string instead.
    QCOMPARE(frames::dottedIPv4(QHostAddress(QStringLiteral("::ffff:127.0.0.1"))),
             QStringLiteral("127.0.0.1"));
    QCOMPARE(frames::dottedIPv4(QHostAddress(QStringLiteral("::1"))), QString());
}

void TestChannel::loopbackDispatch() {
    // A stand-in server: service, upload and circle ports, all picked by the system.
    QUdpSocket service, upload, circle, stranger;
    QVERIFY(service.bind(QHostAddress::LocalHost, 0));
    QVERIFY(upload.bind(QHostAddress::LocalHost, 0));
    QVERIFY(circle.bind(QHostAddress::LocalHost, 0));
    QVERIFY(stranger.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));

    ServiceChannel channel;
    // The local port is 0, so the system picks it; the test learns it from the sender port of the
    // login datagram and addresses the replies there.
    channel.setPorts({0, service.localPort(), upload.localPort(), circle.localPort()});
    channel.setProgramVersion(3);
    QVERIFY(!channel.send(QStringLiteral("x"), ServiceChannel::Socket::Service, 1)); // not open
    QVERIFY(channel.open());
    QVERIFY(!channel.send(QStringLiteral("x"), ServiceChannel::Socket::Service, 1)); // no server address
    channel.setServerAddress(QStringLiteral("127.0.0.1"));

    QList<QByteArray> loginReplies, grants;
    channel.setHandler(ServiceChannel::Socket::Service, 1, [&](const QByteArray &p) { loginReplies << p; });
    channel.setHandler(ServiceChannel::Socket::Upload, 2, [&](const QByteArray &p) { grants << p; });

    QVERIFY(channel.send(QStringLiteral("10001-你好"), ServiceChannel::Socket::Service, 1));
    QTRY_VERIFY(service.hasPendingDatagrams());
    const QNetworkDatagram login = service.receiveDatagram();
    QCOMPARE(login.data(), frames::buildRequest(3, 1, QByteArray("10001-\xC4\xE3\xBA\xC3")));

    // Type 5 goes to the seller circle port; uploads leave from the upload socket.
    QVERIFY(channel.send(QStringLiteral("p"), ServiceChannel::Socket::Service, 5));
    QTRY_VERIFY(circle.hasPendingDatagrams());
    QCOMPARE(circle.receiveDatagram().data(), frames::buildRequest(3, 5, "p"));
    QVERIFY(channel.sendUploadLine(QStringLiteral("line"), 9, 2));
    QTRY_VERIFY(upload.hasPendingDatagrams());
    const QNetworkDatagram line = upload.receiveDatagram();
    QCOMPARE(line.data(), frames::buildUploadLine(3, 9, 2, "line"));
    QCOMPARE(line.senderPort(), int(channel.uploadLocalPort()));
    QVERIFY(channel.uploadLocalPort() != channel.ports().local);

    // Replies: a stranger's is dropped, a wrong length is dropped, unknown types are ignored, the rest
    // reach the handler of their socket and type.
    const QHostAddress client(QHostAddress::LocalHost);
    QSignalSpy received(&channel, &ServiceChannel::replyReceived);
    stranger.writeDatagram(reply(1, "3"), client, login.senderPort());
    service.writeDatagram(reply(1, "44", 1), client, login.senderPort());
    service.writeDatagram(reply(9, "?"), client, login.senderPort());
    service.writeDatagram(reply(1, "5"), client, login.senderPort());
    upload.writeDatagram(reply(2, "\x07"), client, channel.uploadLocalPort());
    // Two sockets receive independently, so each list is waited for on its own. Had "3" or "44"
    // been let through, it would have reached loginReplies ahead of "5" and the checks on size and
    // first entry would fail.
    QTRY_COMPARE(grants.size(), 1);
    QTRY_COMPARE(loginReplies.size(), 1);
    QCOMPARE(loginReplies.first(), QByteArray("5"));
    QCOMPARE(grants.first(), QByteArray("\x07"));
    QCOMPARE(received.size(), 3); // type 9 is accepted but has no handler
}

void TestChannel::resolveLoopback() {
    ServiceChannel channel;
    QString got = QStringLiteral("unset");
    channel.resolve(QStringLiteral("127.0.0.1"), [&](const QString &a) { got = a; });
    QTRY_COMPARE(got, QStringLiteral("127.0.0.1"));
    // Both lookups expect the same text, so without this reset the second wait would pass on the
    // first lookup's result.
    got = QStringLiteral("unset");
    channel.resolve(QStringLiteral("localhost"), [&](const QString &a) { got = a; });
    QTRY_COMPARE(got, QStringLiteral("127.0.0.1"));
    // Resolution alone does not set the server address; the caller decides.
    QVERIFY(channel.serverAddress().isEmpty());
}

QTEST_GUILESS_MAIN(TestChannel)
#include "tst_channel.moc"
