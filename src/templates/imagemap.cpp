/*
 * Builds the lines of an HTML image map and adds clickable rectangles to them. The picture's name
 * yields the map's name, and startLines writes that one name into both usemap and the map element,
 * which ties them together. addArea sees only the list, so it relies on the closing map line still
 * being the last.
 */
#include "templates/imagemap.h"

#include "storage/ansi.h"
#include "storage/codecs.h"

#include <QDir>
#include <QFileInfo>

namespace imagemap {

namespace {
// cleanPath drops a trailing slash, so exactly one is added. With it, a sibling such as "images2/"
// does not pass the prefix test.
QString imagesFolder(const QString &workspace) {
    return QDir::cleanPath(QFileInfo(workspace).absoluteFilePath() + QStringLiteral("/images")) + u'/';
}
} // namespace

// With the workspace "/w/", "/w/images/a/b.png" becomes "a/b.png", while "/w/other/c.png" stays
// whole.
QString pictureName(const QString &workspace, const QString &picturePath) {
    const QString full = QDir::cleanPath(QFileInfo(picturePath).absoluteFilePath());
    const QString folder = imagesFolder(workspace);
    return full.startsWith(folder) ? full.mid(folder.size()) : full;
}

QString mapName(const QString &pictureName) {
    return QStringLiteral("map") + CrcText(ansi::fromUnicode(pictureName)).toLower();
}

QStringList startLines(const QString &workspace, const QString &picturePath) {
    const QString name = pictureName(workspace, picturePath);
    const QString map = mapName(name);
    const bool inImages =
        QDir::cleanPath(QFileInfo(picturePath).absoluteFilePath()).startsWith(imagesFolder(workspace));
    const QString source = inImages ? QStringLiteral("<@--") + name + QStringLiteral("-->") : name;
    return {QStringLiteral("<img src=\"") + source + QStringLiteral("\" alt=\"map\" usemap=\"#") + map +
                QStringLiteral("\" />"),
            QStringLiteral("<map name=\"") + map + QStringLiteral("\">"), QStringLiteral("</map>")};
}

bool addArea(QStringList &lines, const QRect &area) {
    if (lines.isEmpty())
        return false;
    // Numbers the areas from 1: three starting lines give 1, four lines give 2.
    const qsizetype n = lines.size() - 2;
    // The corners are left, top, right, bottom: a 30 by 40 area at 10,20 gives "10,20,40,60".
    // QRect's own right() and bottom() would be one less.
    const QString coords = QStringLiteral("%1,%2,%3,%4")
                               .arg(area.x())
                               .arg(area.y())
                               .arg(area.x() + area.width())
                               .arg(area.y() + area.height());
    lines.insert(lines.size() - 1, QStringLiteral("<area href=\"") + QLatin1String(kPlaceholderAddress) +
                                       QStringLiteral("\" target=\"_blank\" shape=\"rect\" coords=\"") +
                                       coords + QStringLiteral("\" alt=\"链接注释_") + QString::number(n) +
                                       QStringLiteral("\" />"));
    return true;
}

} // namespace imagemap
