#include "shell/ui/loginviewbinder.h"

#include "shell/logincontroller.h"
#include "shell/ui/loginpanel.h"

LoginViewBinder::LoginViewBinder(LoginPanel *panel, LoginController *login, QObject *parent)
    : QObject(parent), m_panel(panel), m_login(login) {
    connect(login, &LoginController::statusChanged, panel, &LoginPanel::showStatus);
    connect(login, &LoginController::loginButtonEnabled, panel, &LoginPanel::setLoginEnabled);
    connect(login, &LoginController::configProgress, panel, &LoginPanel::showConfigProgress);
    connect(login, &LoginController::localModeFieldsSet, panel, &LoginPanel::showLocalModeFields);
    connect(login, &LoginController::workAccountChanged, panel, &LoginPanel::setWorkAccount);

    connect(panel, &LoginPanel::loginClicked, this, &LoginViewBinder::Button13Click);
    connect(panel, &LoginPanel::localModeToggled, login, &LoginController::CheckBox2Click);
    connect(panel, &LoginPanel::statusClicked, login, &LoginController::Label36Click);
    const std::pair<void (LoginPanel::*)(), LoginController::VendorPage> links[] = {
        {&LoginPanel::bannerClicked, LoginController::VendorPage::Home},
        {&LoginPanel::registerClicked, LoginController::VendorPage::Register},
        {&LoginPanel::passwordClicked, LoginController::VendorPage::Password}};
    for (const auto &[signal, page] : links)
        connect(panel, signal, login, [login, page] { login->openVendorPage(page); });
}

void LoginViewBinder::restoreCredentials() {
    login::Credentials c;
    if (m_login->restoreCredentials(&c) == login::Restore::Restored)
        m_panel->showRemembered(c);
}

void LoginViewBinder::Button13Click() {
    emit aboutToLogIn();
    m_login->Button13Click(m_panel->credentials(), m_panel->rememberChecked());
}
