/*
 * Exchanges small framed UDP datagrams with one server over two sockets. Outgoing text is
 * converted to ANSI, wrapped in a header by the frame builders and sent by sendFrame() to the port
 * chosen for it. Incoming datagrams are drained by readPending(), checked by acceptReply(), then
 * announced by signal and passed to the handler for their type. Ports must be set before open()
 * for the local one to count, and until a server address is set nothing is sent or accepted.
 */
#include "shell/channel.h"

#include "storage/ansi.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>
#include <QtEndian>

namespace frames {

namespace {

QByteArray withLength(QByteArray frame) {
    // Frames over the 1025-byte request buffer still go out whole as long as the length field and one
    // datagram can carry them: refusing or splitting would leave an upload line that can never be sent.
    if (frame.size() > settings::kMaxFrameSize)
        return {};
    // The length counts the whole frame, its own two bytes included: a 3-byte payload after a
    // 4-byte header stores 7 as 07 00. kMaxFrameSize must fit in 16 bits, or the cast would cut
    // the size.
    qToLittleEndian<quint16>(static_cast<quint16>(frame.size()), frame.data());
    return frame;
}

} // namespace

QByteArray buildRequest(int version, int type, const QByteArray &payload) {
    QByteArray frame(4, '\0');
    frame[2] = static_cast<char>(version & 0xFF);
    frame[3] = static_cast<char>(type & 0xFF);
    frame.append(payload);
    return withLength(frame);
}

QByteArray buildUploadLine(int version, quint8 slot, quint16 remaining, const QByteArray &payload) {
    QByteArray frame(7, '\0');
    frame[2] = static_cast<char>(version & 0xFF);
    frame[3] = 3;
    frame[4] = static_cast<char>(slot);
    // Written at bytes 5 and 6, low byte first: 300 becomes 2C 01. The payload therefore starts at
    // byte 7, not at byte 4 as in other requests.
    qToLittleEndian<quint16>(remaining, frame.data() + 5);
    frame.append(payload);
    return withLength(frame);
}

std::optional<Reply> acceptReply(const QByteArray &datagram, const QString &sender,
                                 const QString &serverAddress) {
    // Must come first: it guarantees the two length bytes and the type byte that are read below.
    if (datagram.size() <= 2 || datagram.size() > settings::kReplyBufferSize)
        return std::nullopt;
    if (qFromLittleEndian<quint16>(datagram.constData()) != datagram.size())
        return std::nullopt;
    // Compared as text, so the server address must be written just as dottedIPv4() writes it. An
    // empty address accepts nothing.
    if (serverAddress.isEmpty() || sender != serverAddress)
        return std::nullopt;
    // Replies carry no version byte: the type is at byte 2 and the payload starts at byte 3, so a
    // datagram of exactly 3 bytes is a valid reply with an empty payload.
    return Reply{static_cast<quint8>(datagram[2]), datagram.mid(3)};
}

QString dottedIPv4(const QHostAddress &address) {
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    if (!ok)
        return {};
    return QStringLiteral("%1.%2.%3.%4")
        .arg(v4 >> 24)
        .arg((v4 >> 16) & 0xFF)
        .arg((v4 >> 8) & 0xFF)
        .arg(v4 & 0xFF);
}

} // namespace frames

ServiceChannel::ServiceChannel(QObject *parent) : QObject(parent) {}

ServiceChannel::~ServiceChannel() {
    close();
}

bool ServiceChannel::open(QString *error) {
    // Frees the fixed local port first; otherwise reopening would collide with the channel's own
    // socket.
    close();
    // Datagrams go straight to the service: asking the system's proxy settings would load the proxy
    // machinery at every start for nothing (a proxy cannot carry these datagrams).
    auto *service = new QUdpSocket(this);
    service->setProxy(QNetworkProxy::NoProxy);
    if (!service->bind(QHostAddress::AnyIPv4, m_ports.local)) {
        if (error)
            *error = service->errorString();
        delete service;
        return false;
    }
    // Bound now rather than at the first send so replies can be read at once; the system still picks
    // the port.
    auto *upload = new QUdpSocket(this);
    upload->setProxy(QNetworkProxy::NoProxy);
    if (!upload->bind(QHostAddress::AnyIPv4, 0)) {
        if (error)
            *error = upload->errorString();
        delete upload;
        delete service;
        return false;
    }
    // Stored only after both binds succeed, so a failed open() leaves the channel closed with
    // neither socket kept.
    m_service = service;
    m_upload = upload;
    connect(m_service, &QUdpSocket::readyRead, this, [this] { readPending(Socket::Service); });
    connect(m_upload, &QUdpSocket::readyRead, this, [this] { readPending(Socket::Upload); });
    return true;
}

