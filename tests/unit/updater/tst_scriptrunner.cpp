#include "storage/codecs.h"
#include "storage/textfile.h"
#include "support/fakeplatform.h"
#include "support/workspace.h"
#include "updater/extractor.h"
#include "updater/scriptrunner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace updater;

namespace {

// Records extractions; they end when the test says so.
class FakeExtractor : public Extractor {
public:
    // One request, with the callback that reports its end.
    struct Call {
        QString archive, folder;
        std::function<void(bool, const QString &)> done;
    };
    QList<Call> calls;
    void extract(const QString &archive, const QString &folder,
                 std::function<void(bool, const QString &)> done) override {
        // The callback is stored and not called, so the extraction stays open until the test calls
        // it.
        calls << Call{archive, folder, done};
    }
};

} // namespace

class TestScriptRunner : public QObject {
    Q_OBJECT
private slots:
    void init();
    void clockRunsEachLineThenAdvances();
    void commands_data();
    void commands();
    void lockedFileRepeatsTheLine();
    void waitCountsDown();
    void extractionHoldsTheClock();
    void damagedPackageIsNeverExtracted_data();
    void damagedPackageIsNeverExtracted();
    void pathOutsideStops();
    void failedLineStaysSaved();
    void resumeSkipsFinishedLines();
    void selfReplacement_data();
    void selfReplacement();
    void packagedProgramsAreNeverReplaced();
    void startsProgramsOfTheFolder();
    void realExtraction();

private:
    // Ends with a slash, so file names can be appended directly.
    QString folder() const { return m_ws->path(); }
    void write(const QString &name, const QByteArray &bytes) { QVERIFY(m_ws->write(name, bytes)); }
    // "-" stands for a file that cannot be opened, which keeps a missing file apart from an empty
    // one.
    QByteArray read(const QString &name) {
        QFile f(folder() + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("-");
    }
    // Ticks until the runner stops or the limit is reached; the number of ticks.
    int runOut(ScriptRunner &r, int limit = 100) {
        int n = 0;
        // Without the limit, a line that keeps repeating, such as one waiting for a lock, would
        // hang the test.
        while (r.running() && n < limit) {
            r.tick();
            ++n;
        }
        return n;
    }
    std::unique_ptr<TestWorkspace> m_ws;
    std::shared_ptr<FakeShell> m_shell;
    FakeExtractor m_extractor;
};

// Qt Test calls this before each test and each table row. The new workspace matters because a
// saved script left by one test would be seen by the next.
void TestScriptRunner::init() {
    m_ws = std::make_unique<TestWorkspace>();
    m_shell = std::make_shared<FakeShell>();
    // The extractor is a plain member that outlives a single test, so its record has to be
    // emptied.
    m_extractor.calls.clear();
}

// One tick runs line i, the next moves the bar and the index: two ticks a line, captions "s,i".
void TestScriptRunner::clockRunsEachLineThenAdvances() {
    write("a", "x");
    ScriptRunner r(folder(), m_shell.get(), &m_extractor);
    QSignalSpy captions(&r, &ScriptRunner::caption);
    QSignalSpy bars(&r, &ScriptRunner::barWidth);
    QSignalSpy finished(&r, &ScriptRunner::finished);
    r.start({"5|$d", "3|$a|$d\\b", "4|$a"});
    // The script is saved by start() itself, before any line has run.
    QVERIFY(QFile::exists(folder() + "update/up.txt"));
    r.tick();
    QVERIFY(QDir(folder() + "d").exists());
    QCOMPARE(read("d/b"), QByteArray("-"));
    // This tick only advances; the next one runs the copy.
    r.tick();
    r.tick();
    QCOMPARE(read("d/b"), QByteArray("x"));
    QCOMPARE(runOut(r), 3);
    QCOMPARE(finished.size(), 1);
    QStringList got;
    for (const auto &c : captions)
        got << c[0].toString();
    QCOMPARE(got, QStringList({"1,0", "2,1", "3,2"}));
    QList<int> widths;
    for (const auto &b : bars)
        widths << b[0].toInt();
    // The full width is 400, shared among three lines and rounded down: 133, 266, 400. The full
    // width is reported once more at the end.
    QCOMPARE(widths, QList<int>({133, 266, 400, 400}));
    QCOMPARE(read("a"), QByteArray("-"));
    // A finished script leaves neither file, so nothing is resumed later.
    QVERIFY(!QFile::exists(folder() + "update/up.txt"));
    QVERIFY(!QFile::exists(folder() + "update/up.pos"));
}

void TestScriptRunner::commands_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expect"); // name=content pairs after the line ran; "-" missing
    QTest::newRow("move") << "2|$a|$sub\\m"
                          << "a=-;sub/m=A";
    // A missing source with the target in place counts as a move already made, and the target
    // keeps its content.
    QTest::newRow("move done before") << "2|$gone|$b"
                                      << "b=B";
    QTest::newRow("copy replaces") << "3|$a|$b"
                                   << "a=A;b=A";
    // The name begins with two dots but is no step to the parent folder, so it must not be
    // refused.
    QTest::newRow("delete") << "4|$update\\..x"
                            << "update/..x=-;a=A";
    QTest::newRow("delete missing is fine") << "4|$nothing"
                                            << "a=A";
    QTest::newRow("make folder") << "5|$new\\deep"
                                 << "new/deep/=dir";
    // The folder goes with its contents. The trailing slash makes the check look for a folder
    // instead of a file.
    QTest::newRow("remove folder") << "6|$tree"
                                   << "tree/=-;tree/in=-;a=A";
    // Only the first line of the version file is replaced; the second survives.
    QTest::newRow("version keeps line 2") << "0|12"
                                          << "update/vs.ini=12\r\nCAFEBABE\r\n";
    // Unknown commands and lines without a command are passed over and do not count as failures.
    QTest::newRow("unknown command skipped") << "Q|$a"
                                             << "a=A";
    QTest::newRow("not a command") << "hello"
                                   << "a=A";
}

