#pragma once
#include "platform/platform.h"

namespace platform {

// The printers the print system offers (none when no print server runs).
class QtPrinters : public Printers {
public:
    QStringList names() const override;
};

} // namespace platform
