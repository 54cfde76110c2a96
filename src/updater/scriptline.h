#pragma once
// One install script line: a command character, "|", and arguments separated by "|".

#include <QString>
#include <QStringList>

namespace updater {

struct ScriptLine {
    QChar command; // null for a line that is no command (skipped)
    QStringList args;

    QString arg(int i) const { return args.value(i); }
    // How many leading arguments are paths of the program folder.
    int pathArgs() const;
};

ScriptLine parseScriptLine(const QString &line);

// True when every path argument of the line stays inside the program folder; the first one that does
// not in *bad.
bool scriptLinePathsConfined(const ScriptLine &line, const QString &programFolder, QString *bad = nullptr);

} // namespace updater
