/*
 * Checks the lookup that turns Chinese characters into the first letters of their pinyin readings,
 * at three levels. The tables are tested for size, alphabet and agreement with the program's own
 * GBK conversion; initialBytes() is tested on single codes, and initialsText() with its batch form
 * on whole strings. cellAt() works out a cell's place a second time from the layout, so that an
 * error in the lookup code is not repeated in the expected values.
 */
#include "gbk_digest.h"
#include "pages/pyindex.h"
#include "pages/pyindex_tables.h"
#include "storage/ansi.h"
#include "storage/codecs.h"

#include <QTest>

class TestPyIndex : public QObject {
    Q_OBJECT
private slots:
    void cells_data();
    void cells();
    void initialOfCodes_data();
    void initialOfCodes();
    void initialsText_data();
    void initialsText();
    void tablesUseOnlyTheirLetters();
    void tablesBuiltFromOurGbkMapping();
};

// Cell of a GBK code, located by the layout alone (independently of the lookup code).
static QByteArray cellAt(int code) {
    // The code must belong to one of the five tables, because the branches below pick a table
    // without checking that the index lies inside it.
    const int lead = code >> 8, trail = code & 0xFF;
    // Low trail bytes run from 40 to A0 without 7F, which makes 96 columns: 40 to 7E are 0 to 62,
    // and 80 to A0 are 63 to 95. The larger offset after 7F closes the gap.
    const auto col96 = [](int t) { return t < 0x7F ? t - 0x40 : t - 0x41; };
    const char *table = nullptr;
    int n = 0;
    if (lead >= 0xB0 && lead <= 0xD7 && trail >= 0xA1) {
        // Trail bytes A1 to FE make rows of 94 cells. D6D0 (中) is in row 38, column 47, so it is
        // cell 38 * 94 + 47 = 3619.
        table = pyindex::kTable1, n = (lead - 0xB0) * 94 + trail - 0xA1;
    } else if (lead >= 0xD8 && lead <= 0xF7 && trail >= 0xA1) {
        table = pyindex::kTable2, n = (lead - 0xD8) * 94 + trail - 0xA1;
    } else if (lead <= 0xA0 && trail >= 0xA1) {
        table = pyindex::kTable3, n = (lead - 0x81) * 94 + trail - 0xA1;
    } else if (lead <= 0xA0) {
        table = pyindex::kTable4, n = (lead - 0x81) * 96 + col96(trail);
    } else {
        table = pyindex::kTable5, n = (lead - 0xB0) * 96 + col96(trail);
    }
    // Cells are three bytes wide and have no separators, so the cell number times three is the
    // byte offset.
    return QByteArray(table + 3 * n, 3);
}

void TestPyIndex::cells_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("character");
    QTest::addColumn<QByteArray>("cell");
    QTest::newRow("first cell of T1") << 0xB0A1 << "啊" << QByteArray("a  ");
    QTest::newRow("second reading kept") << 0xB0A2 << "阿" << QByteArray("ae ");
    QTest::newRow("ba") << 0xB0CB << "八" << QByteArray("b  ");
    QTest::newRow("guo") << 0xB9FA << "国" << QByteArray("g  ");
    QTest::newRow("hao") << 0xBAC3 << "好" << QByteArray("h  ");
    QTest::newRow("zhong") << 0xD6D0 << "中" << QByteArray("z  ");
    // A cell lists the initials of several readings and is filled up with spaces: 重 is read zhong
    // or chong and has "zc ". The lookup gives just the first letter.
    QTest::newRow("zhong chong") << 0xD6D8 << "重" << QByteArray("zc ");
    QTest::newRow("chang zhang") << 0xB3A4 << "长" << QByteArray("cz ");
    QTest::newRow("xing hang") << 0xD0D0 << "行" << QByteArray("xh ");
    QTest::newRow("le yue") << 0xC0D6 << "乐" << QByteArray("ly ");
    QTest::newRow("first cell of T4") << 0x8140 << "丂" << QByteArray("k  ");
    QTest::newRow("after skipped 7F") << 0x8180 << "亐" << QByteArray("y  ");
    QTest::newRow("last cell of T2") << 0xF7FE << "齄" << QByteArray("z  ");
    // These codes have a place in the tables but a blank cell. They come without a character, so
    // the conversion check is skipped for them, and the lookup returns a single space.
    for (int code : {0xD7FA, 0xD7FB, 0xD7FC, 0xD7FD, 0xD7FE, 0xFD9C, 0xFD9D, 0xFD9E, 0xFD9F, 0xFDA0})
        QTest::newRow(qPrintable(QString::number(code, 16))) << code << QString() << QByteArray("   ");
}

