#pragma once
// The small settings files of default/: the receipt printing settings (prt.txt), the preset lists
// (f_1.txt to f_4.txt) and the image address settings (img.txt). All GBK, CR LF.

#include "templates/engine.h"

#include <QString>
#include <QStringList>
#include <optional>

struct ReceiptSettings {
    QString printer;
    bool header = false;
    bool footer = false;
    bool wrap = false; // overlong lines wrap ("超宽换行") rather than being cut short
    QString title;
    QStringList footerLines;

    // Line 1 "printer|HFW", line 2 the title, then the footer lines. Nothing when line 1 has no "|".
    static std::optional<ReceiptSettings> fromLines(const QStringList &lines);
    QStringList toLines() const;
};

namespace defaults {

// A list box's lines as a preset file holds them: one empty last line dropped.
QStringList presetLines(QStringList lines);
// Writes img.txt: each value, or "0" when empty.
bool saveImageSettings(const QString &workspace, const ImageAddressSettings &settings);

} // namespace defaults
