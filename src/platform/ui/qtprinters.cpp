/*
 * Lists printers through a separately loaded module: the first names() call finds the library and
 * keeps its entry in a function-local static, and the entry then fills a fresh list per call.
 */
#include "platform/ui/qtprinters.h"

#include "platform/printsupport/printsupport.h"
#include "platform/ui/modules.h"

#include <QDebug>

namespace platform {

QStringList QtPrinters::names() const {
    // Looked for once per process.
    static const QmPrinterNamesFn entry = [] {
        QString error;
        const QString path = modules::find(
            modules::candidates("QUILLMART_PRINTSUPPORT_MODULE", QStringLiteral(QM_PRINTSUPPORT_MODULE_NAME),
#ifdef QM_PRINTSUPPORT_MODULE_BUILD_PATH
                                QStringLiteral(QM_PRINTSUPPORT_MODULE_BUILD_PATH)
#else
                                QString()
#endif
                                    ),
            &error);
        QmPrinterNamesFn f = nullptr;
        // After a failed find, error already names the searched paths, so resolve is skipped.
        if (!path.isEmpty())
            f = reinterpret_cast<QmPrinterNamesFn>(modules::resolve(path, QM_PRINTER_NAMES_ENTRY, &error));
        if (!f)
            qWarning().noquote() << "printer list unavailable:" << error;
        return f;
    }();
    QStringList out;
    // A null entry is kept too: later calls return an empty list without another search or
    // warning.
    if (entry)
        entry(&out);
    return out;
}

} // namespace platform
