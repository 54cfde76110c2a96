/*
 * Checks the rules for reading an update list and acting on it: parsing lines into items and
 * sections, deciding which items to offer, keeping paths inside the program folder, joining the
 * script of the chosen items and storing the version lines. Most tests are tables whose rows hold
 * the input and the expected result as compact text. The file-based ones work in a workspace
 * folder that init() renews, so rows do not see each other's files.
 */
#include "storage/codecs.h"
#include "storage/textfile.h"
#include "support/workspace.h"
#include "updater/confine.h"
#include "updater/scriptline.h"
#include "updater/updatelist.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace updater;

// QtTest pairs a slot with its _data slot by name and runs it once per row, so renaming one means
// renaming the other.
class TestUpdateList : public QObject {
    Q_OBJECT
private slots:
    void init();
    void parse_data();
    void parse();
    void damaged_data();
    void damaged();
    void offer_data();
    void offer();
    void confine_data();
    void confine();
    void linkLeadingOut();
    void scriptFromChosen();
    void listWithOutsidePath_data();
    void listWithOutsidePath();
    void versionLines();

private:
    QString folder() const { return m_ws->path(); }
    // The QVERIFY returns from this helper alone, so a test whose write failed still continues,
    // with the failure recorded.
    void write(const QString &name, const QByteArray &bytes) { QVERIFY(m_ws->write(name, bytes)); }
    std::unique_ptr<TestWorkspace> m_ws;
};

// QtTest calls this before each test function and again before each data row; replacing the
// pointer drops the previous workspace.
void TestUpdateList::init() {
    m_ws = std::make_unique<TestWorkspace>();
}

// Item fields, numbering over all lines before the first "<", required flags, sections.
void TestUpdateList::parse_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("items");    // number:required:local:installed:url:name:size:crc ; ...
    QTest::addColumn<QString>("sections"); // name=lines joined by "/" ; ...
    const QString a = QStringLiteral("1}$shopdesk}0A1B2C3D}http://h/a.upd}主程序}2048}AAAAAAAA");
    const QString b = QStringLiteral("0}$}0}http://h/b.upd}模板}10}BBBBBBBB");
    QTest::newRow("two items, sections")
        << QStringList{a, b, "<0>", "5|$update", "</>", "<2>", "", "3|$x|$y", "</>", "<->", "0|7", "</>"}
        << "1:1:$shopdesk:0A1B2C3D:http://h/a.upd:主程序:2048:AAAAAAAA;"
           "2:0:$:0:http://h/b.upd:模板:10:BBBBBBBB"
        << "-=0|7;0=5|$update;2=3|$x|$y";
    // The empty line yields no item but uses up number 1, so b becomes item 2. Sections refer to
    // items by these numbers, so skipping blanks in the count would attach scripts to the wrong
    // items.
    QTest::newRow("empty line keeps numbering")
        << QStringList{"", b} << "2:0:$:0:http://h/b.upd:模板:10:BBBBBBBB"
        << "";
    // A line that looks like an item but stands inside a section stays plain section text.
    QTest::newRow("first < line ends the items")
        << QStringList{b, "<9>", "1}$z}0}u}n}1}CCCCCCCC", "</>"} << "1:0:$:0:http://h/b.upd:模板:10:BBBBBBBB"
        << "9=1}$z}0}u}n}1}CCCCCCCC";
    // Two-character flags: "10" and "01" differ in which place holds the 1, and the first place
    // makes the item required.
    QTest::newRow("flags 10 is required, 01 is not")
        << QStringList{"10}$}0}u}n}1}AAAAAAAA", "01}$}0}u}n}1}BBBBBBBB"}
        << "1:1:$:0:u:n:1:AAAAAAAA;2:0:$:0:u:n:1:BBBBBBBB"
        << "";
    // The size is still the sixth field, 5, while the CRC is taken from the end of the line, so an
    // additional field between them does no harm.
    QTest::newRow("crc is the last 8 characters")
        << QStringList{"1}$}0}u}n}5}extra}DDDDDDDD"} << "1:1:$:0:u:n:5:DDDDDDDD"
        << "";
    QTest::newRow("no items, only a section") << QStringList{"<->", "0|3", "</>"} << ""
                                              << "-=0|3";
    // The second <0> adds to the first instead of replacing it, in the order of the list.
    QTest::newRow("same section twice joins") << QStringList{"<0>", "5|$a", "</>", "<0>", "5|$b", "</>"} << ""
                                              << "0=5|$a/5|$b";
}

