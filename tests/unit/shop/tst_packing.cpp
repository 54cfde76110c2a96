/*
 * Packs parts of a workspace into 7z archives and unpacks them into others, using the external
 * program 7zz. Successful unpacking is judged by reading whole folders back as a map from path to
 * bytes; for most refusals such a map is taken beforehand and must be unchanged afterwards, so
 * that even one file written from a refused archive is noticed. Archives that must be refused are
 * put together by calling 7zz directly. The file name matters: a .tqd archive is unpacked relative
 * to the workspace itself, a .tqz archive relative to its data/ folder. PackTask runs the packing
 * in the background and reports through signals.
 */
#include "shop/packing.h"
#include "shop/packtask.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace packing;

namespace {

// The two products that roundTrip packs. makeWorkspace creates a third, CCCCCCCC, which must not
// turn up in the archive.
const QString kA = "AAAAAAAA", kB = "BBBBBBBB";

// Makes the parent folder first, because QFile::open does not create it.
bool put(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every file under folder (relative path -> bytes), folders left out.
QMap<QString, QByteArray> tree(const QString &folder) {
    // The map is ordered by path, so two trees compare equal whatever order the file system lists
    // them in.
    QMap<QString, QByteArray> out;
    // Hidden and system entries are included so that leftovers such as a staging folder under
    // temp/ show up. Folders that are links are not entered, because FollowSymlinks is not set.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        out.insert(QDir(folder).relativeFilePath(path), f.readAll());
    }
    return out;
}

// Holds something for the choices that are packed here, plus files that must stay out of them,
// such as html/p.htm and images/a.jpg.
void makeWorkspace(const QString &ws) {
    for (const QString &item : {kA, kB, QString("CCCCCCCC")}) {
        put(ws + "data/" + item + "/0.txt", "page " + item.toLatin1());
        put(ws + "data/" + item + "/flag.txt", "flag");
        put(ws + "data/" + item + "/img.txt", "img");
        put(ws + "data/" + item + "/" + item + ".csv", "csv");
        // The ending is in upper case, so choosing images by a case-sensitive ".jpg" would miss
        // this file.
        put(ws + "data/" + item + "/" + item + "_1.JPG", "jpeg bytes");
        put(ws + "data/" + item + "/sub/deep.txt", "deep");
        put(ws + "data/" + item + "/sub/x.png", "png");
    }
    put(ws + "data/list.txt", "AAAAAAAA}a\r\nBBBBBBBB}b\r\n");
    put(ws + "mb/t.ini", "template");
    put(ws + "mb/sub/m.txt", "module");
    put(ws + "img/common.gif", "gif");
    put(ws + "image/i.bmp", "bmp");
    put(ws + "html/p.txt", "page");
    put(ws + "html/p.ini", "ini");
    put(ws + "html/p.htm", "not packed");
    put(ws + "images/a.jpg", "a");
}

// The working folder matters: 7zz stores relative arguments as entry names, so "mb" given in src
// becomes "mb/..." in the archive. A program that cannot start, runs past 30 seconds or exits with
// an error gives false.
bool run7zz(const QStringList &args, const QString &folder) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start("7zz", args);
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

} // namespace

class TestPacking : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void names();
    void roundTrip_data();
    void roundTrip();
    void refusedArchives_data();
    void refusedArchives();
    void workerProgressAndCancel();
    void missingProgram();
    void unpackOverExisting();
    void foreignEntries_data();
    void foreignEntries();
    void plantedFilesAreRefused_data();
    void plantedFilesAreRefused();
    void existingLinkIsNotFollowed();
    void staleStagingIsRemoved();
};

// Qt Test runs this first, and a failure here skips the tests that would otherwise each fail for
// want of the program.
void TestPacking::initTestCase() {
    QVERIFY2(!QStandardPaths::findExecutable("7zz").isEmpty(), "7zz is missing (Debian package 7zip)");
}

