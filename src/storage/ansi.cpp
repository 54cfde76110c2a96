#include "storage/ansi.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <bitset>
#include <memory>
#include <vector>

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

bool isLead(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}
bool isTrail(unsigned char b) {
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}
bool isDigit(unsigned char b) {
    return b >= 0x30 && b <= 0x39;
}

bool fourByteAt(const QByteArray &bytes, qsizetype i) {
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    return i + 3 < bytes.size() && isLead(at(i)) && isDigit(at(i + 1)) && isLead(at(i + 2)) &&
           isDigit(at(i + 3));
}

// Each of the texts' characters on its own, with a byte no character's code holds between them.
QList<QByteArray> encodeEach(const char *encoding, const QString &chars) {
    QString spaced;
    spaced.reserve(chars.size() * 2);
    for (QChar c : chars) {
        spaced += c;
        spaced += QChar(1);
    }
    QStringEncoder encoder(encoding);
    QList<QByteArray> codes = QByteArray(encoder.encode(spaced)).split('\x01');
    codes.removeLast();
    return codes;
}

QString bmpCharacters() {
    QString all;
    all.reserve(0x10000);
    for (char32_t c = 0x80; c < 0x10000; ++c)
        if (c < 0xD800 || c > 0xDFFF)
            all += QChar(static_cast<char16_t>(c));
    return all;
}

// What 936 holds, learnt once from the code page converter itself: it maps a few characters one way
// only, and those keep today's bytes; it drops some invisible ones (soft hyphen, variation selectors)
// and turns the rest it lacks into '?', and those take the four-byte form.
std::bitset<0x10000> heldByCodePage() {
    std::bitset<0x10000> held;
    for (char32_t c = 0; c < 0x80; ++c)
        held.set(c);
    const QString all = bmpCharacters();
    const QList<QByteArray> codes = encodeEach("GBK", all);
    for (qsizetype i = 0; i < all.size() && i < codes.size(); ++i)
        if (!codes[i].isEmpty() && codes[i] != "?")
            held.set(all[i].unicode());
    return held;
}

const std::bitset<0x10000> &held() {
    static const std::bitset<0x10000> h = heldByCodePage();
    return h;
}

// GB18030 gives some characters 936 lacks a two-byte code that 936 reads as a private-use character;
// those take the four-byte code GB18030 gives that private-use character instead, which 936 never needs.
struct Partners {
    QHash<char16_t, char16_t> toPrivate;   // character -> private-use partner
    QHash<char16_t, char16_t> fromPrivate; // and back, for reading

    Partners() {
        QString lacking;
        for (QChar c : bmpCharacters())
            if (!held().test(c.unicode()))
                lacking += c;
        const QList<QByteArray> codes = encodeEach("GB18030", lacking);
        QStringDecoder gbk("GBK");
        for (qsizetype i = 0; i < lacking.size() && i < codes.size(); ++i) {
            if (codes[i].size() != 2)
                continue;
            const QString partner = gbk.decode(codes[i]);
            if (partner.size() == 1) {
                toPrivate.insert(lacking[i].unicode(), partner[0].unicode());
                fromPrivate.insert(partner[0].unicode(), lacking[i].unicode());
            }
        }
    }
};

const Partners &partners() {
    static const Partners p;
    return p;
}

// Converters are costly to open, so each thread keeps one of each. A converter carries a cut-off
// sequence over to the next call whatever its flags say, hence the reset before every use.
QStringEncoder &gbkEncoder() {
    thread_local QStringEncoder e("GBK");
    e.resetState();
    return e;
}
QStringDecoder &gbkDecoder() {
    thread_local QStringDecoder d("GBK");
    d.resetState();
    return d;
}
QStringEncoder &gb18030Encoder() {
    thread_local QStringEncoder e("GB18030");
    e.resetState();
    return e;
}
QStringDecoder &gb18030Decoder() {
    thread_local QStringDecoder d("GB18030");
    d.resetState();
    return d;
}

