#pragma once
// Cloud sync without widgets: the rebuild of the lists from the snapshots and the change lines, the
// cloud check and its reply, the download queue, and the upload (SyncUpload). The main window binds
// its buttons, status line and bar to the signals.

#include "shell/syncupload.h"
#include "shop/session.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class ServiceChannel;
class QTimer;
class HttpClient;

// The main window's lists the sync reads and rebuilds.
struct SyncLists {
    QStringList *products = nullptr;
    QStringList *orders = nullptr;
    QStringList *suppliers = nullptr;
    QStringList *stock = nullptr;
    QStringList *pending = nullptr;
    QStringList *downloadQueue = nullptr;
};

class SyncController : public QObject {
    Q_OBJECT
public:
    SyncController(const QString &programFolder, Session *session, const SyncLists &lists,
                   QObject *parent = nullptr);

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
    bool downloading() const { return !m_lists.downloadQueue->isEmpty(); }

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
    void barChanged(int width, const QColor &colour);
    void uploadButtonEnabled(bool enabled);
    void updateButtonEnabled(bool enabled);
    void message(const QString &text);
    // The rebuild is about to empty and refill the lists.
    void aboutToRebuild();
    // The rebuild ended: the supplier list box is refilled and the supplier panel hidden.
    void rebuilt();
    // stock.data was replaced by a download and read into the stock list again.
    void stockReloaded();
    // The last download was saved and the lists rebuilt.
    void downloadsFinished();
    // Changes this workstation uploaded came back otherwise: the first few named, and all of them.
    void conflictsFound(const QString &summary, const QString &full);

private:
    void loadSnapshot(const QString &name);
    void fetchNext();
    void downloadFailed(bool diskFull = false);
    // A cloud check or upload start got no reply in time.
    void requestUnanswered();
    // A downloaded set is kept until the last one arrives; then all are written in one step.
    bool stageSet(const QString &name, const QString &stamp, const QByteArray &body);
    bool commitStaged();
    QString file(const QString &relative) const { return m_folder + relative; }

    QString m_folder;
    Session *m_session;
    SyncLists m_lists;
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
};
