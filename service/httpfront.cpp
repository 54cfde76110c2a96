/*
 * Answers two HTTP routes from the store, a shop's configuration file and the banner image. The
 * constructor registers them; listen then puts an HttpGate in front of the server, so connections
 * pass its limits first.
 */
#include "httpfront.h"

#include "httpgate.h"
#include "loginservice.h"

#include <QHttpServer>
#include <QHttpServerResponse>

HttpFront::HttpFront(Store &store) : m_store(store), m_server(std::make_unique<QHttpServer>()) {
    using Status = QHttpServerResponse::StatusCode;
    m_server->route(
        QStringLiteral("/cfg/<arg>/<arg>/cfg.cfg"), [this](const QString &merchant, const QString &token) {
            bool ok = false;
            const qint64 number = merchant.toLongLong(&ok);
            // A malformed number, an expired token and an unknown merchant get the same 404, so
            // the answer does not tell which check failed.
            if (!ok || !m_store.sessionTokenValid(number, token, LoginService::kConfigTokenLifetime))
                return QHttpServerResponse(Status::NotFound);
            const auto m = m_store.merchant(number);
            if (!m)
                return QHttpServerResponse(Status::NotFound);
            return QHttpServerResponse(QByteArrayLiteral("text/plain; charset=GBK"),
                                       LoginService::configFile(*m, m_store.categories(number)));
        });
    m_server->route(QStringLiteral("/banner.png"), [this] {
        const QByteArray image = m_store.blob(QStringLiteral("banner"));
        if (image.isEmpty())
            return QHttpServerResponse(Status::NotFound);
        return QHttpServerResponse(QByteArrayLiteral("image/png"), image);
    });
}

HttpFront::~HttpFront() = default;

quint16 HttpFront::listen(const QHostAddress &address, quint16 port, int maxConnections) {
    m_gate = new HttpGate(maxConnections, m_server.get());
    if (!m_gate->listen(address, port))
        return 0;
    // QHttpServer binds only to a server already listening, so this must follow the gate's listen.
    m_server->bind(m_gate);
    return m_gate->serverPort();
}
