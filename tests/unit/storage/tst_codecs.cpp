#include "storage/aes.h"
#include "storage/codecs.h"
#include "support/mapped.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestCodecs : public QObject {
    Q_OBJECT

private slots:
    void hexRoundTrip();
    void hexDecodeRejectsNonHex_data();
    void hexDecodeRejectsNonHex();
    void crcText_data();
    void crcText();
    void crcFile();
    void shiftKnownAnswers_data();
    void shiftKnownAnswers();
    void shiftRoundTripAndEmptyKey();
    void shiftFollowsItsFormula();
    void sealOpen();
    void md5();
    void cipherLibraryMappedOnFirstUse();
    void aesKnownAnswer_data();
    void aesKnownAnswer();
    void aesLayout_data();
    void aesLayout();
    void aesRejectsDamage_data();
    void aesRejectsDamage();
};

void TestCodecs::hexRoundTrip() {
    QCOMPARE(HexEncode(QByteArray("\x00\xFF", 2)), QByteArray("00FF"));
    QCOMPARE(HexDecode("00ff"), QByteArray("\x00\xFF", 2));
    // Digits of either case are accepted: 4a is 'J' and 6B is 'k'; the single 7 left over makes no
    // byte.
    QCOMPARE(HexDecode("4a6B7"), QByteArray("Jk")); // odd tail ignored

    QByteArray all;
    // 7 shares no factor with 256, so the first 256 steps already reach every byte value once; the
    // rest repeat some.
    for (int i = 0; i < 300; ++i)
        all += char(i * 7 + 3);
    const QByteArray hex = HexEncode(all);
    QCOMPARE(hex.size(), 600);
    QCOMPARE(HexDecode(hex), all);
}

void TestCodecs::hexDecodeRejectsNonHex_data() {
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("letter") << QByteArray("0G");
    // Four good pairs come first, so a decoder that hands back what it has read so far would fail
    // here.
    QTest::newRow("late pair") << QByteArray("00112233zz");
    // General number parsers often accept a leading blank or sign, so both characters of a pair
    // must be checked as digits.
    QTest::newRow("space") << QByteArray(" 1");
    QTest::newRow("sign") << QByteArray("-1");
}

void TestCodecs::hexDecodeRejectsNonHex() {
    QFETCH(QByteArray, hex);
    QVERIFY_THROWS_EXCEPTION(ConversionError, HexDecode(hex));
}

void TestCodecs::crcText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("crc");
    QTest::newRow("abc") << QByteArray("abc") << "352441C2";
    QTest::newRow("empty") << QByteArray() << "00000000";
    // Leading zero digits must be kept.
    QTest::newRow("check string") << QByteArray("123456789") << "CBF43926";
    // The count is given because a plain string literal would end at the zero byte and yield the
    // empty checksum instead.
    QTest::newRow("zero byte") << QByteArray(1, '\0') << "D202EF8D";
}

void TestCodecs::crcText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, crc);
    QCOMPARE(CrcText(bytes), crc);
}

void TestCodecs::crcFile() {
    QTemporaryDir dir;
    // QVERIFY returns only from the lambda, so the test itself goes on after a failed open. The
    // file is flushed and closed when f goes out of scope, before CrcFile reads it.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // Larger than two reading pieces and not a multiple of one.
    QByteArray big;
    // The pattern repeats every 251 bytes, a prime, so it does not line up with blocks whose size
    // is a power of two, and a block read twice or out of order changes the checksum.
    for (int i = 0; i < 25000; ++i)
        big += char(i % 251);
    write("big", big);
    write("empty", {});
    QCOMPARE(CrcFile(dir.filePath("big")), CrcText(big));
    QCOMPARE(CrcFile(dir.filePath("empty")), QString("00000000"));
    // A missing file gives the same text as an empty one, so callers cannot tell the two apart by
    // the checksum.
    QCOMPARE(CrcFile(dir.filePath("missing")), QString("00000000"));
}

void TestCodecs::shiftKnownAnswers_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("cipher");
    // One-character key doubled up to cover nine characters.
    QTest::newRow("short key") << "A"
                               << "012345678"
                               << "QE2BQ0Q6R";
    // A key that keeps falling drives the sum below zero.
    QTest::newRow("falling key") << "4545454545"
                                 << "00FF"
                                 << "2608";
    QTest::newRow("key outside alphabet") << "k9Z"
                                          << "DEADBEEF0000"
                                          << "X41417TEB7AD";
    QTest::newRow("rising key") << "QC0A8"
                                << "E"
                                << "8";
    QTest::newRow("key longer than text") << "Y4Y4Y4Y4Y4Y4Y4Y4"
                                          << "ABCDEF0123456789"
                                          << "ATAYRTFD05F3FW6A";
}

void TestCodecs::shiftKnownAnswers() {
    QFETCH(QString, key);
    QFETCH(QString, plain);
    QFETCH(QString, cipher);
    // Both directions are held to fixed text; a round trip alone would miss an error made alike in
    // encoding and decoding.
    QCOMPARE(ShiftEncode(key, plain), cipher);
    QCOMPARE(ShiftDecode(key, cipher), plain);
}

