#pragma once
// The datagram channel to the service: the service socket on a fixed local port, the upload socket on
// a port the system picks, request and reply frames, the acceptance check and dispatch by reply type.

#include "storage/settings.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QUdpSocket;
class QHostAddress;

struct ChannelPorts {
    quint16 local = settings::kClientServicePort;
    quint16 service = settings::kServicePort;
    quint16 upload = settings::kUploadPort;
    quint16 circle = settings::kCirclePort;
};

namespace frames {

struct Reply {
    int type = 0;
    QByteArray payload;
};

// Length (2, little-endian), version, type, payload. Empty when the frame would not fit the length
// field and one datagram.
QByteArray buildRequest(int version, int type, const QByteArray &payload);
// The upload line frame: length, version, 3, slot, remaining count (2), payload.
QByteArray buildUploadLine(int version, quint8 slot, quint16 remaining, const QByteArray &payload);
// The acceptance check: more than 2 bytes, length field equal to the bytes received, no larger than the
// reply buffer, and sent from the server address.
std::optional<Reply> acceptReply(const QByteArray &datagram, const QString &sender,
                                 const QString &serverAddress);
// "%d.%d.%d.%d" of an IPv4 address (IPv4-mapped IPv6 included); empty for anything else.
QString dottedIPv4(const QHostAddress &address);

} // namespace frames

class ServiceChannel : public QObject {
    Q_OBJECT
public:
    enum class Socket { Service, Upload };
    using Handler = std::function<void(const QByteArray &payload)>;

    explicit ServiceChannel(QObject *parent = nullptr);
    ~ServiceChannel() override;

    void setPorts(const ChannelPorts &ports) { m_ports = ports; }
    const ChannelPorts &ports() const { return m_ports; }
    // Byte 2 of every request: the low 8 bits of the program version number.
    void setProgramVersion(int version) { m_version = version & 0xFF; }

    // Binds the service socket to all local IPv4 addresses and opens the upload socket.
    bool open(QString *error = nullptr);
    void close();
    bool isOpen() const { return m_service != nullptr; }
    quint16 uploadLocalPort() const;

    QString serverAddress() const { return m_server; }
    void setServerAddress(const QString &address) { m_server = address; }
    // Resolves host to its first IPv4 address as dotted text; done gets an empty text on failure.
    void resolve(const QString &host, std::function<void(const QString &address)> done);

    // Sends text (converted to ANSI) as a request of the type; type 5 on the service socket goes to the
    // seller circle port. False when nothing was sent (channel closed, no server address, too large).
    bool send(const QString &text, Socket socket, int type);
    bool sendUploadLine(const QString &text, quint8 slot, quint16 remaining);

    // Accepted replies of a type are handed to its handler; types without one are ignored.
    void setHandler(Socket socket, int type, Handler handler);

signals:
    void replyReceived(ServiceChannel::Socket socket, int type, const QByteArray &payload);

private:
    void readPending(Socket socket);
    bool sendFrame(const QByteArray &frame, Socket socket, quint16 port);

    ChannelPorts m_ports;
    int m_version = 0;
    QString m_server;
    QUdpSocket *m_service = nullptr;
    QUdpSocket *m_upload = nullptr;
    QHash<int, Handler> m_serviceHandlers;
    QHash<int, Handler> m_uploadHandlers;
};
