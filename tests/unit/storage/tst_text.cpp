/*
 * Checks conversion between Unicode strings and code page 936 bytes, line splitting, text files in
 * four encodings, whole-file replacement and comparison, and date stamps. Expected bytes are
 * mostly spelled out as literals, so an error made the same way in both directions still shows.
 * Tests with many cases take their rows from a function of the same name ending in _data. Those
 * that need files make a temporary folder of their own, so no test depends on what another left
 * behind.
 */
#include "storage/ansi.h"
#include "storage/linereader.h"
#include "storage/stamps.h"
#include "storage/textfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Registers the enum as a metatype for the encoding column of fileRoundTrip_data, since Qt Test
// stores table values by metatype.
Q_DECLARE_METATYPE(TextEncoding)

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a missing file
// shows up as a mismatch in the caller's comparison.
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening with WriteOnly drops any earlier content, and the file is closed on return, so the
// caller can read it at once. A failed check here marks the test as failed but returns only from
// this helper: the calling test runs on.
void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

// Qt Test runs the private slots as tests, apart from those ending in _data, which it calls first
// to fill the table of the slot they are named after.
class TestText : public QObject {
    Q_OBJECT

private slots:
    void gbk_data();
    void gbk();
    void gbkUnmappable_data();
    void gbkUnmappable();
    void everyCodePageByteKept();
    void everyCharacterRoundTrips();
    void gbkCutOffSequences();
    void splitLines_data();
    void splitLines();
    void rawLinesSplitAsSplitLines_data();
    void rawLinesSplitAsSplitLines();
    void fileRoundTrip_data();
    void fileRoundTrip();
    void foreignLineBreaksBecomeCrLf();
    void missingOrUnwritable();
    void replaceUnsynced();
    void holdsBytes_data();
    void holdsBytes();
    void stamps();
    void dayNumbers_data();
    void dayNumbers();
};

void TestText::gbk_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << QString("Ab|1") << QByteArray("Ab|1");
    QTest::newRow("chinese") << QString::fromUtf8("中文") << QByteArray("\xD6\xD0\xCE\xC4");
    // The euro sign is one byte in code page 936, though it lies far outside ASCII. GB18030 proper
    // would give it two bytes.
    QTest::newRow("euro is 0x80") << QString(QChar(0x20AC)) << QByteArray("\x80");
    QTest::newRow("pinyin letter") << QString(QChar(0x00E9)) << QByteArray("\xA8\xA6");
    QTest::newRow("mixed") << QString::fromUtf8("进货单 A1") << QByteArray("\xBD\xF8\xBB\xF5\xB5\xA5 A1");
}

void TestText::gbk() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ansi::fromUnicode(text), bytes);
    const QString decoded = ansi::toUnicode(bytes);
    QCOMPARE(decoded, text);
    // Lists of a million records keep their strings as decoded: no room to spare in them.
    QVERIFY2(decoded.capacity() <= bytes.size(), qPrintable(QString::number(decoded.capacity())));
    // The length computed without converting must agree with the real conversion: "中文" is two
    // characters but four bytes.
    QCOMPARE(ansi::byteLength(text), bytes.size());
}

