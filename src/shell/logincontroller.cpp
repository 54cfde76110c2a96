#include "shell/logincontroller.h"

#include "shell/httpclient.h"
#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/diskspace.h"
#include "storage/textfile.h"

#include <QDir>
#include <QFile>
#include <QPointer>

namespace {

const QString kUpdater = QStringLiteral("update.exe");

} // namespace

LoginController::LoginController(const QString &programFolder, ServiceChannel *channel, Session *session,
                                 const platform::Platform &platform, QObject *parent)
    : QObject(parent), m_folder(programFolder), m_channel(channel), m_session(session),
      m_platform(platform.withDefaults()), m_http(new HttpClient(this)) {
    m_loginWait.setSingleShot(true);
    m_loginWait.setInterval(kLoginWaitMs);
    connect(&m_loginWait, &QTimer::timeout, this, &LoginController::loginTimedOut);
    connect(m_http, &HttpClient::progress, this, [this](qint64 received, qint64 total) {
        if (total > 0)
            emit configProgress(TaskProgress::of(received, total));
    });
    connect(m_http, &HttpClient::finished, this, [this](bool ok, const QByteArray &body, const QString &) {
        if (!ok || body.isEmpty())
            configDownloadFailed();
        else
            configurationDownloadEnd(body);
    });
}

LoginController::~LoginController() = default;

void LoginController::installHandlers() {
    using S = ServiceChannel::Socket;
    // The type numbers match those used when sending: 0 for the banner, 1 for the login, 2 for
    // certification. These handlers capture a plain this, so the controller must live as long as
    // the channel can call them.
    m_channel->setHandler(S::Service, 0, [this](const QByteArray &p) { handleBannerReply(p); });
    m_channel->setHandler(S::Service, 1, [this](const QByteArray &p) { handleLoginReply(p); });
    m_channel->setHandler(S::Service, 2, [this](const QByteArray &p) { handleCertificationReply(p); });
}

void LoginController::requestBanner() {
    QPointer<LoginController> self(this);
    m_channel->resolve(m_updateHost, [self](const QString &address) {
        if (!self || address.isEmpty())
            return;
        self->m_channel->setServerAddress(address);
        self->m_channel->send(login::bannerRequestText(self->workspace().bannerFile()),
                              ServiceChannel::Socket::Service, 0);
    });
}

login::Restore LoginController::restoreCredentials(login::Credentials *out) {
    return login::restoreLoginKeys(workspace().loginKeysFile(), out);
}

void LoginController::Button13Click(const login::Credentials &fields, bool remember) {
    m_session->workerName = login::workerName(fields.account);
    if (m_localMode) {
        m_session->localMode = true;
        m_session->rights = {3, 3, 3, 1};
        QFile::remove(workspace().loginKeysFile());
        m_session->merchant = QStringLiteral("0");
        m_session->workAccount = QStringLiteral("0");
        emit localModeFieldsSet();
        emit sellerCircleStarted();
        emit captionChanged(QStringLiteral("Quillmart 本地模式"));
        emit refreshRequested();
        emit firstImageSettingCleared();
        m_session->shopName = QStringLiteral("供货商");
        emit workingViewRequested();
        return;
    }
    if (fields.merchant.isEmpty() || fields.account.isEmpty() || fields.password.isEmpty())
        return;
    m_fields = fields;
    m_session->merchant = fields.merchant;
    m_session->configStamp = login::configStamp(workspace().configFile());
    emit loginButtonEnabled(false);
    // Before the answer's wait starts: the message is modal.
    if (remember && !login::writeLoginKeys(workspace().loginKeysFile(), fields))
        showMessage(QStringLiteral("登录信息无法保存（%1），下次登录需要重新输入帐号和密码。")
                        .arg(QDir::toNativeSeparators(workspace().loginKeysFile())));
    else if (!remember)
        QFile::remove(workspace().loginKeysFile());
    m_loginWait.start();
    if (!m_channel->serverAddress().isEmpty()) {
        sendLogin();
        return;
    }
    emit statusChanged(QStringLiteral("状态：正在连接服务器，请稍候..."), m_noticeRed);
    if (m_resolving)
        return;
    m_resolving = true;
    QPointer<LoginController> self(this);
    m_channel->resolve(m_serviceHost, [self](const QString &address) {
        if (!self)
            return;
        self->m_resolving = false;
        if (address.isEmpty())
            return;
        self->m_channel->setServerAddress(address);
        self->sendLogin();
        emit self->statusChanged(QStringLiteral("状态：连接服务器成功，正在登陆..."), self->m_noticeRed);
    });
}

void LoginController::loginTimedOut() {
    if (m_localMode || !m_session->loginReply.isEmpty())
        return;
    const QString text = QStringLiteral("登录失败：服务器没有回应，请检查网络连接或使用本地模式！");
    emit statusChanged(text, m_noticeRed);
    emit loginButtonEnabled(!m_requiredUpdate);
    showMessage(text);
}

void LoginController::sendLogin() {
    m_channel->send(
        login::requestText(m_fields.merchant, m_fields.account, m_fields.password, m_session->configStamp),
        ServiceChannel::Socket::Service, 1);
}

void LoginController::CheckBox2Click(bool checked) {
    m_localMode = checked;
}

void LoginController::Label36Click() {
    if (m_noticeRed)
        startUpdater();
}