void TestScriptRunner::commands() {
    QFETCH(QString, line);
    QFETCH(QString, expect);
    write("a", "A");
    write("b", "B");
    write("update/..x", "X");
    write("tree/in", "I");
    write("update/vs.ini", "3\r\nCAFEBABE\r\n");
    ScriptRunner r(folder(), m_shell.get(), &m_extractor);
    QSignalSpy failed(&r, &ScriptRunner::failed);
    r.start({line});
    runOut(r);
    // The condition in the message keeps failed[0] from being read when the list is empty.
    QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed[0][0].toString()));
    for (const QString &pair : expect.split(u';')) {
        const QString name = pair.section(u'=', 0, 0);
        // Takes everything behind the first equals sign, line breaks included.
        const QString want = pair.section(u'=', 1);
        if (name.endsWith(u'/'))
            QCOMPARE(QFileInfo(folder() + name).isDir(), want == "dir");
        else
            QCOMPARE(QString::fromLatin1(read(name)), want);
    }
}

void TestScriptRunner::lockedFileRepeatsTheLine() {
    write("shopdesk", "bin");
    const int fd = ::open(QFile::encodeName(folder() + "shopdesk").constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    // flock binds the lock to this open descriptor, so a second open of the file conflicts with it
    // even within one process. Closing fd releases it.
    QVERIFY(::flock(fd, LOCK_EX) == 0);
    ScriptRunner r(folder(), m_shell.get(), &m_extractor);
    QSignalSpy status(&r, &ScriptRunner::status);
    r.start({"7|$shopdesk|请关闭主程序", "4|$shopdesk"});
    for (int i = 0; i < 5; ++i)
        r.tick();
    // Five ticks tried the same line five times and showed its text each time, without moving on
    // to the deletion.
    QCOMPARE(r.stepIndex(), 0);
    QCOMPARE(status.size(), 5);
    QCOMPARE(status.last()[0].toString(), QString("请关闭主程序"));
    ::close(fd);
    runOut(r);
    QVERIFY(!QFile::exists(folder() + "shopdesk"));
    // A file that does not exist counts as unlocked, so waiting for it would not block a script.
    QVERIFY(!isFileLocked(folder() + "missing"));
}

void TestScriptRunner::waitCountsDown() {
    ScriptRunner r(folder(), m_shell.get(), &m_extractor);
    QSignalSpy status(&r, &ScriptRunner::status);
    r.start({"8|2|请稍候", "5|$after"});
    // The wait is counted in seconds by secondTick(); any number of clock ticks alone leaves it
    // where it is.
    for (int i = 0; i < 6; ++i)
        r.tick();
    QCOMPARE(status.value(0).value(0).toString(), QString("请稍候"));
    QCOMPARE(r.stepIndex(), 0);
    // One of the two seconds has passed, so the line still holds.
    r.secondTick();
    r.tick();
    QCOMPARE(r.stepIndex(), 0);
    r.secondTick();
    QVERIFY(!r.waiting());
    runOut(r);
    QVERIFY(QDir(folder() + "after").exists());
}

void TestScriptRunner::extractionHoldsTheClock() {
    const QByteArray package("7z bytes");
    const QString crc = CrcText(package);
    // A package is named after the checksum of its bytes, and the runner compares the two before
    // extracting.
    write("update/" + crc + ".upd", package);
    ScriptRunner r(folder(), m_shell.get(), &m_extractor);
    QSignalSpy finished(&r, &ScriptRunner::finished);
    r.start({"1|$update\\" + crc + ".upd|$", "5|$after"});
    for (int i = 0; i < 5; ++i)
        r.tick();
    // Further ticks while the extraction runs must not request it again.
    QCOMPARE(m_extractor.calls.size(), 1);
    QCOMPARE(m_extractor.calls[0].archive, folder() + "update/" + crc + ".upd");
    // A target of $ alone is the folder itself, passed without the final slash.
    QCOMPARE(m_extractor.calls[0].folder, folder().chopped(1));
    QCOMPARE(r.stepIndex(), 0);
    // Reporting success frees the clock, and the next line can run.
    m_extractor.calls[0].done(true, {});
    runOut(r);
    QCOMPARE(finished.size(), 1);
    QVERIFY(QDir(folder() + "after").exists());
}

void TestScriptRunner::damagedPackageIsNeverExtracted_data() {
    QTest::addColumn<bool>("resumed");
    QTest::newRow("fresh") << false;
    QTest::newRow("resumed, whatever was checked before") << true;
}

void TestScriptRunner::damagedPackageIsNeverExtracted() {
    QFETCH(bool, resumed);
    // The name is not the checksum of this content, so the package must be rejected.
    write("update/AAAAAAAA.upd", "not what the name says");
    ScriptRunner r(folder(), m_shell.get(), &m_extractor);
    QSignalSpy failed(&r, &ScriptRunner::failed);
    if (resumed) {
        saveTextFile(folder() + "update/up.txt", {"1|$update\\AAAAAAAA.upd|$"});
        // The package is declared as verified, yet the runner has to check it again and find the
        // damage.
        r.setVerifiedPackages({folder() + "update/AAAAAAAA.upd"});
        QVERIFY(r.resume());
    } else {
        r.start({"1|$update\\AAAAAAAA.upd|$"});
    }
    runOut(r);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed[0][0].toString(), QString("校验文件出错，请稍后重试！"));
    QVERIFY(m_extractor.calls.isEmpty());
    // The damaged package is deleted as well, so it cannot be picked up again.
    QVERIFY(!QFile::exists(folder() + "update/AAAAAAAA.upd"));
}

