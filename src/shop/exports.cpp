/*
 * Copies the listing files or pictures of chosen products into a separate target folder for each
 * kind of export and words the outcome for the user. Both exports empty their target first, then
 * walk the items, pass each file through copyInto and collect problems in a Report. A failed copy
 * does not stop the run, but a target that cannot be emptied ends it before anything is copied.
 * reportText turns the Report into the message.
 */
#include "shop/exports.h"

#include "shop/listingfiles.h"
#include "storage/workspacefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>

namespace exports {

QStringList candidateImages(const QString &productFolder, const QString &itemNo) {
    QStringList out;
    for (const QString &name : QDir(productFolder).entryList(QDir::Files, QDir::Name)) {
        // The extensions are matched case-sensitively and may stand anywhere in the name.
        const bool image = name.contains(QStringLiteral(".jpg")) || name.contains(QStringLiteral(".gif")) ||
                           name.contains(QStringLiteral(".png")) || name.contains(QStringLiteral(".bmp"));
        if (image && name.contains(itemNo))
            out << name;
    }
    return out;
}

bool sizePasses(const Rules &rules, qint64 bytes) {
    // Counts started kilobytes, so an empty file is 1 KB, 1023 bytes are 1 KB and 1024 bytes are 2
    // KB; both limits are inclusive.
    const qint64 kb = bytes / 1024 + 1;
    return rules.fromKb <= kb && kb <= rules.toKb;
}

bool picturePasses(const Rules &rules, const QSize &size) {
    return rules.minWidth <= size.width() && size.width() <= rules.maxWidth &&
           rules.minHeight <= size.height() && size.height() <= rules.maxHeight;
}

namespace {

// Each export owns one sub-folder of temp/ and empties only that, so one export never removes what
// another (or the seller) put into temp/.
bool clearTarget(const QString &temp, QString *error) {
    if (!QDir().mkpath(temp)) {
        *error = temp;
        return false;
    }
    // entryList leaves out hidden and system files unless asked, and a leftover would block a
    // later copy of the same name. Sub-folders are not touched.
    for (const QString &name : QDir(temp).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (!QFile::remove(temp + name)) {
            *error = temp + name;
            return false;
        }
    return true;
}

// QFile::copy writes a temporary file beside the target and renames it: a failed copy leaves nothing.
void copyInto(const QString &source, const QString &temp, QSet<QString> &seen, Report &report) {
    const QString name = QFileInfo(source).fileName();
    // temp must end with a separator, because the name is appended directly.
    const QString target = temp + name;
    // QFile::copy does not overwrite, so the earlier file of this name is removed and the last one
    // wins. The name is listed as a clash once, however often it recurs, while copied still counts
    // the replaced copy.
    if (seen.contains(name)) {
        if (!report.clashes.contains(name))
            report.clashes << name;
        QFile::remove(target);
    }
    seen.insert(name);
    if (QFile::copy(source, target))
        ++report.copied;
    else
        report.failed << source;
}

} // namespace

QString csvTarget(const QString &folder) {
    return Workspace(folder).tempFile(QStringLiteral("csv/"));
}

QString imageTarget(const QString &folder) {
    return Workspace(folder).tempFile(QStringLiteral("images/"));
}

Report exportCsv(const QString &folder, const QStringList &items, const Progress &progress) {
    Report report;
    const QString temp = csvTarget(folder);
    if (!clearTarget(temp, &report.error))
        return report;
    QSet<QString> seen;
    CombinedListing combined;
    for (int i = 0; i < items.size(); ++i) {
        const QString csv = listingFile(folder, items.at(i));
        // An item without a listing is skipped without a report entry, yet still counts towards
        // progress.
        if (QFileInfo(csv).isFile()) {
            copyInto(csv, temp, seen, report);
            combined.add(readListing(csv));
        }
        if (progress)
            progress(i + 1, int(items.size()));
    }
    // The combined listing is written after the loop because it needs the listings of all items;
    // what write returns joins the failed files.
    report.failed += combined.write(temp);
    return report;
}

Report exportImages(const QString &folder, const QStringList &items, Mode mode, const Rules &rules,
                    const Progress &progress) {
    Report report;
    const QString temp = imageTarget(folder);
    if (!clearTarget(temp, &report.error))
        return report;
    QSet<QString> seen;
    for (int i = 0; i < items.size(); ++i) {
        const QString productFolder = Workspace(folder).productFolder(items.at(i));
        for (const QString &name : candidateImages(productFolder, items.at(i))) {
            const QString path = productFolder + name;
            bool take = true;
            if (mode != Mode::All) {
                // A rule that is switched off counts as passed. With both off each picture passes,
                // so Passing copies all of them and the opposite mode none.
                bool passes = !rules.sizeRule || sizePasses(rules, QFileInfo(path).size());
                if (rules.pictureRule) {
                    // Asks the reader for the dimensions without decoding the whole picture here.
                    const QSize size = QImageReader(path).size();
                    // A picture without a known size can be called neither passing nor failing, so
                    // it is reported and left out in both modes.
                    if (!size.isValid()) {
                        report.unreadable << path;
                        continue;
                    }
                    passes = passes && picturePasses(rules, size);
                }
                // The two modes split the readable pictures between them: with an upper limit of
                // 20 KB, a 30 KB file is left out by Passing and taken by the other.
                take = mode == Mode::Passing ? passes : !passes;
            }
            if (take)
                copyInto(path, temp, seen, report);
        }
        if (progress)
            progress(i + 1, int(items.size()));
    }
    return report;
}

QString reportText(const QString &target, const Report &report) {
    // An error means nothing was exported, so it replaces the rest of the text.
    if (!report.error.isEmpty())
        return QStringLiteral("导出失败：无法清空目录 ") + report.error;
    QString text = QStringLiteral("导出完成！所有文件已经存放至目录 ") + target + u' ';
    if (!report.clashes.isEmpty())
        text += QStringLiteral("\n以下文件名重复，仅保留最后导出的一个：") +
                report.clashes.join(QStringLiteral("、"));
    if (!report.unreadable.isEmpty())
        text += QStringLiteral("\n以下图片无法读取，未导出：") + report.unreadable.join(QStringLiteral("、"));
    if (!report.failed.isEmpty())
        text += QStringLiteral("\n以下文件复制失败（磁盘已满或无法写入），未导出：") +
                report.failed.join(QStringLiteral("、"));
    return text;
}

} // namespace exports
