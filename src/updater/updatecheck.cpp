/*
 * Sends a four-byte UDP request and turns each valid answer into a text signal. open() binds the
 * port the answers arrive on, send() looks up the server and remembers its address, and
 * readPending() compares senders with that address, so no answer is accepted until a lookup has
 * succeeded.
 */
#include "updater/updatecheck.h"

#include "storage/ansi.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtEndian>

namespace updater {

UpdateCheck::UpdateCheck(const platform::HostSettings &hosts, QObject *parent)
    : QObject(parent), m_hosts(hosts), m_socket(new QUdpSocket(this)) {
    connect(m_socket, &QUdpSocket::readyRead, this, &UpdateCheck::readPending);
}

bool UpdateCheck::open() {
    return m_socket->bind(QHostAddress::AnyIPv4, m_hosts.updaterPort);
}

bool UpdateCheck::send(int version) {
    // A failed lookup leaves the address null, so the next call tries again. fromName() blocks the
    // calling thread meanwhile.
    if (m_server.isNull()) {
        const QHostInfo info = QHostInfo::fromName(m_hosts.updateHost);
        for (const QHostAddress &a : info.addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                m_server = a;
                break;
            }
        }
        if (m_server.isNull())
            return false;
    }
    QByteArray frame(4, '\0');
    qToLittleEndian<quint16>(4, frame.data());
    // Just the low byte of the version travels: 300 goes out as 44.
    frame[2] = char(version & 0xFF);
    frame[3] = 5;
    return m_socket->writeDatagram(frame, m_server, m_hosts.servicePort) == frame.size();
}

std::optional<QByteArray> UpdateCheck::acceptReply(const QByteArray &datagram) {
    if (datagram.size() < 3 || datagram.size() > kReplyBuffer)
        return std::nullopt;
    // The length counts the three header bytes too: the payload "No" needs a length of 5.
    if (qFromLittleEndian<quint16>(datagram.constData()) != datagram.size() || datagram[2] != 3)
        return std::nullopt;
    return datagram.mid(3);
}

void UpdateCheck::readPending() {
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_socket->receiveDatagram();
        if (m_server.isNull() || QHostAddress(d.senderAddress().toIPv4Address()) != m_server)
            continue;
        if (const auto payload = acceptReply(d.data()))
            emit reply(ansi::toUnicode(*payload));
    }
}

} // namespace updater