void TestScriptRunner::pathOutsideStops() {
    QTemporaryDir outside;
    QFile victim(outside.path() + "/keep");
    QVERIFY(victim.open(QIODevice::WriteOnly));
    victim.close();
    // A link inside the folder that leads out of it, for the second line below.
    QVERIFY(QFile::link(outside.path(), folder() + "link"));
    // Three ways out of the folder: a parent step, the link, and an absolute path. Each has to
    // fail and leave the file standing.
    const QStringList lines = {"4|$..\\" + QDir(outside.path()).dirName() + "\\keep", "4|$link\\keep",
                               "4|" + outside.path() + "/keep"};
    for (const QString &line : lines) {
        ScriptRunner r(folder(), m_shell.get(), &m_extractor);
        QSignalSpy failed(&r, &ScriptRunner::failed);
        r.start({line});
        runOut(r);
        QCOMPARE(failed.size(), 1);
        QVERIFY(QFile::exists(outside.path() + "/keep"));
    }
}

// A line that cannot be carried out stops the script; the next start goes on from that line.
void TestScriptRunner::failedLineStaysSaved() {
    ScriptRunner r(folder(), m_shell.get(), &m_extractor);
    QSignalSpy failed(&r, &ScriptRunner::failed);
    r.start({"5|$x", "3|$missing|$b", "5|$y"});
    runOut(r);
    QCOMPARE(failed.size(), 1);
    QVERIFY(failed[0][0].toString().contains("b"));
    QVERIFY(!QDir(folder() + "y").exists());
    // The index counts from 0, so 1 is the failed copy itself and not the line after it.
    QCOMPARE(readTextLines(folder() + "update/up.pos"), QStringList({"1"}));
    QVERIFY(ScriptRunner::hasSavedScript(folder()));
}

