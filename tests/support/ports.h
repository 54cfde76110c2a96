#pragma once
// Loopback ports for tests that start a service of their own.

#include <QAbstractSocket>
#include <QHostAddress>
#include <QRandomGenerator>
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

// A base port for tools/cluster with `instances` instances: the balancer's ports (base..base+3),
// the database's socket number (base+9) and each instance's block (base+10k..base+10k+3), all free
// over UDP and TCP at the moment of asking. 0 when no such base was found.
inline quint16 freeClusterBase(int instances) {
    for (int tries = 0; tries < 50; ++tries) {
        const int base = 20000 + QRandomGenerator::global()->bounded(400) * 100;
        bool free = true;
        for (int block = 0; block <= instances && free; ++block) {
            for (int off = 0; off < 4 && free; ++off) {
                const auto port = static_cast<quint16>(base + 10 * block + off);
                QUdpSocket u;
                QTcpServer t;
                free = u.bind(QHostAddress::LocalHost, port) && t.listen(QHostAddress::LocalHost, port);
            }
        }
        if (free)
            return static_cast<quint16>(base);
    }
    return 0;
}
