#pragma once
// The seam to the print system's module. Printer names are rarely asked for, and linking the print
// support library would map and relocate it at every start; QtPrinters loads this module instead.

#include <QStringList>

extern "C" {
// Fills names with the printers the print system offers.
typedef void (*QmPrinterNamesFn)(QStringList *names);
}
#define QM_PRINTER_NAMES_ENTRY "qm_printer_names"
