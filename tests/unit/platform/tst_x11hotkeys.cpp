// Global hot keys against a real X server: the test starts its own Xvfb and presses keys with xdotool.

#include "platform/ui/x11hotkeys.h"
#include "support/xgrab.h"
#include "support/xvfb.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

// Set by main before the tests run; when it is false, init() skips each test.
bool g_xvfb = false;

void key(const QStringList &keys) {
    xdotoolKey(keys);
}

// The keys the server has down, as keysyms of the first column of the keyboard map.
QList<xcb_keysym_t> keysDown() {
    QList<xcb_keysym_t> down;
    // A connection of its own to the display named by DISPLAY, so the answer is the server's state
    // and not what Qt believes.
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);
    if (xcb_query_keymap_reply_t *map = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr)) {
        // The reply is a bitmap with one bit per key code, and X key codes start at 8. Code 38,
        // for example, is bit 6 of byte 4.
        for (int code = 8; code < 256; ++code)
            if (map->keys[code / 8] & (1 << (code % 8)))
                down << xcb_key_symbols_get_keysym(symbols, xcb_keycode_t(code), 0);
        // xcb hands out replies allocated with malloc, and the caller frees them.
        free(map);
    }
    xcb_key_symbols_free(symbols);
    xcb_disconnect(c);
    return down;
}

} // namespace

// Each data row gets a fresh X11HotKeys from init(), whose handler appends to m_fired and m_texts;
// the tests press keys and wait for those lists. The X server outlives the rows, so a test must
// leave no lock on, no key down and no foreign grab behind.
class TestX11HotKeys : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void keyFires_data();
    void keyFires();
    void otherModifiersDoNotFire_data();
    void otherModifiersDoNotFire();
    void unregisterAllReleasesKeys();
    void unregisterKeyReleasesThatKeyAlone();
    void keyHeldByAnotherProgram();
    void synthesizedKeysPasteIntoFocusedEdit();
    void synthesizedReleaseLetsGoOfHeldModifiers_data();
    void synthesizedReleaseLetsGoOfHeldModifiers();
    void identifiersAreTheDisplaysAtoms();

private:
    std::unique_ptr<platform::X11HotKeys> m_keys;
    // Identifiers in the order they fired, with the matching text at the same position in m_texts.
    QList<int> m_fired;
    QStringList m_texts;
};

void TestX11HotKeys::init() {
    // Skipping in init() skips the test function itself, so the tests need no check of their own.
    if (!g_xvfb)
        QSKIP("Xvfb is not available");
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        QSKIP("xdotool is not available");
    m_fired.clear();
    m_texts.clear();
    m_keys = std::make_unique<platform::X11HotKeys>();
    QVERIFY(m_keys->available());
    m_keys->setHandler([this](int id, const QString &text) {
        m_fired << id;
        m_texts << text;
    });
}

void TestX11HotKeys::cleanup() {
    // Dropped here and not left to the next init(): the assignment there builds the new object
    // first, and the two would exist side by side.
    m_keys.reset();
}

void TestX11HotKeys::keyFires_data() {
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("lock");
    QTest::addColumn<QStringList>("texts");
    // The locks must not keep a hot key from firing, although X counts them as modifiers. They do
    // affect the text: Shift+A gives "A", with Caps Lock on it gives "a", and Num Lock changes
    // nothing. With Ctrl+Alt the text is empty.
    const int shift = Qt::ShiftModifier, ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    QTest::newRow("shift") << shift << "shift"
                           << "" << QStringList{"A", "Z"};
    QTest::newRow("shift, caps lock on") << shift << "shift"
                                         << "Caps_Lock" << QStringList{"a", "z"};
    QTest::newRow("shift, num lock on") << shift << "shift"
                                        << "Num_Lock" << QStringList{"A", "Z"};
    QTest::newRow("ctrl+alt") << ctrlAlt << "ctrl+alt"
                              << "" << QStringList{"", ""};
    QTest::newRow("ctrl+alt, caps lock on") << ctrlAlt << "ctrl+alt"
                                            << "Caps_Lock" << QStringList{"", ""};
    QTest::newRow("ctrl+alt, num lock on") << ctrlAlt << "ctrl+alt"
                                           << "Num_Lock" << QStringList{"", ""};
}

void TestX11HotKeys::keyFires() {
    QFETCH(int, modifiers);
    QFETCH(QString, held);
    QFETCH(QString, lock);
    QFETCH(QStringList, texts);
    const auto mods = Qt::KeyboardModifiers(modifiers);
    QCOMPARE(m_keys->registerKeys({{7, Qt::Key_A, mods}, {8, Qt::Key_Z, mods}}), (QList<bool>{true, true}));
    if (!lock.isEmpty())
        key({lock});
    key({held + "+a"});
    key({held + "+z"});
    // Pressed a second time to switch the lock off again, since the server keeps its state for the
    // rows that follow.
    if (!lock.isEmpty())
        key({lock});
    QTRY_COMPARE(m_fired, (QList<int>{7, 8}));
    QCOMPARE(m_texts, texts);
}

