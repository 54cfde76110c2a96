// The main window's global hot keys on a real X server (an Xvfb of the test's own), typed with xdotool:
// capital letters reach our fields, and each key is held only while its window is shown.

#include "pages/ui/floatingreference.h"
#include "pages/ui/pageeditor.h"
#include "platform/ui/x11hotkeys.h"
#include "shell/ui/mainwindow.h"
#include "shop/ui/productpanel.h"
#include "support/namedchild.h"
#include "support/programrun.h"
#include "support/xgrab.h"
#include "support/xvfb.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <X11/keysym.h>

namespace {

bool g_xvfb = false;
constexpr uint16_t kShift = XCB_MOD_MASK_SHIFT;
const QString kClipboard = QStringLiteral("剪贴板");

// The main window in its working view with the real hot keys and the focus in field.
struct X11Run {
    explicit X11Run(TestWorkspace &ws) : run(ws, withX11HotKeys()) {}
    static FakePlatform withX11HotKeys() {
        FakePlatform fake = makeFakePlatform();
        fake.bundle.hotKeys = std::make_shared<platform::X11HotKeys>();
        return fake;
    }
    bool focus(QWidget *widget) {
        TForm1 &w = *run.form1;
        w.activateWindow();
        if (!QTest::qWaitForWindowActive(&w))
            return false;
        widget->setFocus();
        return QApplication::focusWidget() == widget;
    }
    ProgramRun run;
};

} // namespace

class TestHotKeysX11 : public QObject {
    Q_OBJECT
private slots:
    void init();
    void capitalsTypeByDefault();
    void shiftKeysFollowTheirWindows();
};

void TestHotKeysX11::init() {
    if (!g_xvfb)
        QSKIP("Xvfb is not available");
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("xdotool is not available");
}

// With no setting the keys are Ctrl+Alt ones: even with every window of theirs shown, Shift+letter
// types capitals, and Ctrl+Alt+Z still pastes into the product name.
void TestHotKeysX11::capitalsTypeByDefault() {
    TestWorkspace ws;
    X11Run x(ws);
    TForm1 &w = *x.run.form1;
    w.show();
    w.enterWorkingView();
    uniqueChild<ProductPanel>(&w, "Panel1")->show();
    x.run.form2->show();
    x.run.fake.clipboard->textValue = kClipboard;
    QVERIFY(x.focus(namedChild<QLineEdit>(uniqueChild<ProductPanel>(&w, "Panel1"), "Edit5")));

    xdotoolKey({"4", "shift+c", "1", "shift+e", "shift+f", "shift+c", "1", "0", "shift+a", "shift+s",
                "shift+z", "shift+x"});
    QTRY_COMPARE(namedChild<QLineEdit>(uniqueChild<ProductPanel>(&w, "Panel1"), "Edit5")->text(),
                 QStringLiteral("4C1EFC10ASZX"));
    QVERIFY(!x.run.form6->isVisible());

    xdotoolKey({"ctrl+alt+z"});
    QTRY_COMPARE(namedChild<QLineEdit>(uniqueChild<ProductPanel>(&w, "Panel1"), "Edit3")->text(), kClipboard);
    QCOMPARE(namedChild<QLineEdit>(uniqueChild<ProductPanel>(&w, "Panel1"), "Edit5")->text(),
             QStringLiteral("4C1EFC10ASZX"));
}

// With Shift set, a key is held only while its window is shown; the floating reference's key always,
// but in our own field it types its capital.
void TestHotKeysX11::shiftKeysFollowTheirWindows() {
    TestWorkspace ws;
    QVERIFY(ws.write(QStringLiteral("hotkeys.ini"), "[hotkeys]\r\nmodifier=shift\r\n"));
    X11Run x(ws);
    TForm1 &w = *x.run.form1;
    w.show();
    w.enterWorkingView();
    x.run.fake.clipboard->textValue = kClipboard;
    QVERIFY(freeForOthers(XK_z, kShift) && freeForOthers(XK_x, kShift));
    QVERIFY(freeForOthers(XK_a, kShift) && freeForOthers(XK_s, kShift));
    QVERIFY(!freeForOthers(XK_c, kShift));

    QVERIFY(x.focus(uniqueChild<QLineEdit>(&w, "Edit1")));
    xdotoolKey({"shift+h", "shift+s", "shift+l", "shift+y", "shift+q", "shift+z", "shift+a", "shift+c"});
    QTRY_COMPARE(uniqueChild<QLineEdit>(&w, "Edit1")->text(), QStringLiteral("HSLYQZAC"));
    QVERIFY(!x.run.form6->isVisible());

    // The product panel takes Z and X while it is shown; away from text fields they act.
    uniqueChild<ProductPanel>(&w, "Panel1")->show();
    QVERIFY(!freeForOthers(XK_z, kShift) && !freeForOthers(XK_x, kShift));
    QVERIFY(x.focus(uniqueChild<QPushButton>(&w, "Button1")));
    xdotoolKey({"shift+z"});
    QTRY_COMPARE(namedChild<QLineEdit>(uniqueChild<ProductPanel>(&w, "Panel1"), "Edit3")->text(), kClipboard);
    uniqueChild<ProductPanel>(&w, "Panel1")->hide();
    QVERIFY(freeForOthers(XK_z, kShift) && freeForOthers(XK_x, kShift));

    // The page editor takes A and S while it is shown.
    x.run.form2->show();
    QVERIFY(!freeForOthers(XK_a, kShift) && !freeForOthers(XK_s, kShift));
    x.run.form2->hide();
    QVERIFY(freeForOthers(XK_a, kShift) && freeForOthers(XK_s, kShift));

    // The floating reference's key acts away from our fields.
    xdotoolKey({"shift+c"});
    QTRY_VERIFY(x.run.form6->isVisible());
}

int main(int argc, char **argv) {
    Xvfb xvfb;
    g_xvfb = Xvfb::startFor(xvfb);
    QApplication app(argc, argv);
    TestHotKeysX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hotkeys_x11.moc"