void TestPacking::names() {
    const QDateTime feb(QDate(2026, 2, 3), QTime(4, 5, 6));
    // The choice number is followed by month, day, hour, minute and second without the year: 3
    // February 04:05:06 becomes 0203040506.
    QCOMPARE(archiveName(4, feb), QString("temp/4_0203040506.tqz"));
    QCOMPARE(archiveName(10, feb), QString("temp/10_0203040506.tqd"));
    QCOMPARE(archiveName(8, feb).right(4), QString(".tqz"));
    QCOMPARE(choiceTexts().size(), kChoices);
    QCOMPARE(choiceTexts().first(), QString("01 - 模板及公共图"));
    // The text up to and including the first '|' is dropped; the rest of the line stays as it was.
    QCOMPARE(packedLine("3|AAAAAAAA}钢笔}1/2"), QString("AAAAAAAA}钢笔}1/2"));
    // Choices 1 and 9 pack shared folders of the workspace, so they work without any product
    // selected.
    QVERIFY(!needsProducts(1) && needsProducts(2) && !needsProducts(9));
}

void TestPacking::roundTrip_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<QStringList>("expected"); // what unpacking creates, relative to the new workspace
    QStringList c1{"mb/t.ini", "mb/sub/m.txt", "img/common.gif", "image/i.bmp"};
    // The product choices all carry the product list besides the files of the selected products.
    QStringList c2{"data/list.txt"}, c3{"data/list.txt"}, c4{"data/list.txt"}, c8{"data/list.txt"};
    for (const QString &item : {kA, kB}) {
        const QString d = "data/" + item + "/";
        // Choice 2 takes whatever is not an image, sub-folders included. Choice 3 takes the images
        // alone, and choice 4 is the two together.
        c2 << d + "0.txt" << d + "flag.txt" << d + "img.txt" << d + item + ".csv" << d + "sub/deep.txt";
        c3 << d + item + "_1.JPG" << d + "sub/x.png";
        c4 << d + "0.txt" << d + "flag.txt" << d + "img.txt" << d + item + ".csv" << d + "sub/deep.txt"
           << d + item + "_1.JPG" << d + "sub/x.png";
        c8 << d + item + ".csv";
    }
    QTest::newRow("1 templates and common images") << 1 << c1;
    QTest::newRow("2 texts") << 2 << c2;
    QTest::newRow("3 images, any case") << 3 << c3;
    QTest::newRow("4 everything") << 4 << c4;
    QTest::newRow("8 csv") << 8 << c8;
    // Just the .txt and .ini pages are expected; p.htm stays behind.
    QTest::newRow("9 page texts") << 9 << QStringList{"html/p.txt", "html/p.ini"};
}

void TestPacking::roundTrip() {
    QFETCH(int, choice);
    QFETCH(QStringList, expected);
    QTemporaryDir a, b;
    const QString wsA = a.path() + "/", wsB = b.path() + "/";
    makeWorkspace(wsA);
    const std::atomic<bool> noCancel{false};
    const Outcome packed =
        pack(wsA, choice, {kA, kB}, QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6)), {}, noCancel);
    QVERIFY2(packed.ok, qPrintable(packed.text));
    QCOMPARE(packed.text, wsA + archiveName(choice, QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6))));
    // Unpacking in another workspace recreates exactly the chosen files, byte for byte.
    const QString copy = wsB + "temp/" + QFileInfo(packed.text).fileName();
    QDir().mkpath(wsB + "temp");
    QVERIFY(QFile::copy(packed.text, copy));
    const Outcome unpacked = unpack(wsB, copy, {}, noCancel);
    QVERIFY2(unpacked.ok, qPrintable(unpacked.text));
    QMap<QString, QByteArray> got = tree(wsB);
    // The archive lies inside the workspace being compared, so it has to be taken out of the
    // result first.
    got.remove("temp/" + QFileInfo(copy).fileName());
    // Both lists are sorted because the expected names are written down by product, not by path.
    QStringList gotNames = got.keys(), want = expected;
    gotNames.sort();
    want.sort();
    QCOMPARE(gotNames, want);
    const QMap<QString, QByteArray> original = tree(wsA);
    for (const QString &name : want)
        QCOMPARE(got.value(name), original.value(name));
}

