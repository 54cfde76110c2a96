#pragma once
// The seller circle: ad rows on their own port (type 5), statistics (6), clicks (7), publishing (8) and
// reports (9) on the service port, and the pictures of ads the administrator loaded, over HTTP.

#include "adstore.h"
#include "datagramendpoint.h"
#include "store.h"

#include <QHash>
#include <QString>
#include <optional>

class QHttpServer;

class AdService {
public:
    AdService(Store &store, const QString &publicBase);

    bool prepare(QString *error) { return m_ads.ensureSchema(error); }
    void install(DatagramEndpoint &service, DatagramEndpoint &circle, QHttpServer &http);

    std::optional<DatagramReply> row(const DatagramRequest &request);
    std::optional<DatagramReply> statistics(const DatagramRequest &request);
    std::optional<DatagramReply> click(const DatagramRequest &request);
    std::optional<DatagramReply> publish(const DatagramRequest &request);
    std::optional<DatagramReply> report(const DatagramRequest &request);

    // Pictures stored with the database are named by a path below the service's own address.
    static QString pictureBlobName(const QString &fileName) { return QStringLiteral("circle/") + fileName; }
    // The 32-character text that seals a report, shared with the desktop program.
    static QString reportKey();

    AdStore &ads() { return m_ads; }

private:
    // The merchant of the newest live login from this socket, 0 when there is none.
    qint64 sessionMerchant(const DatagramRequest &request) const;

    Store &m_store;
    AdStore m_ads;
    QString m_base;
    // Where each workstation's last full list ended, per category, so the next list goes on from there.
    QHash<QString, qint64> m_cursor;
};
