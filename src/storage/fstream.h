#pragma once
// TFStream: a stream over a read/write memory mapping of a whole existing file; grows only by addbyte.

#include <QString>
#include <cstdint>
#include <functional>

class TFStream {
public:
    // Opens an existing file read/write (read-only when that is all the system allows). ok() is false
    // when it does not exist or cannot be opened.
    explicit TFStream(const QString &AFileName);
    ~TFStream();
    TFStream(const TFStream &) = delete;
    TFStream &operator=(const TFStream &) = delete;

    bool ok() const { return FHFile >= 0; }
    bool writable() const { return ok() && FWritable; }
    int Size() const { return FSize; }
    uint8_t *Data() const { return FData; }
    int Position() const { return FPosition; }

    int Read(void *Buffer, int Count);
    int write(const void *Buffer, int Count);
    // Where Seek counts from; any other value leaves the position.
    enum class SeekOrigin : uint16_t { Beginning = 0, Current = 1, End = 2 };
    int64_t Seek(int64_t Offset, SeekOrigin Origin);
    // Grows the file by Count zero bytes and remaps it. Returns false when the system refuses.
    bool addbyte(int Count);
    // Shrinks (or grows) the file to exactly Size bytes and remaps it.
    bool truncate(int Size);
    // Writes the mapped pages and the file's size to the disk; false when the system reports a failure.
    bool flush();

    // Test seam: replaces the system's file sync (called with the open descriptor); empty restores it.
    using SyncFunction = std::function<bool(int fd)>;
    static void setSyncFunction(SyncFunction sync);

private:
    void unmap();
    bool map();

    int FHFile = -1;
    bool FMapHandle = false;
    int FSize = 0;
    uint8_t *FData = nullptr;
    int FPosition = 0;
    // False when the file could only be opened for reading: writes and growth are then refused.
    bool FWritable = true;
};
