#pragma once
// One UDP port of the service: validates every frame, holds each source address to its share of
// requests, dispatches by request type and sends the handler's reply back to the sender. A frame that
// fails the check, or of a type nobody handles, is dropped without a reply; what a handler makes of a
// malformed payload is the handler's to say.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <functional>
#include <optional>

class QUdpSocket;
struct ServiceBudgets;

struct DatagramRequest {
    int version = 0;
    int type = 0;
    QByteArray payload;
    QHostAddress from;
    quint16 fromPort = 0;

    // "address:port" of the sender, as sessions record it.
    QString source() const { return from.toString() + u':' + QString::number(fromPort); }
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
    // At most perSecond requests a second from one source address, in bursts of up to twice that;
    // exempt types are not counted (upload lines cost nothing before their upload was granted).
    // 0 lifts the limit. Requests over it are dropped unanswered before their handler runs.
    void setSourceLimit(int perSecond, const QList<int> &exemptTypes = {});
    // Requests the predicate accepts skip every limit (an upload line for a slot its sender holds).
    void setExemption(std::function<bool(const DatagramRequest &)> exempt) { m_exemptIf = std::move(exempt); }
    // Every other request from a source without a live login also takes from the shared budget of
    // requests that cost queries or decryption; over it, it is dropped unanswered.
    void setBudgets(ServiceBudgets *budgets) { m_budgets = budgets; }
    qint64 limitedRequests() const { return m_limited; }

    // Length field equal to the datagram size and room for the header; nullopt otherwise.
    static std::optional<DatagramRequest> parseRequest(const QByteArray &datagram);
    // Length, type, payload; empty when the client's reply buffer could not hold it.
    static QByteArray buildReply(const DatagramReply &reply);

signals:
    // For monitoring and tests: a request passed the frame check and was given to its handler.
    void requestHandled(int type, bool replied);

private:
    void readPending();
    bool admit(const QHostAddress &source);
    bool admitRequest(const DatagramRequest &request);

    struct Bucket {
        double tokens = 0;
        qint64 at = 0;
    };

    QUdpSocket *m_socket = nullptr;
    QHash<int, Handler> m_handlers;
    double m_dropShare = 0;
    int m_perSecond = 0;
    QList<int> m_exempt;
    std::function<bool(const DatagramRequest &)> m_exemptIf;
    ServiceBudgets *m_budgets = nullptr;
    QHash<QByteArray, Bucket> m_buckets;
    QElapsedTimer m_clock;
    qint64 m_limited = 0;
};
