/*
 * Measures a text by its ANSI byte length, a length equal to the limit still fitting, and words
 * the refusal.
 */
#include "shop/textlimits.h"

#include "storage/ansi.h"

namespace textlimits {

bool fits(const QString &text, int maxBytes) {
    return ansi::byteLength(text) <= maxBytes;
}

QString tooLongMessage(const QString &field, int maxBytes) {
    return QStringLiteral("“%1”过长：最多 %2 字节（汉字占 2 字节，表情等特殊字符占 4 字节）！")
        .arg(field)
        .arg(maxBytes);
}

} // namespace textlimits
