#pragma once
// Loopback ports for tests that start a service of their own.

#include <QAbstractSocket>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QUdpSocket>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Claims `port` for this test process until it exits: an flock on a file named after the port, which
// every test drawing ports honours. A port is only free between the asking and the child's bind, and
// two tests side by side can both find it free in that gap; the claim closes it. If the claim
// cannot be made at all (no writable temporary folder), the port is taken unclaimed.
inline bool claimPort(quint16 port) {
    static const QString dir = [] {
        const QString d = QDir::tempPath() + QStringLiteral("/quillmart-test-ports");
        QDir().mkpath(d);
        return d;
    }();
    const QByteArray path = QFile::encodeName(dir + QStringLiteral("/") + QString::number(port));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // Kept open on purpose: the claim lasts as long as the process.
    return true;
}

// A port nothing holds at the moment of asking, drawn at random from 10100-19999: below the system's
// ephemeral range, so a socket another test binds to port 0 meanwhile can never take it, and below the
// cluster bases. Tests that run side by side draw different ports almost always, where asking the
// system for port 0 twice in a row often hands the same just-released port to two of them.
inline quint16 freePort(QAbstractSocket::SocketType type) {
    for (int tries = 0; tries < 200; ++tries) {
        const auto port = static_cast<quint16>(10100 + QRandomGenerator::global()->bounded(9900));
        if (!claimPort(port))
            continue;
        if (type == QAbstractSocket::UdpSocket) {
            QUdpSocket s;
            if (s.bind(QHostAddress::LocalHost, port))
                return port;
        } else {
            QTcpServer s;
            if (s.listen(QHostAddress::LocalHost, port))
                return port;
        }
    }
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
// over UDP and TCP at the moment of asking, the base claimed as freePort claims its ports. 0 when no such
// base was found.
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
        if (free && claimPort(static_cast<quint16>(base)))
            return static_cast<quint16>(base);
    }
    return 0;
}
