#pragma once
// Files of the service that hold secrets are its owner's alone.

#include <QString>

// Creates the SQLite database file owner-only when it is missing; false (with why) when the file or
// its journal may be read or written by others. Names that are no plain file pass.
bool privateDatabaseFile(const QString &path, QString *error);
