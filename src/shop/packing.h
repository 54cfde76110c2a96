#pragma once
// Packing parts of the workspace into 7z archives in temp/ and unpacking them back, through 7zz. The
// run functions block and are meant for a worker thread: they take everything they need as arguments.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace packing {

inline constexpr int kChoices = 10;

// "01 - 模板及公共图" ... "10 - 页面图片", in list order (choice 1 first).
QStringList choiceTexts();
// Choices 1, 9 and 10 take workspace folders and need no product.
bool needsProducts(int choice);
// ".tqd" for workspace folders, ".tqz" for product folders.
QString extensionOf(int choice);
// temp/ + choice + "_" + MMddHHmmss + extension, relative to the workspace.
QString archiveName(int choice, const QDateTime &when);
// A packed product list line: the record without its category id and "|".
QString packedLine(const QString &record);

struct Outcome {
    bool ok = false;
    bool cancelled = false;
    QString text; // the archive path when packed, else what went wrong (for the user)
};
using Progress = std::function<void(int percent)>; // 0-100

// Packs choice (1-10) for these items (data folder names; ignored for the workspace choices) into
// folder + archiveName(choice, when). data/list.txt must already be written for product choices.
Outcome pack(const QString &folder, int choice, const QStringList &items, const QDateTime &when,
             const Progress &progress, const std::atomic<bool> &cancel);

// Why an archive path may not be unpacked ("" when it may): it leads outside the target folder.
QString refusedPath(const QString &entry);

// The entry when it is not part of what its archive kind is made of ("" when it is): a workspace
// archive holds the mb, img, image, html and images folders; a product archive list.txt and item
// folders.
QString foreignEntry(const QString &entry, bool folder, bool workspaceArchive);

// Removes what an unpacking cut off by a crash left in temp/ (its .unpack-* staging folders).
void removeStaleStaging(const QString &folder);

// Unpacks archive into the workspace (".tqd" in the name) or its data/ folder. Every entry is checked
// first; a hostile, damaged or foreign archive writes nothing. The content is extracted beside the
// target first and moved in only when all of it came out.
Outcome unpack(const QString &folder, const QString &archive, const Progress &progress,
               const std::atomic<bool> &cancel);

} // namespace packing