// Worked example for U+1F525: its distance from U+10000 is 62757 = 4*12600 + 9*1260 + 101*10 + 7.
// Added to the bases 90 30 81 30 (hex) that gives 94 39 E6 37. Literals are split before a "b"
// because a hex escape would otherwise take the letter in as one more digit.
void TestText::gbkUnmappable_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // Beyond the code page: GB18030's four-byte form, worked out from its linear rule for U+10000 on.
    QTest::newRow("emoji") << QString::fromUtf8("a🔥b")
                           << QByteArray("a\x94\x39\xE6\x37"
                                         "b");
    // Only the first character needs four bytes; the second has an ordinary two-byte code, so both
    // forms meet in one string.
    QTest::newRow("supplementary han") << QString::fromUtf8("𠮷野") << QByteArray("\x95\x34\xB2\x35\xD2\xB0");
    QTest::newRow("last code point") << QString::fromUcs4(U"\U0010FFFF") << QByteArray("\xE3\x32\x9A\x35");
    QTest::newRow("thai") << (QString("a") + QChar(0x0E01) + "b")
                          << QByteArray("a\x81\x32\xCE\x39"
                                        "b");
    // The code page converter drops these without a trace.
    QTest::newRow("soft hyphen") << QString::fromUtf8("a\u00ADb")
                                 << QByteArray("a\x81\x30\x85\x32"
                                               "b");
    // Two characters, four bytes each: the invisible selector must be written out just like the
    // visible sign before it.
    QTest::newRow("variation selector")
        << QString::fromUtf8("\u2764\uFE0F") << QByteArray("\x81\x37\xC5\x38\x84\x31\x82\x35");
    // The same character serves as a byte order mark, yet in a string it is text and must not
    // vanish.
    QTest::newRow("zero-width no-break space") << QString(QChar(0xFEFF)) << QByteArray("\x84\x31\x95\x33");
    // Lone surrogates are no characters at all.
    QTest::newRow("lone low surrogate") << (QString("a") + QChar(0xDC00) + "b") << QByteArray("a?b");
    // The "b" after the lone high surrogate must survive; it is not the second half of a pair.
    QTest::newRow("lone high surrogate") << (QString("a") + QChar(0xD800) + "b") << QByteArray("a?b");
    // Here the string ends where the low half would be, so there is no next unit to look at.
    QTest::newRow("high surrogate at end") << (QString("a") + QChar(0xD83D)) << QByteArray("a?");
}

void TestText::gbkUnmappable() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ansi::fromUnicode(text), bytes);
    QCOMPARE(ansi::byteLength(text), bytes.size());
    // A lone surrogate became a question mark and cannot come back, so only rows without one are
    // decoded again.
    if (!bytes.contains('?'))
        QCOMPARE(ansi::toUnicode(bytes), text);
}

void TestText::everyCodePageByteKept() {
    // An old workspace holds only what 936 writes: every code it assigns reads and rewrites byte for byte.
    int assigned = 0;
    // Lead 0x80 is a complete code by itself, so it is tried once and the inner loop is left;
    // other leads are paired with trails from 0x40 to 0xFE.
    for (int lead = 0x80; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const QByteArray code =
                lead == 0x80 ? QByteArray("\x80") : QByteArray(1, char(lead)) + QByteArray(1, char(trail));
            const QString text = ansi::toUnicode(code);
            // An unassigned code shows itself by decoding to several characters, to the
            // replacement character or to the control character 0x1A. Such codes are passed over,
            // not counted.
            if (text.size() != 1 || text[0] == QChar(QChar::ReplacementCharacter) || text[0] == QChar(0x1A))
                continue;
            ++assigned;
            QCOMPARE(ansi::fromUnicode(text).toHex(), code.toHex());
            // Trail bytes overlap ASCII letters, so the code is also read between two letters:
            // neither neighbour may be drawn into it.
            QCOMPARE(ansi::toUnicode("a" + code + "b"), "a" + text + "b");
            if (lead == 0x80)
                break;
        }
    }
    // Without this floor a decoder that rejected everything would skip every comparison above and
    // still pass.
    QVERIFY(assigned > 20000);
}

void TestText::everyCharacterRoundTrips() {
    // Every character comes back; those 936 lacks take four bytes with a digit second, which no 936
    // code has, so reading never mistakes them for two-byte codes.
    QString all;
    // Surrogates are left out because they stand for characters only in pairs; the four characters
    // added below cover the range beyond U+FFFF.
    for (char32_t c = 0x80; c < 0x10000; ++c)
        if (c < 0xD800 || c > 0xDFFF)
            all += QChar(char16_t(c));
    for (char32_t c : {U'\U00010000', U'\U0001F525', U'\U00020BB7', U'\U0010FFFF'})
        all += QString::fromUcs4(&c, 1);
    // One call converts the whole string, so codes of different lengths stand next to each other
    // and a wrong boundary would upset what follows.
    const QByteArray bytes = ansi::fromUnicode(all);
    QCOMPARE(ansi::toUnicode(bytes), all);
    QCOMPARE(ansi::byteLength(all), bytes.size());
    // These three are outside 936. Their second byte lies in 0x30 to 0x39, while a two-byte code's
    // trail starts at 0x40, so the second byte alone tells the two forms apart.
    for (const QString &one : {QString(QChar(0x01F9)), QString(QChar(0x1E3F)), QString(QChar(0x2122))}) {
        const QByteArray code = ansi::fromUnicode(one);
        QCOMPARE(code.size(), 4);
        QVERIFY2(code[1] >= '0' && code[1] <= '9', code.toHex().constData());
        QCOMPARE(ansi::toUnicode(code), one);
        // A two-byte code follows directly, which shows that exactly four bytes were consumed.
        QCOMPARE(ansi::toUnicode("A" + code + "\xD6\xD0"), "A" + one + QString::fromUtf8("中"));
    }
}

