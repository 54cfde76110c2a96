#include "shell/ui/loginpanel.h"

#include "shared/ui/controls.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

namespace {

constexpr int kConfigTrackWidth = 138;

} // namespace

LoginPanel::LoginPanel(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel3"));
    setGeometry(0, 0, kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ui::fromColorRef(kColor));
    setPalette(pal);

    Image1 = new ClickLabel(this, QStringLiteral("Image1"), QString(), QPoint(0, 0));
    Image1->setGeometry(0, 0, kWidth, 110);

    const int fieldX = 150, fieldW = 150, rowH = 24;
    Edit18 = ui::captionedEdit(this, QStringLiteral("Edit18"), QStringLiteral("商户编号："),
                               QRect(fieldX, 118, fieldW, rowH));
    Edit9 = ui::captionedEdit(this, QStringLiteral("Edit9"), QStringLiteral("工作帐户："),
                              QRect(fieldX, 146, fieldW, rowH));
    Edit20 = ui::captionedEdit(this, QStringLiteral("Edit20"), QStringLiteral("帐户密码："),
                               QRect(fieldX, 174, fieldW, rowH));
    Edit20->setEchoMode(QLineEdit::Password);

    Label35 = new ClickLabel(this, QStringLiteral("Label35"), QStringLiteral("注册帐号"), QPoint(308, 121));
    Label56 = new ClickLabel(this, QStringLiteral("Label56"), QStringLiteral("忘记密码"), QPoint(308, 177));
    for (QLabel *l : {static_cast<QLabel *>(Label35), static_cast<QLabel *>(Label56)})
        l->setStyleSheet(QStringLiteral("color: #0000FF;"));

    // At the foot of the banner, readable over a downloaded picture too.
    firstStartHint =
        ui::label(this, QStringLiteral("firstStartHint"),
                  QStringLiteral("新用户请点“注册帐号”；不注册也可勾选“本地模式”直接使用"), QPoint(0, 92));
    firstStartHint->setGeometry(0, 92, kWidth, 18);
    firstStartHint->setAlignment(Qt::AlignCenter);
    firstStartHint->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 200); color: #404040;"));
    QFont hintFont = firstStartHint->font();
    hintFont.setPointSize(9);
    firstStartHint->setFont(hintFont);

    CheckBox1 =
        ui::check(this, QStringLiteral("CheckBox1"), QStringLiteral("记住资料"), QRect(110, 201, 100, 22));
    CheckBox2 =
        ui::check(this, QStringLiteral("CheckBox2"), QStringLiteral("本地模式"), QRect(215, 201, 100, 22));
    Button13 =
        ui::button(this, QStringLiteral("Button13"), QStringLiteral("登 录"), QRect(150, 226, 100, 26));

    Shape5 = new ShapeWidget(this, QStringLiteral("Shape5"), QRect(131, 255, kConfigTrackWidth, 5), Qt::white,
                             Qt::gray);
    Shape6 = new ShapeWidget(this, QStringLiteral("Shape6"), QRect(131, 255, 0, 5), QColor(0, 255, 0),
                             QColor(0, 255, 0));

    statusStrip = new QFrame(this);
    statusStrip->setObjectName(QStringLiteral("statusStrip"));
    statusStrip->setGeometry(0, 262, kWidth, kHeight - 262);
    statusStrip->setAutoFillBackground(true);
    QPalette sky = statusStrip->palette();
    sky.setColor(QPalette::Window, ui::fromColorRef(0xF0CAA6)); // the system's sky blue
    statusStrip->setPalette(sky);

    Label36 = new ClickLabel(statusStrip, QStringLiteral("Label36"),
                             QStringLiteral("提示：您可以在登陆后，打开软件中的“快捷浏览”窗口查看使用帮助！"),
                             QPoint(6, 2));
    QFont small = Label36->font();
    small.setPointSize(9);
    Label36->setFont(small);
    Label36->setWordWrap(true);
    Label36->setGeometry(6, 2, kWidth - 12, statusStrip->height() - 4);
    Label36->setCursor(Qt::ArrowCursor);

    // Enter in any of the three fields presses the login button.
    for (QLineEdit *e : {Edit18, Edit9, Edit20})
        connect(e, &QLineEdit::returnPressed, Button13, &QPushButton::click);
    connect(Button13, &QPushButton::clicked, this, &LoginPanel::loginClicked);
    connect(CheckBox2, &QAbstractButton::clicked, this, &LoginPanel::CheckBox2Click);
    connect(Image1, &ClickLabel::clicked, this, &LoginPanel::bannerClicked);
    connect(Label35, &ClickLabel::clicked, this, &LoginPanel::registerClicked);
    connect(Label56, &ClickLabel::clicked, this, &LoginPanel::passwordClicked);
    connect(Label36, &ClickLabel::clicked, this, &LoginPanel::statusClicked);
}

bool LoginPanel::showBanner(const QString &path) {
    QPixmap picture(path);
    // A picture that cannot be read leaves the label at its 400 by 110 size.
    if (picture.isNull())
        return false;
    Image1->setPixmap(picture);
    Image1->resize(picture.size());
    return true;
}

login::Credentials LoginPanel::credentials() const {
    return {Edit18->text(), Edit9->text(), Edit20->text()};
}

bool LoginPanel::rememberChecked() const {
    return CheckBox1->isChecked();
}

void LoginPanel::showRemembered(const login::Credentials &credentials) {
    Edit18->setText(credentials.merchant);
    Edit9->setText(credentials.account);
    Edit20->setText(credentials.password);
    CheckBox1->setChecked(true);
}

void LoginPanel::showLocalModeFields() {
    Edit18->setText(QStringLiteral("0"));
    Edit9->setText(QStringLiteral("0"));
}

void LoginPanel::setWorkAccount(const QString &account) {
    Edit9->setText(account);
}

void LoginPanel::showStatus(const QString &text, bool red) {
    Label36->setText(text);
    if (red) {
        QPalette pal = Label36->palette();
        pal.setColor(QPalette::WindowText, Qt::red);
        Label36->setPalette(pal);
    }
}

void LoginPanel::setLoginEnabled(bool enabled) {
    Button13->setEnabled(enabled);
}

void LoginPanel::showConfigProgress(const TaskProgress &progress) {
    Shape6->resize(progress.share(kConfigTrackWidth), Shape6->height());
}

// Local mode needs no account: the fields are emptied and locked, and nothing is remembered.
void LoginPanel::CheckBox2Click() {
    const bool local = CheckBox2->isChecked();
    for (QLineEdit *e : {Edit18, Edit9, Edit20}) {
        e->clear();
        e->setReadOnly(local);
    }
    if (local)
        CheckBox1->setChecked(false);
    CheckBox1->setEnabled(!local);
    emit localModeToggled(local);
}
