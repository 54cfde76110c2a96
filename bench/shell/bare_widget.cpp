// The yardstick for the start-up benchmark: a QApplication with one 400×300 widget that reports its
// first paint and ends, like shopdesk under QUILLMART_PROBE_FIRST_PAINT. Built three times: bare; linked
// with the web engine (QM_LINK_WEBENGINE) to show what loading those libraries alone costs; and with the
// login view's texts in labels (QM_WITH_TEXT) to show what the first Chinese text on screen costs.

#include "platform/ui/firstpaintprobe.h"

#include <QApplication>
#ifdef QM_WITH_TEXT
#include <QLabel>
#endif
#ifdef QM_LINK_WEBENGINE
#include <QWebEngineProfile>
#endif
#include <QWidget>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quillmart"));
    window.setFixedSize(400, 300);
#ifdef QM_WITH_TEXT
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(12);
    window.setFont(font);
    const char *const texts[] = {"商户编号：", "工作帐户：", "帐户密码：", "注册帐号", "忘记密码", "记住资料",
                                 "本地模式", "登 录"};
    int y = 110;
    for (const char *text : texts) {
        auto *label = new QLabel(QString::fromUtf8(text), &window);
        label->move(40, y);
        label->adjustSize();
        y += 18;
    }
    auto *hint = new QLabel(QStringLiteral("提示：您可以在登陆后，打开软件中的“快捷浏览”窗口查看使用帮助！"), &window);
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
