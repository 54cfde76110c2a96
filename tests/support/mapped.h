#pragma once
// Whether a library is mapped into this process: for checks that something loads only on first use.

#include <QFile>
#include <QtGlobal>

inline bool mapped(const char *library) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    return maps.readAll().contains(library);
}
