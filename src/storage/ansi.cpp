#include "storage/ansi.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace ansi {

namespace {

bool isAscii(const QString &text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

bool isAscii(const QByteArray &bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The converter swallows a lead byte left alone at the very end; say so instead of losing it quietly.
bool endsInLoneLeadByte(const QByteArray &bytes) {
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x81 && b <= 0xFE) {
            if (i + 1 == n)
                return true;
            const auto t = static_cast<unsigned char>(bytes[i + 1]);
            i += (t >= 0x40 && t <= 0xFE && t != 0x7F) ? 2 : 1;
        } else {
            ++i;
        }
    }
    return false;
}

} // namespace

// Converters are costly to open, so each thread keeps one of each. The converter carries a cut-off
// sequence over to the next call whatever its flags say, hence the reset before every use.
QByteArray fromUnicode(const QString &text) {
    if (isAscii(text))
        return text.toLatin1();
    thread_local QStringEncoder encoder("GBK");
    encoder.resetState();
    // ICU's GBK table is the code page's own: unmappable characters (and lone surrogates) become '?'.
    QByteArray bytes = encoder.encode(text);
    if (text.back().isHighSurrogate())
        bytes += '?';
    return bytes;
}

QString toUnicode(const QByteArray &bytes) {
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    thread_local QStringDecoder decoder("GBK");
    decoder.resetState();
    QString text = decoder.decode(bytes);
    if (endsInLoneLeadByte(bytes))
        text += QChar(QChar::ReplacementCharacter);
    return text;
}

qsizetype byteLength(const QString &text) {
    return isAscii(text) ? text.size() : fromUnicode(text).size();
}

} // namespace ansi
