/*
 * Maps a whole regular file into memory and serves reads and writes as copies to and from that
 * mapping at a 32-bit position. Neither copy can lengthen the file; growing or shrinking goes
 * through an unmap, a size change and a new map, so a pointer taken from Data() before addbyte or
 * truncate must not be used after it. A file that opens read-only can still be read, while write,
 * addbyte, truncate and flush refuse it.
 */
#include "storage/fstream.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One hook shared by all streams. As a function-local static it is built on first use, whatever
// the order of static initialisation.
TFStream::SyncFunction &syncFunction() {
    static TFStream::SyncFunction sync;
    return sync;
}

} // namespace

void TFStream::setSyncFunction(SyncFunction sync) {
    syncFunction() = std::move(sync);
}

TFStream::TFStream(const QString &AFileName) {
    const QByteArray path = QFile::encodeName(AFileName);
    FHFile = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    // Installed program files may be read-only to us; they can still be read (and checksummed).
    if (FHFile < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        FHFile = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        FWritable = false;
    }
    if (FHFile < 0)
        return;
    struct stat st {};
    // Positions are 32-bit; a larger (or non-regular) file is one we cannot serve.
    if (::fstat(FHFile, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > INT_MAX) {
        ::close(FHFile);
        FHFile = -1;
        return;
    }
    FSize = static_cast<int>(st.st_size);
    if (!map()) {
        ::close(FHFile);
        FHFile = -1;
        FSize = 0;
    }
}

TFStream::~TFStream() {
    unmap();
    if (FHFile >= 0)
        ::close(FHFile);
}

bool TFStream::map() {
    // mmap rejects a zero length, so an empty file counts as mapped with FData null; Read and
    // write then return 0.
    if (FSize == 0)
        return true;
    const int protection = FWritable ? PROT_READ | PROT_WRITE : PROT_READ;
    void *p = ::mmap(nullptr, static_cast<size_t>(FSize), protection, MAP_SHARED, FHFile, 0);
    if (p == MAP_FAILED)
        return false;
    FData = static_cast<uint8_t *>(p);
    FMapHandle = true;
    return true;
}

void TFStream::unmap() {
    if (FData)
        ::munmap(FData, static_cast<size_t>(FSize));
    FData = nullptr;
    FMapHandle = false;
}

int TFStream::Read(void *Buffer, int Count) {
    if (FPosition < 0 || Count < 0 || !FData)
        return 0;
    // Clipped to what is left: size 10, position 8 and Count 5 give 2. A position past the end
    // gives a negative n and nothing is copied.
    const int n = std::min(Count, FSize - FPosition);
    if (n <= 0)
        return 0;
    std::memcpy(Buffer, FData + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int TFStream::write(const void *Buffer, int Count) {
    if (FPosition < 0 || Count < 0 || !FData || !FWritable)
        return 0;
    const int n = std::min(Count, FSize - FPosition);
    if (n <= 0)
        return 0;
    std::memcpy(FData + FPosition, Buffer, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TFStream::Seek(int64_t Offset, SeekOrigin Origin) {
    // Only the low 32 bits count, and the sum wraps like the 32-bit field it lands in.
    const auto offset = static_cast<uint32_t>(Offset);
    switch (Origin) {
    case SeekOrigin::Beginning:
        FPosition = static_cast<int32_t>(offset);
        break;
    case SeekOrigin::Current:
        // An offset of -4 arrives as 4294967292; added to position 10 it wraps to 6. The result
        // may lie outside the file, which Read and write check for themselves.
        FPosition = static_cast<int32_t>(static_cast<uint32_t>(FPosition) + offset);
        break;
    case SeekOrigin::End:
        FPosition = static_cast<int32_t>(static_cast<uint32_t>(FSize) + offset);
        break;
    default:
        break;
    }
    return FPosition;
}

bool TFStream::addbyte(int Count) {
    if (!ok() || !FWritable || Count < 0 || Count > INT_MAX - FSize)
        return false;
    if (Count == 0)
        return true;
    const int oldSize = FSize;
    // Must come before FSize changes, because munmap needs the length that was mapped.
    unmap();
    // Reserve real disk space: a sparse tail would fault on the first write when the disk is full.
    if (::posix_fallocate(FHFile, oldSize, Count) != 0) {
        // A failed reservation may already have lengthened the file, so it is cut back before the
        // old mapping is restored.
        [[maybe_unused]] const int rc = ::ftruncate(FHFile, oldSize);
        map();
        return false;
    }
    FSize = oldSize + Count;
    if (!map()) {
        // Leave the file as it was rather than grown with nothing mapped.
        if (::ftruncate(FHFile, oldSize) == 0) {
            FSize = oldSize;
            map();
        }
        return false;
    }
    return true;
}

bool TFStream::truncate(int Size) {
    if (!ok() || !FWritable || Size < 0)
        return false;
    // The old mapping goes first: touching mapped pages beyond a shortened file's end raises
    // SIGBUS. FPosition is kept, even if it now lies past the end.
    unmap();
    if (::ftruncate(FHFile, Size) != 0) {
        map();
        return false;
    }
    FSize = Size;
    return map();
}

bool TFStream::flush() {
    if (!ok() || !FWritable)
        return false;
    // Changed pages are written out first, then the descriptor is synced, which also covers the
    // file's size.
    if (FData && ::msync(FData, static_cast<size_t>(FSize), MS_SYNC) != 0)
        return false;
    if (const SyncFunction &sync = syncFunction())
        return sync(FHFile);
    return ::fsync(FHFile) == 0;
}