void TestText::gbkCutOffSequences() {
    // A lead byte left alone at the end is shown, not dropped, and does not leak into the next call.
    const QString cut = ansi::toUnicode("A\xD6");
    QCOMPARE(cut.size(), 2);
    QCOMPARE(cut[1], QChar(QChar::ReplacementCharacter));
    // D0 and D6 pair up first, so it is the final D0 that has no partner and becomes the
    // replacement character.
    QCOMPARE(ansi::toUnicode("\xD0\xD6\xD0").right(1), QString(QChar(QChar::ReplacementCharacter)));
    QCOMPARE(ansi::toUnicode("\xD6\xD0"), QString::fromUtf8("中"));
    // 0xFF is no lead byte in the code page.
    QCOMPARE(ansi::toUnicode("\xFF").size(), 1);
}

// A break ends a line; it does not separate two. Hence "a\r\n" is one line, "a\r\n\r\n" is two
// with the second empty, and an empty text has none.
void TestText::splitLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("crlf") << "a\r\nb" << QStringList{"a", "b"};
    QTest::newRow("lf and cr") << "a\nb\rc" << QStringList{"a", "b", "c"};
    QTest::newRow("final break") << "a\r\n" << QStringList{"a"};
    QTest::newRow("empty last line") << "a\r\n\r\n" << QStringList{"a", ""};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("only break") << "\r\n" << QStringList{""};
    // Only CR followed by LF counts as one break; in the reverse order each ends a line of its
    // own.
    QTest::newRow("lf then cr is two") << "\n\r" << QStringList{"", ""};
    QTest::newRow("double cr") << "a\r\rb" << QStringList{"a", "", "b"};
}

void TestText::splitLines() {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    // The leading colons are needed: inside the class the plain name means this test slot, not the
    // function under test.
    QCOMPARE(::splitLines(text), lines);
}

void TestText::rawLinesSplitAsSplitLines_data() {
    // Shares the table, so a case added for splitLines is also tried on the file reader.
    splitLines_data();
}

// The file is read a block of 1 MiB at a time: each break also lands on the block's last byte, right
// after it and right before it, where a CR and its LF fall into different blocks.
void TestText::rawLinesSplitAsSplitLines() {
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath("lines.txt");
    // Take "a\r\nb" after 1048574 filler bytes: "a" is the block's last byte but one, CR its last,
    // and LF opens the next block. With one filler byte more, "a" comes last and CR opens the next
    // block.
    for (const qsizetype pad :
         {qsizetype(0), qsizetype((1 << 20) - 2), qsizetype((1 << 20) - 1), qsizetype(1 << 20)}) {
        const QString padded = QString(pad, u'x') + text;
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The rows hold only ASCII, so one character is one byte and the filler puts the text at
        // the intended offset.
        f.write(padded.toLatin1());
        f.close();
        QStringList lines;
        QVERIFY(forEachRawLine(path, [&](QByteArrayView line) {
            lines << QString::fromLatin1(line);
            return true;
        }));
        // The filler joins the first line, so the expected lines come from splitting the same
        // padded text in memory.
        QCOMPARE(lines, ::splitLines(padded));
    }
    QVERIFY(!forEachRawLine(dir.filePath("missing"), [](QByteArrayView) { return true; }));
}

void TestText::fileRoundTrip_data() {
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    const QStringList lines{QString::fromUtf8("中"), "", "a"};
    QTest::newRow("ansi") << TextEncoding::Ansi << QByteArray("\xD6\xD0\r\n\r\na\r\n");
    QTest::newRow("utf-8") << TextEncoding::Utf8 << QByteArray("\xEF\xBB\xBF\xE4\xB8\xAD\r\n\r\na\r\n");
    // The length is given because the text contains zero bytes, where a plain C string would end.
    // It adds up to 2 for the mark, 2 + 4 for the first line, 4 for the empty one and 2 + 4 for
    // the last.
    QTest::newRow("utf-16le") << TextEncoding::Utf16LE
                              << QByteArray("\xFF\xFE\x2D\x4E\r\0\n\0\r\0\n\0a\0\r\0\n\0", 18);
    QTest::newRow("utf-16be") << TextEncoding::Utf16BE
                              << QByteArray("\xFE\xFF\x4E\x2D\0\r\0\n\0\r\0\n\0a\0\r\0\n", 18);
}