// The cipher as written down, character by character with its divisions, against the fast loop: keys
// of every length and slope (a falling key drives the sum far below zero), characters outside the
// alphabet in key and text.
void TestCodecs::shiftFollowsItsFormula() {
    const auto place = [](QChar c) {
        const int at = int(QByteArrayView(kShiftAlphabet).indexOf(c.toLatin1()));
        return c.unicode() < 128 && at >= 0 ? at + 1 : 0;
    };
    const auto formula = [&](const QString &key, const QString &text, bool decode) {
        int s = place(key[0]), c = s;
        for (qsizetype i = 1; i < key.size(); ++i) {
            const int d = place(key[i]);
            s += d > c ? c : d < c ? d - c : 0;
            c = d;
        }
        s = ((s + 21) % 22) + 1;
        QString out;
        const qsizetype n = text.size();
        for (qsizetype i = 1; i <= n; ++i) {
            const int x = int((n + i + place(key[(i - 1) % key.size()]) + s + 21) % 22) + 1;
            const int f = place(text[i - 1]);
            out += QLatin1Char(kShiftAlphabet[(decode ? (f - x + 43) % 22 : (f + x + 21) % 22)]);
        }
        return out;
    };
    const QString chars = QString::fromLatin1(kShiftAlphabet) + QStringLiteral("az!");
    QRandomGenerator random(3);
    const auto pick = [&](int length) {
        QString t;
        for (int i = 0; i < length; ++i)
            t += chars.at(random.bounded(chars.size()));
        return t;
    };
    for (int round = 0; round < 300; ++round) {
        QString key = pick(1 + random.bounded(64));
        if (round % 3 == 0) // high, low, high, low: the sum keeps falling
            for (qsizetype i = 0; i < key.size(); ++i)
                key[i] = QLatin1Char(i % 2 ? kShiftAlphabet[0] : kShiftAlphabet[21]);
        const QString text = pick(random.bounded(80));
        QCOMPARE(ShiftEncode(key, text), formula(key, text, false));
        QCOMPARE(ShiftDecode(key, text), formula(key, text, true));
    }
}

void TestCodecs::shiftRoundTripAndEmptyKey() {
    // An empty key yields an empty result in both directions, not the unchanged text.
    QCOMPARE(ShiftEncode("", "ABC"), QString());
    QCOMPARE(ShiftDecode("", "ABC"), QString());
    QCOMPARE(ShiftEncode("K", ""), QString());

    // 503 bytes make 1006 hex digits, far more than the longest key here, so each key has to be
    // reused many times.
    const QString plain = QString::fromLatin1(HexEncode(QByteArray(500, '\x5A') + "xyz"));
    for (const QString key : {"1", "Z", "5QC0A8WE1F9R3B7TD2X6Y4", "44444444441"}) {
        const QString c = ShiftEncode(key, plain);
        QCOMPARE(c.size(), plain.size());
        QVERIFY(c != plain);
        QCOMPARE(ShiftDecode(key, c), plain);
    }
}

void TestCodecs::sealOpen() {
    QCOMPARE(SealData("key", QByteArray()), QByteArray());

    QByteArray data;
    for (int i = 0; i < 700; ++i)
        data += char(i);
    const QByteArray key = "7F3A9C";
    const QByteArray sealed = SealData(key, data);
    // Hex doubles the length and the shift cipher keeps it: 700 bytes become 1400 characters.
    QCOMPARE(sealed.size(), 2 * data.size());
    // The byte form is the text cipher over the hex text.
    QCOMPARE(QString::fromLatin1(sealed),
             ShiftEncode(QString::fromLatin1(key), QString::fromLatin1(HexEncode(data))));
    QCOMPARE(OpenData(key, sealed), data);
    // Another key gives other bytes or, more often, letters that are not hex at all.
    const auto opensWith = [&](const QByteArray &k) {
        try {
            return OpenData(k, sealed) == data;
        } catch (const ConversionError &) {
            return false;
        }
    };
    QVERIFY(!opensWith("other"));
    // A sealed text that deciphers to letters outside the hex digits is refused.
    const QByteArray notHex = ShiftEncode(QString::fromLatin1(key), "QW").toLatin1();
    QVERIFY_THROWS_EXCEPTION(ConversionError, OpenData(key, notHex));
}

void TestCodecs::md5() {
    // MD5Hex answers in lower case, unlike HexEncode and CrcText.
    QCOMPARE(MD5Hex(QByteArray()), QString("d41d8cd98f00b204e9800998ecf8427e"));
    QCOMPARE(MD5Hex("abc"), QString("900150983cd24fb0d6963f7d28e17f72"));
}

