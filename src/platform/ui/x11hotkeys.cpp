#include "platform/ui/x11hotkeys.h"

#include <QGuiApplication>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

namespace {

QNativeInterface::QX11Application *x11() {
    auto *app = qGuiApp;
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return app->nativeInterface<QNativeInterface::QX11Application>();
}

xcb_window_t rootWindow(xcb_connection_t *c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// The modifier bit Num Lock is mapped to (Mod2 on nearly every keyboard map).
quint16 numLockMask(xcb_connection_t *c, xcb_key_symbols_t *symbols) {
    quint16 mask = XCB_MOD_MASK_2;
    // Asked before the keyboard map's answer is awaited, so both come back in one round trip.
    const xcb_get_modifier_mapping_cookie_t cookie = xcb_get_modifier_mapping(c);
    std::unique_ptr<xcb_keycode_t, void (*)(void *)> numLock(
        xcb_key_symbols_get_keycode(symbols, XK_Num_Lock), free);
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, void (*)(void *)> map(
        xcb_get_modifier_mapping_reply(c, cookie, nullptr), free);
    if (!numLock || *numLock == XCB_NO_SYMBOL || !map)
        return mask;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int i = 0; i < perModifier; ++i)
            if (codes[modifier * perModifier + i] == *numLock)
                return quint16(1u << modifier);
    return mask;
}

// A grab is made once per state of Caps Lock and Num Lock, or the key would not fire while either is on.
QList<quint16> lockVariants(quint16 numLock) {
    return {0, XCB_MOD_MASK_LOCK, numLock, quint16(XCB_MOD_MASK_LOCK | numLock)};
}
constexpr quint16 RelevantMods = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// Alt is Mod1 and the logo key Mod4 on every common keyboard map.
quint16 xModifiers(Qt::KeyboardModifiers modifiers) {
    quint16 mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// What the key would have typed: a letter in the case Shift and Caps Lock give it; nothing when Ctrl,
// Alt or the logo key is held, or for other keys.
QString typedText(int qtKey, quint16 state) {
    if (state & (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4))
        return {};
    if (qtKey < Qt::Key_A || qtKey > Qt::Key_Z)
        return {};
    const bool upper = bool(state & XCB_MOD_MASK_SHIFT) != bool(state & XCB_MOD_MASK_LOCK);
    return QString(QChar((upper ? 'A' : 'a') + (qtKey - Qt::Key_A)));
}

// A released modifier is released on both sides: the user may hold either.
QList<unsigned long> keysymsFor(int qtKey, bool press) {
    static const std::pair<int, unsigned long> rightHand[] = {{Qt::Key_Shift, XK_Shift_R},
                                                              {Qt::Key_Control, XK_Control_R},
                                                              {Qt::Key_Alt, XK_Alt_R},
                                                              {Qt::Key_Meta, XK_Super_R}};
    QList<unsigned long> syms;
    if (const unsigned long sym = X11HotKeys::keysymFor(qtKey))
        syms.append(sym);
    if (!press)
        for (const auto &[key, sym] : rightHand)
            if (key == qtKey)
                syms.append(sym);
    return syms;
}

} // namespace

X11HotKeys::X11HotKeys() {
    if (available())
        qGuiApp->installNativeEventFilter(this);
}

X11HotKeys::~X11HotKeys() {
    unregisterAll();
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

bool X11HotKeys::available() const {
    return x11() && x11()->connection();
}

unsigned long X11HotKeys::keysymFor(int qtKey) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return XK_a + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return XK_0 + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return XK_F1 + (qtKey - Qt::Key_F1);
    static const std::pair<int, unsigned long> table[] = {
        {Qt::Key_Shift, XK_Shift_L}, {Qt::Key_Control, XK_Control_L},
        {Qt::Key_Alt, XK_Alt_L},     {Qt::Key_Meta, XK_Super_L},
        {Qt::Key_Return, XK_Return}, {Qt::Key_Enter, XK_KP_Enter},
        {Qt::Key_Tab, XK_Tab},       {Qt::Key_Escape, XK_Escape},
        {Qt::Key_Space, XK_space},   {Qt::Key_Backspace, XK_BackSpace},
        {Qt::Key_Delete, XK_Delete}, {Qt::Key_Insert, XK_Insert},
        {Qt::Key_Home, XK_Home},     {Qt::Key_End, XK_End},
        {Qt::Key_Left, XK_Left},     {Qt::Key_Right, XK_Right},
        {Qt::Key_Up, XK_Up},         {Qt::Key_Down, XK_Down},
    };
    for (const auto &[key, sym] : table)
        if (key == qtKey)
            return sym;
    return 0;
}

QList<bool> X11HotKeys::registerKeys(const QList<Key> &keys) {
    QList<bool> results(keys.size(), false);
    auto *native = x11();
    if (!native)
        return results;
    xcb_connection_t *c = native->connection();
    // The keyboard map and the Num Lock bit are asked for once per call, not once per key: each
    // question is a round trip. They are not kept: the map may change before the next call.
    std::unique_ptr<xcb_key_symbols_t, void (*)(xcb_key_symbols_t *)> symbols(xcb_key_symbols_alloc(c),
                                                                              xcb_key_symbols_free);
    if (!symbols)
        return results;
    const quint16 numLock = numLockMask(c, symbols.get());

    // Every grab of every key is sent before any answer is awaited: the checks then cost one round
    // trip in all, not one per grab.
    struct Pending {
        QList<Grab> grabs;
        QList<xcb_void_cookie_t> cookies;
    };
    QList<Pending> pending(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const unsigned long keysym = keysymFor(keys[i].qtKey);
        const quint16 modifiers = xModifiers(keys[i].modifiers);
        if (!keysym)
            continue;
        std::unique_ptr<xcb_keycode_t, void (*)(void *)> codes(
            xcb_key_symbols_get_keycode(symbols.get(), xcb_keysym_t(keysym)), free);
        if (!codes)
            continue;
        for (const xcb_keycode_t *k = codes.get(); *k != XCB_NO_SYMBOL; ++k) {
            for (quint16 variant : lockVariants(numLock))
                pending[i].cookies.append(xcb_grab_key_checked(c, 1, rootWindow(c), modifiers | variant, *k,
                                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            pending[i].grabs.append({keys[i].id, keys[i].qtKey, *k, modifiers, numLock});
        }
    }
    for (qsizetype i = 0; i < keys.size(); ++i) {
        bool ok = !pending[i].grabs.isEmpty();
        for (const xcb_void_cookie_t &cookie : std::as_const(pending[i].cookies)) {
            // Another program holding the same key makes the grab fail with BadAccess.
            if (xcb_generic_error_t *error = xcb_request_check(c, cookie)) {
                free(error);
                ok = false;
            }
        }
        // A key that could not be had whole is not kept half-grabbed.
        if (ok)
            m_grabs += pending[i].grabs;
        else
            for (const Grab &g : std::as_const(pending[i].grabs))
                ungrab(g);
        results[i] = ok;
    }
    xcb_flush(c);
    return results;
}

void X11HotKeys::ungrab(const Grab &grab) {
    auto *native = x11();
    if (!native)
        return;
    xcb_connection_t *c = native->connection();
    for (quint16 variant : lockVariants(grab.numLock))
        xcb_ungrab_key(c, grab.keycode, rootWindow(c), grab.modifiers | variant);
}

void X11HotKeys::unregisterKey(int id) {
    bool released = false;
    for (qsizetype i = m_grabs.size() - 1; i >= 0; --i) {
        if (m_grabs[i].id != id)
            continue;
        ungrab(m_grabs[i]);
        m_grabs.removeAt(i);
        released = true;
    }
    if (released)
        if (auto *native = x11())
            xcb_flush(native->connection());
}

void X11HotKeys::unregisterAll() {
    for (const Grab &g : std::as_const(m_grabs))
        ungrab(g);
    if (!m_grabs.isEmpty())
        if (auto *native = x11())
            xcb_flush(native->connection());
    m_grabs.clear();
}

bool X11HotKeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    if (m_grabs.isEmpty() || (event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
    for (const Grab &g : std::as_const(m_grabs)) {
        if (g.keycode != press->detail || (press->state & RelevantMods & ~g.numLock) != g.modifiers)
            continue;
        // Handlers show windows and boxes; they must not run inside the event dispatch.
        const int id = g.id;
        const QString text = typedText(g.qtKey, press->state);
        QMetaObject::invokeMethod(
            this,
            [this, id, text] {
                if (m_handler)
                    m_handler(id, text);
            },
            Qt::QueuedConnection);
        return true;
    }
    return false;
}

void X11HotKeys::synthesize(const QList<KeyStep> &steps) {
    auto *native = x11();
    Display *display = native ? native->display() : nullptr;
    if (!display)
        return;
    for (const KeyStep &step : steps) {
        // The server drops the release of a key that is not down, so releasing both sides is safe.
        for (const unsigned long keysym : keysymsFor(step.qtKey, step.press))
            if (const KeyCode code = XKeysymToKeycode(display, keysym))
                XTestFakeKeyEvent(display, code, step.press ? True : False, CurrentTime);
    }
    XFlush(display);
}

QList<int> X11HotKeys::identifiers(const QList<const char *> &names) {
    QList<int> atoms = HotKeys::numbered(names.size());
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return atoms;
    // All requests first, then the replies: one round trip to the server instead of one per name.
    QList<xcb_intern_atom_cookie_t> cookies;
    for (const char *name : names)
        cookies.append(xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name));
    for (qsizetype i = 0; i < cookies.size(); ++i) {
        if (xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookies[i], nullptr)) {
            if (reply->atom)
                atoms[i] = int(reply->atom);
            std::free(reply);
        }
    }
    return atoms;
}

} // namespace platform
