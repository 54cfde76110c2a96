/*
 * Splits script lines into a command and arguments, and checks the path arguments before anything
 * is carried out. pathArgs decides how many leading arguments scriptLinePathsConfined passes to
 * confinedPath, so a new command that takes paths must be added there.
 */
#include "updater/scriptline.h"

#include "updater/confine.h"

namespace updater {

int ScriptLine::pathArgs() const {
    switch (command.unicode()) {
    case '1':
    case '2':
    case '3':
        return 2;
    case '4':
    case '5':
    case '6':
    case '7':
    case 'A':
        return 1;
    default:
        return 0;
    }
}

ScriptLine parseScriptLine(const QString &line) {
    ScriptLine result;
    // The null command has no path arguments, so such a line passes the check and is skipped.
    if (line.size() < 2 || line[1] != QLatin1Char('|'))
        return result;
    result.command = line[0];
    // "2|$a|$b" gives command '2' with the arguments "$a" and "$b".
    result.args = line.mid(2).split(QLatin1Char('|'));
    return result;
}

bool scriptLinePathsConfined(const ScriptLine &line, const QString &programFolder, QString *bad) {
    QString root = programFolder;
    if (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    for (int i = 0; i < line.pathArgs(); ++i) {
        const auto path = confinedPath(programFolder, line.arg(i));
        // The folder itself is a fair target only for extracting into it or making sure it exists.
        const bool folderOk =
            line.command == QLatin1Char('5') || (line.command == QLatin1Char('1') && i == 1);
        // A missing argument reads as empty text, which resolves to the folder itself and is
        // refused here unless folderOk.
        if (!path || (*path == root && !folderOk)) {
            if (bad)
                *bad = line.arg(i);
            return false;
        }
    }
    return true;
}

} // namespace updater
