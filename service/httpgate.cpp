#include "httpgate.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

struct HttpGate::Watch : QObject {
    using QObject::QObject;
    QTimer idle;
    // The head of the request being received, up to its blank line.
    QByteArray head;
    bool refused = false;
    bool counted = true;
};

namespace {

// The value of a header in a request head, lower case; empty when absent.
QByteArray header(const QByteArray &head, const QByteArray &name) {
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed().toLower();
    }
    return {};
}

bool announcesBody(const QByteArray &head) {
    const QByteArray length = header(head, "content-length");
    return !header(head, "transfer-encoding").isEmpty() || (!length.isEmpty() && length != "0");
}

} // namespace

HttpGate::HttpGate(int maxConnections, QObject *parent) : QTcpServer(parent), m_max(maxConnections) {
    // A burst of connections waits in the queue rather than being retried by clients seconds later.
    setListenBacklogSize(1024);
}

int HttpGate::raiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? 1 << 20 : int(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

int HttpGate::connectionCap(int fileLimit) {
    return std::clamp(fileLimit - 256, 16, 16384);
}

void HttpGate::incomingConnection(qintptr descriptor) {
    if (m_open >= m_max) {
        ::close(int(descriptor));
        ++m_refused;
        return;
    }
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(int(descriptor));
        delete socket;
        return;
    }
    ++m_open;
    auto *watch = new Watch(socket);
    watch->idle.setSingleShot(true);
    watch->idle.setInterval(m_idleMs);
    QPointer<QTcpSocket> guarded(socket);
    connect(&watch->idle, &QTimer::timeout, socket, [guarded] {
        if (guarded)
            guarded->abort();
    });
    auto release = [this, watch] {
        if (watch->counted) {
            watch->counted = false;
            --m_open;
        }
    };
    connect(socket, &QAbstractSocket::disconnected, this, release);
    connect(socket, &QObject::destroyed, this, release);
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    // Connected before the HTTP server's own handler, so every byte is looked at before it parses it.
    connect(socket, &QIODevice::readyRead, this, [this, socket, watch] { inspect(socket, watch); });
    connect(socket, &QIODevice::bytesWritten, &watch->idle, qOverload<>(&QTimer::start));
    watch->idle.start();
    addPendingConnection(socket);
}

void HttpGate::refuse(QTcpSocket *socket, Watch *watch, const char *status) {
    watch->refused = true;
    watch->head.clear();
    socket->readAll();
    socket->write(QByteArray("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
}

void HttpGate::inspect(QTcpSocket *socket, Watch *watch) {
    watch->idle.start();
    if (watch->refused) {
        socket->readAll();
        return;
    }
    // What the HTTP server has not read yet: it reads everything on each turn, so these are new bytes.
    QByteArray fresh = socket->peek(socket->bytesAvailable());
    while (!fresh.isEmpty()) {
        const qsizetype before = watch->head.size();
        watch->head += fresh;
        fresh.clear();
        qsizetype end = watch->head.indexOf("\r\n\r\n", std::max<qsizetype>(0, before - 3));
        qsizetype endLength = 4;
        if (end < 0) {
            end = watch->head.indexOf("\n\n", std::max<qsizetype>(0, before - 1));
            endLength = 2;
        }
        if (end < 0) {
            if (watch->head.size() > kHeadLimit)
                refuse(socket, watch, "431 Request Header Fields Too Large");
            return;
        }
        if (end > kHeadLimit) {
            refuse(socket, watch, "431 Request Header Fields Too Large");
            return;
        }
        if (announcesBody(watch->head.left(end))) {
            refuse(socket, watch, "413 Payload Too Large");
            return;
        }
        // A pipelined request may follow in the same bytes.
        fresh = watch->head.mid(end + endLength);
        watch->head.clear();
    }
}
