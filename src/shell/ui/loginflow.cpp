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

// Makes the login controller and its channel on the first call and returns the same controller
// afterwards. m_hosts is loaded and m_channel is made on the way, so code that needs either, such
// as openChannel and setToolWindows, calls this first. m_start must already hold the program
// version and the update stamp, because they are passed on once, here.
LoginController *TForm1::loginFlow() {
    if (m_login)
        return m_login;
    m_hosts = platform::HostSettings::load(m_folder);
    m_channel = new ServiceChannel(this);
    m_channel->setPorts({m_hosts.clientPort, m_hosts.servicePort, m_hosts.uploadPort, m_hosts.adPort});
    m_channel->setProgramVersion(m_start.programVersion);

    auto *flow = new LoginController(m_folder, m_channel, &m_shop->session(), m_platform, this);
    // Stored before the setup below, so a call to loginFlow() made during that setup gets this
    // controller instead of building a second one.
    m_login = flow;
    flow->setServiceHost(m_hosts.serviceHost);
    flow->setUpdateHost(m_hosts.updateHost);
    flow->setVendorPages([this](const QString &page) { return m_hosts.vendorPage(page); });
    flow->setUpdateStamp(m_start.updateStamp);
    flow->setDialogParent(this);
    flow->installHandlers();

    LoginPanel *p = Panel3;
    connect(flow, &LoginController::statusChanged, this, [p](const QString &text, bool red) {
        p->Label36->setText(text);
        if (red) {
            QPalette pal = p->Label36->palette();
            pal.setColor(QPalette::WindowText, Qt::red);
            p->Label36->setPalette(pal);
        }
    });
    connect(flow, &LoginController::loginButtonEnabled, p->Button13, &QWidget::setEnabled);
    // The width is in pixels over a track 138 wide, so 69 paints the bar half way.
    connect(flow, &LoginController::configProgress, this,
            [p](int width) { p->Shape6->resize(width, p->Shape6->height()); });
    // Local mode makes these fields read-only, which stops typing but not text set by code.
    connect(flow, &LoginController::localModeFieldsSet, this, [p] {
        p->Edit18->setText(QStringLiteral("0"));
        p->Edit9->setText(QStringLiteral("0"));
    });
    connect(flow, &LoginController::workAccountChanged, p->Edit9, &QLineEdit::setText);
    connect(flow, &LoginController::categoryAdded, m_shop, &ShopModel::addCategory);
    connect(flow, &LoginController::captionChanged, this, &QWidget::setWindowTitle);
    connect(flow, &LoginController::firstImageSettingCleared, this,
            [this] { m_start.imageSettings[0] = QStringLiteral("0"); });
    // "刷 新 信 息" rebuilds the lists from the snapshots; the order grid follows the order list.
    connect(flow, &LoginController::refreshRequested, this, [this] { syncFlow()->Button16Click(); });
    connect(flow, &LoginController::syncButtonsEnabled, m_shop, &ShopModel::setSyncAvailable);
    // The login's results replace the "0" values that FormCreate put into m_start, and only then
    // does the view change.
    connect(flow, &LoginController::workingViewRequested, this, [this] {
        const Session &session = m_shop->session();
        m_start.certified = session.certified;
        m_start.houseAds = QStringList(session.houseAds.begin(), session.houseAds.end());
        enterWorkingView();
    });
    // Queued, so the window closes from the event loop after the controller's emitting function
    // has returned, not in the middle of it.
    connect(flow, &LoginController::closeRequested, this, &QWidget::close, Qt::QueuedConnection);
    connect(flow, &LoginController::sellerCircleStarted, this, [this] { sellerCircle()->start(); });

    connect(p->Label36, &ClickLabel::clicked, flow, &LoginController::Label36Click);
    connect(p->Image1, &ClickLabel::clicked, flow,
            [flow] { flow->openVendorPage(LoginController::VendorPage::Home); });
    connect(p->Label35, &ClickLabel::clicked, flow,
            [flow] { flow->openVendorPage(LoginController::VendorPage::Register); });
    connect(p->Label56, &ClickLabel::clicked, flow,
            [flow] { flow->openVendorPage(LoginController::VendorPage::Password); });
    return flow;
}

// Made on first use, like the login controller. The working parts must be built before the Parts
// are filled in, because Panel10 and Panel12 are created there. The browser is passed as a
// function, since it may not exist yet: asking for it creates it.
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
    // Called for its effect: it makes m_channel and loads the port number that the message below
    // names.
    loginFlow();
    QString error;
    // A busy port is shown on the status line, so that a login that never gets an answer is not a
    // mystery.
    if (!m_channel->open(&error))
        Panel3->Label36->setText(
            QStringLiteral("状态：网络端口 %1 无法打开（%2）").arg(m_hosts.clientPort).arg(error));
}

void TForm1::requestBanner(const QString &) {
    // The controller reads default/ad.png's CRC itself, the same file the show phase just drew.
    loginFlow()->requestBanner();
}

void TForm1::restoreCredentials() {
    login::Credentials c;
    // Any other result leaves the three fields and the check box as they are.
    if (loginFlow()->restoreCredentials(&c) != login::Restore::Restored)
        return;
    Panel3->Edit18->setText(c.merchant);
    Panel3->Edit9->setText(c.account);
    Panel3->Edit20->setText(c.password);
    Panel3->CheckBox1->setChecked(true);
}

void TForm1::Button13Click() {
    // A login works on the shop's documents too: they are read before it starts.
    loadDocumentHistory();
    LoginPanel *p = Panel3;
    loginFlow()->Button13Click({p->Edit18->text(), p->Edit9->text(), p->Edit20->text()},
                               p->CheckBox1->isChecked());
}

// Switches the login fields between typing and local mode. The fields are emptied in both
// directions, and this happens before the controller is told, so that whatever it fills in during
// the call is not wiped again.
void TForm1::CheckBox2Click() {
    LoginPanel *p = Panel3;
    const bool local = p->CheckBox2->isChecked();
    for (QLineEdit *e : {p->Edit18, p->Edit9, p->Edit20}) {
        e->clear();
        e->setReadOnly(local);
    }
    // Local mode has nothing to remember, so the box is cleared and locked. Leaving local mode
    // unlocks it but does not tick it again.
    if (local)
        p->CheckBox1->setChecked(false);
    p->CheckBox1->setEnabled(!local);
    loginFlow()->CheckBox2Click(local);
}