void TestPyIndex::cells() {
    QFETCH(int, code);
    QFETCH(QString, character);
    QFETCH(QByteArray, cell);
    // Confirms first that the character really has this code in the program's own conversion;
    // otherwise the row would test another character's cell.
    if (!character.isEmpty())
        QCOMPARE(ansi::fromUnicode(character), QByteArray::fromHex(QByteArray::number(code, 16)));
    QCOMPARE(cellAt(code), cell);
    QCOMPARE(pyindex::initialBytes(uchar(code >> 8), uchar(code & 0xFF)), cell.left(1));
}

void TestPyIndex::initialOfCodes_data() {
    QTest::addColumn<int>("lead");
    QTest::addColumn<int>("trail");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("ascii") << int('A') << 0 << QByteArray("A");
    // A value above FF is a whole code packed into the lead column: B040 is split by the test into
    // lead B0 and trail 40, and the expected byte is then taken from the table.
    QTest::newRow("T5 low trail") << 0xB040 << 0 << QByteArray();
    // From here on the pairs belong to no table. Both bytes must come back unchanged, so that
    // punctuation and symbols survive the conversion.
    QTest::newRow("full-width comma") << 0xA3 << 0xAC << QByteArray("\xA3\xAC");
    QTest::newRow("symbol row with low trail") << 0xAA << 0x40 << QByteArray("\xAA\x40");
    QTest::newRow("user rows") << 0xF8 << 0xA1 << QByteArray("\xF8\xA1");
    QTest::newRow("lead FE") << 0xFE << 0x50 << QByteArray("\xFE\x50");
    QTest::newRow("lead 80") << 0x80 << 0x41 << QByteArray("\x80\x41");
    QTest::newRow("trail 7F") << 0xB0 << 0x7F << QByteArray("\xB0\x7F");
    QTest::newRow("trail FF") << 0xB0 << 0xFF << QByteArray("\xB0\xFF");
}

void TestPyIndex::initialOfCodes() {
    QFETCH(int, lead);
    QFETCH(int, trail);
    QFETCH(QByteArray, expected);
    if (lead > 0xFF) { // a code given whole: compare with its cell's first byte
        trail = lead & 0xFF;
        lead >>= 8;
        expected = cellAt(lead << 8 | trail).left(1);
        // A blank cell would prove little here, so the chosen code must have a letter.
        QVERIFY(expected != " ");
    }
    QCOMPARE(pyindex::initialBytes(uchar(lead), uchar(trail)), expected);
}

// Characters with an initial shrink to one letter and everything else keeps its place. The emoji
// literals are split before the "a" because a hex escape in C++ takes in all hex digits that
// follow it, and "a" is one.
void TestPyIndex::initialsText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "ABC123"
                           << "ABC123";
    QTest::newRow("two characters") << "中国"
                                    << "zg";
    QTest::newRow("mixed") << "中A国"
                           << "zAg";
    QTest::newRow("first reading only") << "阿"
                                        << "a";
    QTest::newRow("punctuation kept") << "好，中："
                                      << "h，z：";
    // No initial: the character stays as it is (its four-byte form passes through in pairs).
    QTest::newRow("outside GBK") << QString::fromUtf8("\xF0\x9F\x98\x80"
                                                      "a")
                                 << QString::fromUtf8("\xF0\x9F\x98\x80"
                                                      "a");
    // This code has a blank cell, so the result is a space. That differs from a character outside
    // the tables, which stays itself.
    QTest::newRow("unassigned") << ansi::toUnicode("\xD7\xFA") << " ";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("euro alone") << "€"
                                << "€";
    // Separators, digits and the address must pass through untouched, so that a whole record can
    // be converted in one go and still be split afterwards: 笔记本 becomes bjb and 正常 becomes zc.
    QTest::newRow("record") << "0|1A2B3C4D}笔记本}12/18}http://x}/0}正常"
                            << "0|1A2B3C4D}bjb}12/18}http://x}/0}zc";
}

