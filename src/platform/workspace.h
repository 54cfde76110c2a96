#pragma once
// Where the program lives and which hosts it talks to.

#include <QString>

namespace platform {

// The folder of the running program file, absolute and ending in "/". The programs and modules are found
// here, whether or not it is also the workspace.
QString programFilesFolder();

// A packaged install keeps its program files where users cannot write (layout.ini beside them says so)
// and gives each user a workspace of their own, made from the seeds at first start.
struct InstalledLayout {
    bool installed = false;
    QString seeds; // folder whose tree a new workspace starts from
    // Reads <programFiles>layout.ini; no file means the program folder is the workspace.
    static InstalledLayout load(const QString &programFiles);
};

// The installed layout of the running programs, read once.
const InstalledLayout &installedLayout();

// The program folder (the workspace): QUILLMART_HOME when set; else, installed, the user's data folder
// ($XDG_DATA_HOME or ~/.local/share, then "Quillmart"); else the folder of the running program file.
// Always absolute and ending in "/".
QString programFolder();

// The per-user workspace of an installed copy, for the given environment values.
QString userWorkspace(const QString &xdgDataHome, const QString &home);

// Makes the workspace folder and copies into it every seed file it lacks; files already there are kept.
// Returns "" or the message to show.
QString seedWorkspace(const QString &workspace, const QString &seeds);

// What every program does at start: seeds the workspace of an installed copy; nothing from the source
// tree's program folder. Returns "" or the message to show.
QString prepareWorkspace(const QString &workspace);

// Host settings from hosts.ini in the program folder. A missing or damaged file gives the defaults;
// a single unusable value falls back to its own default.
struct HostSettings {
    static constexpr const char *DefaultHost = "127.0.0.1";

    QString serviceHost = QString::fromLatin1(DefaultHost);
    QString updateHost = QString::fromLatin1(DefaultHost);
    QString webSite = QString::fromLatin1(DefaultHost); // host, optionally with ":port"

    quint16 servicePort = 10088; // requests and replies
    quint16 uploadPort = 10089;  // upload start and upload lines
    quint16 adPort = 10090;      // ad rows
    quint16 clientPort = 10047;  // the client's own service socket
    quint16 updaterPort = 10048; // the updater's own socket
    quint16 httpPort = 10087;    // the service's bulk downloads and pictures

    // Reads <folder>hosts.ini.
    static HostSettings load(const QString &programFolder);
    // The vendor web site's address for a page ("" for the home page): "http://<site>/<page>".
    QString vendorPage(const QString &page = {}) const;
};

} // namespace platform