void TestScriptRunner::resumeSkipsFinishedLines() {
    write("a", "A");
    {
        // The inner block destroys the first runner halfway; what the second one knows comes from
        // the saved files.
        ScriptRunner first(folder(), m_shell.get(), &m_extractor);
        first.start({"3|$a|$b", "4|$a", "0|9"});
        for (int i = 0; i < 4; ++i) // lines 0 and 1 run and finish, then the program is gone
            first.tick();
    }
    QCOMPARE(read("a"), QByteArray("-"));
    ScriptRunner again(folder(), m_shell.get(), &m_extractor);
    QSignalSpy failed(&again, &ScriptRunner::failed);
    QSignalSpy finished(&again, &ScriptRunner::finished);
    QVERIFY(again.resume());
    QCOMPARE(again.stepIndex(), 2);
    runOut(again);
    QVERIFY(failed.isEmpty()); // the copy of the deleted file did not run again
    QCOMPARE(finished.size(), 1);
    QCOMPARE(readTextLines(folder() + "update/vs.ini").value(0), QString("9"));
    QVERIFY(!ScriptRunner::hasSavedScript(folder()));
}

void TestScriptRunner::selfReplacement_data() {
    QTest::addColumn<QByteArray>("bf");
    QTest::addColumn<QByteArray>("self");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<bool>("handedOver");
    // The runner hands over when update.bf has the checksum named in the line and the updater does
    // not have it yet.
    QTest::newRow("new updater, resume") << QByteArray("new") << QByteArray("old") << "1" << true;
    QTest::newRow("new updater, no resume") << QByteArray("new") << QByteArray("old") << "0" << true;
    // In this row and the next the line is passed over and the script runs to its end.
    QTest::newRow("update.bf is not the one") << QByteArray("other") << QByteArray("old") << "1" << false;
    QTest::newRow("already replaced") << QByteArray("new") << QByteArray("new") << "1" << false;
}

void TestScriptRunner::selfReplacement() {
    QFETCH(QByteArray, bf);
    QFETCH(QByteArray, self);
    QFETCH(QString, parameter);
    QFETCH(bool, handedOver);
    write("update.bf", bf);
    write("updater", self);
    ScriptRunner r(folder(), m_shell.get(), &m_extractor);
    QSignalSpy over(&r, &ScriptRunner::handedOver);
    QSignalSpy finished(&r, &ScriptRunner::finished);
    r.start({"5|$a", "9|" + CrcText("new") + "|" + parameter, "5|$b"});
    runOut(r);
    QCOMPARE(over.size(), handedOver ? 1 : 0);
    // Handing over is an end of its own: finished is not emitted and the lines behind it do not
    // run here.
    QCOMPARE(finished.size(), handedOver ? 0 : 1);
    QCOMPARE(QDir(folder() + "b").exists(), !handedOver);
    if (!handedOver) {
        QVERIFY(m_shell->started.isEmpty());
        return;
    }
    QCOMPARE(m_shell->startedNames(), QStringList({"upd.exe"}));
    QCOMPARE(m_shell->started[0].arguments, QStringList({parameter}));
    // With parameter 1 the script stays saved for the started program; with 0 it is gone.
    QCOMPARE(ScriptRunner::hasSavedScript(folder()), parameter == "1");
    if (parameter == "1")
        QCOMPARE(readTextLines(folder() + "update/up.pos"), QStringList({"2"}));
}

