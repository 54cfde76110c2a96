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
    bool own = false; // one of our programs, found with the program files rather than in the workspace
};

// Case-insensitive on the name. Names not in the fixed table lose a trailing ".exe" and are looked for
// in the program folder, so programs named by update scripts run too.
ProgramTarget mapProgram(const QString &systemName);

// The absolute path of the program file for a system name, or "" when the name is not a program file
// of the folder (the browser, the file manager, a refused name). Our own programs are looked for in
// programFiles when it is given (an installed copy), else in the program folder.
QString programFilePath(const QString &programFolder, const QString &systemName,
                        const QString &programFiles = {});

// The folder our own programs run from: the program files of an installed copy, else "" (the program
// folder).
QString ownProgramsFolder();

} // namespace platform
