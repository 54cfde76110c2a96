/*
 * Builds paths by joining one stored base folder with fixed relative names; nothing here touches
 * the disk or tests whether a path exists. Paths are made by file(), either directly or through a
 * folder method whose result gets a name appended. This works without separators because the base,
 * unless empty, and the folder names end in "/". Names passed in are joined unchanged, so callers
 * must pass them in the form used on disk.
 */
#include "storage/workspacefiles.h"

// "/srv/shop" becomes "/srv/shop/", and a folder that already ends in "/" is kept. An empty folder
// stays empty, as with the default constructor, so paths are then relative to the current
// directory; adding "/" would point them at the root.
Workspace::Workspace(const QString &folder) : m_folder(folder) {
    if (!m_folder.isEmpty() && !m_folder.endsWith(u'/'))
        m_folder += u'/';
}

QString Workspace::stockFile() const {
    return file(QStringLiteral("stock.data"));
}
QString Workspace::stockDb() const {
    return file(QStringLiteral("stock.db"));
}
QString Workspace::stockBaseFile() const {
    return file(QStringLiteral("stock.base"));
}
QString Workspace::pendingFile() const {
    return file(QStringLiteral("up.upd"));
}
// Easily confused with its neighbours: up.upd is the pending file, update.upd is this one, and
// update/ is a folder.
QString Workspace::uploadedFile() const {
    return file(QStringLiteral("update.upd"));
}
QString Workspace::uploadTokenFile() const {
    return file(QStringLiteral("up.tok"));
}
QString Workspace::loginKeysFile() const {
    return file(QStringLiteral("login.keys"));
}
QString Workspace::configFile() const {
    return file(QStringLiteral("cfg.cfg"));
}
QString Workspace::adsFile() const {
    return file(QStringLiteral("ads.txt"));
}
QString Workspace::hostsFile() const {
    return file(QStringLiteral("hosts.ini"));
}
QString Workspace::hotkeysFile() const {
    return file(QStringLiteral("hotkeys.ini"));
}
QString Workspace::windowFile() const {
    return file(QStringLiteral("window.ini"));
}
QString Workspace::receiptJobFile() const {
    return file(QStringLiteral("list.prt"));
}
QString Workspace::sheetJobFile() const {
    return file(QStringLiteral("print.txt"));
}

// The "/" belongs to the name: backupFile appends directly, and without it "a" would give "bfa"
// instead of "bf/a".
QString Workspace::backupFolder() const {
    return file(QStringLiteral("bf/"));
}
QString Workspace::backupFile(const QString &name) const {
    return backupFolder() + name;
}

QString Workspace::cloudFolder() const {
    return file(QStringLiteral("cloud/"));
}
// Being static, this cannot call cloudFolder, so the "cloud/" prefix is written in both and must
// be changed in both. Merchant "12" and set "3" give "cloud/12_3.dt".
QString Workspace::cloudName(const QString &merchant, const QString &set) {
    return QStringLiteral("cloud/") + merchant + u'_' + set + QStringLiteral(".dt");
}
// cloudName already holds the folder, so it is joined to the base; joining it to cloudFolder would
// give "cloud/cloud/".
QString Workspace::cloudFile(const QString &merchant, const QString &set) const {
    return file(cloudName(merchant, set));
}

QString Workspace::dataFolder() const {
    return file(QStringLiteral("data/"));
}
// This file lies directly in data/, beside the product folders, so code that walks data/ for
// products meets it too.
QString Workspace::productListFile() const {
    return dataFolder() + QStringLiteral("list.txt");
}
QString Workspace::productFolder(const QString &itemNo) const {
    return dataFolder() + itemNo + u'/';
}
QString Workspace::pageFile(const QString &itemNo) const {
    return productFolder(itemNo) + QStringLiteral("0.txt");
}
QString Workspace::imageListFile(const QString &itemNo) const {
    return productFolder(itemNo) + QStringLiteral("img.txt");
}
QString Workspace::remarkFile(const QString &itemNo) const {
    return productFolder(itemNo) + QStringLiteral("flag.txt");
}
// The item number appears twice, as folder and as file name: "1001" gives "data/1001/1001.csv".
QString Workspace::listingFile(const QString &itemNo) const {
    return productFolder(itemNo) + itemNo + QStringLiteral(".csv");
}

