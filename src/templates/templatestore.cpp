/*
 * Turns the items of a workspace, chosen by kind and name, into files that can be listed, loaded,
 * saved and deleted. list produces names in the form itemPath expects, and load, save and remove
 * find their file through itemPath, where an empty path means that the item has none. Deleting
 * takes separate steps: checkDeletion only reads pages and returns a verdict with its message,
 * remove deletes the file, and removeAddressLine edits a list the caller holds. Apart from the
 * workspace path no state is kept here, so each listing reads the folders afresh.
 */
#include "templates/templatestore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

const QStringList &imageExtensions() {
    static const QStringList extensions = {QStringLiteral(".png"), QStringLiteral(".jpg"),
                                           QStringLiteral(".gif"), QStringLiteral(".bmp")};
    return extensions;
}

bool hasImageExtension(const QString &name) {
    // The extension may stand anywhere in the name and its case matters: "a.jpg.bak" passes,
    // "A.JPG" does not.
    for (const QString &ext : imageExtensions())
        if (name.contains(ext))
            return true;
    return false;
}

// Names in the order the file system returns them; folders left out (or only folders).
QStringList entries(const QString &folder, bool folders) {
    const QDir::Filters filters =
        (folders ? QDir::Dirs : QDir::Files) | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QStringList names;
    // Without the Subdirectories flag the iterator stays in this one folder; a folder that does
    // not exist gives an empty list.
    QDirIterator it(folder, filters);
    while (it.hasNext()) {
        it.next();
        if (folders == it.fileInfo().isDir())
            names.append(it.fileName());
    }
    return names;
}

// Cuts at the first dot, so "banner.v2.ini" is listed as "banner". A name without a dot would stay
// whole, since left(-1) returns the full string.
QString listedName(const QString &fileName) {
    return fileName.left(fileName.indexOf(u'.'));
}

// The test for an empty except is needed because every string contains the empty string; without
// it, a call that excludes nothing would list nothing.
QStringList listedWith(const QString &folder, const QString &extension, const QString &except = {}) {
    QStringList names;
    for (const QString &file : entries(folder, false))
        if (file.contains(extension) && (except.isEmpty() || !file.contains(except)))
            names.append(listedName(file));
    return names;
}

// Unlike listedWith, this keeps the extension, as images of different types may share a base name.
// skipIni leaves out names such as "a.jpg.ini".
QStringList imagesIn(const QString &folder, const QString &prefix, bool skipIni) {
    QStringList names;
    for (const QString &file : entries(folder, false))
        if (hasImageExtension(file) && !(skipIni && file.contains(QStringLiteral(".ini"))))
            names.append(prefix + file);
    return names;
}

} // namespace

TemplateStore::TemplateStore(const QString &workspace) : m_workspace(workspace) {
    if (!m_workspace.endsWith(u'/'))
        m_workspace += u'/';
}

// The names of the page head and foot are reserved: itemPath tests for them before it looks for an
// ordinary template, and remove refuses them.
const QString &TemplateStore::headName() {
    static const QString name = QStringLiteral("描述页头");
    return name;
}

const QString &TemplateStore::footName() {
    static const QString name = QStringLiteral("描述页尾");
    return name;
}

QString TemplateStore::kindText(ItemKind kind) {
    switch (kind) {
    case ItemKind::Settings:
        return QStringLiteral("默认设置");
    case ItemKind::Templates:
        return QStringLiteral("模版组");
    case ItemKind::CsvGroups:
        return QStringLiteral("CSV 组");
    case ItemKind::DecorationImages:
        return QStringLiteral("修饰图");
    case ItemKind::CommonImages:
        return QStringLiteral("公共图");
    case ItemKind::Modules:
        return QStringLiteral("模块组");
    case ItemKind::Pages:
        return QStringLiteral("页面组");
    case ItemKind::PageImages:
        return QStringLiteral("页面图");
    }
    // Reached only by a value outside the enumeration. With no default in the switch, compilers
    // can warn when a new kind has no case.
    return {};
}

