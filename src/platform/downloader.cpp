/*
 * Fetches an address through QNetworkAccessManager and streams the body into a QSaveFile, so the
 * target changes only when commit() succeeds. download() puts two handlers on the reply: readyRead
 * writes the chunks and reports progress, finished settles the outcome and calls done. They share
 * the file and a write-failure flag through shared pointers. cancelAll() marks a reply before
 * aborting it, which is how the finished handler tells a cancelled transfer from a failed one.
 */
#include "platform/downloader.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>
#include <memory>

namespace platform {

HttpDownloader::HttpDownloader(QObject *parent, int transferTimeoutMs)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)), m_timeoutMs(transferTimeoutMs) {}

// Pending transfers end quietly: nobody is left to tell.
HttpDownloader::~HttpDownloader() {
    cancelAll();
}

namespace {

int statusOf(QNetworkReply *reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Only a success answer is the file asked for; error pages and unfollowed redirects are not.
// Addresses without a status (file:) count as success.
bool isSuccess(int status) {
    return status == 0 || (status >= 200 && status < 300);
}

// Empty text means success. A failed connection has no HTTP status either and so passes
// isSuccess(); reply->error() catches it.
QString failureText(QNetworkReply *reply) {
    const int status = statusOf(reply);
    if (!isSuccess(status)) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        // Reason and address go in through one arg() call, so a percent sequence in the reason is
        // not taken for a place marker.
        return QStringLiteral("HTTP %1 %2: %3").arg(status).arg(reason, reply->url().toString()).simplified();
    }
    if (reply->error() != QNetworkReply::NoError)
        return reply->errorString();
    return {};
}

} // namespace

void HttpDownloader::download(const QString &url, const QString &targetFile,
                              std::function<void(qint64, qint64)> progress,
                              std::function<void(bool, const QString &)> done) {
    // The two early failures below reach done before download() returns; later results come from
    // the event loop.
    auto finish = [done](bool ok, const QString &error) {
        if (done)
            done(ok, error);
    };
    const QUrl address(url);
    // A relative address such as "pic/1.jpg" parses as valid, so the missing scheme is checked
    // separately.
    if (!address.isValid() || address.scheme().isEmpty()) {
        finish(false, QStringLiteral("invalid address: %1").arg(url));
        return;
    }
    auto file = std::make_shared<QSaveFile>(targetFile);
    if (!file->open(QIODevice::WriteOnly)) {
        finish(false, QStringLiteral("cannot write %1: %2").arg(targetFile, file->errorString()));
        return;
    }

    QNetworkRequest request(address);
    // The headers speak to caches along the way, the two attributes to Qt's own.
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setMaximumRedirectsAllowed(5);
    // A timeout aborts the reply without the cancel mark, so it is reported as a failure.
    request.setTransferTimeout(m_timeoutMs);
    QNetworkReply *reply = m_manager->get(request);

    auto writeFailed = std::make_shared<bool>(false);
    auto received = std::make_shared<qint64>(0);
    // Progress is counted here rather than taken from downloadProgress, which Qt throttles and may
    // never send for a transfer that stalls early.
    connect(reply, &QNetworkReply::readyRead, reply, [reply, file, writeFailed, received, progress] {
        // Reads even what it discards, so the body of an error answer does not pile up in the
        // reply.
        const QByteArray chunk = reply->readAll();
        if (!isSuccess(statusOf(reply)) || *writeFailed)
            return;
        if (file->write(chunk) != chunk.size())
            *writeFailed = true;
        *received += chunk.size();
        if (progress) {
            // Without a Content-Length the total is given as -1.
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            progress(*received, length.isValid() ? length.toLongLong() : -1);
        }
    });
    connect(reply, &QNetworkReply::finished, reply, [reply, file, writeFailed, finish, targetFile] {
        reply->deleteLater();
        if (reply->property("qm_cancelled").toBool()) {
            file->cancelWriting();
            return;
        }
        QString error = failureText(reply);
        // Bytes still buffered at the end are written without another progress call.
        if (error.isEmpty() && reply->bytesAvailable() > 0) {
            const QByteArray rest = reply->readAll();
            if (file->write(rest) != rest.size())
                *writeFailed = true;
        }
        if (error.isEmpty() && *writeFailed)
            error = QStringLiteral("cannot write %1: %2").arg(targetFile, file->errorString());
        if (error.isEmpty() && !file->commit())
            error = QStringLiteral("cannot write %1: %2").arg(targetFile, file->errorString());
        if (!error.isEmpty())
            file->cancelWriting();
        // Called last, so done already finds the new file in place, or the old target unchanged.
        finish(error.isEmpty(), error);
    });
}

void HttpDownloader::cancelAll() {
    const auto replies = m_manager->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies) {
        if (reply->isFinished())
            continue;
        // The mark must come first: abort() emits finished before it returns. That handler only
        // schedules the reply's deletion, so the pointers in the list stay valid.
        reply->setProperty("qm_cancelled", true);
        reply->abort();
    }
}

// Finished replies remain children of the manager until their deferred deletion, so they are left
// out of the count.
int HttpDownloader::activeCount() const {
    int n = 0;
    const auto replies = m_manager->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies)
        n += reply->isFinished() ? 0 : 1;
    return n;
}

} // namespace platform
