// The installed copy's layout: where its workspace is, how it is seeded, where its programs are found.

#include "platform/programs.h"
#include "platform/workspace.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestWorkspace : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void userWorkspace_data();
    void userWorkspace();
    void seedingKeepsTheUsersFiles();
    void seedingFailureIsReported();
    void versionFollowsThePackage_data();
    void versionFollowsThePackage();
    void ownProgramsComeFromTheProgramFiles();
};

void TestWorkspace::layout_data() {
    QTest::addColumn<QByteArray>("ini"); // "" for no file
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("seeds");
    QTest::newRow("no file: the source tree's program folder") << QByteArray() << false << "";
    QTest::newRow("per-user with absolute seeds")
        << QByteArray("[layout]\nworkspace=per-user\nseeds=/usr/share/qm/ws\n") << true
        << "/usr/share/qm/ws/";
    QTest::newRow("relative seeds are beside the programs")
        << QByteArray("[layout]\nworkspace=per-user\nseeds=../share\n") << true << "<parent>/share/";
    QTest::newRow("another value is not an installed copy")
        << QByteArray("[layout]\nworkspace=program-folder\nseeds=/x\n") << false << "";
}

void TestWorkspace::layout() {
    QFETCH(QByteArray, ini);
    QFETCH(bool, installed);
    QFETCH(QString, seeds);
    QTemporaryDir dir;
    const QString programs = dir.filePath("lib/qm");
    QVERIFY(QDir().mkpath(programs));
    if (!ini.isEmpty())
        writeFile(programs + "/layout.ini", ini);
    const auto l = platform::InstalledLayout::load(programs);
    QCOMPARE(l.installed, installed);
    QCOMPARE(l.seeds, QString(seeds).replace("<parent>", dir.filePath("lib")));
}

void TestWorkspace::userWorkspace_data() {
    QTest::addColumn<QString>("xdg");
    QTest::addColumn<QString>("expected");
    QTest::newRow("XDG_DATA_HOME") << "/data/u"
                                   << "/data/u/Quillmart/";
    QTest::newRow("unset: ~/.local/share") << ""
                                           << "/home/u/.local/share/Quillmart/";
    QTest::newRow("relative is ignored") << "rel/data"
                                         << "/home/u/.local/share/Quillmart/";
}

void TestWorkspace::userWorkspace() {
    QFETCH(QString, xdg);
    QFETCH(QString, expected);
    QCOMPARE(platform::userWorkspace(xdg, "/home/u"), expected);
}

void TestWorkspace::seedingKeepsTheUsersFiles() {
    QTemporaryDir dir;
    const QString seeds = dir.filePath("seeds");
    QVERIFY(QDir().mkpath(seeds + "/update"));
    writeFile(seeds + "/hosts.ini", "seeded hosts");
    writeFile(seeds + "/update/vs.ini", "1");
    const QString ws = dir.filePath("home/.local/share/Quillmart/");
    QVERIFY(platform::seedWorkspace(ws, seeds).isEmpty());
    QCOMPARE(readFile(ws + "hosts.ini"), QByteArray("seeded hosts"));
    QCOMPARE(readFile(ws + "update/vs.ini"), QByteArray("1"));
    QVERIFY(QFile::permissions(ws + "hosts.ini") & QFile::WriteOwner);

    // A later start (a newer package's seeds) adds what is missing and changes nothing the user has.
    writeFile(ws + "hosts.ini", "the user's hosts");
    QVERIFY(QFile::remove(ws + "update/vs.ini"));
    writeFile(seeds + "/hotkeys.ini", "new seed");
    QVERIFY(platform::seedWorkspace(ws, seeds).isEmpty());
    QCOMPARE(readFile(ws + "hosts.ini"), QByteArray("the user's hosts"));
    QCOMPARE(readFile(ws + "update/vs.ini"), QByteArray("1"));
    QCOMPARE(readFile(ws + "hotkeys.ini"), QByteArray("new seed"));
    QVERIFY(!QFile::exists(ws + "hosts.ini.qmseed"));

    // An empty page head or foot is what start-up writes when there is none: the seed's replaces it, while
    // a page head the seller wrote, or another empty file, stays.
    QVERIFY(QDir().mkpath(seeds + "/mb"));
    writeFile(seeds + "/mb/head.txt", "<div>");
    writeFile(seeds + "/mb/bot.txt", "</div>");
    writeFile(seeds + "/mb/list.txt", "a");
    QVERIFY(QDir().mkpath(ws + "mb"));
    writeFile(ws + "mb/head.txt", "");
    writeFile(ws + "mb/bot.txt", "mine");
    writeFile(ws + "mb/list.txt", "");
    QVERIFY(platform::seedWorkspace(ws, seeds).isEmpty());
    QCOMPARE(readFile(ws + "mb/head.txt"), QByteArray("<div>"));
    QCOMPARE(readFile(ws + "mb/bot.txt"), QByteArray("mine"));
    QCOMPARE(readFile(ws + "mb/list.txt"), QByteArray());
}

