#pragma once
// Global names for the hot keys: on X11 the atoms are interned on the display, so every program asking
// for the same name gets the same number.

#include <QList>

namespace hotkeyatoms {

// The atoms' numbers in the order of names; without an X11 display, or for a name the server refuses,
// 1 + the name's index.
QList<int> intern(const QList<const char *> &names);

} // namespace hotkeyatoms
