#pragma once
// The login flow without widgets: the login button, local mode, the replies of types 0, 1 and 2, the
// configuration download and post-login setup. The window binds its controls to the signals.

#include "platform/platform.h"
#include "shell/channel.h"
#include "shell/login.h"
#include "shop/session.h"
#include "shop/taskprogress.h"
#include "storage/workspacefiles.h"

#include <QObject>
#include <QString>
#include <QTimer>

class HttpClient;

class LoginController : public QObject {
    Q_OBJECT
public:
    static constexpr int kLoginWaitMs = 5000;

    enum class VendorPage { Home, Register, Password };

    LoginController(const QString &programFolder, ServiceChannel *channel, Session *session,
                    const platform::Platform &platform, QObject *parent = nullptr);
    ~LoginController() override;

    void setServiceHost(const QString &host) { m_serviceHost = host; }
    void setUpdateHost(const QString &host) { m_updateHost = host; }
    // The vendor site's address for a page, e.g. HostSettings::vendorPage.
    void setVendorPages(std::function<QString(const QString &page)> pages) {
        m_vendorPages = std::move(pages);
    }
    void setUpdateStamp(const QString &stamp) { m_updateStamp = stamp; }
    // Parent of the message boxes; the controller itself has no window.
    void setDialogParent(QWidget *parent) { m_dialogParent = parent; }

    // Hands reply types 0, 1 and 2 of the service socket to this controller.
    void installHandlers();

    // Resolves the update host into the server address and asks for the banner and update notice.
    void requestBanner();
    login::Restore restoreCredentials(login::Credentials *out);

    // Button13Click with the three fields and "记住资料".
    void Button13Click(const login::Credentials &fields, bool remember);
    // CheckBox2Click: the state of "本地模式".
    void CheckBox2Click(bool checked);
    bool localMode() const { return m_localMode; }
    // Label36Click: starts the updater while the notice is red.
    void Label36Click();
    void openVendorPage(VendorPage page);
    void SendCertificationRequest(const QString &pageAddress);

    void handleBannerReply(const QByteArray &payload);
    void handleLoginReply(const QByteArray &payload);
    void handleCertificationReply(const QByteArray &payload);
    void configurationDownloadEnd(const QByteArray &body);
    void postLoginSetup();

    bool noticeRed() const { return m_noticeRed; }
    bool downloadingConfig() const { return !m_pendingStamp.isEmpty(); }

signals:
    void statusChanged(const QString &text, bool red);
    void loginButtonEnabled(bool enabled);
    // How far the configuration download has come.
    void configProgress(const TaskProgress &progress);
    // Local mode: the merchant and account fields read "0".
    void localModeFieldsSet();
    // Post-login setup: the account field takes the work account the service returned.
    void workAccountChanged(const QString &account);
    // One category entry ("number|name") for the category list and the product category box.
    void categoryAdded(const QString &entry);
    void captionChanged(const QString &caption);
    // Local mode sets the first image address setting to "0".
    void firstImageSettingCleared();
    // Send the first ad row request (or presence) and start the ad timer.
    void sellerCircleStarted();
    // Press "刷 新 信 息" and "刷新订单".
    void refreshRequested();
    void syncButtonsEnabled(bool enabled);
    void workingViewRequested();
    void closeRequested();

private:
    void sendLogin();
    void startUpdater();
    void showMessage(const QString &text);
    void configDownloadFailed(const QString &reason = {});
    Workspace workspace() const { return Workspace(m_folder); }

    QString m_folder;
    ServiceChannel *m_channel;
    Session *m_session;
    platform::Platform m_platform;
    HttpClient *m_http;
    QWidget *m_dialogParent = nullptr;
    QString m_serviceHost;
    QString m_updateHost;
    std::function<QString(const QString &)> m_vendorPages;
    QString m_updateStamp;
    login::Credentials m_fields;
    bool m_localMode = false;
    bool m_noticeRed = false;
    bool m_requiredUpdate = false;
    bool m_resolving = false;
    // A login the service never answers is reported, not left hanging.
    QTimer m_loginWait;
    void loginTimedOut();
    // The new configuration stamp while cfg.cfg downloads.
    QString m_pendingStamp;
};
