#pragma once
// Global names for the hot keys: on X11 the atoms are interned on the display, so every program asking
// for the same name gets the same number.

#include <QString>

namespace hotkeyatoms {

// The atom's number, or fallback when there is no X11 display.
int intern(const char *name, int fallback);

} // namespace hotkeyatoms
