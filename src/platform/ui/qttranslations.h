#pragma once
// The toolkit's own texts (standard buttons, file and colour dialogs, edit menus) in Chinese, so that
// they match the rest of the program.

#include <QLibraryInfo>
#include <QString>

class QTranslator;

namespace platform {

// Loads Qt's Chinese catalogue from folder and installs it on the application, which owns it. Widgets
// take their texts when they are made, so call it before the first window. Returns nullptr, with a
// warning, when the catalogue is missing or unreadable: the program then runs with the English texts.
QTranslator *
installQtTranslations(const QString &folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath));

} // namespace platform
