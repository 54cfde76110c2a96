/*
 * Converts receipt settings to and from text lines and writes the image address file. Reading and
 * writing share one layout, so a change to either side must be matched in the other.
 */
#include "templates/defaultsettings.h"

#include "storage/textfile.h"
#include "storage/workspacefiles.h"

std::optional<ReceiptSettings> ReceiptSettings::fromLines(const QStringList &lines) {
    if (lines.isEmpty())
        return std::nullopt;
    const QString &first = lines.first();
    const qsizetype bar = first.indexOf(u'|');
    if (bar < 0)
        return std::nullopt;
    ReceiptSettings s;
    s.printer = first.left(bar);
    const QString flags = first.mid(bar + 1);
    // Flags go by position: "P1|101" gives header and wrap but no footer. A missing character
    // reads as off, because mid() past the end is empty.
    s.header = flags.mid(0, 1) == u'1';
    s.footer = flags.mid(1, 1) == u'1';
    s.wrap = flags.mid(2, 1) == u'1';
    s.title = lines.value(1);
    if (lines.size() > 2)
        s.footerLines = lines.mid(2);
    return s;
}

QStringList ReceiptSettings::toLines() const {
    const QString flags = QString(header ? u'1' : u'0') + (footer ? u'1' : u'0') + (wrap ? u'1' : u'0');
    return QStringList{printer + u'|' + flags, title} + defaults::presetLines(footerLines);
}

namespace defaults {

QStringList presetLines(QStringList lines) {
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool saveImageSettings(const QString &workspace, const ImageAddressSettings &settings) {
    // The file is read back by line position, so an empty value still needs its own line.
    const auto stored = [](const QString &v) { return v.isEmpty() ? QStringLiteral("0") : v; };
    return saveTextFile(
        Workspace(workspace).imageAddressFile(),
        {stored(settings.productPattern), stored(settings.commonFolder), stored(settings.pageFolder)});
}

} // namespace defaults
