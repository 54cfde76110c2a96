#pragma once
// Asks the X server, as another client would, whether a key combination is free to grab.

#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

// True when another client may grab keysym with exactly these modifiers on the root window; false while
// a client (we) holds it, or when the display cannot tell.
inline bool freeForOthers(xcb_keysym_t keysym, uint16_t modifiers) {
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return false;
    }
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
    bool isFree = false;
    if (codes && codes[0] != XCB_NO_SYMBOL) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_generic_error_t *error =
            xcb_request_check(c, xcb_grab_key_checked(c, 1, root, modifiers, codes[0], XCB_GRAB_MODE_ASYNC,
                                                      XCB_GRAB_MODE_ASYNC));
        isFree = !error;
        std::free(error);
        xcb_ungrab_key(c, codes[0], root, modifiers);
        // Answered only once the ungrab is done: a bare disconnect would leave the key held a while.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    std::free(codes);
    xcb_key_symbols_free(symbols);
    xcb_disconnect(c);
    return isFree;
}
