#pragma once
// The system names its programs the way its first home did ("prt.exe", "IExplore.EXE"); this maps
// those names to what runs here.

#include <QString>

namespace platform {

struct ProgramTarget {
    enum Kind {
        ProgramFile, // a program file of the program folder, fileName relative to it
        Browser,     // the desktop's default browser
        FileManager, // the desktop's file manager
        Refused,     // a name that would reach outside the program folder
    };
    Kind kind = Refused;
    QString fileName;
};

// Case-insensitive on the name. Names not in the fixed table lose a trailing ".exe" and are looked for
// in the program folder, so programs named by update scripts run too.
ProgramTarget mapProgram(const QString &systemName);

// The absolute path of the program file for a system name, or "" when the name is not a program file
// of the folder (the browser, the file manager, a refused name).
QString programFilePath(const QString &programFolder, const QString &systemName);

} // namespace platform
