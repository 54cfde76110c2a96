/*
 * Runs one HTTP GET at a time and reports its progress and its result by signals. Starting a new
 * request silently drops the one under way, so finished is emitted only for the latest.
 */
#include "shell/httpclient.h"

#include "storage/settings.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

HttpClient::HttpClient(QObject *parent) : QObject(parent), m_manager(new QNetworkAccessManager(this)) {}

HttpClient::~HttpClient() {
    abort();
}

void HttpClient::abort() {
    if (m_reply) {
        QNetworkReply *r = m_reply;
        // Aborting a reply makes it emit finished at once. Clearing m_reply and disconnecting
        // first keep that from reaching the caller as a failure of a request it gave up.
        m_reply = nullptr;
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
}

void HttpClient::get(const QString &url) {
    abort();
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(settings::kHttpUserAgent));
    request.setRawHeader("Accept", settings::kHttpAccept);
    request.setRawHeader("Pragma", "no-cache");
    request.setRawHeader("Cache-Control", "no-cache");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(settings::kHttpMaxRedirects);
    QNetworkReply *reply = m_manager->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpClient::progress);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (m_reply != reply)
            return;
        // Cleared before the result is emitted, so a slot may call get() again at once.
        // deleteLater() keeps the reply readable for the lines below.
        m_reply = nullptr;
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Qt already reports statuses such as 404 as errors, so the next branch catches the rest:
        // an unfollowed 304 gives "HTTP 304", and a reply without a status gives "HTTP 0".
        if (reply->error() != QNetworkReply::NoError) {
            emit finished(false, {}, reply->errorString());
        } else if (status < 200 || status > 299) {
            emit finished(false, {}, QStringLiteral("HTTP %1").arg(status));
        } else {
            emit finished(true, reply->readAll(), {});
        }
    });
}