namespace {

// Builds the key bytes 00 01 02 and so on, as in the FIPS-197 examples. The first character is
// U+0000, so the key's length must come from the string and not from a terminator.
QString keyText(int bytes) {
    QString key;
    for (int i = 0; i < bytes; ++i)
        key += QChar(char16_t(i));
    return key;
}

// Units whose layout after the length 0x0011 (high byte first) gives the block 00112233...EEFF.
QString fipsText() {
    QString text;
    // Each unit is laid out low byte first: 0x3322 becomes 22 33. 0xDDCC is a lone surrogate, so
    // the units must be copied raw; a text codec could replace it.
    for (char16_t u : {0x3322, 0x5544, 0x7766, 0x9988, 0xBBAA, 0xDDCC, 0xFFEE})
        text += QChar(u);
    // Seven units and ten fillers make 17 characters, which is the length 0x0011. Another filler
    // count would change the first block and break the known answers.
    return text + QString(10, QChar(u'x'));
}

} // namespace

void TestCodecs::aesKnownAnswer_data() {
    QTest::addColumn<int>("keysize");
    QTest::addColumn<int>("keyBytes");
    QTest::addColumn<QString>("firstBlock");
    QTest::newRow("128") << 128 << 16 << "69C4E0D86A7B0430D8CDB78070B4C55A";
    QTest::newRow("192") << 192 << 24 << "DDA97CA4864CDFE06EAF70A0EC0D7191";
    QTest::newRow("256") << 256 << 32 << "8EA2B7CA516745BFEAFC49904B496089";
    // Unknown sizes are AES-128 and use only the first 16 key characters.
    QTest::newRow("other size") << 100 << 32 << "69C4E0D86A7B0430D8CDB78070B4C55A";
}

// Programs start without mapping the cipher library; the first cipher brings it in.
void TestCodecs::cipherLibraryMappedOnFirstUse() {
    QVERIFY(!mapped("libcrypto"));
    TAes aes;
    const QString sealed = aes.EntryptString(QStringLiteral("商户|帐户"), keyText(16), 128);
    QVERIFY(mapped("libcrypto"));
    QCOMPARE(aes.DecryptString(sealed, keyText(16), 128), QStringLiteral("商户|帐户"));
}

void TestCodecs::aesKnownAnswer() {
    QFETCH(int, keysize);
    QFETCH(int, keyBytes);
    QFETCH(QString, firstBlock);
    TAes aes;
    const QString cipher = aes.EntryptString(fipsText(), keyText(keyBytes), keysize);
    // Two length bytes and 34 text bytes make 36, filled up to three blocks of 16: 48 bytes, 96
    // digits.
    QCOMPARE(cipher.size(), 96);
    QCOMPARE(cipher.left(32), firstBlock);
    // The first block alone gives back its seven characters.
    QCOMPARE(aes.DecryptString(firstBlock, keyText(keyBytes), keysize), fipsText().left(7));
}

void TestCodecs::aesLayout_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hexDigits");
    // The sizes follow from 2 + 2 * characters, rounded up to 16 bytes. Seven characters fill one
    // block exactly and add no padding block; eight need 18 bytes, hence two blocks and 64 digits.
    QTest::newRow("empty") << QString() << 32;
    QTest::newRow("7 chars") << QString("1234567") << 32;
    QTest::newRow("8 chars") << QString("12345678") << 64;
    QTest::newRow("15 chars") << QString("123456789012345") << 64;
    QTest::newRow("16 chars") << QString("1234567890123456") << 96;
    QTest::newRow("outside GBK") << (QString("ab") + QChar(0x0E01) + QChar(0xD83D) + QChar(0xDE00) +
                                     QChar(0xFFFF) + QChar(0) + "z")
                                 << 64;
    QTest::newRow("credentials") << QString::fromUtf8("10086|店长|p@ss|wörd") << 96;
}

void TestCodecs::aesLayout() {
    QFETCH(QString, text);
    QFETCH(int, hexDigits);
    const QString key = "d41d8cd98f00b204e9800998ecf8427e";
    TAes aes;
    const QString cipher = aes.EntryptString(text, key, 128);
    QCOMPARE(cipher.size(), hexDigits);
    QVERIFY(QRegularExpression("^[0-9A-F]*$").match(cipher).hasMatch());
    QCOMPARE(aes.DecryptString(cipher, key, 128), text);
    QCOMPARE(aes.DecryptString(cipher.toLower(), key, 128), text);
    // Only the low byte of each key character counts: U+0164 acts as 'd'.
    QString wideKey = key;
    wideKey[0] = QChar(0x0164);
    QCOMPARE(aes.EntryptString(text, wideKey, 128), cipher);
    QVERIFY(aes.EntryptString(text, "e" + key.mid(1), 128) != cipher);
}

void TestCodecs::aesRejectsDamage_data() {
    QTest::addColumn<QString>("cipher");
    QTest::newRow("not hex") << QString(32, QChar(u'G'));
    // 40 digits are 20 bytes, which is not a whole number of 16-byte blocks.
    QTest::newRow("cut off") << QString(40, QChar(u'0'));
    // Even an empty text encrypts to one block, so an empty cipher cannot be a valid result.
    QTest::newRow("empty") << QString();
}

void TestCodecs::aesRejectsDamage() {
    QFETCH(QString, cipher);
    TAes aes;
    QVERIFY_THROWS_EXCEPTION(ConversionError, aes.DecryptString(cipher, "k", 128));
}

// Starts a QCoreApplication without a GUI. The moc file has to be included below because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestCodecs)
#include "tst_codecs.moc"
