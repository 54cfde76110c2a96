#include "updater/ui/updaterwindow.h"

#include "platform/workspace.h"
#include "updater/extractor.h"
#include "updater/scriptrunner.h"
#include "updater/updatecheck.h"
#include "updater/updatesession.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace updater {

namespace {

constexpr int kBar = UpdateSession::kBarWidth;
const QColor kYellow(Qt::yellow);
const QColor kWhite(Qt::white);
const QColor kLime(0, 255, 0);

void paint(QWidget *w, const QColor &c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    // Without this a child widget does not paint its own background and the colour would not show.
    w->setAutoFillBackground(true);
}

} // namespace

TForm1::TForm1(const platform::Platform &platform, const QString &programFolder,
               const platform::HostSettings &hosts, Extractor *extractor, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_platform(platform.withDefaults()), m_folder(programFolder), m_hosts(hosts) {
    if (!extractor) {
        auto *own = new SevenZipExtractor;
        m_ownExtractor.reset(own);
        extractor = own;
    }
    m_session = new UpdateSession(m_folder, m_platform.downloader.get(), this);
    m_runner = new ScriptRunner(m_folder, m_platform.shell.get(), extractor, this);
    m_check = new UpdateCheck(m_hosts, this);
    buildControls();
    if (platform::installedLayout().installed) {
        m_runner->setPackagedPrograms(true);
        setWindowTitle(windowTitle() + QStringLiteral(" — ") + QString::fromUtf16(kPackagedNote));
    }

    // A check the service never answers is said so, and "检查更新" stays usable for another try.
    m_checkTimer = new QTimer(this);
    m_checkTimer->setSingleShot(true);
    connect(m_checkTimer, &QTimer::timeout, this, [this] {
        if (Button1->isEnabled())
            setStatus(QStringLiteral("检查更新失败：服务器没有回应，请检查网络连接后重试！"));
    });
    connect(m_check, &UpdateCheck::reply, this, [this](const QString &payload) {
        if (!Button1->isEnabled())
            return;
        m_checkTimer->stop();
        Button1->setEnabled(false);
        m_session->checkReply(payload);
    });
    connect(m_session, &UpdateSession::status, this, &TForm1::setStatus);
    connect(m_session, &UpdateSession::barWidth, Shape2,
            [this](int w) { Shape2->resize(w, Shape2->height()); });
    connect(m_session, &UpdateSession::offersReady, this, &TForm1::showOffers);
    connect(m_session, &UpdateSession::nothingToUpdate, this, [this] { Button2->setEnabled(false); });
    connect(m_session, &UpdateSession::downloadStarted, this, [this] {
        CheckListBox1->setEnabled(false);
        Button2->setEnabled(false);
        Button3->setEnabled(true);
        if (!m_session->offered().isEmpty())
            Timer1->start(1000);
    });
    connect(m_session, &UpdateSession::downloadFailed, this, [this] {
        stopTimer1();
        Button3->setEnabled(false);
    });
    connect(m_session, &UpdateSession::checkingPackages, this, [this] {
        stopTimer1();
        Button3->setEnabled(false);
        paint(Shape1, kYellow);
        repaint();
    });
    connect(m_session, &UpdateSession::scriptReady, this, [this](const QStringList &script) {
        m_runner->setVerifiedPackages(m_session->verifiedPackages());
        startScript(script, 100, false);
    });

    connect(m_runner, &ScriptRunner::status, this, &TForm1::setStatus);
    connect(m_runner, &ScriptRunner::barWidth, Shape2,
            [this](int w) { Shape2->resize(w, Shape2->height()); });
    connect(m_runner, &ScriptRunner::caption, this, &QWidget::setWindowTitle);
    connect(m_runner, &ScriptRunner::failed, this, [this](const QString &message) {
        stopTimer1();
        m_installing = false;
        setStatus(message);
    });
    auto finish = [this] {
        stopTimer1();
        m_installing = false;
        close();
    };
    connect(m_runner, &ScriptRunner::finished, this, finish);
    connect(m_runner, &ScriptRunner::handedOver, this, finish);
}

// Members are destroyed before the child objects, so an extractor owned here waits for its worker
// while the runner still exists.
TForm1::~TForm1() = default;

void TForm1::buildControls() {
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("Quillmart升级程序"));
    setFixedSize(416, 179);
    QFont font(QStringLiteral("宋体"), 12);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    paint(this, QColor(0xE0, 0xED, 0xF4)); // 16051168 as a BGR colour value

    Label1 = new QLabel(QStringLiteral("等待检查更新"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(0, 6, width(), 20);

    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    CheckListBox1->setGeometry(8, 28, 400, 80);
    // itemChanged also fires for changes made by code, so code that alters items blocks the list's
    // signals first.
    connect(CheckListBox1, &QListWidget::itemChanged, this, &TForm1::CheckListBox1ClickCheck);

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::Box);
    Shape1->setGeometry(8, 114, kBar, 20);
    // A child of Shape1, so its width is the filled part of the track and cannot be drawn beyond
    // it.
    Shape2 = new QFrame(Shape1);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape2->setGeometry(0, 0, 0, 20);
    setBar(0, kYellow, kWhite);

    // The first field is a reference to the member pointer, so the loop below fills in Button1 to
    // Button3 themselves.
    const struct {
        QPushButton *&button;
        const char *name;
        QString text;
        int x;
        void (TForm1::*click)();
    } buttons[] = {{Button1, "Button1", QStringLiteral("检查更新"), 40, &TForm1::Button1Click},
                   {Button2, "Button2", QStringLiteral("开始更新"), 163, &TForm1::Button2Click},
                   {Button3, "Button3", QStringLiteral("停止更新"), 286, &TForm1::Button3Click}};
    for (const auto &b : buttons) {
        b.button = new QPushButton(b.text, this);
        b.button->setObjectName(QLatin1String(b.name));
        b.button->setGeometry(b.x, 142, 90, 28);
        connect(b.button, &QPushButton::clicked, this, b.click);
    }
    Button2->setEnabled(false);
    Button3->setEnabled(false);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
}

void TForm1::setStatus(const QString &text) {
    Label1->setText(text);
}

void TForm1::setBar(int width, const QColor &bar, const QColor &track) {
    paint(Shape1, track);
    paint(Shape2, bar);
    Shape2->resize(width, Shape2->height());
}

void TForm1::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Show events come again, for instance after minimising; placing the window and starting the
    // check must happen once.
    if (m_shown)
        return;
    m_shown = true;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Runs from the event loop, after this show event has been handled.
    QTimer::singleShot(0, this, &TForm1::FormShow);
}

