// Arbitrary bytes as a text file: decoded and split as every reader does, then written back in the
// encoding it was read in. Byte-order-marked files come back line for line; a GBK file reads back
// the same from its first rewrite on; the file read from disk is the same as the bytes decoded. Read a
// block at a time as raw lines, a file splits where its bytes taken one for one as characters split.
// Lines appended through a file batch go after the old bytes (and read back after the old lines) or the
// file is rewritten whole; a file in the written form ends up byte for byte as a rewrite would leave it.

#include "fuzz/fuzzcheck.h"
#include "storage/filebatch.h"
#include "storage/linereader.h"
#include "storage/textfile.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// A folder of this process's own: a file batch keeps its journal beside the file.
QString folder() {
    static const QString path = [] {
        const QString base = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString own = QStringLiteral("%1/fuzz_textfile_%2/").arg(base).arg(::getpid());
        QDir().mkpath(own);
        return own;
    }();
    return path;
}

QString filePath() {
    return folder() + QStringLiteral("t.txt");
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
        QStringList raw;
        CHECK(forEachRawLine(filePath(), [&](QByteArrayView line) {
            raw << QString::fromLatin1(line);
            return true;
        }));
        CHECK(raw == splitLines(QString::fromLatin1(bytes)));

        const QStringList added = lines.mid(0, 3);
        const QStringList before = readTextLines(filePath());
        const bool written = bytes == encodeLines(before);
        FileBatch batch(folder());
        batch.append(QStringLiteral("t.txt"), added);
        CHECK(batch.commit());
        QFile file(filePath());
        CHECK(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        file.close();
        // Either the new lines went after the old bytes, or the file was written again whole.
        const bool appended = after == bytes + encodeLines(added);
        CHECK(appended || after == encodeLines(before + added));
        if (written)
            CHECK(after == encodeLines(before + added));
        if (appended)
            CHECK(readTextLines(filePath()) == before + splitLines(decodeText(encodeLines(added))));

        CHECK(saveTextFile(filePath(), lines, encoding));
        CHECK(readTextLines(filePath()) == once);
    }
    return 0;
}
