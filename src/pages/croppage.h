#pragma once
// The page on which the seller draws a crop rectangle over the work-area picture in the editor's
// browser. It ends with a navigation to "copy:x,y,w,h" (see ImageWorkArea::parseCropAddress); Shift
// leaves it for about:blank, Ctrl starts again, 1/2/3 choose free, multiple-of-10 or square sizes.

#include <QSize>
#include <QString>

// imagePath is the crop work file written by ImageWorkArea::writeCropFile.
QString cropPageHtml(QSize picture, const QString &imagePath);
