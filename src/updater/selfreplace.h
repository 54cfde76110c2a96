#pragma once
// What upd does: once the updater has exited, swap update.bf in for it in one rename.

#include <QString>

namespace updater {

// Waits (up to timeoutMs) until no process runs <folder>updater, then renames <folder>update.bf over it.
// Refuses links and anything that is not a plain file of the folder itself. The reason in *error.
bool replaceUpdater(const QString &programFolder, int timeoutMs, QString *error);

// True while some process runs the program file (it cannot be opened for writing then).
bool programFileBusy(const QString &path);

} // namespace updater
