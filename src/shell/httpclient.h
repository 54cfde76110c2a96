#pragma once
// GET into memory with the headers and redirect rule the service expects, one request at a time.
// Used for cfg.cfg and the shop's data sets.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    // Starts a download; a request still running is abandoned first.
    void get(const QString &url);
    void abort();
    bool busy() const { return !m_reply.isNull(); }

signals:
    // total is -1 while the length is unknown.
    void progress(qint64 received, qint64 total);
    // ok only for a complete transfer that ended in a 2xx status.
    void finished(bool ok, const QByteArray &body, const QString &error);

private:
    QNetworkAccessManager *m_manager;
    QPointer<QNetworkReply> m_reply;
};
