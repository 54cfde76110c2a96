// The main window's login seams: the datagram channel, the banner request, remembered credentials and
// the login panel's handlers, bound to the login controller.

#include "shared/ui/controls.h"
#include "shell/channel.h"
#include "shell/logincontroller.h"
#include "shell/synccontroller.h"
#include "shell/ui/loginpanel.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/sellercirclebinder.h"
#include "shop/shopmodel.h"
#include "shop/ui/orderpanel.h"
#include "shop/ui/productpanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

LoginController *TForm1::loginFlow() {
    if (m_login)
        return m_login;
    m_hosts = platform::HostSettings::load(m_folder);
    m_channel = new ServiceChannel(this);
    m_channel->setPorts({m_hosts.clientPort, m_hosts.servicePort, m_hosts.uploadPort, m_hosts.adPort});
    m_channel->setProgramVersion(m_start.programVersion);

    auto *flow = new LoginController(m_folder, m_channel, &m_shop->session(), m_platform, this);
    m_login = flow;
    flow->setServiceHost(m_hosts.serviceHost);
    flow->setUpdateHost(m_hosts.updateHost);
    flow->setVendorPages([this](const QString &page) { return m_hosts.vendorPage(page); });
    flow->setUpdateStamp(m_start.updateStamp);
    flow->setDialogParent(this);
    flow->installHandlers();

    LoginPanel *p = Panel3;
    connect(flow, &LoginController::statusChanged, p, &LoginPanel::showStatus);
    connect(flow, &LoginController::loginButtonEnabled, p, &LoginPanel::setLoginEnabled);
    connect(flow, &LoginController::configProgress, p, &LoginPanel::showConfigProgress);
    connect(flow, &LoginController::localModeFieldsSet, p, &LoginPanel::showLocalModeFields);
    connect(flow, &LoginController::workAccountChanged, p, &LoginPanel::setWorkAccount);
    connect(flow, &LoginController::categoryAdded, m_shop, &ShopModel::addCategory);
    connect(flow, &LoginController::captionChanged, this, &QWidget::setWindowTitle);
    connect(flow, &LoginController::firstImageSettingCleared, this,
            [this] { m_start.imageSettings[0] = QStringLiteral("0"); });
    // "刷 新 信 息" rebuilds the lists from the snapshots; the order grid follows the order list.
    connect(flow, &LoginController::refreshRequested, this, [this] { syncFlow()->Button16Click(); });
    connect(flow, &LoginController::syncButtonsEnabled, m_shop, &ShopModel::setSyncAvailable);
    connect(flow, &LoginController::workingViewRequested, this, [this] {
        const Session &session = m_shop->session();
        m_start.certified = session.certified;
        m_start.houseAds = QStringList(session.houseAds.begin(), session.houseAds.end());
        enterWorkingView();
    });
    connect(flow, &LoginController::closeRequested, this, &QWidget::close, Qt::QueuedConnection);
    connect(flow, &LoginController::sellerCircleStarted, this, [this] { sellerCircle()->start(); });

    connect(p, &LoginPanel::statusClicked, flow, &LoginController::Label36Click);
    connect(p, &LoginPanel::bannerClicked, flow,
            [flow] { flow->openVendorPage(LoginController::VendorPage::Home); });
    connect(p, &LoginPanel::registerClicked, flow,
            [flow] { flow->openVendorPage(LoginController::VendorPage::Register); });
    connect(p, &LoginPanel::passwordClicked, flow,
            [flow] { flow->openVendorPage(LoginController::VendorPage::Password); });
    return flow;
}

SellerCircleBinder *TForm1::sellerCircle() {
    if (m_circle)
        return m_circle;
    ensureWorkingParts();
    SellerCircleBinder::Parts parts{Panel10, Panel12, this,
                                    [this] {
                                        createBlankBrowsers();
                                        return sellerBrowser;
                                    },
                                    [this](const QString &page) { return m_hosts.vendorPage(page); }};
    m_circle = new SellerCircleBinder(parts, m_folder, &m_shop->session(), m_channel, m_platform, this);
    m_circle->setObjectName(QStringLiteral("SellerCircle"));
    return m_circle;
}

void TForm1::openChannel() {
    loginFlow();
    QString error;
    // A busy port is shown on the status line, so that a login that never gets an answer is not a
    // mystery.
    if (!m_channel->open(&error))
        Panel3->showStatus(
            QStringLiteral("状态：网络端口 %1 无法打开（%2）").arg(m_hosts.clientPort).arg(error));
}

void TForm1::requestBanner(const QString &) {
    // The controller reads default/ad.png's CRC itself, the same file the show phase just drew.
    loginFlow()->requestBanner();
}

void TForm1::restoreCredentials() {
    login::Credentials c;
    if (loginFlow()->restoreCredentials(&c) != login::Restore::Restored)
        return;
    Panel3->showRemembered(c);
}

void TForm1::Button13Click() {
    loginFlow()->Button13Click(Panel3->credentials(), Panel3->rememberChecked());
}

void TForm1::CheckBox2Click(bool local) {
    loginFlow()->CheckBox2Click(local);
}
