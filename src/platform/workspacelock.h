#pragma once
// One program at a time per workspace: a second one would write up.upd too, and the first one's next
// save would drop what the second wrote. The lock file holds the owner's process id; a lock left by a
// process that no longer runs is taken over.

#include <QLockFile>
#include <QString>

namespace platform {

class WorkspaceLock {
public:
    explicit WorkspaceLock(const QString &folder);

    // True when this program now holds the workspace.
    bool acquire();
    // Why not, for the seller; empty when the lock is held.
    QString refusal() const { return m_refusal; }

private:
    QLockFile m_lock;
    QString m_refusal;
};

} // namespace platform
