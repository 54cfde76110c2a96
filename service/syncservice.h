#pragma once
// Cloud sync on the service side: the upload port (upload start, one acknowledged line at a time,
// resends tolerated, the lines of a finished upload applied in one transaction), the cloud check of
// the service port (type 4) and the snapshot downloads over HTTP.

#include "datagramendpoint.h"
#include "leftoutstore.h"
#include "syncstore.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QString>
#include <optional>

class QHttpServer;
class Store;
struct ServiceBudgets;

class SyncService {
public:
    // An upload nobody has sent a line for in this long gives its slot back.
    static constexpr qint64 kSlotIdleSeconds = 60;
    // A finished upload keeps its slot this long at most, to acknowledge its last line again when the
    // acknowledgement was lost; a new upload takes the slot earlier when no other is free.
    static constexpr qint64 kFinishedLingerSeconds = 10;
    // Unfinished uploads one session and one merchant may hold at a time.
    static constexpr int kUploadsPerSession = 2;
    static constexpr int kUploadsPerMerchant = 16;

    SyncService(Store &store, const QString &publicBase);

    bool prepare(QString *error) { return m_sets.ensureSchema(error) && m_leftOut.ensureSchema(error); }
    // Type 4 on the service port; types 2 and 3 on the upload port; the snapshot route.
    void install(DatagramEndpoint &service, DatagramEndpoint &upload, QHttpServer &http);

    std::optional<DatagramReply> check(const DatagramRequest &request);
    std::optional<DatagramReply> start(const DatagramRequest &request);
    std::optional<DatagramReply> line(const DatagramRequest &request);
    // Refused starts are counted there; a merchant with too many gets no answer from other addresses.
    void setBudgets(ServiceBudgets *budgets) { m_budgets = budgets; }
    // An upload line for a slot granted to its sender: it costs nothing before it is matched.
    bool holdsSlot(const DatagramRequest &request) const;
    // The body of <prefix><merchant>_<name>.txt, or nullopt for an unknown merchant or set, or a token
    // that is not a live login's of that merchant.
    std::optional<QByteArray> snapshot(const QString &token, const QString &fileName) const;
    // The body of <prefix><merchant>_<transfer token>.left: one line per change line of that upload the
    // service left out, "D" (the record was deleted) or "R" (the line was refused) and the line's code
    // and key. nullopt as for a snapshot, or for a token that is not 8 hexadecimal characters.
    std::optional<QByteArray> leftOut(const QString &token, const QString &fileName) const;

    // The address prefix of the check reply: the snapshots of the login that holds the download token.
    // The client takes a set's name from between the address's first "_" and the next ".", so the token
    // holds neither (it is hexadecimal).
    QString prefix(const QString &token) const { return m_base + QStringLiteral("/cloud/") + token + u'/'; }
    SyncStore &sets() { return m_sets; }
    // Uploads holding a slot and not finished yet.
    int activeUploads() const;

private:
    struct Upload {
        qint64 merchant = 0;
        QString merchantText;
        QString secret;
        QString token;
        int total = 0;
        // The remaining count the next new line carries.
        int expected = 0;
        QList<CloudChange> changes;
        QHostAddress peer;
        quint16 peerPort = 0;
        qint64 lastSeen = 0;
        bool applied = false;
        // Taken from the merchant at the start, so lines cost no database work.
        QByteArray dataKey;
        QStringList productSets;
    };

    void expireIdle();
    // A free slot, taking the oldest finished one when none is free; 0 when all are busy.
    quint8 freeSlot();
    // Refused when the session or the merchant holds its share of unfinished uploads already.
    bool withinShare(const Upload &u) const;
    bool finish(quint8 slot, Upload &u);
    void rejectLine(quint8 slot, const Upload &u, const QString &line);
    bool parseChange(const QString &line, const QByteArray &dataKey, CloudChange *out) const;
    static DatagramReply ack(int remaining);
    // Counts a refused start against each merchant it named; true when the merchant is locked.
    bool refusedStart(const DatagramRequest &request, const QList<qint64> &merchants);
    // A locked merchant's starts from addresses without its live login get no answer and no lookup.
    bool startsSilenced(const DatagramRequest &request, qint64 merchant) const;

    void recordLeftOut(const Upload &u, LeftOutStore::Reason reason, const QString &line);

    Store &m_store;
    SyncStore m_sets;
    LeftOutStore m_leftOut;
    QString m_base;
    QHash<quint8, Upload> m_uploads;
    quint8 m_nextSlot = 1;
    ServiceBudgets *m_budgets = nullptr;
};
