#pragma once
// Telling a full disk from other write failures: a seller told to check the network when the disk is
// full looks in the wrong place.

#include <QString>

namespace diskspace {

// Bytes free for this user on the volume holding path (or its nearest existing folder); -1 if unknown.
qint64 available(const QString &path);

// Whether a write of bytes into path failed for want of room: less is free than the write and a
// margin for the file system's own needs. room is the free space; -1 means "ask the volume".
bool full(const QString &path, qint64 bytes, qint64 room = -1);

// "磁盘空间不足…" naming the file when the disk is full, else fallback.
QString writeFailure(const QString &path, qint64 bytes, const QString &fallback, qint64 room = -1);

} // namespace diskspace