void TForm1::FormShow() {
    m_socketOpen = m_check->open();
    // An interrupted install takes precedence over a new check, because the program folder may be
    // only partly updated.
    if (ScriptRunner::hasSavedScript(m_folder)) {
        Button1->setEnabled(false);
        Button2->setEnabled(false);
        Button3->setEnabled(false);
        m_installing = true;
        setStatus(QStringLiteral("正在执行更新，请勿关闭窗口！"));
        setBar(0, kLime, kYellow);
        // Resumed scripts tick once a second, ten times slower than fresh ones.
        if (m_runner->resume())
            Timer1->start(1000);
        return;
    }
    m_version = readVersion(m_folder);
    // The first check starts by itself, through the same path as the button.
    Button1Click();
}

void TForm1::Button1Click() {
    setStatus(QStringLiteral("正在检查更新！"));
    setBar(0, kYellow, kWhite);
    // Tries again when an earlier open failed, so pressing the button is enough once the network
    // is back.
    if (!m_socketOpen)
        m_socketOpen = m_check->open();
    m_check->send(m_version);
    // Starting a running timer begins its time anew, so a repeated check gets the full limit.
    m_checkTimer->start(m_checkTimeoutMs);
}

void TForm1::showOffers(const QList<UpdateItem> &items) {
    // Setting the check states would otherwise call CheckListBox1ClickCheck for each entry being
    // built.
    const QSignalBlocker block(CheckListBox1);
    CheckListBox1->clear();
    for (const UpdateItem &item : items) {
        auto *entry = new QListWidgetItem(item.entryText(), CheckListBox1);
        entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Required items start ticked, optional ones are left to the user.
        entry->setCheckState(item.required() ? Qt::Checked : Qt::Unchecked);
    }
    Button2->setEnabled(true);
}

void TForm1::CheckListBox1ClickCheck(QListWidgetItem *item) {
    // The number before the first ":" identifies the item, so "12:text" gives 12. entryText has to
    // keep this form, as Button2Click reads it too.
    const int number = item->text().section(QLatin1Char(':'), 0, 0).toInt();
    if (m_session->isRequired(number) && item->checkState() != Qt::Checked) {
        // Ticks a required item again; the blocker keeps this change from calling the handler a
        // second time.
        const QSignalBlocker block(CheckListBox1);
        item->setCheckState(Qt::Checked);
    }
}

void TForm1::Button2Click() {
    QList<int> checked;
    for (int r = 0; r < CheckListBox1->count(); ++r) {
        const QListWidgetItem *item = CheckListBox1->item(r);
        if (item->checkState() == Qt::Checked)
            checked << item->text().section(QLatin1Char(':'), 0, 0).toInt();
    }
    // With nothing ticked the click has no effect and the buttons stay as they are.
    if (checked.isEmpty())
        return;
    m_session->startDownload(checked);
}

void TForm1::Button3Click() {
    // The download goes on while the question is open, and stops only on a yes.
    if (m_platform.dialogs->confirmCancelDefault(this, QStringLiteral("文件正在下载中，确定要停止更新吗？")))
        m_session->stopDownload();
}

void TForm1::startScript(const QStringList &script, int intervalMs, bool resumed) {
    setStatus(QStringLiteral("正在执行更新，请勿关闭窗口！"));
    // Set before Timer1 starts, so that its first tick already goes to the runner.
    m_installing = true;
    setBar(0, kLime, kYellow);
    if (!resumed)
        m_runner->start(script);
    Timer1->start(intervalMs);
}

void TForm1::Timer1Timer() {
    if (m_installing) {
        m_runner->tick();
        // The tick may just have reached a wait line. Timer2 then counts it down, and starting it
        // only when idle keeps a running second from being restarted.
        if (m_runner->waiting() && !Timer2->isActive())
            Timer2->start();
        return;
    }
    // Button3 enabled with Button2 disabled is the state set by downloadStarted, so speed is
    // measured only during a download.
    if (Button3->isEnabled() && !Button2->isEnabled())
        m_session->speedTick();
}

void TForm1::Timer2Timer() {
    m_runner->secondTick();
    // Stops with the countdown, so the next wait begins with a full second.
    if (!m_runner->waiting())
        Timer2->stop();
}

void TForm1::stopTimer1() {
    Timer1->stop();
}

void TForm1::closeEvent(QCloseEvent *event) {
    // Closing in the middle of a script would leave the program folder partly updated, so the
    // request is refused until the runner finishes, fails or hands over.
    if (m_installing) {
        setStatus(QStringLiteral("正在执行更新，请勿关闭窗口！"));
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace updater
