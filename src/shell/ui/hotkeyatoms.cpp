/*
 * Maps names to numbers by asking the X server for atoms over Qt's own connection, with the
 * fallback numbers already in place in case a step yields nothing.
 */
#include "shell/ui/hotkeyatoms.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace hotkeyatoms {

QList<int> intern(const QList<const char *> &names) {
    QList<int> atoms;
    for (qsizetype i = 0; i < names.size(); ++i)
        atoms.append(int(i + 1));
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return atoms;
    // All requests first, then the replies: one round trip to the server instead of one per name.
    QList<xcb_intern_atom_cookie_t> cookies;
    // The 0 for only_if_exists makes the server create a missing atom.
    for (const char *name : names)
        cookies.append(xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name));
    for (qsizetype i = 0; i < cookies.size(); ++i) {
        if (xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookies[i], nullptr)) {
            if (reply->atom)
                atoms[i] = int(reply->atom);
            // XCB allocates replies with malloc and leaves freeing them to the caller.
            std::free(reply);
        }
    }
    return atoms;
}

} // namespace hotkeyatoms
