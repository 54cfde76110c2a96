#pragma once
// Start-up of the workspace: the folders and files the program needs, the values read once per run,
// and the pruning of old backups. Paths are built with "/"; folder arguments end in "/".

#include "storage/workspacefiles.h"

#include <QDate>
#include <QString>
#include <QStringList>

class ShopModel;

namespace startup {

// Workspace folders in the order they are made when missing; html comes later (see createPageFolders).
QStringList workspaceFolders(const Workspace &workspace);

// Root files created when missing, with their initial lines (empty list: a zero-byte file).
struct SeedFile {
    QString path;
    QStringList lines;
};
QList<SeedFile> rootFiles(const Workspace &workspace);

// Creates the missing root files, then the missing workspace folders. False, with a message in error,
// when one of them cannot be made; start-up ends then.
bool createWorkspace(const QString &folder, QString *error);
// Creates html/ and the empty template and image-list files when missing.
bool createPageFolders(const QString &folder, QString *error);

// default/img.txt: created with three "0" lines when missing, completed with "0" lines to three lines
// when shorter (and saved). Returns its first three lines; error is set when the file cannot be written.
QStringList loadImageSettings(const QString &folder, QString *error = nullptr);

// Deletes the files of bf/ whose last write (local time) is more than 3 days old by the day number.
// Returns how many were deleted; files that cannot be deleted stay.
int pruneBackups(const QString &backupFolder, const QDate &today = QDate::currentDate());

// The remark choices from the lines of default/f_1.txt: a line holding "-#" is cut at its first "-".
QStringList remarkChoices(const QStringList &lines);

// update/vs.ini: line 1 is the program version number, line 2 the update stamp when the file has
// exactly two lines.
struct VersionInfo {
    int number = 0;
    bool valid = false; // line 1 was a number
    QString updateStamp;
};
VersionInfo readVersion(const QString &path);

// The transfer token: CRC text of the decimal random number followed by the short stamp.
QString transferToken(quint32 random, const QString &shortStamp);

// ads.txt line 1: the followed ad category, 0 when missing or out of range.
int followedCategory(const QStringList &adsLines);

// Values of the create phase that are not shop data.
struct StartValues {
    int programVersion = 0;
    bool versionValid = false;
    QString updateStamp;
    QString credentialsKey;
    QString transferToken;
    QString certified = QStringLiteral("0");
    QStringList houseAds{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    QStringList imageSettings{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    QStringList adSettings;
    QString bannerCrc = QStringLiteral("00000000");
};

// The create phase's work on the workspace, in its order: this run's keys and the program version,
// old backups pruned, missing files and folders made, the shop's lists and the ad settings (the
// document index waits until the login view is on screen). Without the workspace nothing can be
// saved: false, with the message in error, stops the start.
bool prepareWorkspace(const QString &folder, ShopModel &shop, StartValues *values, QString *error);

} // namespace startup