QByteArray fourBytes(char32_t c) {
    if (c < 0x10000) {
        const auto swapped = partners().toPrivate.constFind(static_cast<char16_t>(c));
        if (swapped != partners().toPrivate.cend())
            c = *swapped;
    }
    // Built by hand: fromUcs4 and the converter both take a leading U+FEFF for a byte-order mark.
    QString one(QStringLiteral("a"));
    if (QChar::requiresSurrogates(c)) {
        one += QChar(QChar::highSurrogate(c));
        one += QChar(QChar::lowSurrogate(c));
    } else {
        one += QChar(static_cast<char16_t>(c));
    }
    const QByteArray code = QByteArray(gb18030Encoder().encode(one)).mid(1);
    return code.size() == 4 ? code : QByteArray("?");
}

QByteArray encodeSlow(const QString &text) {
    const std::bitset<0x10000> &h = held();
    QByteArray out;
    out.reserve(text.size() * 2);
    qsizetype runStart = 0;
    const auto flush = [&](qsizetype end) {
        if (end > runStart)
            out += gbkEncoder().encode(QStringView(text).mid(runStart, end - runStart));
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (h.test(c.unicode()) && !c.isSurrogate())
            continue;
        flush(i);
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            out += fourBytes(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else if (c.isSurrogate()) {
            out += '?';
        } else {
            out += fourBytes(c.unicode());
        }
        runStart = i + 1;
    }
    flush(n);
    return out;
}

QString decodeFour(const QByteArray &code) {
    QString c = QString(gb18030Decoder().decode('a' + code)).mid(1);
    if (c.size() == 1) {
        const auto back = partners().fromPrivate.constFind(c[0].unicode());
        if (back != partners().fromPrivate.cend())
            c[0] = QChar(*back);
    }
    return c;
}

constexpr size_t kKeptRoom = 64 * 1024; // characters of decoding room a thread keeps between calls

// The converter swallows a lead byte left alone at the very end; say so instead of losing it quietly.
// The text is decoded into scratch room and copied out at its own size: the converter would leave
// room for the longest possible text in every string, and lists of records keep their strings.

QString decodeGbk(const QByteArray &bytes) {
    QStringDecoder &decoder = gbkDecoder();
    thread_local std::vector<QChar> room;
    room.resize(size_t(std::max<qsizetype>(decoder.requiredSpace(bytes.size()), 1)));
    const QChar *end = decoder.appendToBuffer(room.data(), bytes);
    QString text(room.data(), end - room.data());
    if (room.size() > kKeptRoom) // a whole file's room is not kept for the rest of the run
        std::vector<QChar>().swap(room);
    if (!bytes.isEmpty() && isLead(static_cast<unsigned char>(bytes.back()))) {
        qsizetype i = 0;
        const qsizetype n = bytes.size();
        while (i < n - 1)
            i += isLead(static_cast<unsigned char>(bytes[i])) &&
                         isTrail(static_cast<unsigned char>(bytes[i + 1]))
                     ? 2
                     : 1;
        if (i == n - 1)
            text += QChar(QChar::ReplacementCharacter);
    }
    return text;
}

} // namespace

QByteArray fromUnicode(const QString &text) {
    if (isAscii(text))
        return text.toLatin1();
    const std::bitset<0x10000> &h = held();
    for (QChar c : text)
        if (!h.test(c.unicode()) || c.isSurrogate())
            return encodeSlow(text);
    return gbkEncoder().encode(text);
}

QString toUnicode(const QByteArray &bytes) {
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    QString text;
    qsizetype runStart = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (!isLead(b)) {
            ++i;
        } else if (fourByteAt(bytes, i)) {
            text += decodeGbk(bytes.mid(runStart, i - runStart));
            text += decodeFour(bytes.mid(i, 4));
            i += 4;
            runStart = i;
        } else {
            i += i + 1 < n && isTrail(static_cast<unsigned char>(bytes[i + 1])) ? 2 : 1;
        }
    }
    if (runStart == 0)
        return decodeGbk(bytes);
    text += decodeGbk(bytes.mid(runStart));
    return text;
}

qsizetype byteLength(const QString &text) {
    return isAscii(text) ? text.size() : fromUnicode(text).size();
}

} // namespace ansi
