/*
 * Replaces the caller's list with the names of the available printers.
 */
#include "platform/printsupport/printsupport.h"

#include <QPrinterInfo>
#include <QStringList>

extern "C" Q_DECL_EXPORT void qm_printer_names(QStringList *names) {
    *names = QPrinterInfo::availablePrinterNames();
}
