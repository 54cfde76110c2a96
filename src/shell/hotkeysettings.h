#pragma once
// The modifier of the global hot keys, chosen in hotkeys.ini in the program folder:
//   [hotkeys]
//   modifier=ctrl+alt      (or shift)
// Ctrl+Alt unless the file says shift: with Shift the keys take capital letters while they are held.

#include <QString>
#include <qnamespace.h>

namespace hotkeysettings {

// Reads <folder>hotkeys.ini; a missing file, section or value, or any other value, means Ctrl+Alt.
Qt::KeyboardModifiers modifier(const QString &programFolder);

// How the status line names a modifier: "Shift", "Ctrl+Alt".
QString modifierName(Qt::KeyboardModifiers modifiers);

} // namespace hotkeysettings