// Settings are a fixed set of names without files of their own; itemPath gives them an empty path,
// so load and save fail for them.
QStringList TemplateStore::list(ItemKind kind) const {
    switch (kind) {
    case ItemKind::Settings:
        return {QStringLiteral("小票打印"), QStringLiteral("标价规则"), QStringLiteral("商品备注"),
                QStringLiteral("发货快递"), QStringLiteral("订单备注"), QStringLiteral("经 手 人"),
                QStringLiteral("代 码 库"), QStringLiteral("图片映射")};
    case ItemKind::Templates:
        // Head and foot are listed first, whether or not their files exist.
        return QStringList{headName(), footName()} +
               // A name with ".csv" in it is a CSV group, as the page editor takes it, never also a template.
               listedWith(files().templateFolder(), QStringLiteral(".ini"), QStringLiteral(".csv"));
    case ItemKind::CsvGroups:
        return listedWith(files().templateFolder(), QStringLiteral(".csv"));
    case ItemKind::DecorationImages:
        return imagesIn(files().decorationFolder(), {}, false);
    case ItemKind::CommonImages:
        return imagesIn(files().commonImageFolder(), {}, true);
    case ItemKind::Modules:
        return listedWith(files().moduleFolder(), QStringLiteral(".txt"));
    case ItemKind::Pages:
        return listedWith(files().moduleFolder(), QStringLiteral(".ini"));
    // Images one folder down come first, as "folder/file", then those directly in the root. For a
    // folder "shoes" holding a.jpg the name is "shoes/a.jpg". Deeper folders are not searched.
    case ItemKind::PageImages: {
        const QString root = files().pageImageFolder();
        QStringList names;
        for (const QString &folder : entries(root, true))
            names += imagesIn(root + folder, folder + u'/', false);
        return names + imagesIn(root, {}, false);
    }
    }
    return {};
}

// Takes a name as list returns it. Nothing here tests whether the file exists.
QString TemplateStore::itemPath(ItemKind kind, const QString &name) const {
    switch (kind) {
    case ItemKind::Settings:
        return {};
    case ItemKind::Templates:
        if (name == headName())
            return files().pageHeadFile();
        if (name == footName())
            return files().pageFootFile();
        return files().templateFile(name);
    case ItemKind::CsvGroups:
        return files().csvGroupFile(name);
    case ItemKind::DecorationImages:
        return files().decorationImage(name);
    case ItemKind::CommonImages:
        return files().commonImage(name);
    case ItemKind::Modules:
        return files().moduleFile(name);
    case ItemKind::Pages:
        return files().modulePageFile(name);
    case ItemKind::PageImages:
        return files().pageImage(name);
    }
    return {};
}

// When the item has no file, this returns false before lines or encoding are touched.
bool TemplateStore::load(ItemKind kind, const QString &name, QStringList &lines,
                         TextEncoding *encoding) const {
    const QString file = itemPath(kind, name);
    return !file.isEmpty() && loadTextFile(file, lines, encoding);
}

// lines is taken by value, so dropping the last entry leaves the caller's list alone. CSV groups
// can be loaded but are not written here.
bool TemplateStore::save(ItemKind kind, const QString &name, QStringList lines, TextEncoding encoding) const {
    const QString file = itemPath(kind, name);
    if (file.isEmpty() || kind == ItemKind::CsvGroups)
        return false;
    // Removes one empty last line at most: {"a", "", ""} is saved as {"a", ""}.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return saveTextFile(file, lines, encoding);
}

// A dot must be refused because listedName cuts there: "a.b" would be listed as "a". Spaces and
// letters of any script pass. The names of images, with their extension, do not fit this rule.
bool TemplateStore::isValidName(const QString &name) {
    static const QString refused = QStringLiteral(".-!~@#$%^&*()+=/\\[]{}<>;:'?,|\"`");
    if (name.isEmpty())
        return false;
    for (const QChar c : name)
        if (refused.contains(c))
            return false;
    return true;
}