void TestX11HotKeys::otherModifiersDoNotFire_data() {
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("presses");
    QTest::newRow("shift") << int(Qt::ShiftModifier)
                           << QStringList{"a", "ctrl+shift+a", "alt+shift+a", "shift+x", "shift+c"};
    QTest::newRow("ctrl+alt") << int(Qt::ControlModifier | Qt::AltModifier)
                              << QStringList{"a",          "shift+a",      "ctrl+a",
                                             "alt+a",      "ctrl+shift+a", "ctrl+alt+shift+a",
                                             "ctrl+alt+x", "ctrl+alt+c"};
}

// Key C serves as the end marker: each list of presses ends with the one combination that should
// fire. Finding exactly {2} therefore shows that A stayed silent for the wrong modifiers and that
// the unregistered X did nothing.
void TestX11HotKeys::otherModifiersDoNotFire() {
    QFETCH(int, modifiers);
    QFETCH(QStringList, presses);
    const auto mods = Qt::KeyboardModifiers(modifiers);
    QVERIFY(m_keys->registerKey(1, Qt::Key_A, mods));
    QVERIFY(m_keys->registerKey(2, Qt::Key_C, mods));
    // Events arrive in order: once the last press (of C) fires, the earlier presses have been seen.
    key(presses);
    QTRY_COMPARE(m_fired, QList<int>{2});
}

void TestX11HotKeys::unregisterAllReleasesKeys() {
    QVERIFY(m_keys->registerKey(1, Qt::Key_A, Qt::ShiftModifier));
    m_keys->unregisterAll();
    // S is registered so that its press, sent after that of A, shows when the released A would
    // have been reported.
    QVERIFY(m_keys->registerKey(2, Qt::Key_S, Qt::ShiftModifier));
    key({"shift+a", "shift+s"});
    QTRY_COMPARE(m_fired, QList<int>{2});
    // Registering again after release works.
    m_keys->unregisterAll();
    QVERIFY(m_keys->registerKey(3, Qt::Key_A, Qt::ShiftModifier));
    key({"shift+a"});
    QTRY_COMPARE(m_fired, (QList<int>{2, 3}));
}

