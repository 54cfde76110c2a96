#include "platform/ui/qtprinters.h"

#include <QPrinterInfo>

namespace platform {

QStringList QtPrinters::names() const {
    return QPrinterInfo::availablePrinterNames();
}

} // namespace platform