// An installed copy's program files belong to the package manager: the script installs the workspace's
// files and says so instead of handing over to upd.
void TestScriptRunner::packagedProgramsAreNeverReplaced() {
    write("update.bf", "new");
    write("update/pkg", "page");
    ScriptRunner r(folder(), m_shell.get(), &m_extractor);
    r.setPackagedPrograms(true);
    QSignalSpy over(&r, &ScriptRunner::handedOver);
    QSignalSpy finished(&r, &ScriptRunner::finished);
    QSignalSpy status(&r, &ScriptRunner::status);
    r.start({"9|" + CrcText("new") + "|1", "5|$mb", "3|$update/pkg|$mb/page.ini", "0|7"});
    runOut(r);
    QCOMPARE(over.size(), 0);
    QCOMPARE(finished.size(), 1);
    QVERIFY(m_shell->started.isEmpty());
    QCOMPARE(read("mb/page.ini"), QByteArray("page"));
    QCOMPARE(readTextLines(folder() + "update/vs.ini").value(0), QString("7"));
    QVERIFY(!ScriptRunner::hasSavedScript(folder()));
    QVERIFY(std::any_of(status.begin(), status.end(), [](const QList<QVariant> &a) {
        return a.value(0).toString().contains("软件包管理器");
    }));
}

void TestScriptRunner::startsProgramsOfTheFolder() {
    ScriptRunner r(folder(), m_shell.get(), &m_extractor);
    // The argument text is split at spaces, and the quotes hold a b together as one argument. The
    // fake shell just records the start, so no such program has to exist.
    r.start({"A|$shopdesk.exe|-x \"a b\""});
    runOut(r);
    QCOMPARE(m_shell->startedNames(), QStringList({"shopdesk.exe"}));
    QCOMPARE(m_shell->started[0].arguments, QStringList({"-x", "a b"}));
}

// Runs the same path with the real extractor: pack a folder, name it by checksum, and let a script
// unpack it.
void TestScriptRunner::realExtraction() {
    const QString zz = QStandardPaths::findExecutable("7zz");
    // The test depends on an installed tool, so it is skipped rather than failed when the tool is
    // not found.
    if (zz.isEmpty())
        QSKIP("7zz is not installed");
    QTemporaryDir src;
    QDir().mkpath(src.path() + "/sub");
    QFile f(src.path() + "/sub/new.txt");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("fresh");
    // Closing writes the buffered text out before the packer reads the file.
    f.close();
    QProcess p;
    p.setWorkingDirectory(src.path());
    // The two switches silence messages and progress, and the working folder makes the archive
    // store relative paths starting with sub.
    p.start(zz, {"a", "-bso0", "-bsp0", "pkg.7z", "sub"});
    QVERIFY(p.waitForFinished() && p.exitCode() == 0);
    QFile archive(src.path() + "/pkg.7z");
    QVERIFY(archive.open(QIODevice::ReadOnly));
    const QByteArray bytes = archive.readAll();
    const QString crc = CrcText(bytes);
    write("update/" + crc + ".upd", bytes);
    SevenZipExtractor extractor;
    ScriptRunner r(folder(), m_shell.get(), &extractor);
    QSignalSpy finished(&r, &ScriptRunner::finished);
    r.start({"1|$update\\" + crc + ".upd|$"});
    // Each poll ticks once and then tests the state. The macro keeps the event loop running
    // between polls, for up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT((r.tick(), !r.running()), 20000);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(read("sub/new.txt"), QByteArray("fresh"));
}

QTEST_GUILESS_MAIN(TestScriptRunner)
#include "tst_scriptrunner.moc"
