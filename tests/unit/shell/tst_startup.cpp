// Start-up of the workspace: seed files and folders, img.txt completion, backup pruning by day number,
// remark choices, vs.ini and the history list items.

#include "shell/startup.h"
#include "shop/history.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Reads raw bytes, so line ends are compared as they are on disk. A file that cannot be opened
// gives "<missing>", which keeps it apart from an empty one.
QByteArray readBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Replaces the whole content. QVERIFY in a helper returns only from the helper: the test is marked
// as failed, but its next lines still run.
void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every entry under folder as "relative path" => bytes (folders map to "<dir>").
QMap<QString, QByteArray> snapshot(const QString &folder) {
    QMap<QString, QByteArray> out;
    // Hidden entries have to be asked for by name, since AllEntries leaves them out.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Relative keys make snapshots of different temporary folders comparable, and the map
        // sorts them, so the order of the walk does not matter.
        const QString rel = QDir(folder).relativeFilePath(path);
        out[rel] = it.fileInfo().isDir() ? QByteArray("<dir>") : readBytes(path);
    }
    return out;
}

// Call this after the last write to the file, because writing renews the time. ReadWrite is used
// since setFileTime needs an open file and WriteOnly would empty it.
void setModified(const QString &path, const QDateTime &when) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

// Each case that touches the disk makes its own temporary folder, so the cases share no state and
// can run in any order. The startup functions that take a folder expect it with a closing slash,
// which is why the slash is added each time.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void firstStartCreatesExactWorkspace();
    void secondStartChangesNothing();
    void blockedFolderEndsStartup();
    void imageSettings_data();
    void imageSettings();
    void imageSettingsThatCannotBeWritten();
    void pruneBackups_data();
    void pruneBackups();
    void pruneLeavesFoldersAlone();
    void remarkChoices_data();
    void remarkChoices();
    void version_data();
    void version();
    void followedCategory_data();
    void followedCategory();
    void historyItem_data();
    void historyItem();
    void historyItemsNewestFirst();
};

// Runs the three steps of start-up in order and stops at the first that fails, printing the error
// if there is one. Both workspace cases go through it, so the first and the second start take the
// same path.
static bool prepare(const QString &folder) {
    QString error;
    const bool ok = startup::createWorkspace(folder, &error) &&
                    !startup::loadImageSettings(folder).isEmpty() &&
                    startup::createPageFolders(folder, &error);
    if (!error.isEmpty())
        qWarning() << error;
    return ok;
}

void TestStartup::firstStartCreatesExactWorkspace() {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QVERIFY(prepare(folder));

    // The complete content of a new workspace. The maps are compared as a whole, so an extra file
    // fails the test just as a missing one does.
    QMap<QString, QByteArray> expected;
    expected[QStringLiteral("stock.data")] = "000000000000000000\r\n";
    expected[QStringLiteral("up.upd")] = "";
    expected[QStringLiteral("ads.txt")] = "0\r\n";
    expected[QStringLiteral("stock.db")] = "";
    expected[QStringLiteral("update.upd")] = "";
    for (const char *d : {"bf", "mb", "img", "image", "images", "data", "temp", "cloud", "default", "html"})
        expected[QString::fromLatin1(d)] = "<dir>";
    // Written by loadImageSettings(), which fills a missing file up to three lines of "0".
    expected[QStringLiteral("default/img.txt")] = "0\r\n0\r\n0\r\n";
    expected[QStringLiteral("mb/head.txt")] = "";
    expected[QStringLiteral("mb/bot.txt")] = "";
    expected[QStringLiteral("image/image.ini")] = "";
    expected[QStringLiteral("images/images.ini")] = "";
    QCOMPARE(snapshot(folder), expected);
}

void TestStartup::secondStartChangesNothing() {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QVERIFY(prepare(folder));
    // User data in the seeded files must survive the next start.
    writeBytes(folder + QStringLiteral("ads.txt"), "3\r\n");
    writeBytes(folder + QStringLiteral("stock.data"), "000000000000000000\r\nAABBCCDD5\r\n");
    writeBytes(folder + QStringLiteral("mb/head.txt"), "<p>\r\n");
    // Taken after the user's edits, so a step that writes its seed again over an existing file
    // shows up as a difference. Only bytes are compared: a file rewritten with the same content
    // would not be noticed.
    const auto before = snapshot(folder);
    QVERIFY(prepare(folder));
    QCOMPARE(snapshot(folder), before);
}

