#pragma once
// HTTP downloads into files, bypassing every cache. A file is replaced only by a complete, successful
// download: the body goes to a temporary file that is renamed over the target at the end.

#include "platform/platform.h"

#include <QObject>

class QNetworkAccessManager;
class QNetworkReply;

namespace platform {

class HttpDownloader : public QObject, public Downloader {
    Q_OBJECT
public:
    // transferTimeoutMs: a transfer that stalls this long fails instead of hanging.
    explicit HttpDownloader(QObject *parent = nullptr, int transferTimeoutMs = 60000);
    ~HttpDownloader() override;

    void download(const QString &url, const QString &targetFile,
                  std::function<void(qint64 received, qint64 total)> progress,
                  std::function<void(bool ok, const QString &error)> done) override;
    void cancelAll() override;
    int activeCount() const;

private:
    QNetworkAccessManager *m_manager;
    int m_timeoutMs;
};

} // namespace platform