void TestPacking::refusedArchives_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // The expected text includes the entry name, so the test also shows that the user is told
    // which entry caused the refusal.
    QTest::newRow("path leading up and out") << "dotdot"
                                             << "已拒绝解包：../../evil.txt";
    // The row expects the temporary folders to lie under /tmp/, as the entry is renamed to a path
    // inside one of them.
    QTest::newRow("absolute path") << "absolute"
                                   << "已拒绝解包：/tmp/";
    QTest::newRow("link leading out") << "link"
                                      << "压缩包中含有链接，已拒绝解包：AAAAAAAA";
    QTest::newRow("damaged") << "damaged"
                             << "无法打开压缩包";
    QTest::newRow("foreign (zip)") << "zip"
                                   << "无法打开压缩包";
}

void TestPacking::refusedArchives() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir ws, work, outside;
    const QString w = ws.path() + "/";
    makeWorkspace(w);
    const QString src = work.path() + "/";
    put(src + "good.txt", "good");
    put(src + "evil.txt", "evil");
    const QString archive = w + "temp/1_0101010101.tqz";
    QDir().mkpath(w + "temp");
    if (kind == "dotdot") {
        QVERIFY(run7zz({"a", "-t7z", archive, "good.txt", "evil.txt"}, src));
        // Adding files from disk would not give such a name, so the entry is renamed inside the
        // finished archive.
        QVERIFY(run7zz({"rn", archive, "evil.txt", "../../evil.txt"}, src));
    } else if (kind == "absolute") {
        QVERIFY(run7zz({"a", "-t7z", archive, "good.txt", "evil.txt"}, src));
        QVERIFY(run7zz({"rn", archive, "evil.txt", outside.path() + "/evil.txt"}, src));
    } else if (kind == "link") {
        QVERIFY(QFile::link(outside.path(), src + "AAAAAAAA"));
        // -snl stores the link itself; without it 7zz would pack what the link points to.
        QVERIFY(run7zz({"a", "-t7z", "-snl", archive, "good.txt", "AAAAAAAA"}, src));
    } else if (kind == "damaged") {
        QVERIFY(run7zz({"a", "-t7z", archive, "good.txt"}, src));
        QFile f(archive);
        // ReadWrite keeps the existing content, where WriteOnly would empty the file.
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(0);
        // A 7z file starts with a 32-byte header holding its signature, and all of it is
        // overwritten while the packed data stays.
        f.write(QByteArray(32, '\xAB'));
    } else {
        // A valid zip under a .tqz name: the content has to be checked, as the ending alone would
        // let it through.
        QVERIFY(run7zz({"a", "-tzip", archive, "good.txt"}, src));
    }
    // Taken after the archive was made, because the archive itself lies in temp/ and is part of
    // the tree.
    const QMap<QString, QByteArray> before = tree(w);
    const std::atomic<bool> noCancel{false};
    const Outcome out = unpack(w, archive, {}, noCancel);
    QVERIFY(!out.ok);
    QVERIFY2(out.text.contains(message), qPrintable(out.text));
    // Also covers good.txt: one bad entry stops the whole archive, not just that entry.
    QCOMPARE(tree(w), before);
    QVERIFY(tree(outside.path()).isEmpty());
    // Counted from data/, "../../evil.txt" ends one folder above the workspace; counted from the
    // workspace itself, two above.
    QVERIFY(!QFileInfo::exists(w + "../evil.txt") && !QFileInfo::exists(w + "../../evil.txt"));
}

