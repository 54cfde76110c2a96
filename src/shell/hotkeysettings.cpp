#include "shell/hotkeysettings.h"

#include "storage/workspacefiles.h"

#include <QFileInfo>
#include <QSettings>

namespace hotkeysettings {

Qt::KeyboardModifiers modifier(const QString &programFolder) {
    const Qt::KeyboardModifiers fallback = Qt::ControlModifier | Qt::AltModifier;
    const QString path = Workspace(programFolder).hotkeysFile();
    if (!QFileInfo(path).isFile())
        return fallback;
    const QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return fallback;
    QString value = ini.value(QStringLiteral("hotkeys/modifier")).toString().toLower();
    value.remove(QLatin1Char(' '));
    return value == QLatin1String("shift") ? Qt::KeyboardModifiers(Qt::ShiftModifier) : fallback;
}

QString modifierName(Qt::KeyboardModifiers modifiers) {
    // The table's order fixes the order of the text: Alt and Ctrl together always give "Ctrl+Alt".
    // No flags give an empty text.
    static const std::pair<Qt::KeyboardModifier, const char *> names[] = {{Qt::ControlModifier, "Ctrl"},
                                                                          {Qt::AltModifier, "Alt"},
                                                                          {Qt::ShiftModifier, "Shift"},
                                                                          {Qt::MetaModifier, "Meta"}};
    QStringList parts;
    for (const auto &[flag, name] : names)
        if (modifiers & flag)
            parts << QLatin1String(name);
    return parts.join(QLatin1Char('+'));
}

} // namespace hotkeysettings