void TestStartup::blockedFolderEndsStartup() {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // The name is taken by a file, so the folder of that name cannot be made.
    writeBytes(folder + QStringLiteral("temp"), "a file where a folder belongs");
    QString error;
    QVERIFY(!startup::createWorkspace(folder, &error));
    // The error has to name the entry in the way, since that is what tells the user what to
    // remove.
    QVERIFY2(error.contains(QStringLiteral("temp")), qPrintable(error));
}

// The settings are the first three lines of img.txt. A shorter file is filled up with "0" and
// saved; a longer one gives its first three lines and stays as it is.
void TestStartup::imageSettings_data() {
    QTest::addColumn<QByteArray>("before"); // "<none>" for a missing file
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QStringList>("settings");
    const QString zero = QStringLiteral("0");
    QTest::newRow("missing") << QByteArray("<none>") << QByteArray("0\r\n0\r\n0\r\n")
                             << QStringList{zero, zero, zero};
    // The line already there is kept and two zeros are added after it: one line becomes three.
    QTest::newRow("one line") << QByteArray("http://a/\r\n") << QByteArray("http://a/\r\n0\r\n0\r\n")
                              << QStringList{QStringLiteral("http://a/"), zero, zero};
    QTest::newRow("empty file") << QByteArray("") << QByteArray("0\r\n0\r\n0\r\n")
                                << QStringList{zero, zero, zero};
    // A complete file is not rewritten, even with other line ends.
    QTest::newRow("complete, LF") << QByteArray("a\nb\nc\nd\n") << QByteArray("a\nb\nc\nd\n")
                                  << QStringList{QStringLiteral("a"), QStringLiteral("b"),
                                                 QStringLiteral("c")};
}

void TestStartup::imageSettings() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QStringList, settings);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // This case skips createWorkspace(), so it makes the folder itself.
    QVERIFY(QDir(folder).mkdir(QStringLiteral("default")));
    if (before != "<none>")
        writeBytes(folder + QStringLiteral("default/img.txt"), before);
    QCOMPARE(startup::loadImageSettings(folder), settings);
    // Read after the call, to see what was saved as well as what was returned.
    QCOMPARE(readBytes(folder + QStringLiteral("default/img.txt")), after);
}

// Age is the difference of two day numbers in which a month counts as 31 days. A file goes when
// the difference is more than 3, so 20 - 16 = 4 deletes and 20 - 17 = 3 keeps.
void TestStartup::pruneBackups_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("written");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("4 days") << QDate(2024, 5, 20) << QDate(2024, 5, 16) << true;
    QTest::newRow("3 days") << QDate(2024, 5, 20) << QDate(2024, 5, 17) << false;
    QTest::newRow("today") << QDate(2024, 5, 20) << QDate(2024, 5, 20) << false;
    // 28 Feb to 1 Mar is two calendar days in 2024 but four by the day number.
    QTest::newRow("month end, formula") << QDate(2024, 3, 1) << QDate(2024, 2, 28) << true;
    // 30 Apr to 2 May: (5·31 + 2) − (4·31 + 30) = 3 by the day number.
    QTest::newRow("month end, 3") << QDate(2024, 5, 2) << QDate(2024, 4, 30) << false;
    // One calendar day apart, though month and day alone fall from 12·31 + 31 = 403 to 1·31 + 1 =
    // 32. The file has to stay across the turn of the year.
    QTest::newRow("year end") << QDate(2025, 1, 1) << QDate(2024, 12, 31) << false;
    // Month and day are equal, so without the year the difference would be 0 and the file would
    // stay for ever.
    QTest::newRow("a year ago") << QDate(2025, 5, 20) << QDate(2024, 5, 20) << true;
}

void TestStartup::pruneBackups() {
    QFETCH(QDate, today);
    QFETCH(QDate, written);
    QFETCH(bool, deleted);
    QTemporaryDir dir;
    // The name holds the same date in every row while the outcome changes: age comes from the
    // modification time, not from the name.
    const QString file = dir.path() + QStringLiteral("/up_20240101000000.upd");
    writeBytes(file, "x");
    setModified(file, QDateTime(written, QTime(12, 0)));
    // The return value is the number of files deleted, checked together with the file itself.
    QCOMPARE(startup::pruneBackups(dir.path() + QLatin1Char('/'), today), deleted ? 1 : 0);
    QCOMPARE(QFile::exists(file), !deleted);
}