// Only templates and CSV groups are searched for in the pages of the given item numbers; the first
// page that uses the item decides and is named in the refusal. Item numbers without a page file
// are skipped. The other kinds with files just get a question, with a warning for common and page
// images.
DeletionCheck TemplateStore::checkDeletion(ItemKind kind, const QString &name,
                                           const QStringList &itemNumbers) const {
    using Outcome = DeletionCheck::Outcome;
    switch (kind) {
    case ItemKind::Settings:
        return {};
    case ItemKind::Templates:
    case ItemKind::CsvGroups: {
        if (kind == ItemKind::Templates && (name == headName() || name == footName()))
            return {};
        const bool isTemplate = kind == ItemKind::Templates;
        // There is no closing brace, so for the template "shoe" a line with "{shoes" counts as a
        // use too.
        const QString section = u'{' + name;
        for (const QString &item : itemNumbers) {
            const QString pageFile = files().pageFile(item);
            if (!QFileInfo::exists(pageFile))
                continue;
            const QStringList page = readTextLines(pageFile);
            bool used = false;
            if (isTemplate) {
                for (const QString &line : page)
                    used = used || line.contains(section);
            } else {
                // A page uses a CSV group when its first line is exactly the name. The test for an
                // empty page comes first because first() must not be called on an empty list.
                used = !page.isEmpty() && page.first() == name;
            }
            if (used)
                return {Outcome::Refused,
                        QStringLiteral("货号为：") + item +
                            (isTemplate ? QStringLiteral(" 的商品引用了此模版，不能删除！")
                                        : QStringLiteral(" 的商品引用了此CSV，不能删除！"))};
        }
        return {Outcome::Ask,
                (isTemplate ? QStringLiteral("确定要删除模版 ") : QStringLiteral("确定要删除CSV ")) + name +
                    QStringLiteral(" 吗？")};
    }
    case ItemKind::DecorationImages:
        return {Outcome::Ask, QStringLiteral("确定要删除修饰图 ") + name + QStringLiteral(" 吗？")};
    case ItemKind::CommonImages:
        return {Outcome::Ask, QStringLiteral("确定要删除公共图 ") + name +
                                  QStringLiteral(" 吗？此操作将导致所有引用此图片的显示无效！")};
    case ItemKind::PageImages:
        return {Outcome::Ask, QStringLiteral("确定要删除图片 ") + name +
                                  QStringLiteral(" 吗？此操作将导致所有引用此图片的显示无效！")};
    case ItemKind::Modules:
        return {Outcome::Ask, QStringLiteral("确定要删除模块 ") + name + QStringLiteral(" 吗？")};
    case ItemKind::Pages:
        return {Outcome::Ask, QStringLiteral("确定要删除页面 ") + name + QStringLiteral(" 吗？")};
    }
    return {};
}

// Does not repeat the search of checkDeletion, so the caller has to run that and ask first. False
// means either a fixed item or a file that could not be deleted.
bool TemplateStore::remove(ItemKind kind, const QString &name) const {
    if (kind == ItemKind::Settings ||
        (kind == ItemKind::Templates && (name == headName() || name == footName())))
        return false;
    return QFile::remove(itemPath(kind, name));
}

// Removes the first matching line only. Common images match at the start of the line, page images
// anywhere in it, and other kinds leave the list unchanged.
bool TemplateStore::removeAddressLine(ItemKind kind, const QString &name, QStringList &addressLines) {
    for (qsizetype i = 0; i < addressLines.size(); ++i) {
        const QString &line = addressLines.at(i);
        const bool hit = kind == ItemKind::CommonImages ? line.startsWith(name)
                         : kind == ItemKind::PageImages ? line.contains(name)
                                                        : false;
        if (hit) {
            // line refers into the list and is invalid after this, so the method returns at once.
            addressLines.removeAt(i);
            return true;
        }
    }
    return false;
}
