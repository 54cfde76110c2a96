#pragma once
// The system's ANSI code page (GBK, code page 936): every file and datagram is in it. Characters the
// code page cannot hold are written in GB18030's four-byte form, whose second byte (0x30-0x39) is never a
// trail byte of 936, so old files read and rewrite unchanged and nothing typed becomes '?'.

#include <QByteArray>
#include <QString>

namespace ansi {

// UTF-16 to ANSI bytes: 936 byte for byte where it holds the character, else four bytes; a lone
// surrogate (no character at all) becomes '?'.
QByteArray fromUnicode(const QString &text);
// ANSI bytes (936 with four-byte forms) to UTF-16.
QString toUnicode(const QByteArray &bytes);
// Length in bytes as written; byte limits of texts are counted this way.
qsizetype byteLength(const QString &text);

} // namespace ansi