void TestWorkspace::seedingFailureIsReported() {
    QTemporaryDir dir;
    writeFile(dir.filePath("file"), "x");
    // The workspace's place is taken by a file: no folder can be made there.
    const QString message = platform::seedWorkspace(dir.filePath("file/Quillmart/"), dir.filePath("none"));
    QVERIFY(message.contains("无法创建工作目录"));
}

void TestWorkspace::versionFollowsThePackage_data() {
    QTest::addColumn<QByteArray>("workspace"); // the workspace's update/vs.ini
    QTest::addColumn<QByteArray>("expected");
    // The second line (the last list that left nothing to install) is the user's and stays.
    QTest::newRow("older: raised") << QByteArray("3\r\nA1B2C3D4\r\n") << QByteArray("5\r\nA1B2C3D4\r\n");
    QTest::newRow("same: untouched") << QByteArray("5\r\nA1B2C3D4\r\n") << QByteArray("5\r\nA1B2C3D4\r\n");
    // An update list installed a newer number inside the workspace: a package never lowers it.
    QTest::newRow("newer: kept") << QByteArray("7\r\n") << QByteArray("7\r\n");
    QTest::newRow("damaged: the package's") << QByteArray("x\r\n") << QByteArray("5\r\n");
}

void TestWorkspace::versionFollowsThePackage() {
    QFETCH(QByteArray, workspace);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("seeds/update")));
    QVERIFY(QDir().mkpath(dir.filePath("ws/update")));
    writeFile(dir.filePath("seeds/update/vs.ini"), "5\r\n");
    writeFile(dir.filePath("ws/update/vs.ini"), workspace);
    QVERIFY(platform::seedWorkspace(dir.filePath("ws"), dir.filePath("seeds")).isEmpty());
    QCOMPARE(readFile(dir.filePath("ws/update/vs.ini")), expected);
}

void TestWorkspace::ownProgramsComeFromTheProgramFiles() {
    const QString ws = "/home/u/.local/share/Quillmart/";
    QCOMPARE(platform::programFilePath(ws, "update.exe", "/usr/lib/qm/"), QString("/usr/lib/qm/updater"));
    QCOMPARE(platform::programFilePath(ws, "PRT.EXE", "/usr/lib/qm/"), QString("/usr/lib/qm/prt"));
    // Programs an update script brought stay in the workspace.
    QCOMPARE(platform::programFilePath(ws, "tools/helper.exe", "/usr/lib/qm/"), ws + "tools/helper");
    QCOMPARE(platform::programFilePath(ws, "update.exe"), ws + "updater");
    // The build's programs have no layout file: they run from their own folder.
    QVERIFY(!platform::installedLayout().installed);
    QCOMPARE(platform::ownProgramsFolder(), QString());
}

QTEST_GUILESS_MAIN(TestWorkspace)
#include "tst_workspace.moc"
