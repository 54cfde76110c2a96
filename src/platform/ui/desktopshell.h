#pragma once
// Opens addresses and folders with the desktop's programs and starts programs of the program folder.

#include "platform/platform.h"

namespace platform {

class DesktopShell : public Shell {
public:
    bool openUrl(const QString &address) override;
    bool openFolder(const QString &path) override;
    // The browser and file manager names open their argument; other names start the mapped program
    // file of programFolder, detached, with programFolder as its working folder.
    bool startProgram(const QString &programFolder, const QString &name,
                      const QStringList &arguments = {}) override;
};

} // namespace platform