QString Workspace::defaultFolder() const {
    return file(QStringLiteral("default/"));
}
QString Workspace::defaultFile(const QString &name) const {
    return defaultFolder() + name;
}
QString Workspace::bannerFile() const {
    return defaultFile(QStringLiteral("ad.png"));
}
// The image list in a product folder is also called img.txt; only the folder tells the two apart.
QString Workspace::imageAddressFile() const {
    return defaultFile(QStringLiteral("img.txt"));
}
QString Workspace::receiptSettingsFile() const {
    return defaultFile(QStringLiteral("prt.txt"));
}
QString Workspace::priceRulesFile() const {
    return defaultFile(QStringLiteral("calc.txt"));
}
QString Workspace::styleLibraryFile() const {
    return defaultFile(QStringLiteral("css.txt"));
}
QString Workspace::htmlLibraryFile() const {
    return defaultFile(QStringLiteral("html.txt"));
}
// Indexes count from 0 but file names from 1: index 0 gives f_1.txt and index 3 gives f_4.txt. The
// caller must keep the index in range.
QString Workspace::presetFile(int index) const {
    return defaultFile(QStringLiteral("f_%1.txt").arg(index + 1));
}

QString Workspace::templateFolder() const {
    return file(QStringLiteral("mb/"));
}
QString Workspace::templateFile(const QString &name) const {
    return templateFolder() + name + QStringLiteral(".ini");
}
// A group and a template may share a name, since the suffix separates them: "a" gives "mb/a.csv"
// here and "mb/a.ini" in templateFile.
QString Workspace::csvGroupFile(const QString &name) const {
    return templateFolder() + name + QStringLiteral(".csv");
}
QString Workspace::pageHeadFile() const {
    return templateFolder() + QStringLiteral("head.txt");
}
QString Workspace::pageFootFile() const {
    return templateFolder() + QStringLiteral("bot.txt");
}

QString Workspace::moduleFolder() const {
    return file(QStringLiteral("html/"));
}
QString Workspace::moduleFile(const QString &name) const {
    return moduleFolder() + name + QStringLiteral(".txt");
}
QString Workspace::modulePageFile(const QString &name) const {
    return moduleFolder() + name + QStringLiteral(".ini");
}

QString Workspace::decorationFolder() const {
    return file(QStringLiteral("img/"));
}
// No suffix is added, unlike in moduleFile, so the name must bring its own extension.
QString Workspace::decorationImage(const QString &name) const {
    return decorationFolder() + name;
}
QString Workspace::commonImageFolder() const {
    return file(QStringLiteral("image/"));
}
QString Workspace::commonImage(const QString &name) const {
    return commonImageFolder() + name;
}
// The settings lie among the images themselves, so a listing of the folder includes image.ini. The
// same holds for images.ini in images/.
QString Workspace::commonImageSettings() const {
    return commonImage(QStringLiteral("image.ini"));
}
QString Workspace::pageImageFolder() const {
    return file(QStringLiteral("images/"));
}
QString Workspace::pageImage(const QString &name) const {
    return pageImageFolder() + name;
}
QString Workspace::pageImageSettings() const {
    return pageImage(QStringLiteral("images.ini"));
}

QString Workspace::tempFolder() const {
    return file(QStringLiteral("temp/"));
}
QString Workspace::tempFile(const QString &name) const {
    return tempFolder() + name;
}

QString Workspace::updateFolder() const {
    return file(QStringLiteral("update/"));
}
QString Workspace::versionFile() const {
    return updateFolder() + QStringLiteral("vs.ini");
}
QString Workspace::updateListFile() const {
    return updateFolder() + QStringLiteral("upd.txt");
}
QString Workspace::updateScriptFile() const {
    return updateFolder() + QStringLiteral("up.txt");
}
QString Workspace::scriptPositionFile() const {
    return updateFolder() + QStringLiteral("up.pos");
}
// The crc is used as given, letter case included, so on a case-sensitive file system it must be
// spelled as in the file name on disk.
QString Workspace::packageFile(const QString &crc) const {
    return updateFolder() + crc + QStringLiteral(".upd");
}
