#include "shell/syncupload.h"

#include "shell/startup.h"
#include "shell/syncformat.h"
#include "shop/shopmodel.h"
#include "shop/stockbase.h"
#include "storage/stamps.h"
#include "storage/stocktext.h"
#include "storage/textfile.h"

#include <QRandomGenerator>
#include <QTimer>
#include <QtEndian>
#include <utility>

SyncUpload::SyncUpload(ShopModel *shop, QObject *parent)
    : QObject(parent), Timer1(new QTimer(this)), m_shop(shop), m_session(&shop->session()),
      m_startWait(new QTimer(this)) {
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &SyncUpload::Timer1Timer);
    m_startWait->setSingleShot(true);
    m_startWait->setInterval(kReplyTimeoutMs);
    connect(m_startWait, &QTimer::timeout, this, [this] {
        if (!running())
            emit startUnanswered();
    });
}

void SyncUpload::setReplyTimeout(int ms) {
    m_startWait->setInterval(ms);
}

void SyncUpload::Button8Click() {
    if (m_session->workAccount == u"0" || running())
        return;
    const bool stockRight = m_session->right(Session::Stock) != 0;
    // Kept on disk too, so a restart does not bring back a stale stock line.
    QStringList lines = m_shop->pending();
    if (cloudsync::refreshStockLines(lines, m_shop->stock(), stockRight,
                                     stockbase::load(m_shop->programFolder(), m_shop->stock()).id) &&
        !m_shop->replacePendingStock(lines))
        emit message(
            QStringLiteral("待上传数据文件 up.upd 保存失败，请检查磁盘！本次上传仍按内存中的数据进行。"));
    if (m_shop->pending().isEmpty() || !m_link.start)
        return;
    // The stock base moves to the token when the upload finishes, so there must be one.
    if (m_token.isEmpty())
        m_token = startup::transferToken(QRandomGenerator::global()->bounded(1000000u), shortStamp());
    // The token goes with the lines until they are through.
    if (!m_shop->keepTransferToken(m_token)) {
        emit message(QStringLiteral("无法保存上传标记文件 up.tok，请检查磁盘！本次未上传。"));
        return;
    }
    m_link.start(cloudsync::uploadStartText(*m_session, m_token, m_shop->pending().size()));
    // A lost start or a service that is down would otherwise leave the user with no answer at all.
    m_startWait->start();
}

void SyncUpload::grant(const QByteArray &payload) {
    m_startWait->stop();
    if (running() || payload.isEmpty())
        return;
    const auto slot = static_cast<quint8>(payload.at(0));
    if (slot == 0) {
        emit message(QStringLiteral("服务器繁忙，请稍候重试或与客服联系！"));
        return;
    }
    // A grant that outlived its list (nothing left to send) starts nothing.
    if (m_shop->pending().isEmpty())
        return;
    m_slot = slot;
    Timer1->start();
    m_total = m_remaining = static_cast<int>(qMin<qsizetype>(m_shop->pending().size(), 0xFFFF));
    emit progressChanged(TaskProgress::none());
    emit updateButtonEnabled(false);
    m_retry = 0;
    emit statusChanged(QStringLiteral("同步状态：连接成功，开始上传..."));
    sendLine(0);
}

void SyncUpload::sendLine(int index) {
    if (!m_link.line || index < 0 || index >= m_shop->pending().size())
        return;
    const QString sealed = cloudsync::sealedLine(m_shop->pending().at(index), m_session->dataKey.toLatin1());
    const bool last = index == m_total - 1;
    m_link.line(cloudsync::uploadLineText(*m_session, m_token, sealed, last), m_slot,
                static_cast<quint16>(m_remaining));
}

void SyncUpload::acknowledge(const QByteArray &payload) {
    if (!running() || payload.size() < 2)
        return;
    const int r = qFromLittleEndian<quint16>(payload.constData());
    if (r + 1 != m_remaining)
        return;
    m_remaining = r;
    const int done = m_total - r;
    if (r > 0) {
        m_retry = 0;
        emit progressChanged(TaskProgress::of(done, m_total));
        emit statusChanged(QStringLiteral("同步状态：正在上传：%1/%2...").arg(done).arg(m_total));
        sendLine(done);
        return;
    }
    finish();
}

void SyncUpload::finish() {
    emit progressChanged(TaskProgress::complete());
    emit statusChanged(QStringLiteral("同步状态：上传完成！"));
    // Only the lines this upload sent are rotated; an edit cannot slip in while it runs.
    const QString next = startup::transferToken(QRandomGenerator::global()->bounded(1000000u), shortStamp());
    if (!m_shop->confirmUploaded(m_total, m_token, next))
        emit message(QStringLiteral("数据已上传，但本地同步文件保存失败，请检查磁盘后重新启动软件！"));
    Timer1->stop();
    emit updateButtonEnabled(true);
    m_slot = 0;
    emit sent(std::exchange(m_token, next));
    emit finished();
}

void SyncUpload::Timer1Timer() {
    if (!running()) {
        Timer1->stop();
        return;
    }
    ++m_retry;
    if (m_retry >= kGiveUpAfter) {
        m_slot = 0;
        emit updateButtonEnabled(true);
        Timer1->stop();
        emit progressChanged(TaskProgress::none());
        emit statusChanged(QStringLiteral("同步状态：请求失败，请检查网络连接！"));
        return;
    }
    if (m_retry >= kResendAfter)
        sendLine(m_total - m_remaining);
}

QString SyncUpload::savedToken(const QString &programFolder) {
    const QString token = readTextLines(Workspace(programFolder).uploadTokenFile()).value(0);
    return token.size() == 8 && stocktext::isBaseId(token) ? token : QString();
}
