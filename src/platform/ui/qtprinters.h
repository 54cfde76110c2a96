#pragma once
#include "platform/platform.h"

namespace platform {

// The printers the print system offers (none when no print server runs). The print support library
// is loaded, through a module of our own, on the first call.
class QtPrinters : public Printers {
public:
    QStringList names() const override;
};

} // namespace platform
