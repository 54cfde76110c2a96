#pragma once
// The login view: the panel that fills the window until a login succeeds or local mode is entered.

#include "shell/login.h"
#include "shop/taskprogress.h"

#include <QFrame>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ClickLabel;
class ShapeWidget;

class LoginPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;
    static constexpr unsigned kColor = 16051168; // Windows colour number of the panel background

    explicit LoginPanel(QWidget *parent);

    // Draws the banner picture sized to the picture; false when the file is not an image.
    bool showBanner(const QString &path);

    // What the three fields hold, and "记住资料".
    login::Credentials credentials() const;
    bool rememberChecked() const;
    // Remembered credentials, with "记住资料" ticked.
    void showRemembered(const login::Credentials &credentials);
    // Local mode logs in as merchant "0", work account "0".
    void showLocalModeFields();
    void setWorkAccount(const QString &account);
    // The status and notice line; a red notice stays red.
    void showStatus(const QString &text, bool red = false);
    void setLoginEnabled(bool enabled);
    // The configuration download's bar over its track.
    void showConfigProgress(const TaskProgress &progress);

signals:
    void loginClicked();
    // "本地模式" ticked or cleared; the fields have been cleared and locked or unlocked already.
    void localModeToggled(bool local);
    void bannerClicked();
    void registerClicked();
    void passwordClicked();
    void statusClicked();

private:
    void CheckBox2Click();

    ClickLabel *Image1;     // banner
    QLineEdit *Edit18;      // merchant number
    QLineEdit *Edit9;       // work account
    QLineEdit *Edit20;      // password
    ClickLabel *Label35;    // register
    ClickLabel *Label56;    // forgotten password
    QLabel *firstStartHint; // what a new user needs: an account, or local mode without one
    QCheckBox *CheckBox1;   // remember
    QCheckBox *CheckBox2;   // local mode
    QPushButton *Button13;
    ShapeWidget *Shape5; // configuration download track
    ShapeWidget *Shape6; // and its bar
    QFrame *statusStrip;
    ClickLabel *Label36; // status and notice line
};