void TestText::fileRoundTrip() {
    QFETCH(TextEncoding, encoding);
    QFETCH(QByteArray, bytes);
    const QStringList lines{QString::fromUtf8("中"), "", "a"};
    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");

    QVERIFY(saveTextFile(path, lines, encoding));
    QCOMPARE(fileBytes(path), bytes);

    QStringList read;
    // The three encodings other than Ansi match below only if loading really sets this variable.
    TextEncoding found = TextEncoding::Ansi;
    QVERIFY(loadTextFile(path, read, &found));
    QCOMPARE(read, lines);
    QCOMPARE(found, encoding);
    // Saving again with what was found keeps the file as it was.
    QVERIFY(saveTextFile(path, read, found));
    QCOMPARE(fileBytes(path), bytes);
}

void TestText::foreignLineBreaksBecomeCrLf() {
    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");
    // One input ends in a break and the other does not. Both load as the same two lines, and
    // saving ends the last line too, so both files come out equal.
    for (const QByteArray &in : {QByteArray("x\ry\r"), QByteArray("x\ny")}) {
        writeBytes(path, in);
        const QStringList lines = readTextLines(path);
        QCOMPARE(lines, (QStringList{"x", "y"}));
        QVERIFY(saveTextFile(path, lines));
        QCOMPARE(fileBytes(path), QByteArray("x\r\ny\r\n"));
    }
    // A second mark after the first is text, not a mark.
    writeBytes(path, "\xEF\xBB\xBF\xEF\xBB\xBFz");
    // The first three bytes pick UTF-8 and are removed; the next three decode to U+FEFF, which
    // stays at the start of the line.
    QCOMPARE(readTextLines(path), QStringList{QString(QChar(0xFEFF)) + "z"});
    // Characters beyond the code page keep their four-byte form in files too.
    QVERIFY(saveTextFile(path, {QString("t") + QChar(0x0E01)}));
    QCOMPARE(fileBytes(path), QByteArray("t\x81\x32\xCE\x39\r\n"));
    QCOMPARE(readTextLines(path), QStringList{QString("t") + QChar(0x0E01)});
}

void TestText::missingOrUnwritable() {
    QTemporaryDir dir;
    // Starts filled, to show that a failed load empties the list and does not leave old lines for
    // the caller to take as the file's.
    QStringList lines{"stale"};
    QVERIFY(!loadTextFile(dir.filePath("missing.txt"), lines));
    QVERIFY(lines.isEmpty());
    QVERIFY(readTextLines(dir.filePath("missing.txt")).isEmpty());
    // Parent folders are not created: saving into a missing one fails.
    QVERIFY(!saveTextFile(dir.filePath("no/such/folder.txt"), {"a"}));
    QVERIFY(!saveBytesFile(dir.filePath("no/such/folder.bin"), "a"));

    QVERIFY(saveBytesFile(dir.filePath("b.bin"), QByteArray("\0\1", 2)));
    QCOMPARE(fileBytes(dir.filePath("b.bin")), QByteArray("\0\1", 2));
    // Saving nothing over an existing file must leave it at zero length, not with its old two
    // bytes.
    QVERIFY(saveBytesFile(dir.filePath("b.bin"), {}));
    QCOMPARE(QFileInfo(dir.filePath("b.bin")).size(), 0);
}

void TestText::replaceUnsynced() {
    QTemporaryDir dir;
    const QString path = dir.filePath("l.csv");
    writeBytes(path, "old bytes");
    const QByteArray bytes = QByteArray("\xFF\xFE", 2) + QByteArray(70000, 'x'); // more than one write
    QVERIFY(replaceFileUnsynced(path, bytes));
    QCOMPARE(fileBytes(path), bytes);
    // The listing shows that no helper file stays in the folder after a successful replacement.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"l.csv"});

    // Nothing is left beside a replacement that fails, and what was there stays.
    QVERIFY(!replaceFileUnsynced(dir.filePath("no/such/l.csv"), "a"));
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    // A folder in the target's place makes the replacement fail, and the folder must still be
    // there afterwards. The last listing covers files only, so the folder does not appear in it.
    QVERIFY(!replaceFileUnsynced(dir.filePath("folder"), "a"));
    QVERIFY(QFileInfo(dir.filePath("folder")).isDir());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"l.csv"});
}