void TestStartup::pruneLeavesFoldersAlone() {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QVERIFY(QDir(folder).mkdir(QStringLiteral("old")));
    writeBytes(folder + QStringLiteral("old/inner.bf"), "x");
    // Both files get the same old date, so only their place differs: the one in the subfolder
    // stays, the one directly in the folder goes.
    setModified(folder + QStringLiteral("old/inner.bf"), QDateTime(QDate(2020, 1, 1), QTime(12, 0)));
    writeBytes(folder + QStringLiteral("p1.bf"), "x");
    setModified(folder + QStringLiteral("p1.bf"), QDateTime(QDate(2020, 1, 1), QTime(12, 0)));
    QCOMPARE(startup::pruneBackups(folder, QDate(2024, 1, 1)), 1);
    QVERIFY(QFile::exists(folder + QStringLiteral("old/inner.bf")));
    QVERIFY(!QFile::exists(folder + QStringLiteral("p1.bf")));
    // A folder that does not exist counts as nothing to delete.
    QCOMPARE(startup::pruneBackups(folder + QStringLiteral("missing/"), QDate(2024, 1, 1)), 0);
}

// The text is cut only if it holds "-#", but then at its first hyphen and not at the "-#" itself:
// "红-大-#1" gives "红", while "A-B" stays whole.
void TestStartup::remarkChoices_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("choice");
    QTest::newRow("colour") << QStringLiteral("包邮-#3") << QStringLiteral("包邮");
    QTest::newRow("first hyphen") << QStringLiteral("红-大-#1") << QStringLiteral("红");
    QTest::newRow("no colour") << QStringLiteral("普通") << QStringLiteral("普通");
    QTest::newRow("hyphen without #") << QStringLiteral("A-B") << QStringLiteral("A-B");
    QTest::newRow("only colour") << QStringLiteral("-#FF0000") << QString();
}

void TestStartup::remarkChoices() {
    QFETCH(QString, line);
    QFETCH(QString, choice);
    // A line that is only a colour still gives an entry, an empty one, and is not dropped from the
    // list.
    QCOMPARE(startup::remarkChoices({line}), QStringList{choice});
}

// The first line is the version number. The second is taken as the update stamp only when the file
// has exactly two lines; with three the number still counts and the stamp stays empty.
void TestStartup::version_data() {
    QTest::addColumn<QByteArray>("file"); // "<none>" for a missing file
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("stamp");
    QTest::newRow("one line") << QByteArray("105\r\n") << 105 << true << QString();
    QTest::newRow("two lines") << QByteArray("105\r\n2405011200\r\n") << 105 << true
                               << QStringLiteral("2405011200");
    QTest::newRow("three lines") << QByteArray("105\r\n2405011200\r\nx\r\n") << 105 << true << QString();
    QTest::newRow("not a number") << QByteArray("v1\r\n") << 0 << false << QString();
    QTest::newRow("missing") << QByteArray("<none>") << 0 << false << QString();
}

void TestStartup::version() {
    QFETCH(QByteArray, file);
    QFETCH(int, number);
    QFETCH(bool, valid);
    QFETCH(QString, stamp);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/vs.ini");
    if (file != "<none>")
        writeBytes(path, file);
    const startup::VersionInfo info = startup::readVersion(path);
    QCOMPARE(info.number, number);
    // A missing or unreadable version also gives the number 0, so callers have to look at valid to
    // tell it from a real one.
    QCOMPARE(info.valid, valid);
    QCOMPARE(info.updateStamp, stamp);
}

// The category is the first line of ads.txt, from 0 to 15. A value above that, text that is no
// number and an empty list all give 0.
void TestStartup::followedCategory_data() {
    QTest::addColumn<QStringList>("ads");
    QTest::addColumn<int>("category");
    QTest::newRow("seed") << QStringList{QStringLiteral("0")} << 0;
    QTest::newRow("chosen") << QStringList{QStringLiteral("15"), QStringLiteral("1")} << 15;
    QTest::newRow("out of range") << QStringList{QStringLiteral("16")} << 0;
    QTest::newRow("damaged") << QStringList{QStringLiteral("x")} << 0;
    QTest::newRow("empty") << QStringList{} << 0;
}

