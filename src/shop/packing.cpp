/*
 * Packs chosen parts of a workspace into a 7z archive and unpacks such archives again, running 7zz
 * for both. Packing links the wanted folders into a temporary folder, writes name patterns to a
 * list file and lets 7zz work from there, so paths in the archive start at a folder such as mb, at
 * list.txt or at an item number. Unpacking lists the archive, checks the entries' paths and kind,
 * extracts into a staging folder under temp/ and moves the result into place last. Choice numbers
 * count from 1 and index one table, which also settles the extension.
 */
#include "shop/packing.h"

#include "platform/sevenzip.h"
#include "storage/codecs.h"
#include "storage/workspacefiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace packing {

namespace {

// Whether folders is empty decides more than what gets packed: needsProducts reads it, and through
// that the extension, which unpack later uses to pick the target.
struct Choice {
    const char *text;
    // Workspace folders taken whole (choices 1, 9, 10); empty for product choices.
    QStringList folders;
    QStringList patterns;
};

// Row order is the choice number less one. The number of rows has to equal kChoices, because the
// range checks use that constant before at() is called.
const QList<Choice> &table() {
    static const QList<Choice> choices = {
        {"01 - 模板及公共图", {"mb", "img", "image"}, {"*"}},
        {"02 - 商品相关文本", {}, {"*.txt", "*.csv"}},
        {"03 - 商品相关图片", {}, {"*.jpg", "*.png", "*.bmp", "*.gif"}},
        {"04 - 全部商品数据", {}, {"*"}},
        {"05 - 模版数据", {}, {"0.txt"}},
        {"06 - 备注文档", {}, {"flag.txt"}},
        {"07 - 图片映射", {}, {"img.txt"}},
        {"08 - CSV 文件", {}, {"*.csv"}},
        {"09 - 页面文本", {"html"}, {"*.txt", "*.ini"}},
        {"10 - 页面图片", {"images"}, {"*"}},
    };
    return choices;
}

QString message(const platform::SevenZipRun &run, const QString &what) {
    if (run.status == platform::SevenZipRun::Missing)
        return QStringLiteral("缺少压缩程序 7zz，无法") + what + QStringLiteral("！");
    return what + QStringLiteral("失败：") + (run.output.isEmpty() ? QStringLiteral("7zz 出错") : run.output);
}

// 7zz's records as they come; a caller without interest passes no function.
Progress percents(const Progress &progress) {
    // The wrapper can be called even when progress is empty; calling an empty std::function
    // directly would throw.
    return [progress](int percent) {
        if (progress)
            progress(percent);
    };
}

} // namespace

QStringList choiceTexts() {
    QStringList out;
    for (const Choice &c : table())
        out << QString::fromUtf8(c.text);
    return out;
}

bool needsProducts(int choice) {
    // The range test has to come first, since at() must not see an index outside the table. A
    // number such as 0 or 11 gives false.
    return choice >= 1 && choice <= kChoices && table().at(choice - 1).folders.isEmpty();
}

QString extensionOf(int choice) {
    return needsProducts(choice) ? QStringLiteral(".tqz") : QStringLiteral(".tqd");
}

// Choice 3 gives temp/3_, ten digits of month to second, then .tqz. The year is not part of the
// name, so names can recur.
QString archiveName(int choice, const QDateTime &when) {
    return QStringLiteral("temp/") + QString::number(choice) + u'_' +
           when.toString(QStringLiteral("MMddHHmmss")) + extensionOf(choice);
}

QString packedLine(const QString &record) {
    // Cuts at the first bar only: "12|a|b" becomes "a|b", and a record without a bar stays whole.
    const qsizetype bar = record.indexOf(u'|');
    return bar < 0 ? record : record.mid(bar + 1);
}