void TestUpdateList::parse() {
    QFETCH(QStringList, lines);
    QFETCH(QString, items);
    QFETCH(QString, sections);
    QString error;
    const auto list = parseUpdateList(lines, &error);
    QVERIFY2(list, qPrintable(error));
    QStringList got;
    for (const UpdateItem &i : list->items)
        got << QStringList{QString::number(i.number),
                           i.required() ? "1" : "0",
                           i.localFile,
                           i.installedCrc,
                           i.url,
                           i.name,
                           QString::number(i.size),
                           i.crc}
                   .join(u':');
    QCOMPARE(got.join(u';'), items);
    // Sorting makes the text independent of the order in which the container returns its keys. "-"
    // sorts before the digits, which is why the expected texts begin with the "-" section.
    QStringList names = list->sections.keys();
    names.sort();
    QStringList gotSections;
    for (const QString &n : names)
        gotSections << n + u'=' + list->sections[n].join(u'/');
    QCOMPARE(gotSections.join(u';'), sections);
}

void TestUpdateList::damaged_data() {
    QTest::addColumn<QStringList>("lines");
    // Six fields instead of the seven needed: the size is left out.
    QTest::newRow("too few fields") << QStringList{"1}$}0}u}n}AAAAAAAA"};
    QTest::newRow("size not a number") << QStringList{"1}$}0}u}n}big}AAAAAAAA"};
    QTest::newRow("crc not hex") << QStringList{"1}$}0}u}n}1}AAAAAAAG"};
    QTest::newRow("crc lower case") << QStringList{"1}$}0}u}n}1}aaaaaaaa"};
    QTest::newRow("no address") << QStringList{"1}$}0}}n}1}AAAAAAAA"};
    QTest::newRow("section without end") << QStringList{"1}$}0}u}n}1}AAAAAAAA", "<0>", "5|$a"};
    // After the first "<" line, text must be inside a section; "stray" comes between "</>" and
    // "<->".
    QTest::newRow("text between sections") << QStringList{"<0>", "5|$a", "</>", "stray", "<->", "</>"};
}

void TestUpdateList::damaged() {
    QFETCH(QStringList, lines);
    QString error;
    // Refusal is an empty result plus a message; no partial list is returned, even where the first
    // line alone would parse.
    QVERIFY(!parseUpdateList(lines, &error));
    QVERIFY(!error.isEmpty());
}

void TestUpdateList::offer_data() {
    QTest::addColumn<QByteArray>("local"); // content of the local file; "-" for missing
    QTest::addColumn<QString>("field2");
    QTest::addColumn<QString>("field3");
    QTest::addColumn<bool>("offered");
    const QByteArray content("v1");
    // Computed from the content, so the "installed" rows match whatever bytes are chosen above.
    const QString crc = CrcText(content);
    QTest::newRow("differs") << content << "$a.dll"
                             << "12345678" << true;
    QTest::newRow("installed") << content << "$a.dll" << crc << false;
    // The backslash has to be turned into a folder separator to find sub/a.dll, which offer()
    // writes with the same content as a.dll.
    QTest::newRow("backslash path installed") << content << "$sub\\a.dll" << crc << false;
    QTest::newRow("missing, crc given") << QByteArray("-") << "$a.dll" << crc << true;
    QTest::newRow("0 and missing") << QByteArray("-") << "$a.dll"
                                   << "0" << true;
    // An installed CRC of "0" means the item is wanted only while the local file is missing or
    // empty; the next row shows that any content is enough to drop it.
    QTest::newRow("0 and empty") << QByteArray() << "$a.dll"
                                 << "0" << true;
    QTest::newRow("0 and present") << content << "$a.dll"
                                   << "0" << false;
    // With no file name after "$" there is nothing to compare, so the item is offered even though
    // the CRC is that of a.dll.
    QTest::newRow("$ alone always") << content << "$" << crc << true;
    // A missing file with a CRC given would be offered, as in the "missing" row; false here shows
    // that the path itself was refused.
    QTest::newRow("outside never read") << content << "$..\\a.dll"
                                        << "12345678" << false;
}

