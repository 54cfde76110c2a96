#pragma once
// Libraries that programs load on first use rather than link: they sit beside the program; test
// programs elsewhere in a build tree fall back to the build's copy.

#include <QFunctionPointer>
#include <QString>
#include <QStringList>

namespace platform::modules {

// Where to look for fileName, in order. A non-empty environment variable envVar replaces the list
// (tests name missing and broken modules with it).
QStringList candidates(const char *envVar, const QString &fileName, const QString &buildPath);

// The first candidate that exists, or "" with *error naming them all.
QString find(const QStringList &candidates, QString *error);

// Loads the module at path for the rest of the run and resolves entry; nullptr with *error on failure.
QFunctionPointer resolve(const QString &path, const char *entry, QString *error);

} // namespace platform::modules
