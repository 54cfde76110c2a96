#pragma once
// Where the program lives and which hosts it talks to.

#include <QString>

namespace platform {

// The program folder: QUILLMART_HOME when set, else the folder of the running program file. Always
// absolute and ending in "/".
QString programFolder();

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