void TestPacking::workerProgressAndCancel() {
    QTemporaryDir dir;
    const QString ws = dir.path() + "/";
    // Incompressible bytes, so that packing takes long enough to report progress and be stopped.
    QByteArray noise(12 << 20, Qt::Uninitialized);
    QRandomGenerator gen(7);
    // 12 << 20 bytes are filled as 3145728 numbers of four bytes. The fixed seed gives the same
    // bytes on each run.
    gen.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    put(ws + "mb/big.bin", noise);

    PackTask task;
    // The spies are connected before the start, so that no early signal is missed.
    QSignalSpy progress(&task, &PackTask::progress);
    QSignalSpy packed(&task, &PackTask::packed);
    const QDateTime when(QDate(2026, 3, 1), QTime(1, 2, 3));
    QVERIFY(task.startPack(ws, 1, {}, when));
    QVERIFY(!task.startPack(ws, 1, {}, when)); // one at a time
    // Waiting this way keeps the event loop running, which signals from a background thread need
    // in order to arrive.
    QTRY_VERIFY_WITH_TIMEOUT(packed.count() == 1, 60000);
    Outcome done = packed.first().first().value<Outcome>();
    QVERIFY2(done.ok, qPrintable(done.text));
    QVERIFY(!progress.isEmpty());
    for (const QList<QVariant> &p : progress)
        QVERIFY(p.first().toInt() >= 0 && p.first().toInt() <= 100);
    // By the time the result arrives the task already counts as finished, so another start is
    // possible from there.
    QVERIFY(!task.running());

    // Cancelled: the task still ends, and no archive is left behind.
    const QDateTime later = when.addSecs(60);
    QVERIFY(task.startPack(ws, 1, {}, later));
    task.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(packed.count() == 2, 60000);
    done = packed.last().first().value<Outcome>();
    // A cancelled run is not ok either; the separate flag tells it apart from a failure.
    QVERIFY(!done.ok && done.cancelled);
    // The second run is dated 60 seconds later and so has another file name, 0301010303 instead of
    // 0301010203. The archive of the first run cannot be mistaken for a leftover.
    QVERIFY(!QFileInfo::exists(ws + archiveName(1, later)));
}

void TestPacking::missingProgram() {
    QTemporaryDir dir;
    const QString ws = dir.path() + "/";
    makeWorkspace(ws);
    const QByteArray path = qgetenv("PATH");
    // The folder contains no 7zz, so looking the program up through PATH fails.
    qputenv("PATH", dir.path().toLocal8Bit());
    const std::atomic<bool> noCancel{false};
    const Outcome packed = pack(ws, 1, {}, QDateTime(QDate(2026, 1, 1), QTime()), {}, noCancel);
    // The archive named here does not exist either, yet the missing program is what must be
    // reported.
    const Outcome unpacked = unpack(ws, ws + "temp/1_0101000000.tqd", {}, noCancel);
    // Restored before the first check: a failing QVERIFY leaves the function at once, and the
    // tests after it would then run without 7zz.
    qputenv("PATH", path);
    QVERIFY(!packed.ok && packed.text.contains("缺少压缩程序 7zz"));
    QVERIFY(!unpacked.ok && unpacked.text.contains("缺少压缩程序 7zz"));
    QVERIFY(!QFileInfo::exists(ws + archiveName(1, QDateTime(QDate(2026, 1, 1), QTime()))));
}

