#include "storage/codecs.h"

#include "storage/fstream.h"

#include <QCryptographicHash>
#include <array>
#include <zlib.h>

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QString crcDigits(quint32 crc) {
    return QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper();
}

// 1-based place of each character in the cipher alphabet; 0 for everything else.
constexpr std::array<int, 128> makePositions() {
    std::array<int, 128> table{};
    for (int i = 0; i < kShiftAlphabetSize; ++i)
        table[static_cast<unsigned char>(kShiftAlphabet[i])] = i + 1;
    return table;
}
constexpr std::array<int, 128> kPositions = makePositions();

// Units of 128 and above would lie outside the table and count as 0, like other characters not in
// the alphabet.
template <typename Unit> int pos(Unit u) {
    const auto v = static_cast<unsigned>(u);
    return v < 128 ? kPositions[v] : 0;
}

// The key's rise/fall sum, folded into 1..22 (or below, for keys that fall a lot: "mod" keeps the sign).
template <typename Unit> int keySum(const Unit *key, qsizetype length) {
    int s = pos(key[0]);
    int c = s;
    for (qsizetype i = 1; i < length; ++i) {
        const int d = pos(key[i]);
        if (d > c)
            s += c;
        if (d < c)
            s += d - c;
        c = d;
    }
    return ((s + 21) % 22) + 1;
}

// n % 22 for the small non-negative sums below: every snapshot line goes through this loop, and two
// divisions per character were most of a login's cost.
constexpr std::array<unsigned char, 66> makeMod22() {
    std::array<unsigned char, 66> table{};
    for (int i = 0; i < 66; ++i)
        table[static_cast<size_t>(i)] = static_cast<unsigned char>(i % 22);
    return table;
}
constexpr std::array<unsigned char, 66> kMod22 = makeMod22();

// Shared by both directions; the key is used as if doubled until it covers the text, i.e. cyclically.
// Character i (1-based) moves by x = ((L + i + e + s + 21) mod 22) + 1, e the key character's place.
// The folded key sum s is at least -20, so every sum here is non-negative and below 66.
template <typename Unit>
void shift(const Unit *key, qsizetype keyLength, const Unit *in, Unit *out, qsizetype length, bool decode) {
    const int s = keySum(key, keyLength);
    int base = static_cast<int>((length + 1 + s + 21) % 22); // (L + i + s + 21) mod 22, i = 1
    qsizetype k = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const int x = kMod22[static_cast<size_t>(base + pos(key[k]))] + 1;
        const int f = pos(in[i]);
        const int y = kMod22[static_cast<size_t>(decode ? f - x + 43 : f + x + 21)] + 1;
        out[i] = static_cast<Unit>(kShiftAlphabet[y - 1]);
        base = base == 21 ? 0 : base + 1;
        k = k + 1 == keyLength ? 0 : k + 1;
    }
}

QString shiftText(const QString &key, const QString &text, bool decode) {
    if (key.isEmpty())
        return {};
    QString out(text.size(), Qt::Uninitialized);
    shift(key.utf16(), key.size(), text.utf16(), reinterpret_cast<ushort *>(out.data()), text.size(), decode);
    return out;
}

QByteArray shiftBytes(const QByteArray &key, const QByteArray &text, bool decode) {
    if (key.isEmpty())
        return {};
    QByteArray out(text.size(), Qt::Uninitialized);
    shift(reinterpret_cast<const unsigned char *>(key.constData()), key.size(),
          reinterpret_cast<const unsigned char *>(text.constData()),
          reinterpret_cast<unsigned char *>(out.data()), text.size(), decode);
    return out;
}

} // namespace

QByteArray HexEncode(const QByteArray &bytes) {
    return bytes.toHex().toUpper();
}

QByteArray HexDecode(const QByteArray &hex) {
    const qsizetype n = hex.size() / 2;
    QByteArray out(n, Qt::Uninitialized);
    const char *in = hex.constData();
    char *to = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        const int hi = hexValue(in[2 * i]);
        const int lo = hexValue(in[2 * i + 1]);
        if (hi < 0 || lo < 0)
            throw ConversionError("'" + hex.mid(2 * i, 2).toStdString() +
                                  "' is not a valid hexadecimal value");
        to[i] = static_cast<char>(hi * 16 + lo);
    }
    return out;
}

quint32 Crc32(const QByteArray &bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto *p = reinterpret_cast<const Bytef *>(bytes.constData());
    qsizetype left = bytes.size();
    while (left > 0) {
        // zlib takes a 32-bit length, so larger data goes in pieces of at most 1 GiB, with the
        // running value carried along.
        const auto piece = static_cast<uInt>(std::min<qsizetype>(left, 1 << 30));
        crc = crc32(crc, p, piece);
        p += piece;
        left -= piece;
    }
    return static_cast<quint32>(crc);
}

// Lower-case digits are refused; the form matches what CrcText() returns.
bool isItemNumber(QStringView text) {
    if (text.size() != 8)
        return false;
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

QString CrcText(const QByteArray &bytes) {
    return crcDigits(Crc32(bytes));
}

// A file that cannot be opened gives 00000000, the same as an empty one.
QString CrcFile(const QString &path) {
    constexpr int kPiece = 10240;
    uLong crc = crc32(0L, Z_NULL, 0);
    TFStream stream(path);
    if (!stream.ok())
        return crcDigits(static_cast<quint32>(crc));
    QByteArray buffer(kPiece, Qt::Uninitialized);
    auto *p = reinterpret_cast<Bytef *>(buffer.data());
    int done = 0;
    while (done < stream.Size()) {
        const int got = stream.Read(p, kPiece);
        if (got <= 0)
            break;
        crc = crc32(crc, p, static_cast<uInt>(got));
        done += got;
    }
    return crcDigits(static_cast<quint32>(crc));
}

QString ShiftEncode(const QString &key, const QString &plain) {
    return shiftText(key, plain, false);
}

QString ShiftDecode(const QString &key, const QString &cipher) {
    return shiftText(key, cipher, true);
}

QByteArray SealData(const QByteArray &key, const QByteArray &data) {
    return shiftBytes(key, HexEncode(data), false);
}

// Throws ConversionError when the shifted text is not hex, as can happen with a different key. An
// empty key gives an empty result.
QByteArray OpenData(const QByteArray &key, const QByteArray &sealed) {
    return HexDecode(shiftBytes(key, sealed, true));
}

// The digits are lower case, unlike those of HexEncode() and CrcText(), which matters when
// comparing texts.
QString MD5Hex(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}
