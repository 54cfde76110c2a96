/*
 * Turns text files into lists of lines and back, and reads, replaces, compares and syncs files as
 * raw bytes. Loading passes the bytes through decodeText and then splitLines; saving passes the
 * lines through encodeLines and then saveBytes, which uses QSaveFile. The encoding reported by a
 * load has to be handed back on save, or the file changes its encoding. replaceFileUnsynced is the
 * cheaper way to replace a file, and its result is only sure to be on disk after a later sync such
 * as syncFileSystem. No state is kept between calls.
 */
#include "storage/textfile.h"

#include "storage/ansi.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Bom {
    TextEncoding encoding;
    QByteArray bytes;
};

// Ansi has no entry: bomOf then gives an empty mark, and decodeText falls back to Ansi when no
// mark matches. No mark is the start of another, so the order of entries does not matter.
const Bom kBoms[] = {
    {TextEncoding::Utf8, QByteArray("\xEF\xBB\xBF", 3)},
    {TextEncoding::Utf16LE, QByteArray("\xFF\xFE", 2)},
    {TextEncoding::Utf16BE, QByteArray("\xFE\xFF", 2)},
};

QByteArray bomOf(TextEncoding encoding) {
    for (const Bom &b : kBoms)
        if (b.encoding == encoding)
            return b.bytes;
    return {};
}

// Ansi would land in the UTF-8 default, so it must be dealt with before the call: encodeLines
// returns early for it, and decodeText passes only encodings found in kBoms.
QStringConverter::Encoding qtEncoding(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf16LE:
        return QStringConverter::Utf16LE;
    case TextEncoding::Utf16BE:
        return QStringConverter::Utf16BE;
    default:
        return QStringConverter::Utf8;
    }
}

} // namespace

// Each break closes the line begun at start. For "a", CR LF, LF, "b", LF the result is "a", "",
// "b": the CR takes its LF with it, the lone LF closes an empty line, and after the last LF start
// equals n, so nothing is added.
QStringList splitLines(const QString &text) {
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString decodeText(const QByteArray &bytes, TextEncoding *encoding) {
    for (const Bom &b : kBoms) {
        if (bytes.startsWith(b.bytes)) {
            if (encoding)
                *encoding = b.encoding;
            // The mark is already cut off; a second one is text and must stay.
            QStringDecoder decoder(qtEncoding(b.encoding), QStringConverter::Flag::Stateless |
                                                               QStringConverter::Flag::ConvertInitialBom);
            return decoder.decode(bytes.mid(b.bytes.size()));
        }
    }
    if (encoding)
        *encoding = TextEncoding::Ansi;
    return ansi::toUnicode(bytes);
}

QByteArray encodeLines(const QStringList &lines, TextEncoding encoding) {
    QString text;
    qsizetype total = 0;
    for (const QString &line : lines)
        total += line.size() + 2;
    text.reserve(total);
    for (const QString &line : lines) {
        text += line;
        text += u"\r\n";
    }
    if (encoding == TextEncoding::Ansi)
        return ansi::fromUnicode(text);
    QStringEncoder encoder(qtEncoding(encoding), QStringConverter::Flag::Stateless);
    // Without the WriteBom flag the encoder writes no mark of its own, so it is put in front here,
    // once.
    return bomOf(encoding) + QByteArray(encoder.encode(text));
}

// The whole file by plain system calls: batches read two small files a product, and a QFile costs
// several calls more. A folder is not a file.
static bool readWholeFile(const QString &path, QByteArray &bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // Opening a folder read-only succeeds, so the folder test has to be made on the descriptor.
    bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    // The spare byte lets the end be found without growing the buffer: a 100-byte file gets 101
    // bytes, the first read fills 100 and the second returns 0. It also keeps the size above 0,
    // which doubling could never enlarge, for files that report no size.
    bytes.resize(ok && S_ISREG(st.st_mode) ? qsizetype(st.st_size) + 1 : 4096);
    qsizetype used = 0;
    while (ok) {
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, bytes.data() + used, size_t(bytes.size() - used));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n >= 0;
        if (n <= 0)
            break;
        used += n;
    }
    ::close(fd);
    bytes.truncate(used);
    return ok;
}

// The encoding is set only on success; after a failed read it keeps the caller's value.
bool loadTextFile(const QString &path, QStringList &lines, TextEncoding *encoding) {
    lines.clear();
    QByteArray bytes;
    if (!readWholeFile(path, bytes))
        return false;
    lines = splitLines(decodeText(bytes, encoding));
    return true;
}

QStringList readTextLines(const QString &path) {
    QStringList lines;
    loadTextFile(path, lines);
    return lines;
}

static bool saveBytes(const QString &path, const QByteArray &bytes, bool ownerOnly);

bool saveTextFile(const QString &path, const QStringList &lines, TextEncoding encoding) {
    return saveBytesFile(path, encodeLines(lines, encoding));
}

bool saveBytesFile(const QString &path, const QByteArray &bytes) {
    return saveBytes(path, bytes, false);
}

bool savePrivateFile(const QString &path, const QByteArray &bytes) {
    return saveBytes(path, bytes, true);
}

// QSaveFile writes to a temporary file and puts it in place at commit, so each early return leaves
// the old file as it was. A short write counts as a failure.
static bool saveBytes(const QString &path, const QByteArray &bytes, bool ownerOnly) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile otherwise copies the mode of the file it replaces.
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Plain system calls, as for reading: batches replace one or two files a product.
static bool writeAll(int fd, const QByteArray &bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as a failure too, or the loop could spin without progress.
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool replaceFileUnsynced(const QString &path, const QByteArray &bytes) {
    const QByteArray target = QFile::encodeName(path);
    // The temporary file lies in the target's own folder because rename cannot cross file systems.
    // One left by an interrupted run is emptied by O_TRUNC.
    const QByteArray temporary = target + ".tmp";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes);
    // A failed close can be the write-back error of a full disk: the file is then not whole.
    const bool closed = ::close(fd) == 0;
    // The order matters: the rename is tried only after a full write and a good close, or a
    // partial file would take the place of the whole one.
    if (written && closed && ::rename(temporary.constData(), target.constData()) == 0)
        return true;
    ::unlink(temporary.constData());
    return false;
}

bool fileHoldsBytes(const QString &path, const QByteArray &bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == off_t(bytes.size());
    if (same) {
        QByteArray held(bytes.size(), Qt::Uninitialized);
        qsizetype used = 0;
        while (used < held.size()) {
            const ssize_t n = ::read(fd, held.data() + used, size_t(held.size() - used));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            used += n;
        }
        // A file that shrank after its size was asked ends the loop early and fails the count.
        // Empty bytes match an empty file without any read.
        same = used == held.size() && held == bytes;
    }
    ::close(fd);
    return same;
}

bool syncFileSystem(const QString &folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // syncfs takes any open descriptor on the file system, so the folder serves as a handle to all
    // of it.
    const bool synced = ::syncfs(fd) == 0;
    ::close(fd);
    return synced;
}

bool syncFolderOf(const QString &path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // On a folder's descriptor fsync covers the folder's entries, not the contents of the files in
    // it.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}
