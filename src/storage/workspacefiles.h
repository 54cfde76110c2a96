#pragma once
// The program folder and the files and folders it holds, each by name. Every path into the workspace is
// made here, so a search for a file's name (pendingFile, stockDb, ...) finds each place that reads or
// writes it. The names on disk are fixed: other workstations, the updater and old backups rely on them.

#include <QString>

class Workspace {
public:
    Workspace() = default;
    // The folder, with or without its trailing "/".
    explicit Workspace(const QString &folder);

    // The folder itself, ending in "/".
    const QString &folder() const { return m_folder; }
    // Any path below the folder.
    QString file(const QString &relative) const { return m_folder + relative; }

    // The shop's own files.
    QString stockFile() const;       // stock.data
    QString stockDb() const;         // stock.db, the posted documents
    QString stockBaseFile() const;   // stock.base, the stock last exchanged with the service
    QString pendingFile() const;     // up.upd, the change lines still to upload
    QString uploadedFile() const;    // update.upd, the lines uploaded since the last download
    QString uploadTokenFile() const; // up.tok
    QString loginKeysFile() const;   // login.keys
    QString configFile() const;      // cfg.cfg, from the service
    QString adsFile() const;         // ads.txt
    QString hostsFile() const;       // hosts.ini
    QString hotkeysFile() const;     // hotkeys.ini
    QString windowFile() const;      // window.ini, where the main window was
    QString receiptJobFile() const;  // list.prt, for the receipt printer
    QString sheetJobFile() const;    // print.txt, for the document printer

    // bf/: backups.
    QString backupFolder() const;
    QString backupFile(const QString &name) const;

    // cloud/: the downloaded data sets, <merchant>_<set>.dt.
    QString cloudFolder() const;
    static QString cloudName(const QString &merchant, const QString &set); // relative to the folder
    QString cloudFile(const QString &merchant, const QString &set) const;

    // data/: one folder per product, and the packed list.
    QString dataFolder() const;
    QString productListFile() const; // data/list.txt
    QString productFolder(const QString &itemNo) const;
    QString pageFile(const QString &itemNo) const;      // 0.txt
    QString imageListFile(const QString &itemNo) const; // img.txt
    QString remarkFile(const QString &itemNo) const;    // flag.txt
    QString listingFile(const QString &itemNo) const;   // <item no>.csv

    // default/: the settings files.
    QString defaultFolder() const;
    QString defaultFile(const QString &name) const;
    QString bannerFile() const;          // default/ad.png
    QString imageAddressFile() const;    // default/img.txt
    QString receiptSettingsFile() const; // default/prt.txt
    QString priceRulesFile() const;      // default/calc.txt
    QString styleLibraryFile() const;    // default/css.txt
    QString htmlLibraryFile() const;     // default/html.txt
    // The preset lists f_1.txt to f_4.txt: product remarks, couriers, order remarks, handlers (0 to 3).
    QString presetFile(int index) const;

    // mb/: page templates, CSV groups, the page head and foot.
    QString templateFolder() const;
    QString templateFile(const QString &name) const; // mb/<name>.ini
    QString csvGroupFile(const QString &name) const; // mb/<name>.csv
    QString pageHeadFile() const;                    // mb/head.txt
    QString pageFootFile() const;                    // mb/bot.txt

    // html/: modules (.txt) and pages (.ini).
    QString moduleFolder() const;
    QString moduleFile(const QString &name) const;
    QString modulePageFile(const QString &name) const;

    // img/: decoration images; image/: common images; images/: page images.
    QString decorationFolder() const;
    QString decorationImage(const QString &name) const;
    QString commonImageFolder() const;
    QString commonImage(const QString &name) const;
    QString commonImageSettings() const; // image/image.ini
    QString pageImageFolder() const;
    QString pageImage(const QString &name) const;
    QString pageImageSettings() const; // images/images.ini

    // temp/: exports, unpacking and scratch files.
    QString tempFolder() const;
    QString tempFile(const QString &name) const;

    // update/: what the updater shares with the programs.
    QString updateFolder() const;
    QString versionFile() const;                   // update/vs.ini
    QString updateListFile() const;                // update/upd.txt
    QString updateScriptFile() const;              // update/up.txt
    QString scriptPositionFile() const;            // update/up.pos
    QString packageFile(const QString &crc) const; // update/<crc>.upd

private:
    QString m_folder;
};
