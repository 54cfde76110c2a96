#pragma once
// One UDP port of the service: validates every frame, dispatches by request type and sends the
// handler's reply back to the sender. Anything malformed is dropped without a reply.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <functional>
#include <optional>

class QUdpSocket;

struct DatagramRequest {
    int version = 0;
    int type = 0;
    QByteArray payload;
    QHostAddress from;
    quint16 fromPort = 0;
};

struct DatagramReply {
    int type = 0;
    QByteArray payload;
};

class DatagramEndpoint : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<std::optional<DatagramReply>(const DatagramRequest &)>;

    explicit DatagramEndpoint(QObject *parent = nullptr);

    bool bind(const QHostAddress &address, quint16 port, QString *error);
    quint16 localPort() const;
    void setHandler(int type, Handler handler);
    // Loss tests: drops this share (0..1) of the datagrams received and of the replies sent.
    void setDropShare(double share) { m_dropShare = share; }

    // Length field equal to the datagram size and room for the header; nullopt otherwise.
    static std::optional<DatagramRequest> parseRequest(const QByteArray &datagram);
    // Length, type, payload; empty when the client's reply buffer could not hold it.
    static QByteArray buildReply(const DatagramReply &reply);

signals:
    // For monitoring and tests: a request passed the frame check and was given to its handler.
    void requestHandled(int type, bool replied);

private:
    void readPending();

    QUdpSocket *m_socket = nullptr;
    QHash<int, Handler> m_handlers;
    double m_dropShare = 0;
};
