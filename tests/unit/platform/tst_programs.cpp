/*
 * Pins down how Windows-style program names are turned into files below the program folder, and
 * how that folder itself is found. A name maps to a program file, to the browser, to the file
 * manager, or is refused; the path builder then joins folder and mapped file, and gives an empty
 * path for the browser or a refused name. The folder comes from QUILLMART_HOME or, failing that,
 * from where the running program lies.
 */
#include "platform/programs.h"
#include "platform/workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

using platform::ProgramTarget;

class TestPrograms : public QObject {
    Q_OBJECT
private slots:
    void mapping_data();
    void mapping();
    void filePath();
    void programFolder_data();
    void programFolder();
};

void TestPrograms::mapping_data() {
    QTest::addColumn<QString>("name");
    // The enum is carried as an int, so it needs no metatype declaration.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("fileName");
    const int file = ProgramTarget::ProgramFile, refused = ProgramTarget::Refused;
    QTest::newRow("update") << "update.exe" << file << "updater";
    QTest::newRow("upper case") << "UPDATE.EXE" << file << "updater";
    QTest::newRow("update without suffix") << "update" << file << "updater";
    QTest::newRow("prt") << "prt.exe" << file << "prt";
    QTest::newRow("print mixed case") << "Print.Exe" << file << "print";
    QTest::newRow("upd") << "upd.exe" << file << "upd";
    QTest::newRow("browser") << "IExplore.EXE" << int(ProgramTarget::Browser) << "";
    QTest::newRow("browser lower") << "iexplore.exe" << int(ProgramTarget::Browser) << "";
    QTest::newRow("file manager") << "Explorer.exe" << int(ProgramTarget::FileManager) << "";
    QTest::newRow("file manager upper") << "EXPLORER.EXE" << int(ProgramTarget::FileManager) << "";
    // Known names match in any case and map to a fixed file name, as UPDATE.EXE does to "updater".
    // Other names lose the suffix and keep their spelling, which matters on a case-sensitive file
    // system.
    QTest::newRow("other program keeps its case") << "Tool.exe" << file << "Tool";
    QTest::newRow("sub folder") << "bin\\tool.exe" << file << "bin/tool";
    QTest::newRow("parent folder") << "..\\evil.exe" << refused << "";
    // "a/.." cancels out and the second ".." leaves the folder, so looking at the start of the
    // name would not be enough.
    QTest::newRow("parent inside") << "a/../../b.exe" << refused << "";
    QTest::newRow("absolute") << "/bin/sh" << refused << "";
    QTest::newRow("drive") << "C:\\x.exe" << refused << "";
    QTest::newRow("empty") << "" << refused << "";
    QTest::newRow("only suffix") << ".exe" << refused << "";
}

void TestPrograms::mapping() {
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QString, fileName);
    const ProgramTarget t = platform::mapProgram(name);
    QCOMPARE(int(t.kind), kind);
    QCOMPARE(t.fileName, fileName);
}

void TestPrograms::filePath() {
    QCOMPARE(platform::programFilePath("/opt/qm/", "prt.exe"), QString("/opt/qm/prt"));
    QCOMPARE(platform::programFilePath("/opt/qm", "PRINT.EXE"), QString("/opt/qm/print"));
    QCOMPARE(platform::programFilePath("/opt/qm/", "IExplore.EXE"), QString());
    QCOMPARE(platform::programFilePath("/opt/qm/", "../x.exe"), QString());
}

void TestPrograms::programFolder_data() {
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected");
    // The application folder is known because the test main creates a QCoreApplication before the
    // data functions run.
    const QString appDir = QCoreApplication::applicationDirPath() + "/";
    QTest::newRow("unset: the program file's folder") << false << "" << appDir;
    QTest::newRow("empty: the program file's folder") << true << "" << appDir;
    QTest::newRow("absolute") << true << "/srv/shop"
                              << "/srv/shop/";
    QTest::newRow("trailing slash kept single") << true << "/srv/shop/"
                                                << "/srv/shop/";
    QTest::newRow("relative made absolute") << true << "shop" << QDir::currentPath() + "/shop/";
}

void TestPrograms::programFolder() {
    QFETCH(bool, set);
    QFETCH(QString, home);
    QFETCH(QString, expected);
    const QByteArray old = qgetenv("QUILLMART_HOME");
    // Kept apart from the value, because qgetenv gives an empty array both for an unset and for an
    // empty variable.
    const bool had = qEnvironmentVariableIsSet("QUILLMART_HOME");
    if (set)
        qputenv("QUILLMART_HOME", home.toLocal8Bit());
    else
        qunsetenv("QUILLMART_HOME");
    const QString folder = platform::programFolder();
    // Restored before the comparison: a failing QCOMPARE returns at once and would leave the
    // changed variable to later rows.
    had ? qputenv("QUILLMART_HOME", old) : qunsetenv("QUILLMART_HOME");
    QCOMPARE(folder, expected);
}

QTEST_GUILESS_MAIN(TestPrograms)
#include "tst_programs.moc"
