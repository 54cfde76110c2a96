#include "platform/ui/qttranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>

namespace platform {

QTranslator *installQtTranslations(const QString &folder) {
    // qtbase alone: the qt_zh_CN meta catalogue would also open modules' catalogues the windows never use.
    const QString name = QStringLiteral("qtbase_zh_CN");
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(name, folder) || !QCoreApplication::installTranslator(translator)) {
        qWarning("Qt's Chinese texts unavailable: %s.qm not found in %s; standard dialogs stay in English",
                 qUtf8Printable(name), qUtf8Printable(QDir::toNativeSeparators(folder)));
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace platform
