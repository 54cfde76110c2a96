#pragma once
// The two exports for the shop platforms: the listing files of the marked products and their images
// (all of them, or filtered by file size and picture size), copied into sub-folders of temp/.

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

namespace exports {

// Images directly in the product's folder whose names contain the item number and an image extension.
QStringList candidateImages(const QString &productFolder, const QString &itemNo);

struct Rules {
    bool sizeRule = false;
    qint64 fromKb = 0, toKb = 0;
    bool pictureRule = false;
    int minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
};
// The file-size rule: from <= bytes div 1024 + 1 <= to.
bool sizePasses(const Rules &rules, qint64 bytes);
bool picturePasses(const Rules &rules, const QSize &size);

enum class Mode { All, Passing, Failing };

struct Report {
    int copied = 0;
    QStringList clashes;    // names copied from more than one product; the last one stays
    QStringList unreadable; // images the picture-size rule could not decode: not exported
    QStringList failed;     // copies that failed (a full disk, a folder in the way): not exported
    QString error;          // temp/ could not be emptied: nothing was exported
};
// The message the user sees at the end; target is the folder the export wrote into.
QString reportText(const QString &target, const Report &report);

// Where each export writes: its own sub-folder of temp/.
QString csvTarget(const QString &folder);
QString imageTarget(const QString &folder);

using Progress = std::function<void(int done, int count)>;

// Empties temp/csv/ (files only), copies every listing file data/<item>/<item>.csv there and writes the
// combined listing of all of them beside.
Report exportCsv(const QString &folder, const QStringList &items, const Progress &progress);
// Empties temp/images/ and copies the candidate images chosen by the mode and rules there.
Report exportImages(const QString &folder, const QStringList &items, Mode mode, const Rules &rules,
                    const Progress &progress);

} // namespace exports
