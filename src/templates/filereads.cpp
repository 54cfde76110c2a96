#include "templates/filereads.h"

#include "storage/textfile.h"

#include <QFileInfo>
#include <QImageReader>

FileReads::Entry FileReads::entry(const QString &path) {
    auto it = files_.find(path);
    if (it == files_.end()) {
        Entry e;
        e.exists = QFileInfo(path).isFile();
        if (e.exists)
            loadTextFile(path, e.lines);
        it = files_.insert(path, std::move(e));
    }
    return *it;
}

QStringList FileReads::lines(const QString &path) {
    return entry(path).lines;
}

bool FileReads::exists(const QString &path) {
    return entry(path).exists;
}

QString FileReads::sizeStyle(const QString &path) {
    auto it = sizes_.find(path);
    if (it == sizes_.end()) {
        // Only the header is read; an undecodable file measures 0 by 0.
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        const QSize size = reader.size().isValid() ? reader.size() : QSize(0, 0);
        it = sizes_.insert(path,
                           QStringLiteral("width:%1px;height:%2px;").arg(size.width()).arg(size.height()));
    }
    return *it;
}
