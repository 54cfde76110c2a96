#pragma once
// Binds the login view to the login controller: the fields and "登 录", local mode, the status line,
// the configuration bar, the vendor links and remembered credentials.

#include <QObject>

class LoginController;
class LoginPanel;

class LoginViewBinder : public QObject {
    Q_OBJECT
public:
    LoginViewBinder(LoginPanel *panel, LoginController *login, QObject *parent = nullptr);

    // Credentials the user asked to be remembered, from login.keys into the fields.
    void restoreCredentials();
    // "登 录" with what the fields hold.
    void Button13Click();

signals:
    // "登 录" was pressed; the login starts right after.
    void aboutToLogIn();

private:
    LoginPanel *m_panel;
    LoginController *m_login;
};