void TestUpdateList::offer() {
    QFETCH(QByteArray, local);
    QFETCH(QString, field2);
    QFETCH(QString, field3);
    QFETCH(bool, offered);
    // "-" leaves both files out, while an empty array still creates them with no content. That
    // keeps "missing" and "empty" apart.
    if (local != "-") {
        write("a.dll", local);
        write("sub/a.dll", local);
    }
    UpdateItem item;
    item.localFile = field2;
    item.installedCrc = field3;
    QCOMPARE(isOffered(item, folder()), offered);
}

void TestUpdateList::confine_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result"); // relative to the folder; "!" refused
    QTest::newRow("dollar backslash") << "$update\\a.txt"
                                      << "update/a.txt";
    QTest::newRow("dollar slash") << "$/update/a.txt"
                                  << "update/a.txt";
    QTest::newRow("relative") << "update\\a.txt"
                              << "update/a.txt";
    QTest::newRow("dot parts") << "$.\\a\\.\\b"
                               << "a/b";
    QTest::newRow("folder itself") << "$"
                                   << "";
    QTest::newRow("parent") << "$..\\x"
                            << "!";
    QTest::newRow("parent inside") << "$a\\..\\..\\x"
                                   << "!";
    // Resolved, this path would be b inside the folder. It is refused all the same: a ".." part is
    // not allowed wherever it leads.
    QTest::newRow("parent even when it comes back") << "$a\\..\\b"
                                                    << "!";
    QTest::newRow("absolute") << "/etc/passwd"
                              << "!";
    QTest::newRow("absolute backslash") << "\\etc\\passwd"
                                        << "!";
    QTest::newRow("drive") << "C:\\Windows\\x"
                           << "!";
    QTest::newRow("drive after dollar") << "$C:\\x"
                                        << "!";
    // "$" stands for the folder only as the first character.
    QTest::newRow("dollar inside") << "a$b"
                                   << "!";
}

void TestUpdateList::confine() {
    QFETCH(QString, text);
    QFETCH(QString, result);
    const auto path = confinedPath(folder(), text);
    if (result == "!") {
        QVERIFY(!path);
        return;
    }
    QVERIFY(path);
    // cleanPath drops the trailing slash, so for "$" the expected path is the folder without one.
    QCOMPARE(*path, QDir::cleanPath(folder() + result));
}

// Paths that look harmless as text can still leave the folder through a symbolic link, so
// confinedPath must also look at the disk.
void TestUpdateList::linkLeadingOut() {
    QTemporaryDir outside;
    QVERIFY(QFile::link(outside.path(), folder() + "out"));
    // The link is made before its target exists; mkpath then creates the target, so "in" is a
    // valid link that stays inside.
    QVERIFY(QFile::link(folder() + "update", folder() + "in"));
    QDir().mkpath(folder() + "update");
    // x.dll does not exist, so the link must be noticed in the parent folder, not in the file
    // itself.
    QVERIFY(!confinedPath(folder(), "$out\\x.dll"));
    QVERIFY(!confinedPath(folder(), "$out"));
    QVERIFY(confinedPath(folder(), "$in\\x.dll"));
    // The target does not exist, so resolving the link gives no real path to compare; that must
    // count as refused, not as inside.
    QVERIFY(QFile::link(outside.path() + "/gone", folder() + "dangling"));
    QVERIFY(!confinedPath(folder(), "$dangling"));
}

