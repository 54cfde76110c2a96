/*
 * Walks up from a path to a folder that exists, reads the free space of its volume, and swaps a
 * caller's failure text for a disk-full message when that space is too small.
 */
#include "storage/diskspace.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace diskspace {

namespace {

constexpr qint64 kMargin = 1024 * 1024;

} // namespace

qint64 available(const QString &path) {
    QString folder = QFileInfo(path).absoluteFilePath();
    while (!QFileInfo(folder).isDir()) {
        // The root is its own parent, which ends the walk.
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            return -1;
        folder = parent;
    }
    const QStorageInfo volume(folder);
    return volume.isValid() ? volume.bytesAvailable() : -1;
}

bool full(const QString &path, qint64 bytes, qint64 room) {
    if (room < 0)
        room = available(path);
    // Unknown space (-1) counts as not full, so the fallback text stands.
    return room >= 0 && room < bytes + kMargin;
}

QString writeFailure(const QString &path, qint64 bytes, const QString &fallback, qint64 room) {
    if (!full(path, bytes, room))
        return fallback;
    return QStringLiteral("磁盘空间不足，无法保存 %1，请清理磁盘后重试！")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace diskspace