void ServiceChannel::close() {
    delete m_service;
    delete m_upload;
    // Null pointers are what isOpen(), sendFrame() and the loop in readPending() test to see that
    // the channel is closed.
    m_service = nullptr;
    m_upload = nullptr;
}

quint16 ServiceChannel::uploadLocalPort() const {
    return m_upload ? m_upload->localPort() : 0;
}

void ServiceChannel::resolve(const QString &host, std::function<void(const QString &)> done) {
    // The lookup is asynchronous, and passing this as its context keeps the callback from running
    // after the channel is destroyed. Otherwise done is called once, on success or failure.
    QHostInfo::lookupHost(host, this, [done = std::move(done)](const QHostInfo &info) {
        if (info.error() == QHostInfo::NoError) {
            for (const QHostAddress &a : info.addresses()) {
                const QString dotted = frames::dottedIPv4(a);
                // The protocol test also drops IPv4-mapped IPv6 addresses, which dottedIPv4()
                // alone would let through.
                if (!dotted.isEmpty() && a.protocol() == QAbstractSocket::IPv4Protocol) {
                    done(dotted);
                    return;
                }
            }
        }
        done(QString());
    });
}

bool ServiceChannel::send(const QString &text, Socket socket, int type) {
    // The socket is tested before the type, so type 5 on the upload socket still goes to the
    // upload port.
    const quint16 port = socket == Socket::Upload ? m_ports.upload
                         : type == 5              ? m_ports.circle
                                                  : m_ports.service;
    return sendFrame(frames::buildRequest(m_version, type, ansi::fromUnicode(text)), socket, port);
}

bool ServiceChannel::sendUploadLine(const QString &text, quint8 slot, quint16 remaining) {
    return sendFrame(frames::buildUploadLine(m_version, slot, remaining, ansi::fromUnicode(text)),
                     Socket::Upload, m_ports.upload);
}

bool ServiceChannel::sendFrame(const QByteArray &frame, Socket socket, quint16 port) {
    QUdpSocket *s = socket == Socket::Upload ? m_upload : m_service;
    if (!s || frame.isEmpty() || m_server.isEmpty())
        return false;
    // Parses a numeric address only; a host name gives a null address and nothing is sent, so
    // names must go through resolve() first.
    const QHostAddress to(m_server);
    if (to.isNull())
        return false;
    // True means the system took the whole datagram, not that it arrived; UDP gives no such
    // notice.
    return s->writeDatagram(frame, to, port) == frame.size();
}

// Each socket has its own table, so one type number can mean different things on the two. Setting
// a type again replaces its handler.
void ServiceChannel::setHandler(Socket socket, int type, Handler handler) {
    (socket == Socket::Upload ? m_uploadHandlers : m_serviceHandlers).insert(type, std::move(handler));
}

void ServiceChannel::readPending(Socket socket) {
    QUdpSocket *s = socket == Socket::Upload ? m_upload : m_service;
    // Empties the queue in one go, since one readyRead may stand for several datagrams. A rejected
    // datagram is dropped and the loop goes on with the next.
    while (s && s->hasPendingDatagrams()) {
        const QNetworkDatagram d = s->receiveDatagram();
        const auto reply = frames::acceptReply(d.data(), frames::dottedIPv4(d.senderAddress()), m_server);
        if (!reply)
            continue;
        // Listeners to the signal run before the type's handler when directly connected, and also
        // hear of types that have no handler.
        emit replyReceived(socket, reply->type, reply->payload);
        const auto &handlers = socket == Socket::Upload ? m_uploadHandlers : m_serviceHandlers;
        const auto it = handlers.constFind(reply->type);
        if (it != handlers.constEnd() && *it)
            (*it)(reply->payload);
        // A handler may have closed the channel.
        s = socket == Socket::Upload ? m_upload : m_service;
    }
}
