#pragma once
// The service's HTTP side: each shop's cfg.cfg (behind the token of a recent login) and the banner.

#include "store.h"

#include <QHostAddress>
#include <QObject>
#include <memory>

class HttpGate;
class QHttpServer;

class HttpFront {
public:
    explicit HttpFront(Store &store);
    ~HttpFront();

    // Returns the port listened on, 0 on failure. At most maxConnections are kept open at once.
    quint16 listen(const QHostAddress &address, quint16 port, int maxConnections);
    HttpGate *gate() const { return m_gate; }
    // For the parts of the service that add their own routes before listen.
    QHttpServer &server() { return *m_server; }

private:
    Store &m_store;
    std::unique_ptr<QHttpServer> m_server;
    HttpGate *m_gate = nullptr;
};