void TestStartup::followedCategory() {
    QFETCH(QStringList, ads);
    QFETCH(int, category);
    QCOMPARE(startup::followedCategory(ads), category);
}

// An index line holds a live flag, a second number, the time key, total/name, the kind, the remark
// and a last number. Among the kinds, 1 is a purchase, 2 a sale and 4 a reversed sale.
// "240115103005" is shown as 24/01/15 10:30:05.
void TestStartup::historyItem_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("item");
    QTest::newRow("purchase") << QStringLiteral("1|1|240115103005|123.5/guest|1|月初进货|56")
                              << QStringLiteral("24/01/15 10:30:05 guest 进货单 总价：123.5 月初进货...");
    QTest::newRow("reversed sale, own index line")
        << QStringLiteral("1|2|241231235959|80/张三|4||0")
        << QStringLiteral("24/12/31 23:59:59 张三 销售单[红字反冲] 总价：80 ...");
    // The remark has 22 characters; the last two are cut and "..." follows. The dots are added to
    // short and empty remarks too.
    QTest::newRow("long remark cut at 20")
        << QStringLiteral("1|1|240115103005|1/a|2|一二三四五六七八九十一二三四五六七八九十多余|9")
        << QStringLiteral("24/01/15 10:30:05 a 销售单 总价：1 一二三四五六七八九十一二三四五六七八九十...");
    // The remark runs from the fifth bar to the last one, so a bar inside it is kept and the line
    // may split into more than seven parts.
    QTest::newRow("remark holding a bar") << QStringLiteral("1|1|240115103005|1/a|1|a|b|9")
                                          << QStringLiteral("24/01/15 10:30:05 a 进货单 总价：1 a|b...");
    // The key has lost its leading zero and has 11 digits; it is filled up to 12 before it is
    // split, giving 09/12/31.
    QTest::newRow("key of 2009") << QStringLiteral("1|1|91231120000|1/a|1|r|9")
                                 << QStringLiteral("09/12/31 12:00:00 a 进货单 总价：1 r...");
    // A flag of 0 gives an empty text, as does a line with too few fields.
    QTest::newRow("expired") << QStringLiteral("0|1|240115103005|1/a|1|r|9") << QString();
    QTest::newRow("not an index line") << QStringLiteral("1|1|240115") << QString();
}

void TestStartup::historyItem() {
    QFETCH(QString, line);
    QFETCH(QString, item);
    QCOMPARE(history::item(line), item);
}

void TestStartup::historyItemsNewestFirst() {
    // The index runs from oldest to newest and its middle line has the flag 0, so two items are
    // left and their order is turned round.
    const QStringList index{QStringLiteral("1|1|240101090000|1/a|1|first|9"),
                            QStringLiteral("0|1|240102090000|2/a|1|dead|9"),
                            QStringLiteral("1|1|240103090000|3/a|2|third|9")};
    const QStringList items = history::items(index);
    // Checked first, because a wrong size ends the test here before items[1] is reached.
    QCOMPARE(items.size(), 2);
    QVERIFY(items[0].contains(QStringLiteral("third")));
    QVERIFY(items[1].contains(QStringLiteral("first")));
    // The key is rebuilt from the shown text, "24/01/03 09:00:00" giving 240103090000, so the date
    // format of item() and keyOf() must change together.
    QCOMPARE(history::keyOf(items[0]), QStringLiteral("240103090000"));
}

void TestStartup::imageSettingsThatCannotBeWritten() {
    // default/ is a file here, so default/img.txt can never be made: that is said, not passed over.
    QTemporaryDir dir;
    writeBytes(dir.filePath("default"), "x");
    QString error;
    // The defaults are returned even though they could not be saved, so the caller can go on and
    // learns of the failure only through error.
    QCOMPARE(startup::loadImageSettings(dir.path() + u'/', &error), QStringList({"0", "0", "0"}));
    QVERIFY(error.contains("img.txt"));
}

// Files and strings are all that is tested, so no GUI application is started.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
