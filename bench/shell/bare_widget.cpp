// The yardstick for the start-up benchmark: a QApplication with one 400×300 widget that reports its
// first paint and ends, like shopdesk under QUILLMART_PROBE_FIRST_PAINT. Built three times: bare; linked
// with the web engine (QM_LINK_WEBENGINE) to show what loading those libraries alone costs; and with the
// login view's texts in labels (QM_WITH_TEXT) to show what the first Chinese text on screen costs; and
// with the same texts in the kinds of controls the login view has (QM_WITH_CONTROLS: three captioned
// line edits, one of them for a password, two check boxes, a button), what those controls cost in Qt.

#include "platform/ui/firstpaintprobe.h"

#include <QApplication>
#if defined(QM_WITH_TEXT) || defined(QM_WITH_CONTROLS)
#include <QLabel>
#endif
#ifdef QM_WITH_CONTROLS
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#endif
#ifdef QM_LINK_WEBENGINE
#include <QWebEngineProfile>
#endif
#include <QWidget>

#include <utility>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quillmart"));
    window.setFixedSize(400, 300);
#if defined(QM_WITH_TEXT) || defined(QM_WITH_CONTROLS)
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(12);
    window.setFont(font);
#ifdef QM_WITH_CONTROLS
    const char *const captions[] = {"商户编号：", "工作帐户：", "帐户密码："};
    for (int i = 0; i < 3; ++i) {
        auto *caption = new QLabel(QString::fromUtf8(captions[i]), &window);
        caption->move(70, 121 + 28 * i);
        auto *edit = new QLineEdit(&window);
        edit->setGeometry(150, 118 + 28 * i, 150, 24);
        if (i == 2)
            edit->setEchoMode(QLineEdit::Password);
    }
    for (const auto &[text, x] : {std::pair{"注册帐号", 121}, std::pair{"忘记密码", 177}})
        (new QLabel(QString::fromUtf8(text), &window))->move(308, x);
    (new QCheckBox(QStringLiteral("记住资料"), &window))->setGeometry(110, 201, 100, 22);
    (new QCheckBox(QStringLiteral("本地模式"), &window))->setGeometry(215, 201, 100, 22);
    (new QPushButton(QStringLiteral("登 录"), &window))->setGeometry(150, 226, 100, 26);
#else
    const char *const texts[] = {"商户编号：", "工作帐户：", "帐户密码：", "注册帐号",
                                 "忘记密码",   "记住资料",   "本地模式",   "登 录"};
    int y = 110;
    for (const char *text : texts) {
        auto *label = new QLabel(QString::fromUtf8(text), &window);
        label->move(40, y);
        label->adjustSize();
        y += 18;
    }
#endif
    auto *hint =
        new QLabel(QStringLiteral("提示：您可以在登陆后，打开软件中的“快捷浏览”窗口查看使用帮助！"), &window);
    QFont small = font;
    small.setPointSize(9);
    hint->setFont(small);
    hint->setWordWrap(true);
    hint->setGeometry(6, 264, 388, 34);
#endif
    platform::FirstPaintProbe probe(&window);
    app.installEventFilter(&probe);
#ifdef QM_LINK_WEBENGINE
    // Never true; keeps the web engine libraries loaded at start, as in shopdesk.
    if (argc > 1000)
        QWebEngineProfile::defaultProfile();
#endif
    window.show();
    return app.exec();
}
