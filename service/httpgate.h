#pragma once
// The listening side of the service's HTTP: no route takes a body, so a request announcing one gets
// 413 and is never read; request heads are capped; connections idle for a few seconds are closed; and
// no more connections are kept open than the file limit leaves room for (the rest are closed at once),
// so the process never runs out of descriptors and the datagram ports stay answering.

#include <QTcpServer>

class QTcpSocket;

class HttpGate : public QTcpServer {
    Q_OBJECT
public:
    static constexpr int kIdleMs = 5000;
    static constexpr qsizetype kHeadLimit = 8192;

    explicit HttpGate(int maxConnections, QObject *parent = nullptr);

    int openConnections() const { return m_open; }
    qint64 refusedConnections() const { return m_refused; }
    void setIdleMs(int ms) { m_idleMs = ms; }

    // Raises the soft file limit as far as the hard one allows; returns the limit in force.
    static int raiseFileLimit();
    // Connections the service may hold under a file limit: the rest is kept for the database, the
    // datagram sockets and the files served.
    static int connectionCap(int fileLimit);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Watch;
    void inspect(QTcpSocket *socket, Watch *watch);
    static void refuse(QTcpSocket *socket, Watch *watch, const char *status);

    int m_max;
    int m_open = 0;
    qint64 m_refused = 0;
    int m_idleMs = kIdleMs;
};