void TestX11HotKeys::unregisterKeyReleasesThatKeyAlone() {
    const auto ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    QVERIFY(m_keys->registerKey(1, Qt::Key_A, ctrlAlt));
    QVERIFY(m_keys->registerKey(2, Qt::Key_Z, ctrlAlt));
    // Asks as another client whether the combination could be grabbed. Mod1 is the X modifier that
    // stands for Alt here.
    QVERIFY(!freeForOthers(XK_a, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    m_keys->unregisterKey(1);
    m_keys->unregisterKey(99); // unknown: nothing happens
    QVERIFY(freeForOthers(XK_a, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    QVERIFY(!freeForOthers(XK_z, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    key({"ctrl+alt+a", "ctrl+alt+z"});
    QTRY_COMPARE(m_fired, QList<int>{2});
}

void TestX11HotKeys::keyHeldByAnotherProgram() {
    // A second connection plays the other program; to the server it is a separate client whose
    // grabs conflict with ours.
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    QVERIFY(other && !xcb_connection_has_error(other));
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(other);
    // For Latin letters the X keysym equals the character code, so 'q' can be passed as it is. The
    // returned array ends with XCB_NO_SYMBOL and has to be freed.
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, 'q');
    QVERIFY(codes && codes[0] != XCB_NO_SYMBOL);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    // The checked form together with xcb_request_check waits for the server's verdict, so the grab
    // is certain to be in place before our own attempt.
    xcb_generic_error_t *error =
        xcb_request_check(other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_SHIFT, codes[0],
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    QVERIFY(!error);
    const xcb_keycode_t q = codes[0];
    free(codes);
    xcb_key_symbols_free(symbols);

    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    QVERIFY(!m_keys->registerKey(1, Qt::Key_Q, shift));
    // A key without a key code on this keyboard can't be grabbed and is refused like a taken one.
    QVERIFY(!m_keys->registerKey(2, Qt::Key_unknown, shift));
    // Taken together, the keys that are free are had and the others are not.
    QCOMPARE(m_keys->registerKeys({{3, Qt::Key_A, shift},
                                   {4, Qt::Key_Q, shift},
                                   {5, Qt::Key_unknown, shift},
                                   {6, Qt::Key_Z, shift}}),
             (QList<bool>{true, false, false, true}));
    // The same key with other modifiers is free.
    QVERIFY(m_keys->registerKey(7, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier));
    // The other program lets go; the answer to a question after it shows the server has done so (a
    // plain disconnect is noticed by the server some time later).
    xcb_ungrab_key(other, q, root, XCB_MOD_MASK_SHIFT);
    free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    xcb_disconnect(other);
    // The failed attempts left nothing half-grabbed behind.
    QVERIFY(m_keys->registerKey(1, Qt::Key_Q, shift));
    key({"shift+q"});
    key({"shift+z"});
    key({"shift+a"});
    key({"ctrl+alt+q"});
    // The order follows the presses above, not the registration: Shift+Q is 1, Shift+Z is 6,
    // Shift+A is 3 and Ctrl+Alt+Q is 7.
    QTRY_COMPARE(m_fired, (QList<int>{1, 6, 3, 7}));
}

void TestX11HotKeys::synthesizedKeysPasteIntoFocusedEdit() {
    QLineEdit edit("old name");
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    // Synthesized keys go to whichever window has the focus, so the edit must be active before
    // they are sent.
    QVERIFY(QTest::qWaitForWindowActive(&edit));
    QApplication::clipboard()->setText("data/1A2B3C4D/1A2B3C4D0102030405");

    // Ctrl is let go before A and V, as a focused file-name box sees it after Shift+S.
    using Step = platform::HotKeys::KeyStep;
    // Ctrl+A selects "old name" and Ctrl+V replaces it. If the selecting step were lost, the old
    // text would remain next to the pasted one and the comparison would fail.
    m_keys->synthesize({Step{Qt::Key_Control, true}, Step{Qt::Key_A, true}, Step{Qt::Key_V, true},
                        Step{Qt::Key_Control, false}, Step{Qt::Key_A, false}, Step{Qt::Key_V, false}});
    QTRY_COMPARE(edit.text(), QString("data/1A2B3C4D/1A2B3C4D0102030405"));

    // Synthesized presses pass through the server like typed ones, so they reach our own grab too.
    QVERIFY(m_keys->registerKey(5, Qt::Key_A, Qt::ShiftModifier));
    m_keys->synthesize({Step{Qt::Key_Shift, true}, Step{Qt::Key_A, true}, Step{Qt::Key_A, false},
                        Step{Qt::Key_Shift, false}});
    QTRY_COMPARE(m_fired, QList<int>{5});
}

void TestX11HotKeys::synthesizedReleaseLetsGoOfHeldModifiers_data() {
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QList<int>>("released");
    // The steps name Control, Alt or Shift without a side, while the rows hold down left or right
    // keys; the release has to reach the one that is really down.
    const QList<int> ctrlAlt{Qt::Key_Control, Qt::Key_Alt};
    QTest::newRow("left ctrl and alt") << QStringList{"Control_L", "Alt_L"} << ctrlAlt;
    QTest::newRow("right ctrl and alt") << QStringList{"Control_R", "Alt_R"} << ctrlAlt;
    QTest::newRow("right shift") << QStringList{"Shift_R"} << QList<int>{Qt::Key_Shift};
}

// A hot key's action that types keys first lets go of the modifiers the user still holds, whichever
// side of the keyboard they are on.
void TestX11HotKeys::synthesizedReleaseLetsGoOfHeldModifiers() {
    QFETCH(QStringList, held);
    QFETCH(QList<int>, released);
    QProcess::execute("xdotool", QStringList{"keydown"} + held);
    // Runs on every way out, including a failed check, so the modifiers don't stay down for later
    // tests.
    const auto letGo = qScopeGuard([&] { QProcess::execute("xdotool", QStringList{"keyup"} + held); });
    // Waits until the server reports the keys as down. Without this the final check for no keys
    // could pass before the press had arrived.
    for (const QString &name : held)
        QTRY_VERIFY(keysDown().contains(xcb_keysym_t(XStringToKeysym(name.toLatin1().constData()))));
    QList<platform::HotKeys::KeyStep> steps;
    for (int k : released)
        steps.append({k, false});
    // The list holds releases alone; no press comes before them.
    m_keys->synthesize(steps);
    QTRY_VERIFY_WITH_TIMEOUT(keysDown().isEmpty(), 2000);
}

// The names become the display's atoms, the same any other client gets for them.
void TestX11HotKeys::identifiersAreTheDisplaysAtoms() {
    const QList<int> ids = m_keys->identifiers({"WebtillHotKey", "WebtillHK1", "WebtillHotKey"});
    QCOMPARE(ids.size(), 3);
    // The same name gives the same number within one call, and a different name another one.
    QCOMPARE(ids.at(0), ids.at(2));
    QVERIFY(ids.at(0) != ids.at(1));
    Display *other = XOpenDisplay(nullptr);
    QVERIFY(other);
    // True means "only if it exists": XInternAtom would return 0 for a name that had not been
    // created, so the match shows the atom was already on the display.
    QCOMPARE(int(XInternAtom(other, "WebtillHK1", True)), ids.at(1));
    XCloseDisplay(other);
}

int main(int argc, char **argv) {
    // Declared before the application, so it is destroyed after it. The server also has to be up
    // before QApplication is built, because that is when Qt connects to the display.
    Xvfb xvfb;
    g_xvfb = Xvfb::startFor(xvfb);
    QApplication app(argc, argv);
    TestX11HotKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11hotkeys.moc"
