// Arbitrary bytes as a text file: decoded and split as every reader does, then written back in the
// encoding it was read in. Byte-order-marked files come back line for line; a GBK file reads back
// the same from its first rewrite on; the file read from disk is the same as the bytes decoded.

#include "fuzz/fuzzcheck.h"
#include "storage/textfile.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

QString filePath() {
    static const QString path = [] {
        const QString base = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        return QStringLiteral("%1/fuzz_textfile_%2.txt").arg(base).arg(::getpid());
    }();
    return path;
}

QStringList reread(const QStringList &lines, TextEncoding encoding) {
    TextEncoding again = TextEncoding::Ansi;
    const QStringList back = splitLines(decodeText(encodeLines(lines, encoding), &again));
    CHECK(again == encoding);
    return back;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TextEncoding encoding = TextEncoding::Ansi;
    const QStringList lines = splitLines(decodeText(bytes, &encoding));
    for (const QString &line : lines)
        CHECK(!line.contains(u'\r') && !line.contains(u'\n'));

    const QStringList once = reread(lines, encoding);
    if (encoding != TextEncoding::Ansi)
        CHECK(once == lines);
    CHECK(reread(once, encoding) == once);

    // Small files through the file system too (a save of the lines, then a load).
    if (size <= 256) {
        CHECK(saveBytesFile(filePath(), bytes));
        QStringList loaded;
        TextEncoding loadedEncoding = TextEncoding::Ansi;
        CHECK(loadTextFile(filePath(), loaded, &loadedEncoding));
        CHECK(loaded == lines && loadedEncoding == encoding);
        CHECK(saveTextFile(filePath(), lines, encoding));
        CHECK(readTextLines(filePath()) == once);
    }
    return 0;
}
