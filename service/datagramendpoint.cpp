#include "datagramendpoint.h"

#include "storage/settings.h"

#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QUdpSocket>
#include <QtEndian>

DatagramEndpoint::DatagramEndpoint(QObject *parent) : QObject(parent), m_socket(new QUdpSocket(this)) {
    connect(m_socket, &QUdpSocket::readyRead, this, &DatagramEndpoint::readPending);
}

bool DatagramEndpoint::bind(const QHostAddress &address, quint16 port, QString *error) {
    if (m_socket->bind(address, port))
        return true;
    if (error)
        *error =
            QStringLiteral("UDP %1:%2: %3").arg(address.toString()).arg(port).arg(m_socket->errorString());
    return false;
}

quint16 DatagramEndpoint::localPort() const {
    return m_socket->localPort();
}

void DatagramEndpoint::setHandler(int type, Handler handler) {
    m_handlers.insert(type, std::move(handler));
}

std::optional<DatagramRequest> DatagramEndpoint::parseRequest(const QByteArray &datagram) {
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
    const qsizetype size = 3 + reply.payload.size();
    if (size > settings::kReplyBufferSize)
        return {};
    QByteArray frame(3, '\0');
    qToLittleEndian<quint16>(static_cast<quint16>(size), frame.data());
    frame[2] = static_cast<char>(reply.type & 0xFF);
    return frame + reply.payload;
}

void DatagramEndpoint::readPending() {
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket->receiveDatagram();
        if (m_dropShare > 0 && QRandomGenerator::global()->generateDouble() < m_dropShare)
            continue;
        auto request = parseRequest(d.data());
        if (!request)
            continue;
        const auto it = m_handlers.constFind(request->type);
        if (it == m_handlers.constEnd())
            continue;
        request->from = d.senderAddress();
        request->fromPort = static_cast<quint16>(d.senderPort());
        const auto reply = (*it)(*request);
        QByteArray frame;
        if (reply)
            frame = buildReply(*reply);
        if (m_dropShare > 0 && QRandomGenerator::global()->generateDouble() < m_dropShare)
            frame.clear();
        if (!frame.isEmpty())
            m_socket->writeDatagram(frame, request->from, request->fromPort);
        emit requestHandled(request->type, !frame.isEmpty());
    }
}
