#pragma once
// The updater's window: checks, offers the list's items, downloads them and runs the install script.
// The work itself is done by UpdateSession and ScriptRunner; this binds them to the controls.

#include "platform/platform.h"
#include "platform/workspace.h"

#include <QWidget>

class QFrame;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;

namespace updater {

class Extractor;
class ScriptRunner;
class UpdateCheck;
class UpdateSession;
struct UpdateItem;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // extractor: null for the 7zz program.
    TForm1(const platform::Platform &platform, const QString &programFolder,
           const platform::HostSettings &hosts, Extractor *extractor = nullptr, QWidget *parent = nullptr);
    ~TForm1() override;

    ScriptRunner &runner() { return *m_runner; }
    UpdateSession &session() { return *m_session; }
    // The check socket could not be bound (another updater runs).
    bool socketOpen() const { return m_socketOpen; }
    // How long a check waits for the service's answer before saying there is none (5 s).
    void setCheckTimeout(int ms) { m_checkTimeoutMs = ms; }

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void CheckListBox1ClickCheck(QListWidgetItem *item);
    void Timer1Timer();
    void Timer2Timer();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    void buildControls();
    void setStatus(const QString &text);
    void setBar(int width, const QColor &bar, const QColor &track);
    void showOffers(const QList<UpdateItem> &items);
    void startScript(const QStringList &script, int intervalMs, bool resumed);
    void stopTimer1();

    platform::Platform m_platform;
    QString m_folder;
    platform::HostSettings m_hosts;
    std::unique_ptr<Extractor> m_ownExtractor;
    UpdateSession *m_session;
    ScriptRunner *m_runner;
    UpdateCheck *m_check;
    bool m_socketOpen = false;
    bool m_shown = false;
    bool m_installing = false;
    int m_version = 0;
    int m_checkTimeoutMs = 5000;
    QTimer *m_checkTimer = nullptr;

    QLabel *Label1;
    QListWidget *CheckListBox1;
    QFrame *Shape1;
    QFrame *Shape2;
    QPushButton *Button1;
    QPushButton *Button2;
    QPushButton *Button3;
    QTimer *Timer1;
    QTimer *Timer2;
};

} // namespace updater
