#pragma once
// Cloud sync without widgets: the rebuild of the lists from the snapshots and the change lines, the
// cloud check and its reply, the download queue, and the upload (SyncUpload). The main window binds
// its buttons, status line and bar to the signals.

#include "shell/syncconflicts.h"
#include "shell/syncupload.h"
#include "shop/searchindex.h"
#include "shop/session.h"
#include "storage/workspacefiles.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class ServiceChannel;
class QTimer;
class HttpClient;
class ShopModel;

class SyncController : public QObject {
    Q_OBJECT
public:
    // The shop model is the sync's state: it is read here and changed only through its operations.
    explicit SyncController(ShopModel *shop, QObject *parent = nullptr);

    // The real transport: the check and upload requests on the channel (with the reply handlers of
    // types 4, 2 and 3 installed), the downloads through the HTTP client.
    void attach(ServiceChannel *channel, HttpClient *http);
    // Test seams for the same.
    void setCheckSender(std::function<bool(const QString &)> send) { m_sendCheck = std::move(send); }
    void setFetcher(std::function<void(const QString &url)> fetch) { m_fetch = std::move(fetch); }
    // How long a cloud check or an upload start may wait for its reply (SyncUpload::kReplyTimeoutMs).
    void setReplyTimeout(int ms);

    SyncUpload *upload() const { return m_upload; }
    QString localVersions() const { return m_localVersions; }
    QString checkList() const { return m_checkList; }
    bool downloading() const { return !m_queue.isEmpty(); }
    // The addresses still to download, the current one first.
    const QStringList &downloadQueue() const { return m_queue; }

    void Button16Click();
    void Button9Click();
    // Service socket reply type 4.
    void checkReply(const QByteArray &payload);
    // The current download ended: ok only for a complete transfer with a success status.
    void requestDone(bool ok, const QByteArray &body);
    // Bytes received of the current download; total is -1 or 0 while unknown.
    void downloadProgress(qint64 received, qint64 total);

signals:
    void statusChanged(const QString &text);
    void progressChanged(const TaskProgress &progress);
    void uploadButtonEnabled(bool enabled);
    void updateButtonEnabled(bool enabled);
    void message(const QString &text);
    // The rebuild ended: the supplier list box is refilled and the supplier panel hidden.
    void rebuilt();
    // The last download was saved and the lists rebuilt.
    void downloadsFinished();
    // Changes this workstation uploaded came back otherwise: the first few named, and all of them.
    void conflictsFound(const QString &summary, const QString &full);

private:
    struct Rebuild {
        QStringList products, orders, suppliers;
        std::vector<std::vector<SearchIndex::Block>> index; // of each product set, as it loaded
        std::vector<SearchIndex::Block> productIndex();
    };
    void loadSnapshot(const QString &name, Rebuild &into);
    void fetchNext();
    void downloadFailed(bool diskFull = false);
    // Asks the service which lines of the oldest upload not asked about yet it left out.
    void askLeftOut();
    void leftOutAnswered(bool ok, const QByteArray &body);
    // Drops the records already told since the last upload, and remembers the rest as told.
    void tellOnce(QList<syncconflicts::Conflict> &conflicts);
    // A cloud check or upload start got no reply in time.
    void requestUnanswered();
    // A downloaded set is kept until the last one arrives; then all are written in one step.
    bool stageSet(const QString &name, const QString &stamp, const QByteArray &body);
    Workspace workspace() const { return Workspace(m_folder); }

    ShopModel *m_shop;
    QString m_folder;
    Session *m_session;
    QStringList m_queue;
    SyncUpload *m_upload;
    QString m_localVersions;
    QString m_checkList;
    std::function<bool(const QString &)> m_sendCheck;
    std::function<void(const QString &)> m_fetch;
    QTimer *m_checkWait;
    // Product records of the last rebuild dropped for an item number outside the item-number form.
    int m_refusedRecords = 0;
    QList<QPair<QString, QStringList>> m_staged; // snapshot file name, lines
    QStringList m_stagedStock;
    // The address prefix of the last cloud check reply (it carries the login's download token).
    QString m_prefix;
    // Transfer tokens of uploads of this run whose left-out lines were not asked for yet; the one
    // asked for now.
    QStringList m_unasked;
    QString m_asking;
    // Records told as lost since the last upload: the service's answer and the next download may
    // both find the same one.
    QSet<QPair<int, QString>> m_told;
};