void LoginController::openVendorPage(VendorPage page) {
    if (!m_vendorPages)
        return;
    const QString name = page == VendorPage::Register   ? QStringLiteral("soft.htm?url=1")
                         : page == VendorPage::Password ? QStringLiteral("soft.htm?url=2")
                                                        : QString();
    m_platform.shell->openUrl(m_vendorPages(name));
}

void LoginController::SendCertificationRequest(const QString &pageAddress) {
    m_channel->send(
        login::certificationRequestText(m_session->merchant, pageAddress, m_session->sessionSecret),
        ServiceChannel::Socket::Service, 2);
}

void LoginController::handleCertificationReply(const QByteArray &) {
    // The payload is not read; the arrival of a reply is the acknowledgement.
    m_session->certificationAcknowledged = true;
}

void LoginController::handleBannerReply(const QByteArray &payload) {
    const login::BannerReply reply = login::parseBannerReply(ansi::toUnicode(payload));
    if (!reply.bannerAddress.isEmpty() && reply.bannerAddress != QLatin1String("0"))
        m_platform.downloader->download(
            reply.bannerAddress, workspace().bannerFile(), [](qint64, qint64) {},
            [](bool, const QString &) {});
    const login::UpdateNotice notice = login::updateNotice(reply.updateInfo, m_updateStamp);
    if (notice == login::UpdateNotice::None)
        return;
    m_noticeRed = true;
    if (notice == login::UpdateNotice::Required) {
        m_requiredUpdate = true;
        emit loginButtonEnabled(false);
    }
    emit statusChanged(login::noticeText(notice), true);
}

void LoginController::handleLoginReply(const QByteArray &payload) {
    if (m_localMode)
        return;
    if (payload.size() == 1) {
        const QString message = login::codeMessage(payload);
        if (message.isEmpty())
            return;
        m_loginWait.stop();
        emit loginButtonEnabled(!m_requiredUpdate);
        showMessage(message);
        // The message promises the updater, so it is started rather than left to the user to find.
        if (payload[0] == '0')
            startUpdater();
        return;
    }
    if (!m_session->loginReply.isEmpty())
        return;
    const QString text = ansi::toUnicode(payload);
    const auto reply = login::parseSuccess(text);
    if (!reply)
        return;
    m_session->loginReply = text;
    m_loginWait.stop();
    if (reply->configCurrent()) {
        postLoginSetup();
        return;
    }
    emit loginButtonEnabled(false);
    emit statusChanged(QStringLiteral("正在更新配置文件..."), m_noticeRed);
    emit configProgress(TaskProgress::none());
    m_pendingStamp = reply->configStamp();
    m_http->get(reply->configAddress());
}

void LoginController::configurationDownloadEnd(const QByteArray &body) {
    const QString stamp = m_pendingStamp;
    m_pendingStamp.clear();
    const QString cfg = workspace().configFile();
    if (!saveTextFile(cfg, login::configDownloadEnd(body, stamp))) {
        configDownloadFailed(diskspace::writeFailure(cfg, body.size(), QString()));
        return;
    }
    emit configProgress(TaskProgress::complete());
    postLoginSetup();
}

void LoginController::configDownloadFailed(const QString &reason) {
    // Back to the login view: the stored reply is dropped so that the next login is acted on.
    m_pendingStamp.clear();
    m_session->loginReply.clear();
    emit configProgress(TaskProgress::none());
    emit statusChanged(QStringLiteral("状态：配置文件下载失败，请重新登录！"), m_noticeRed);
    showMessage(reason.isEmpty() ? QStringLiteral("配置文件下载失败，请检查网络连接后重新登录！") : reason);
    emit loginButtonEnabled(!m_requiredUpdate);
}

void LoginController::postLoginSetup() {
    const auto reply = login::parseSuccess(m_session->loginReply);
    if (!reply)
        return;
    m_session->workAccount = reply->workAccount();
    m_session->rights = reply->rights();
    emit workAccountChanged(m_session->workAccount);
    emit sellerCircleStarted();

    const QString p = login::passwordKey(m_fields.password);
    m_session->dataKey = ShiftDecode(p, reply->f3.left(32));
    const login::Config config = login::readConfig(workspace().configFile(), m_session->dataKey);
    if (!config.compatible()) {
        showMessage(QStringLiteral("您的店铺数据与当前软件版本不兼容，请升级后重新登陆！"));
        startUpdater();
        emit closeRequested();
        return;
    }
    m_session->certified = config.certified;
    m_session->shopName = config.shopName;
    m_session->houseAds = config.houseAds;
    for (const QString &category : config.categories)
        emit categoryAdded(category);

    m_session->sessionSecret = ShiftDecode(p, reply->f3.mid(32, 8));
    m_session->cloudFileNames = reply->f4 + QLatin1Char(',');
    m_session->captionSuffix = reply->f5;
    emit captionChanged(login::caption(m_session->shopName, m_session->certified, m_session->captionSuffix));
    emit refreshRequested();
    emit syncButtonsEnabled(true);
    emit workingViewRequested();
}

void LoginController::startUpdater() {
    // A failed start is only reported; callers carry on with their next step.
    if (!m_platform.shell->startProgram(m_folder, kUpdater))
        showMessage(QStringLiteral("无法启动升级程序！"));
}

void LoginController::showMessage(const QString &text) {
    m_platform.dialogs->information(m_dialogParent, text);
}
