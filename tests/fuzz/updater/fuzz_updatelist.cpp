// Arbitrary bytes as a downloaded update list: parsed as the updater parses it. A list that parses has
// well-formed items; when its paths pass the confinement check, every path of every script line
// resolves inside the program folder.

#include "fuzz/fuzzcheck.h"
#include "storage/codecs.h"
#include "storage/textfile.h"
#include "updater/confine.h"
#include "updater/scriptline.h"
#include "updater/updatelist.h"

#include <QDir>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace {

QString folder() {
    static const QString path = [] {
        const QString base = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString f = QStringLiteral("%1/fuzz_updatelist_%2/").arg(base).arg(::getpid());
        QDir().mkpath(f + QStringLiteral("update"));
        return f;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto list = updater::parseUpdateList(splitLines(decodeText(bytes)));
    if (!list)
        return 0;
    int previous = 0;
    for (const updater::UpdateItem &item : list->items) {
        CHECK(item.number > previous);
        previous = item.number;
        CHECK(isItemNumber(item.crc));
        CHECK(item.size >= 0);
        CHECK(!item.entryText().isEmpty());
    }
    if (!updater::listPathsConfined(*list, folder()))
        return 0;
    const QString root = folder();
    for (const QStringList &section : list->sections) {
        for (const QString &text : section) {
            const updater::ScriptLine line = updater::parseScriptLine(text);
            for (int i = 0; i < line.pathArgs(); ++i) {
                const auto path = updater::confinedPath(root, line.arg(i));
                CHECK(path.has_value());
                CHECK(QDir::cleanPath(*path) == *path || *path + u'/' == root);
                CHECK((*path + u'/').startsWith(root));
            }
        }
    }
    return 0;
}