void TestText::holdsBytes_data() {
    QTest::addColumn<QByteArray>("onDisk"); // "<none>": no file; "<folder>": a folder of that name
    QTest::addColumn<QByteArray>("asked");
    QTest::addColumn<bool>("holds");
    QTest::newRow("same bytes") << QByteArray("\xFF\xFE"
                                              "a\0",
                                              4)
                                << QByteArray("\xFF\xFE"
                                              "a\0",
                                              4)
                                << true;
    QTest::newRow("both empty") << QByteArray() << QByteArray() << true;
    // Equal sizes, so only a comparison of the content up to the last byte can tell these apart.
    QTest::newRow("same size, last byte differs") << QByteArray("abcd") << QByteArray("abce") << false;
    QTest::newRow("longer on disk") << QByteArray("abcde") << QByteArray("abcd") << false;
    QTest::newRow("shorter on disk") << QByteArray("abc") << QByteArray("abcd") << false;
    // No bytes are asked for here and in the next row, yet the answer is no: only an existing
    // empty file holds nothing.
    QTest::newRow("missing") << QByteArray("<none>") << QByteArray() << false;
    QTest::newRow("a folder") << QByteArray("<folder>") << QByteArray() << false;
}

void TestText::holdsBytes() {
    QFETCH(QByteArray, onDisk);
    QFETCH(QByteArray, asked);
    QFETCH(bool, holds);
    QTemporaryDir dir;
    const QString path = dir.filePath("f");
    if (onDisk == "<folder>")
        QVERIFY(QDir(dir.path()).mkdir("f"));
    else if (onDisk != "<none>")
        writeBytes(path, onDisk);
    QCOMPARE(fileHoldsBytes(path, asked), holds);
}

void TestText::stamps() {
    const QDateTime t(QDate(2024, 3, 5), QTime(7, 8, 9));
    // The three forms differ only at the front: the long one drops the century, the short one the
    // whole year.
    QCOMPARE(fullStamp(t), QString("20240305070809"));
    QCOMPARE(longStamp(t), QString("240305070809"));
    QCOMPARE(shortStamp(t), QString("0305070809"));
    // With no time passed in, only the width is checked: two digits for each of six fields, or
    // five without the year.
    QCOMPARE(longStamp().size(), 12);
    QCOMPARE(shortStamp().size(), 10);
}

void TestText::dayNumbers_data() {
    QTest::addColumn<QString>("yymmdd");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("age");
    QTest::newRow("same day") << "240305" << QDate(2024, 3, 5) << 0;
    // Ages are differences of day numbers that count 31 days to each month. Here 3*31 + 1 = 94
    // less 2*31 + 28 = 90 gives 4, where the calendar says 2.
    QTest::newRow("month end overstated") << "240228" << QDate(2024, 3, 1) << 4;
    QTest::newRow("year") << "230305" << QDate(2024, 3, 5) << 366;
    // April 8 is 4*31 + 8 = 132 and January 1 is 31 + 1 = 32, so this is the day the age reaches
    // 100; by the calendar it is 98.
    QTest::newRow("100 days") << "240101" << QDate(2024, 4, 8) << 100;
    // The month "ab" counts as 0 while year and day still match, so the whole of March, 3*31,
    // remains as the difference.
    QTest::newRow("non-digits count 0") << "24ab05" << QDate(2024, 3, 5) << 3 * 31;
}

void TestText::dayNumbers() {
    QFETCH(QString, yymmdd);
    QFETCH(QDate, today);
    QFETCH(int, age);
    QCOMPARE(dayAge(yymmdd, today), age);
    // Only the last two digits of the year enter, the same as the stamps carry, so the numbers
    // start over at a new century.
    QCOMPARE(dayNumber(today), (today.year() % 100) * 366 + today.month() * 31 + today.day());
}

// The guiless main starts only a core application, so the tests run without a display. The moc
// file is included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
