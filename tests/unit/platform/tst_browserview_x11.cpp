// A page in a browser view on a real X server with GL drawn in software (Xvfb): it shows, with its
// local picture, and the display's GL stack is never mapped.

#include "platform/ui/browserview.h"
#include "support/mapped.h"
#include "support/xvfb.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
bool g_xvfb = false;
}

class TestBrowserViewX11 : public QObject {
    Q_OBJECT
private slots:
    void pageShowsWithoutTheGlStack();
};

void TestBrowserViewX11::pageShowsWithoutTheGlStack() {
    if (!g_xvfb)
        QSKIP("Xvfb is not available");
    QTemporaryDir folder;
    QImage picture(60, 60, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    QVERIFY(picture.save(folder.filePath("p.png")));

    QWidget window;
    window.resize(400, 300);
    auto *view = new platform::BrowserView(&window);
    view->setGeometry(window.rect());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QByteArray ownSwitches = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    QSignalSpy finished(view, &platform::BrowserView::loadFinished);
    view->setHtml("<body style='margin:0;background:#fff'><div style='width:100px;height:100px;"
                  "background:#f00'></div><img src='p.png' style='display:block'></body>",
                  folder.path());
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.last().at(0).toBool(), true);

    // The frame reaches the widget a moment after the load.
    auto colourAt = [&](QPoint p) { return window.grab().toImage().pixelColor(p); };
    QTRY_COMPARE_WITH_TIMEOUT(colourAt({50, 50}), QColor(255, 0, 0), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(colourAt({30, 130}), QColor(0, 0, 255), 10000);
    QCOMPARE(colourAt({300, 250}), QColor(255, 255, 255));

    // What the engine's start was given is not left for programs started later.
    QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), ownSwitches);
    QVERIFY(!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"));
    for (const char *gl : {"swrast_dri", "libLLVM", "libGLX_mesa"})
        QVERIFY2(!mapped(gl), gl);
}

int main(int argc, char **argv) {
    Xvfb xvfb;
    g_xvfb = Xvfb::startFor(xvfb);
    QApplication app(argc, argv);
    TestBrowserViewX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browserview_x11.moc"