void TestUpdateList::scriptFromChosen() {
    const auto list = parseUpdateList({"1}$}0}u}n}1}AAAAAAAA", "0}$}0}u}n}1}BBBBBBBB", "0}$}0}u}n}1}CCCCCCCC",
                                       "<0>", "5|$update", "</>", "<1>", "1|$update\\AAAAAAAA.upd|$", "</>",
                                       "<2>", "4|$b", "</>", "<3>", "4|$c", "</>", "<->", "0|2", "</>"});
    QVERIFY(list);
    // Section 0 comes first, then the sections of the chosen items, then "-". With 1 and 3 chosen,
    // item 2's line "4|$b" is left out.
    QCOMPARE(buildScript(*list, {1, 3}),
             QStringList({"5|$update", "1|$update\\AAAAAAAA.upd|$", "4|$c", "0|2"}));
}

void TestUpdateList::listWithOutsidePath_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("confined");
    QTest::newRow("copy inside") << "3|$a|$update\\b" << true;
    QTest::newRow("extract into folder") << "1|$update\\AAAAAAAA.upd|$" << true;
    QTest::newRow("make the folder") << "5|$" << true;
    // Which fields are paths depends on the command. The text after a wait's number is not one, so
    // "/etc" is accepted here.
    QTest::newRow("wait has no path") << "8|3|/etc" << true;
    QTest::newRow("unknown command skipped") << "Z|/etc" << true;
    QTest::newRow("copy out") << "3|$a|$..\\b" << false;
    QTest::newRow("move from absolute") << "2|/etc/passwd|$a" << false;
    // "$" alone is fine as a folder to make or to extract into, but not for the delete commands 4
    // and 6, which would hit the program folder itself.
    QTest::newRow("delete the whole folder") << "6|$" << false;
    QTest::newRow("delete the folder as a file") << "4|$" << false;
    QTest::newRow("extract outside") << "1|$a.upd|C:\\" << false;
    // Without a leading "$" the path counts as relative to the folder, so ".." leads out of it
    // just the same.
    QTest::newRow("start outside") << "A|..\\x.exe|" << false;
    QTest::newRow("locked check outside") << "7|/etc/passwd|msg" << false;
}

void TestUpdateList::listWithOutsidePath() {
    QFETCH(QString, line);
    QFETCH(bool, confined);
    // The line goes into the section of item 1, wrapped in a list that parses, so the verdict
    // comes from the path check and not from the parser.
    const auto list = parseUpdateList({"1}$}0}u}n}1}AAAAAAAA", "<1>", line, "</>"});
    QVERIFY(list);
    QString bad;
    QCOMPARE(listPathsConfined(*list, folder(), &bad), confined);
    // The offending text is reported exactly when the list is refused.
    QCOMPARE(bad.isEmpty(), confined);
}

void TestUpdateList::versionLines() {
    write("update/vs.ini", "5\r\n");
    QCOMPARE(readVersion(folder()), 5);
    // The file has one line so far, so writing index 1 adds the second. Index 0 is the version
    // number, and rewriting either line must keep the other.
    QVERIFY(writeVersionLine(folder(), 1, "ABCDEF01"));
    QCOMPARE(readTextLines(folder() + "update/vs.ini"), QStringList({"5", "ABCDEF01"}));
    QVERIFY(writeVersionLine(folder(), 0, "6"));
    QCOMPARE(readTextLines(folder() + "update/vs.ini"), QStringList({"6", "ABCDEF01"}));
}

QTEST_GUILESS_MAIN(TestUpdateList)
#include "tst_updatelist.moc"
