#pragma once
// Program updates: the answer to the updater's check (type 5 on the service port, reply type 3), the
// published list and packages over HTTP (/update/upd.txt, /update/<crc>.upd), and publishing a release.
//
// A release folder holds release.txt: item lines "flags}local file}installed CRC}package file}name"
// (the package file relative to the folder) up to the first "<" line, then the script sections as the
// updater reads them. Publishing copies each package under its CRC text, completes the item lines with
// address, size and CRC, writes upd.txt and sets the check answer to its address "}" its CRC text.

#include "servicesettings.h"
#include "store.h"

#include <QString>

class DatagramEndpoint;
class QHttpServer;

class UpdatePublisher {
public:
    explicit UpdatePublisher(Store &store) : m_store(store) {}

    void install(DatagramEndpoint &service, QHttpServer &http);

    struct Published {
        QString info;    // the check answer
        int version = 0; // the last "0|N" of the script, 0 when none
    };
    // filesFolder: where upd.txt and the packages are kept and served from. followVersion: the login's
    // minimum version becomes the release's version.
    static bool publish(Store &store, const QString &releaseFolder, const QString &filesFolder,
                        const QString &publicBase, bool followVersion, Published *result, QString *error);

private:
    Store &m_store;
};
