#pragma once
// The HTML of an image map: an img element with usemap, the map element and one area line per
// rectangle, keyed by the picture's name so that two maps on one page never share a name.

#include <QRect>
#include <QString>
#include <QStringList>

namespace imagemap {

// The address new area lines link to until the user puts in the real one.
inline constexpr char kPlaceholderAddress[] = "http://www.example.com/";

// The picture's name: its path below the workspace's images/ folder with "/", else its full path.
QString pictureName(const QString &workspace, const QString &picturePath);
// "map" + CRC-32 of the name's ANSI bytes, 8 lower-case hex digits.
QString mapName(const QString &pictureName);
// The three starting lines: img, map, closing map.
QStringList startLines(const QString &workspace, const QString &picturePath);
// Inserts the area line of a rectangle (picture coordinates) before the closing line; false when the
// box has no lines.
bool addArea(QStringList &lines, const QRect &area);

} // namespace imagemap
