// Global hot keys against a real X server: the test starts its own Xvfb and presses keys with xdotool.

#include "platform/ui/x11hotkeys.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

// An Xvfb of our own on a display it picks itself (-displayfd), stopped when the test ends.
class Xvfb {
public:
    bool start() {
        const QString program = QStandardPaths::findExecutable("Xvfb");
        int fds[2];
        if (program.isEmpty() || pipe(fds) != 0)
            return false;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const QByteArray exe = program.toLocal8Bit(), fd = QByteArray::number(fds[1]);
            execl(exe.constData(), "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1920x1080x24",
                  "-nolisten", "tcp", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        QByteArray number;
        pollfd p{fds[0], POLLIN, 0};
        while (m_pid > 0 && !number.endsWith('\n') && poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1)
                break;
            number += c;
        }
        close(fds[0]);
        if (number.trimmed().isEmpty())
            return false;
        display = ":" + number.trimmed();
        return true;
    }
    ~Xvfb() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    QByteArray display;

private:
    pid_t m_pid = -1;
};

bool g_xvfb = false;

void key(const QStringList &keys) {
    QProcess::execute("xdotool", QStringList{"key"} + keys);
}

} // namespace

class TestX11HotKeys : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void shiftKeyFires_data();
    void shiftKeyFires();
    void otherModifiersDoNotFire();
    void unregisterAllReleasesKeys();
    void keyHeldByAnotherProgram();
    void synthesizedKeysPasteIntoFocusedEdit();

private:
    std::unique_ptr<platform::X11HotKeys> m_keys;
    QList<int> m_fired;
};

void TestX11HotKeys::init() {
    if (!g_xvfb)
        QSKIP("Xvfb is not available");
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("xdotool is not available");
    m_fired.clear();
    m_keys = std::make_unique<platform::X11HotKeys>();
    QVERIFY(m_keys->available());
    m_keys->setHandler([this](int id) { m_fired << id; });
}

void TestX11HotKeys::cleanup() {
    m_keys.reset();
}

void TestX11HotKeys::shiftKeyFires_data() {
    QTest::addColumn<QString>("lock");
    QTest::newRow("no lock") << "";
    QTest::newRow("caps lock on") << "Caps_Lock";
    QTest::newRow("num lock on") << "Num_Lock";
}

void TestX11HotKeys::shiftKeyFires() {
    QFETCH(QString, lock);
    QVERIFY(m_keys->registerShiftKey(7, Qt::Key_A));
    QVERIFY(m_keys->registerShiftKey(8, Qt::Key_Z));
    if (!lock.isEmpty())
        key({lock});
    key({"shift+a"});
    key({"shift+z"});
    if (!lock.isEmpty())
        key({lock});
    QTRY_COMPARE(m_fired, (QList<int>{7, 8}));
}

void TestX11HotKeys::otherModifiersDoNotFire() {
    QVERIFY(m_keys->registerShiftKey(1, Qt::Key_A));
    QVERIFY(m_keys->registerShiftKey(2, Qt::Key_C));
    // Events arrive in order: once the last Shift+C fires, the earlier presses have been seen.
    key({"a", "ctrl+shift+a", "alt+shift+a", "shift+x", "shift+c"});
    QTRY_COMPARE(m_fired, QList<int>{2});
}

void TestX11HotKeys::unregisterAllReleasesKeys() {
    QVERIFY(m_keys->registerShiftKey(1, Qt::Key_A));
    m_keys->unregisterAll();
    QVERIFY(m_keys->registerShiftKey(2, Qt::Key_S));
    key({"shift+a", "shift+s"});
    QTRY_COMPARE(m_fired, QList<int>{2});
    // Registering again after release works.
    m_keys->unregisterAll();
    QVERIFY(m_keys->registerShiftKey(3, Qt::Key_A));
    key({"shift+a"});
    QTRY_COMPARE(m_fired, (QList<int>{2, 3}));
}

void TestX11HotKeys::keyHeldByAnotherProgram() {
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    QVERIFY(other && !xcb_connection_has_error(other));
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(other);
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, 'q');
    QVERIFY(codes && codes[0] != XCB_NO_SYMBOL);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_generic_error_t *error =
        xcb_request_check(other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_SHIFT, codes[0],
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    QVERIFY(!error);
    free(codes);
    xcb_key_symbols_free(symbols);

    QVERIFY(!m_keys->registerShiftKey(1, Qt::Key_Q));
    QVERIFY(!m_keys->registerShiftKey(2, Qt::Key_unknown));
    // Taken together, the keys that are free are had and the others are not.
    QCOMPARE(m_keys->registerShiftKeys({{3, Qt::Key_A}, {4, Qt::Key_Q}, {5, Qt::Key_unknown}, {6, Qt::Key_Z}}),
             (QList<bool>{true, false, false, true}));
    xcb_disconnect(other);
    // The failed attempts left nothing half-grabbed behind.
    QVERIFY(m_keys->registerShiftKey(1, Qt::Key_Q));
    key({"shift+q"});
    key({"shift+z"});
    key({"shift+a"});
    QTRY_COMPARE(m_fired, (QList<int>{1, 6, 3}));
}

void TestX11HotKeys::synthesizedKeysPasteIntoFocusedEdit() {
    QLineEdit edit("old name");
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&edit));
    QApplication::clipboard()->setText("data/1A2B3C4D/1A2B3C4D0102030405");

    // Ctrl is let go before A and V, as a focused file-name box sees it after Shift+S.
    using Step = platform::HotKeys::KeyStep;
    m_keys->synthesize({Step{Qt::Key_Control, true}, Step{Qt::Key_A, true}, Step{Qt::Key_V, true},
                        Step{Qt::Key_Control, false}, Step{Qt::Key_A, false}, Step{Qt::Key_V, false}});
    QTRY_COMPARE(edit.text(), QString("data/1A2B3C4D/1A2B3C4D0102030405"));

    // Synthesized presses pass through the server like typed ones, so they reach our own grab too.
    QVERIFY(m_keys->registerShiftKey(5, Qt::Key_A));
    m_keys->synthesize({Step{Qt::Key_Shift, true}, Step{Qt::Key_A, true}, Step{Qt::Key_A, false},
                        Step{Qt::Key_Shift, false}});
    QTRY_COMPARE(m_fired, QList<int>{5});
}

int main(int argc, char **argv) {
    Xvfb xvfb;
    g_xvfb = xvfb.start();
    if (g_xvfb) {
        qputenv("DISPLAY", xvfb.display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    TestX11HotKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11hotkeys.moc"
