/*
 * Receives datagrams on one UDP socket and takes each through the same path: frame check, handler
 * lookup, admission, handler, reply. Admission combines a token bucket per source address with a
 * budget that can be shared between endpoints. Handlers run inside readPending(), so a slow one
 * holds up the rest of the event loop. Limits and handlers belong in place before traffic is
 * served, as a type without a handler is dropped.
 */
#include "datagramendpoint.h"

#include "budgets.h"
#include "store.h"

#include "storage/settings.h"

#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QUdpSocket>
#include <QtEndian>

#include <algorithm>

DatagramEndpoint::DatagramEndpoint(QObject *parent) : QObject(parent), m_socket(new QUdpSocket(this)) {
    m_clock.start();
    connect(m_socket, &QUdpSocket::readyRead, this, &DatagramEndpoint::readPending);
}

// The buffer size is set after binding because the native socket exists only from then on.
bool DatagramEndpoint::bind(const QHostAddress &address, quint16 port, QString *error) {
    if (m_socket->bind(address, port)) {
        // Room for a burst: what does not fit is dropped by the system before any budget can sort it.
        m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 << 20);
        return true;
    }
    if (error)
        *error =
            QStringLiteral("UDP %1:%2: %3").arg(address.toString()).arg(port).arg(m_socket->errorString());
    return false;
}

quint16 DatagramEndpoint::localPort() const {
    return m_socket->localPort();
}

void DatagramEndpoint::setSourceLimit(int perSecond, const QList<int> &exemptTypes) {
    m_perSecond = perSecond;
    m_exempt = exemptTypes;
    // Old token counts belong to the previous rate; each source starts again with a full burst.
    m_buckets.clear();
}

bool DatagramEndpoint::admit(const QHostAddress &source) {
    if (m_perSecond <= 0)
        return true;
    const qint64 now = m_clock.elapsed();
    // At 20 requests a second the burst is 40, and an entry may go after 2000 ms of quiet.
    const double burst = 2.0 * m_perSecond;
    // Sources that have been quiet long enough are full again and need no entry; this bounds the table.
    if (m_buckets.size() > 4096)
        m_buckets.removeIf(
            [&](const auto &it) { return (now - it.value().at) * m_perSecond >= burst * 1000; });
    // The key leaves out the port, so all sockets of one address share a bucket.
    const QByteArray key = source.toString().toLatin1();
    auto it = m_buckets.find(key);
    if (it == m_buckets.end())
        it = m_buckets.insert(key, {burst, now});
    it->tokens = std::min(burst, it->tokens + double(now - it->at) * m_perSecond / 1000.0);
    it->at = now;
    if (it->tokens < 1)
        return false;
    it->tokens -= 1;
    return true;
}

// The order matters: exempt requests use up nothing, and one refused by its source's own bucket
// takes no token from the shared budget.
bool DatagramEndpoint::admitRequest(const DatagramRequest &request) {
    if (m_exemptIf && m_exemptIf(request))
        return true;
    if (m_exempt.contains(request.type))
        return true;
    if (!admit(request.from))
        return false;
    // Sources with a live login go ahead of a flood from everywhere else.
    return !m_budgets || m_budgets->live.holdsAny(request.from, Store::now()) ||
           m_budgets->costly.take(ServiceBudgets::nowMs());
}

void DatagramEndpoint::setHandler(int type, Handler handler) {
    m_handlers.insert(type, std::move(handler));
}

std::optional<DatagramRequest> DatagramEndpoint::parseRequest(const QByteArray &datagram) {
    // The size test comes first so that the two length bytes and the header can be read. The
    // length counts the header too: a 2-byte payload makes a frame of 6.
    if (datagram.size() < 4 || datagram.size() > settings::kMaxFrameSize)
        return std::nullopt;
    if (qFromLittleEndian<quint16>(datagram.constData()) != datagram.size())
        return std::nullopt;
    DatagramRequest r;
    r.version = static_cast<quint8>(datagram[2]);
    r.type = static_cast<quint8>(datagram[3]);
    r.payload = datagram.mid(4);
    return r;
}

QByteArray DatagramEndpoint::buildReply(const DatagramReply &reply) {
    // A reply header has 3 bytes, without the version byte of a request, so 5 bytes of payload
    // give a length of 8.
    const qsizetype size = 3 + reply.payload.size();
    if (size > settings::kReplyBufferSize)
        return {};
    QByteArray frame(3, '\0');
    qToLittleEndian<quint16>(static_cast<quint16>(size), frame.data());
    frame[2] = static_cast<char>(reply.type & 0xFF);
    return frame + reply.payload;
}

void DatagramEndpoint::readPending() {
    // A bounded share per turn: the other ports (and HTTP) get theirs while a flood keeps this one full.
    // The socket reports again for what is left.
    for (int turn = 0; turn < 256 && m_socket->hasPendingDatagrams(); ++turn) {
        const QNetworkDatagram d = m_socket->receiveDatagram();
        if (m_dropShare > 0 && QRandomGenerator::global()->generateDouble() < m_dropShare)
            continue;
        auto request = parseRequest(d.data());
        if (!request)
            continue;
        // Types without a handler are dropped before admission and so cost their source no token.
        const auto it = m_handlers.constFind(request->type);
        if (it == m_handlers.constEnd())
            continue;
        // Must be set before admitRequest(), which goes by the sender's address; parseRequest()
        // leaves both fields empty.
        request->from = d.senderAddress();
        request->fromPort = static_cast<quint16>(d.senderPort());
        if (!admitRequest(*request)) {
            ++m_limited;
            continue;
        }
        const auto reply = (*it)(*request);
        QByteArray frame;
        if (reply)
            frame = buildReply(*reply);
        // The handler has already run here, so a simulated lost reply leaves its effects in place,
        // as a real loss would.
        if (m_dropShare > 0 && QRandomGenerator::global()->generateDouble() < m_dropShare)
            frame.clear();
        // An empty frame means no reply, one too large for the client, or a simulated loss; the
        // signal reports all three as not replied.
        if (!frame.isEmpty())
            m_socket->writeDatagram(frame, request->from, request->fromPort);
        emit requestHandled(request->type, !frame.isEmpty());
    }
}