void TestPacking::unpackOverExisting() {
    QTemporaryDir a, b;
    const QString wsA = a.path() + "/", wsB = b.path() + "/";
    makeWorkspace(wsA);
    put(wsB + "data/AAAAAAAA/0.txt", "old page");
    // Not in the archive, so unpacking must leave it alone: existing folders are merged, not
    // replaced.
    put(wsB + "data/AAAAAAAA/keep.txt", "kept");
    put(wsB + "data/list.txt", "old list");
    const std::atomic<bool> noCancel{false};
    const Outcome packed = pack(wsA, 2, {kA}, QDateTime(QDate(2026, 1, 1), QTime()), {}, noCancel);
    QVERIFY2(packed.ok, qPrintable(packed.text));
    // The archive is read from the first workspace, so temp/ in the second holds nothing but what
    // unpack itself puts there.
    const Outcome unpacked = unpack(wsB, packed.text, {}, noCancel);
    QVERIFY2(unpacked.ok, qPrintable(unpacked.text));
    const QMap<QString, QByteArray> got = tree(wsB);
    QCOMPARE(got.value("data/AAAAAAAA/0.txt"), QByteArray("page AAAAAAAA"));
    QCOMPARE(got.value("data/AAAAAAAA/keep.txt"), QByteArray("kept"));
    QCOMPARE(got.value("data/AAAAAAAA/sub/deep.txt"), QByteArray("deep"));
    QCOMPARE(got.value("data/list.txt"), tree(wsA).value("data/list.txt"));
    // The staging folder is gone.
    QCOMPARE(QDir(wsB + "temp").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

// The tests defined below still run, because the runner goes by the slots declared in the class
// above.
QTEST_GUILESS_MAIN(TestPacking)
#include "tst_packing.moc"

void TestPacking::foreignEntries_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("folder");
    // Whether the entry comes from an archive for the workspace itself or from one for data/; the
    // two allow different names.
    QTest::addColumn<bool>("workspaceArchive");
    QTest::addColumn<bool>("refused");
    QTest::newRow("template file") << "mb/t.ini" << false << true << false;
    QTest::newRow("pages folder") << "images" << true << true << false;
    // Just the first part of the path has to be one of the known folders; what lies below it may
    // be nested.
    QTest::newRow("deep html") << "html/a/b.txt" << false << true << false;
    QTest::newRow("program") << "updater" << false << true << true;
    QTest::newRow("hosts.ini") << "hosts.ini" << false << true << true;
    QTest::newRow("stock in workspace") << "stock.db" << false << true << true;
    // Product data has archives of its own, so a workspace archive may not reach into data/.
    QTest::newRow("data folder in workspace") << "data/list.txt" << false << true << true;
    // The known names stand for folders. A plain file of that name would take the folder's place.
    QTest::newRow("file named like a folder") << "mb" << false << true << true;
    // Names are compared with their case, so "MB" is not "mb".
    QTest::newRow("other case") << "MB/t.ini" << false << true << true;
    QTest::newRow("product list") << "list.txt" << false << false << false;
    QTest::newRow("product file") << "AAAAAAAA/0.txt" << false << false << false;
    QTest::newRow("product folder") << "AAAAAAAA" << true << false << false;
    QTest::newRow("stock in data") << "stock.data" << false << false << true;
    // An item number is eight hexadecimal digits, and G is not one.
    QTest::newRow("not an item number") << "AAAAAAAG/0.txt" << false << false << true;
    // In a data archive list.txt must be a file and a product must be a folder; this row and
    // "product as file" swap the two.
    QTest::newRow("list.txt as folder") << "list.txt/x" << false << false << true;
    QTest::newRow("product as file") << "AAAAAAAA" << false << false << true;
}

void TestPacking::foreignEntries() {
    QFETCH(QString, entry);
    QFETCH(bool, folder);
    QFETCH(bool, workspaceArchive);
    QFETCH(bool, refused);
    // foreignEntry returns a text about the entry, and an empty one means the entry is accepted.
    QCOMPARE(!foreignEntry(entry, folder, workspaceArchive).isEmpty(), refused);
}

void TestPacking::plantedFilesAreRefused_data() {
    QTest::addColumn<QString>("planted");
    QTest::addColumn<QString>("archiveName");
    QTest::newRow("program") << "updater"
                             << "1_0101010101.tqd";
    QTest::newRow("print program") << "prt"
                                   << "1_0101010101.tqd";
    QTest::newRow("service hosts") << "hosts.ini"
                                   << "9_0101010101.tqd";
    QTest::newRow("stock") << "stock.db"
                           << "10_0101010101.tqd";
    QTest::newRow("stock lines") << "stock.data"
                                 << "1_0101010101.tqd";
    // The one row with a .tqz name, so the refusal is also checked for archives that go into
    // data/.
    QTest::newRow("stock lines in data") << "stock.data"
                                         << "4_0101010101.tqz";
}

// A workspace archive that also carries a program file: nothing at all is unpacked.
void TestPacking::plantedFilesAreRefused() {
    QFETCH(QString, planted);
    QFETCH(QString, archiveName);
    QTemporaryDir ws, work;
    const QString w = ws.path() + "/", src = work.path() + "/";
    makeWorkspace(w);
    // A file of the same name is already in the workspace, and the tree comparison at the end
    // shows whether it was overwritten.
    put(w + planted, "the real one");
    put(src + "mb/t.ini", "new template");
    put(src + "AAAAAAAA/0.txt", "new page");
    put(src + planted, "#!/bin/sh\necho planted\n");
    const QString archive = w + "temp/" + archiveName;
    QDir().mkpath(w + "temp");
    // An entry that this kind of archive may hold, so the refusal can come from the planted file
    // alone.
    const QString kept = archiveName.endsWith(".tqd") ? "mb" : "AAAAAAAA";
    // Just these two names are added; src holds the entry for the other kind of archive as well.
    QVERIFY(run7zz({"a", "-t7z", archive, kept, planted}, src));
    const QMap<QString, QByteArray> before = tree(w);
    const std::atomic<bool> noCancel{false};
    const Outcome out = unpack(w, archive, {}, noCancel);
    QVERIFY(!out.ok);
    QVERIFY2(out.text.contains("已拒绝解包：" + planted), qPrintable(out.text));
    QCOMPARE(tree(w), before);
}

// data/AAAAAAAA is the user's link to a folder elsewhere: an archive must not write through it.
void TestPacking::existingLinkIsNotFollowed() {
    QTemporaryDir ws, work, outside;
    const QString w = ws.path() + "/", src = work.path() + "/";
    QDir().mkpath(w + "data");
    // The link is in the target workspace, not in the archive, so checking the archive's entries
    // alone would not find it.
    QVERIFY(QFile::link(outside.path(), w + "data/AAAAAAAA"));
    put(src + "AAAAAAAA/0.txt", "page");
    put(src + "list.txt", "AAAAAAAA}a\r\n");
    const QString archive = w + "temp/4_0101010101.tqz";
    QDir().mkpath(w + "temp");
    QVERIFY(run7zz({"a", "-t7z", archive, "AAAAAAAA", "list.txt"}, src));
    const std::atomic<bool> noCancel{false};
    const Outcome out = unpack(w, archive, {}, noCancel);
    QVERIFY(!out.ok);
    QVERIFY2(out.text.contains("AAAAAAAA 是链接"), qPrintable(out.text));
    QVERIFY(tree(outside.path()).isEmpty());
    // list.txt on its own would be acceptable, but it must not be unpacked when another entry is
    // refused.
    QVERIFY(!QFileInfo::exists(w + "data/list.txt"));
}

void TestPacking::staleStagingIsRemoved() {
    QTemporaryDir ws;
    const QString w = ws.path() + "/";
    // Looks like what an interrupted unpack leaves behind: a hidden folder in temp/ whose name
    // starts with ".unpack-".
    put(w + "temp/.unpack-Ab12Cd/mb/t.ini", "half");
    put(w + "temp/4_0101010101.tqz", "an archive");
    removeStaleStaging(w);
    // The archive next to the staging folder has to stay, so temp/ may not simply be emptied.
    QCOMPARE(tree(w).keys(), QStringList{"temp/4_0101010101.tqz"});
}
