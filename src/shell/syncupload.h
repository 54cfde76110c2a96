#pragma once
// The upload of the pending change list: the upload start, the grant, one sealed line per
// acknowledgement with the remaining count, Timer1's resend after 4 seconds and give-up at 10, and the
// rotation of the change files when the last line is acknowledged.

#include "shop/session.h"
#include "shop/taskprogress.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QTimer;
class ShopModel;

class SyncUpload : public QObject {
    Q_OBJECT
public:
    static constexpr int kResendAfter = 4;
    static constexpr int kGiveUpAfter = 10;
    // How long an upload start may go without its grant before the user is told.
    static constexpr int kReplyTimeoutMs = 5000;
    // The token kept in the folder, or empty.
    static QString savedToken(const QString &programFolder);

    // How requests leave: the upload start (type 2) and an upload line frame.
    struct Link {
        std::function<bool(const QString &text)> start;
        std::function<bool(const QString &text, quint8 slot, quint16 remaining)> line;
    };

    // The shop model holds the pending lines and writes every file an upload changes.
    explicit SyncUpload(ShopModel *shop, QObject *parent = nullptr);

    void setLink(Link link) { m_link = std::move(link); }
    void setReplyTimeout(int ms);
    QString transferToken() const { return m_token; }
    void setTransferToken(const QString &token) { m_token = token; }

    // Slot not 0: an upload runs and edits of shop data are refused.
    bool running() const { return m_slot != 0; }
    quint8 slot() const { return m_slot; }
    int lineTotal() const { return m_total; }
    int remaining() const { return m_remaining; }
    int retryCount() const { return m_retry; }

    void Button8Click();
    // Upload socket reply type 2.
    void grant(const QByteArray &payload);
    // Upload socket reply type 3.
    void acknowledge(const QByteArray &payload);
    // Every second while an upload runs; the window's timer calls it, tests may too.
    void Timer1Timer();

    QTimer *Timer1;

signals:
    void statusChanged(const QString &text);
    void progressChanged(const TaskProgress &progress);
    void updateButtonEnabled(bool enabled);
    void message(const QString &text);
    // The last line was acknowledged and the change files rotated.
    void finished();
    // The lines of that transfer token went through (emitted just before finished).
    void sent(const QString &token);
    // No grant arrived in time for the last upload start; nothing was sent and the lines stay.
    void startUnanswered();

private:
    void sendLine(int index);
    void finish();

    ShopModel *m_shop;
    const Session *m_session;
    Link m_link;
    QTimer *m_startWait;
    QString m_token;
    quint8 m_slot = 0;
    int m_total = 0;
    int m_remaining = 0;
    int m_retry = 0;
};
