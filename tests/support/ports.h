#pragma once
// Loopback ports for tests that start a service of their own.

#include <QAbstractSocket>
#include <QHostAddress>
#include <QTcpServer>
#include <QUdpSocket>

// Bound and released at once: good enough for ports nothing else on the machine asks for by number.
inline quint16 freePort(QAbstractSocket::SocketType type) {
    if (type == QAbstractSocket::UdpSocket) {
        QUdpSocket s;
        s.bind(QHostAddress::LocalHost, 0);
        return s.localPort();
    }
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}