Outcome pack(const QString &folder, int choice, const QStringList &items, const QDateTime &when,
             const Progress &progress, const std::atomic<bool> &cancel) {
    Outcome out;
    // An unknown choice comes back as not ok with an empty text, before anything touches the disk.
    if (choice < 1 || choice > kChoices)
        return out;
    const Choice &c = table().at(choice - 1);
    // 7zz runs in a staging folder of links named as the archive's top-level entries.
    QTemporaryDir staging;
    if (!staging.isValid()) {
        out.text = QStringLiteral("打包失败：无法建立临时目录");
        return out;
    }
    QStringList include;
    // Only what exists is named: 7zz treats a pattern under a missing folder as a failure.
    auto link = [&](const QString &source, const QString &name) {
        // A source that is missing or cannot be linked is left out without an error. An item
        // listed twice is linked once, as the second link finds its name taken, so its patterns
        // are not added again.
        return QFileInfo::exists(source) && QFile::link(source, staging.filePath(name));
    };
    // folder is joined directly to the names here and to the archive name below, so it must end
    // with a slash.
    if (!c.folders.isEmpty()) {
        for (const QString &f : c.folders)
            if (link(folder + f, f))
                for (const QString &p : c.patterns)
                    include << f + u'/' + p;
    } else {
        if (link(Workspace(folder).productListFile(), QStringLiteral("list.txt")))
            include << QStringLiteral("list.txt");
        for (const QString &item : items)
            if (link(Workspace(folder).dataFolder() + item, item))
                for (const QString &p : c.patterns)
                    include << item + u'/' + p;
    }
    // Nothing to take still makes an (empty) archive, as the user asked for one.
    if (include.isEmpty())
        include << QStringLiteral("*.none-of-these");
    // The list file lies in the staging folder itself, but none of the patterns is meant for it.
    const QString listFile = staging.filePath(QStringLiteral(".include"));
    QFile lf(listFile);
    if (!lf.open(QIODevice::WriteOnly) || lf.write(include.join(u'\n').toUtf8() + '\n') < 0) {
        out.text = QStringLiteral("打包失败：无法写入临时文件");
        return out;
    }
    // Closing flushes the buffered text; 7zz is a separate process and must find the complete
    // list.
    lf.close();
    const QString archive = folder + archiveName(choice, when);
    QDir().mkpath(QFileInfo(archive).absolutePath());
    // The "a" command adds to an archive that already exists, so a leftover of the same name would
    // mix its old content into the new one.
    QFile::remove(archive);
    // The patterns are relative, hence the staging folder as the place to run in. -ssc- ignores
    // case, so *.jpg also takes A.JPG; -scsUTF-8 matches the encoding of the list file; -bsp1
    // sends the percentages to standard output; and "--" keeps the archive path from being read as
    // a switch.
    const platform::SevenZipRun run = platform::SevenZip::run(
        {QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-mx=5"),
         QStringLiteral("-m0=Deflate64"), QStringLiteral("-ssc-"), QStringLiteral("-bso0"),
         QStringLiteral("-bse2"), QStringLiteral("-bsp1"), QStringLiteral("-scsUTF-8"),
         QStringLiteral("-ir@") + listFile, QStringLiteral("--"), archive},
        staging.path(), percents(progress), &cancel);
    if (run.status != platform::SevenZipRun::Ok) {
        // Half an archive is worth nothing and must not be taken for a whole one.
        QFile::remove(archive);
        out.cancelled = run.status == platform::SevenZipRun::Cancelled;
        out.text = out.cancelled ? QStringLiteral("打包已取消。") : message(run, QStringLiteral("打包"));
        return out;
    }
    out.ok = true;
    out.text = archive;
    return out;
}

// Backslashes count as separators, so "a\..\b" is split and refused for its ".." part. Whole parts
// are compared, which lets a file named "a..b" pass. A leading slash or a colon in second place,
// as in "C:x", is refused as well.
QString refusedPath(const QString &entry) {
    QString p = entry;
    p.replace(u'\\', u'/');
    if (p.isEmpty() || p.startsWith(u'/') || (p.size() >= 2 && p.at(1) == u':'))
        return entry;
    for (const QString &part : p.split(u'/'))
        if (part == QLatin1String(".."))
            return entry;
    return {};
}

// Judges an entry by its first path part, compared with case. In a workspace archive "mb/a.txt"
// passes, while "MB/a.txt" or a plain file called "mb" comes back as foreign.
QString foreignEntry(const QString &entry, bool folder, bool workspaceArchive) {
    QString p = entry;
    p.replace(u'\\', u'/');
    const qsizetype slash = p.indexOf(u'/');
    const QString top = slash < 0 ? p : p.left(slash);
    // A top-level name alone must be the folder itself, never a file standing in for it.
    const bool alone = slash < 0 || slash == p.size() - 1;
    if (workspaceArchive) {
        static const QStringList folders = {QStringLiteral("mb"), QStringLiteral("img"),
                                            QStringLiteral("image"), QStringLiteral("html"),
                                            QStringLiteral("images")};
        return folders.contains(top) && (!alone || folder) ? QString() : entry;
    }
    // list.txt is accepted only as a file at the top level; "list.txt/x" or a folder of that name
    // is foreign.
    if (top == QLatin1String("list.txt"))
        return slash < 0 && !folder ? QString() : entry;
    return isItemNumber(top) && (!alone || folder) ? QString() : entry;
}

namespace {

// A link already in the target would carry whatever is moved through it outside the workspace.
bool linkInTarget(const QString &from, const QString &target, QString *error) {
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(from).relativeFilePath(it.next());
        if (QFileInfo(target + u'/' + relative).isSymLink()) {
            *error = QStringLiteral("工作目录中的 ") + relative + QStringLiteral(" 是链接，已拒绝解包");
            return true;
        }
    }
    return false;
}

// Tests what really arrived on disk, in addition to the link flags unpack read from the listing.
// The System filter makes links with no existing target show up too.
bool hasLink(const QString &from, QString *error) {
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isSymLink()) {
            *error = QStringLiteral("压缩包中含有链接，已拒绝解包：") + QDir(from).relativeFilePath(path);
            return true;
        }
    }
    return false;
}

