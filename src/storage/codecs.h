#pragma once
// Hex text, CRC-32 text, the alphabet shift cipher, seal/open and MD5 text.

#include <QByteArray>
#include <QString>
#include <stdexcept>

// Raised for input that is not hexadecimal where hex text is required.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The 22-character cipher alphabet: the sixteen upper-case hex digits and six more, in a fixed order
// shared by every program and the service.
inline constexpr char kShiftAlphabet[] = "5QC0A8WE1F9R3B7TD2X6Y4";
inline constexpr int kShiftAlphabetSize = 22;

QByteArray HexEncode(const QByteArray &bytes);
// Throws ConversionError on a pair that is not hexadecimal; a trailing odd character is ignored.
QByteArray HexDecode(const QByteArray &hex);

QString CrcText(const QByteArray &bytes);
// The form of CrcText and of every item number: exactly 8 characters, each 0-9 or A-F. Item numbers
// name folders (data/<item no>/), so text from outside is held to this form before it is used.
bool isItemNumber(QStringView text);
QString CrcFile(const QString &path);
quint32 Crc32(const QByteArray &bytes);

QString ShiftEncode(const QString &key, const QString &plain);
QString ShiftDecode(const QString &key, const QString &cipher);

QByteArray SealData(const QByteArray &key, const QByteArray &data);
// Throws ConversionError when the deciphered text is not hex.
QByteArray OpenData(const QByteArray &key, const QByteArray &sealed);

QString MD5Hex(const QByteArray &bytes);