void TestPyIndex::initialsText() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(pyindex::initialsText(text), expected);
    // The batch form gives the same, whatever surrounds the text.
    const QStringList batch = pyindex::initialsTexts({text, "€", text, "", "中" + text + "€"});
    // The batch must return one result for each input in the same order, including the empty text
    // and the repeated one, and no text may affect its neighbours.
    QCOMPARE(batch, (QStringList{expected, "€", expected, "", "z" + expected + "€"}));
}

void TestPyIndex::tablesUseOnlyTheirLetters() {
    // The sizes are lead bytes times trail bytes times three: 40 * 94 * 3 = 11280 for the first
    // table and 78 * 96 * 3 = 22464 for the last. One missing byte would shift all cells behind
    // it.
    const std::pair<const char *, int> tables[] = {{pyindex::kTable1, 11280},
                                                   {pyindex::kTable2, 9024},
                                                   {pyindex::kTable3, 9024},
                                                   {pyindex::kTable4, 9216},
                                                   {pyindex::kTable5, 22464}};
    for (const auto &[data, size] : tables) {
        QCOMPARE(int(strlen(data)), size);
        for (int i = 0; i < size; i += 3) {
            const QByteArray cell(data + i, 3);
            // letters first, spaces after; never i, u or v
            const qsizetype letters = cell.indexOf(' ') < 0 ? 3 : cell.indexOf(' ');
            // Everything after the first space must be space too: "z c" counts one letter and then
            // finds one space where two are due. No pinyin syllable begins with i, u or v, so one
            // of these would be a wrong entry.
            QVERIFY2(cell.mid(letters).count(' ') == 3 - letters, cell.constData());
            for (char c : cell.left(letters))
                QVERIFY2(c >= 'a' && c <= 'z' && c != 'i' && c != 'u' && c != 'v', cell.constData());
        }
    }
}

// The generator decoded each GBK code with its own codec; it must agree with ours on every code that
// stands for a real (not private-use) character, or the tables would sit on the wrong characters.
void TestPyIndex::tablesBuiltFromOurGbkMapping() {
    QByteArray lines;
    int count = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            // 7F is never a trail byte in GBK.
            if (trail == 0x7F)
                continue;
            const QString text = ansi::toUnicode(QByteArray(1, char(lead)) + char(trail));
            // Skips codes that do not decode to a single character and those in the private-use
            // range E000 to F8FF, on which two codecs need not agree.
            if (text.size() != 1 || text[0] == QChar::ReplacementCharacter ||
                (text[0].unicode() >= 0xE000 && text[0].unicode() <= 0xF8FF))
                continue;
            // One line per code, such as "8140 4E02" for 丂. The checksum depends on the capitals,
            // the padding, the line ends and the ascending order, so a change to any of them needs
            // a new constant.
            lines += QStringLiteral("%1%2 %3\n")
                         .arg(lead, 2, 16, QChar('0'))
                         .arg(trail, 2, 16, QChar('0'))
                         .arg(text[0].unicode(), 4, 16, QChar('0'))
                         .toUpper()
                         .toLatin1();
            ++count;
        }
    }
    // The count is compared first, so that a different number of mapped codes shows up apart from
    // codes mapped to other characters.
    QCOMPARE(count, kGbkMappingCount);
    QCOMPARE(Crc32(lines), kGbkMappingCrc);
}

QTEST_GUILESS_MAIN(TestPyIndex)
#include "tst_pyindex.moc"
