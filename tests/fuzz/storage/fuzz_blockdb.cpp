// Arbitrary bytes as stock.db: the first two bytes pick the start block, the rest is the file.

#include "storage/blockdb.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace {

QString dbPath() {
    static const QString path = [] {
        const QString base = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString dir = QStringLiteral("%1/fuzz_blockdb_%2").arg(base).arg(::getpid());
        QDir().mkpath(dir);
        return dir + QStringLiteral("/stock.db");
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    // Mostly small start blocks, a few far out or negative.
    const int start = int(int16_t(data[0] | (data[1] << 8))) % 64;
    const QByteArray file(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    {
        QFile f(dbPath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(file) != file.size())
            return 0;
    }
    int64_t key = 0;
    if (file.size() >= 13)
        key = qFromLittleEndian<int64_t>(file.constData() + 5);

    BlockDatabase db;
    db.SetDbFile(dbPath());
    db.SetStartBlock(start);
    QStringList index;
    db.ReadAllRecords(index, QDate(2024, 6, 20));

    QString found;
    db.StartBlockOf(index, int(index.size()) - 1, index.isEmpty() ? QString() : index.last().left(5), found);
    db.SetStartBlock(start);
    QStringList text;
    db.ReadRecordText(text, key);
    db.SetRecordKind(3, key);
    // The next key, wrapping at the top instead of overflowing.
    db.AppendRecord(1, "h", "r", {"x"}, static_cast<int64_t>(static_cast<uint64_t>(key) + 1));
    return 0;
}