// Moves the entries of from into to: whatever to does not have yet moves whole (one rename for a
// folder), folders present on both sides are merged, files of the same name are replaced.
bool merge(const QString &from, const QString &to, QString *error) {
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &e : entries) {
        const QString dest = to + u'/' + e.fileName();
        const QFileInfo there(dest);
        bool ok;
        // A folder meeting a folder is merged one level down, and a file meeting a folder fails.
        // In the remaining cases an existing file is deleted first, because QDir::rename does not
        // overwrite.
        if (e.isDir() && there.isDir())
            ok = merge(e.absoluteFilePath(), dest, error);
        else if (there.isDir())
            ok = false;
        else
            ok = (!there.exists() || QFile::remove(dest)) && QDir().rename(e.absoluteFilePath(), dest);
        // The failing level deep in the recursion has already named its path, so outer levels keep
        // that text. The loop stops at once, and entries moved before then stay in the target.
        if (!ok) {
            if (error->isEmpty())
                *error = QStringLiteral("解包失败：无法写入 ") + dest;
            return false;
        }
    }
    return true;
}

// Moves the extracted tree into target, replacing files of the same names.
bool moveInto(const QString &from, const QString &target, QString *error) {
    // Both link checks go over the complete tree before merge moves the first entry.
    if (hasLink(from, error))
        return false;
    QString dir = target;
    if (dir.endsWith(u'/'))
        dir.chop(1);
    if (linkInTarget(from, dir, error))
        return false;
    return merge(from, dir, error);
}

} // namespace

// Names beginning with a dot are hidden, hence the Hidden filter. The pattern also matches the
// staging folder of an unpack in progress, so this must not run during one.
void removeStaleStaging(const QString &folder) {
    const QDir temp(Workspace(folder).tempFolder());
    for (const QString &name :
         temp.entryList({QStringLiteral(".unpack-*")},
                        QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        QDir(temp.filePath(name)).removeRecursively();
}

Outcome unpack(const QString &folder, const QString &archive, const Progress &progress,
               const std::atomic<bool> &cancel) {
    Outcome out;
    const QString name = QFileInfo(archive).fileName();
    // Asked first, so that a missing 7zz is not reported as a damaged archive.
    if (platform::SevenZip::program().isEmpty()) {
        out.text = QStringLiteral("缺少压缩程序 7zz，无法解包！");
        return out;
    }
    QList<platform::ArchiveEntry> entries;
    QString error;
    if (!platform::SevenZip::list(archive, &entries, &error)) {
        out.text = QStringLiteral("无法打开压缩包（文件已损坏或不是打包文件）：") + name;
        return out;
    }
    for (const platform::ArchiveEntry &e : entries) {
        if (e.link) {
            out.text = QStringLiteral("压缩包中含有链接，已拒绝解包：") + e.path;
            return out;
        }
        if (!refusedPath(e.path).isEmpty()) {
            out.text = QStringLiteral("压缩包中的路径指向目标目录以外，已拒绝解包：") + e.path;
            return out;
        }
    }
    // The name alone decides the kind, and the kind sets both the permitted entries and the
    // target. A product archive renamed to .tqd is turned down at its list.txt.
    const bool workspaceArchive = name.contains(QStringLiteral(".tqd"));
    // Only what the archive's kind is made of: programs, hosts.ini or the stock must never be replaced.
    for (const platform::ArchiveEntry &e : entries) {
        if (!foreignEntry(e.path, e.folder, workspaceArchive).isEmpty()) {
            out.text = QStringLiteral("压缩包中含有不属于此类打包文件的内容，已拒绝解包：") + e.path;
            return out;
        }
    }
    const Workspace workspace(folder);
    const QString target = workspaceArchive ? workspace.folder() : workspace.dataFolder();
    QDir().mkpath(workspace.tempFolder());
    // Staging inside the workspace lets merge put files in place by renaming. The object deletes
    // the folder on every return, which also clears a cancelled or failed extraction.
    QTemporaryDir staging(workspace.tempFile(QStringLiteral(".unpack-XXXXXX")));
    if (!staging.isValid() || !QDir().mkpath(target)) {
        out.text = QStringLiteral("解包失败：无法建立临时目录");
        return out;
    }
    // -y and -aoa answer the questions 7zz might ask, as nobody is there to reply.
    const platform::SevenZipRun run = platform::SevenZip::run(
        {QStringLiteral("x"), QStringLiteral("-t7z"), QStringLiteral("-y"), QStringLiteral("-aoa"),
         QStringLiteral("-bso0"), QStringLiteral("-bse2"), QStringLiteral("-bsp1"),
         QStringLiteral("-o") + staging.path(), QStringLiteral("--"), archive},
        folder, percents(progress), &cancel);
    if (run.status != platform::SevenZipRun::Ok) {
        out.cancelled = run.status == platform::SevenZipRun::Cancelled;
        out.text = out.cancelled ? QStringLiteral("解包已取消，工作目录未作改动。")
                                 : message(run, QStringLiteral("解包"));
        return out;
    }
    if (!moveInto(staging.path(), target, &out.text))
        return out;
    // text stays empty on success, unlike in pack, where it carries the archive path.
    out.ok = true;
    return out;
}

} // namespace packing
