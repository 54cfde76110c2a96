#pragma once
// The service's HTTP side: each shop's cfg.cfg (behind the token of a recent login) and the banner.

#include "store.h"

#include <QHostAddress>
#include <QObject>
#include <memory>

class QHttpServer;

class HttpFront {
public:
    explicit HttpFront(Store &store);
    ~HttpFront();

    // Returns the port listened on, 0 on failure.
    quint16 listen(const QHostAddress &address, quint16 port);
    // For the parts of the service that add their own routes before listen.
    QHttpServer &server() { return *m_server; }

private:
    Store &m_store;
    std::unique_ptr<QHttpServer> m_server;
};
