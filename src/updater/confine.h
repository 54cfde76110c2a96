#pragma once
// Paths named by a downloaded update list or install script. "$" stands for the program folder; "\" and
// "/" both separate folders. Whatever the text says, the result stays inside the program folder.

#include <QString>
#include <optional>

namespace updater {

// The absolute path (with "/") inside programFolder for a path text of a list or script, or nullopt
// when the text is absolute, names a drive, climbs with "..", or passes through a link that leads out
// of the folder. A relative text without "$" is taken as relative to the program folder.
std::optional<QString> confinedPath(const QString &programFolder, const QString &text);

// The same test for a path already made absolute.
bool isInsideFolder(const QString &programFolder, const QString &absolutePath);

} // namespace updater
