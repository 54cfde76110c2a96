#pragma once
// The updater's own datagram socket: the update check request (type 5, no payload) and its reply
// (type 3), accepted only from the server address with a length field equal to the bytes received.

#include "platform/workspace.h"

#include <QHostAddress>
#include <QObject>

class QUdpSocket;

namespace updater {

class UpdateCheck : public QObject {
    Q_OBJECT
public:
    static constexpr int kReplyBuffer = 512;

    explicit UpdateCheck(const platform::HostSettings &hosts, QObject *parent = nullptr);
    // Binds the updater's local port.
    bool open();
    // Resolves the update host (once) and sends the request; false when the host cannot be resolved.
    bool send(int version);
    // The accepted reply payload, or nullopt, for a datagram from sender.
    static std::optional<QByteArray> acceptReply(const QByteArray &datagram);

signals:
    void reply(const QString &payload);

private:
    void readPending();

    platform::HostSettings m_hosts;
    QUdpSocket *m_socket;
    QHostAddress m_server;
};

} // namespace updater
