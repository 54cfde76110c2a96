#pragma once
// The system's ANSI code page (GBK, code page 936): every file and datagram is in it.

#include <QByteArray>
#include <QString>

namespace ansi {

// UTF-16 to GBK; characters GBK cannot hold become '?', as code page 936 does.
QByteArray fromUnicode(const QString &text);
// GBK to UTF-16.
QString toUnicode(const QByteArray &bytes);
// Length in GBK bytes; byte limits of texts are counted this way.
qsizetype byteLength(const QString &text);

} // namespace ansi
