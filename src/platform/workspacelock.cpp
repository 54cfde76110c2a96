#include "platform/workspacelock.h"

#include <QDir>

namespace platform {

WorkspaceLock::WorkspaceLock(const QString &folder)
    : m_lock(QDir(folder).filePath(QStringLiteral("shopdesk.lock"))) {
    // Never stale by age: a program may run for weeks. A dead owner is still detected.
    m_lock.setStaleLockTime(0);
    // A first start may come before the workspace folder exists.
    QDir().mkpath(folder);
}

bool WorkspaceLock::acquire() {
    if (m_lock.isLocked() || m_lock.tryLock(0)) {
        m_refusal.clear();
        return true;
    }
    qint64 pid = 0;
    QString host, app;
    switch (m_lock.error()) {
    case QLockFile::LockFailedError:
        m_lock.getLockInfo(&pid, &host, &app);
        m_refusal =
            QStringLiteral("这个工作目录正被另一个 Quillmart 使用（进程 %1），请先关闭它再启动！").arg(pid);
        break;
    default:
        m_refusal = QStringLiteral("无法在工作目录中建立锁定文件，请检查磁盘和目录权限！");
        break;
    }
    return false;
}

} // namespace platform
