/*
 * Reads a file in 1 MiB blocks and hands each line to the callback without its break. Lines inside
 * a block are passed as views of it; a line cut by a block's end is gathered in a carry buffer
 * first. Both buffers are reused, so a callback must copy what it keeps.
 */
#include "storage/linereader.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>

bool forEachRawLine(const QString &path, const std::function<bool(QByteArrayView)> &line) {
    constexpr qint64 kBlock = 1 << 20;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray carry; // the start of a line the last block cut off
    QByteArray block(kBlock, Qt::Uninitialized);
    bool afterCr = false; // an LF right after a CR ends no line of its own
    for (;;) {
        const qint64 got = file.read(block.data(), kBlock);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        const char *p = block.constData();
        const char *end = p + got;
        // Blocks "ab\r" and "\ncd" give "ab" and "cd", with no empty line between.
        if (afterCr && *p == '\n')
            ++p;
        afterCr = false;
        while (p < end) {
            const char *brk = std::find_if(p, end, [](char c) { return c == '\r' || c == '\n'; });
            if (brk == end) {
                carry.append(p, end - p);
                break;
            }
            bool more;
            if (carry.isEmpty()) {
                more = line(QByteArrayView(p, brk - p));
            } else {
                carry.append(p, brk - p);
                more = line(carry);
                carry.clear();
            }
            // Stopping early at the callback's wish counts as success.
            if (!more)
                return true;
            p = brk + 1;
            if (*brk == '\r') {
                if (p == end)
                    afterCr = true;
                else if (*p == '\n')
                    ++p;
            }
        }
    }
    // A last line without a break is still delivered.
    if (!carry.isEmpty())
        line(carry);
    return file.error() == QFileDevice::NoError;
}
