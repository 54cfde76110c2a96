/*
 * Exercises the desktop side of the platform layer: starting programs, message boxes, file
 * filters, hot keys and the printer list. Programs are stood in for by small shell scripts that
 * record their folder and arguments, and modal boxes are answered by a timer that runs while the
 * call under test blocks. The two printer tests look at which libraries are loaded in the process
 * and exclude each other through an environment variable, so covering both takes two runs.
 */
#include "platform/ui/desktopshell.h"
#include "platform/ui/messagedialogs.h"
#include "platform/ui/qtprinters.h"
#include "platform/ui/x11hotkeys.h"
#include "support/mapped.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestPlatformUi : public QObject {
    Q_OBJECT
private slots:
    void startProgram_data();
    void startProgram();
    void startedProgramRunsInProgramFolder();
    void boxes_data();
    void boxes();
    void fileFilter_data();
    void fileFilter();
    void hotKeysNeedX11();
    void printersLoadPrintSupportOnFirstUse();
    void missingPrintModuleMeansNoPrinters();
};

void TestPlatformUi::startProgram_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("started");
    // Mapped to the lower-case file "prt" without suffix, which the test writes as an executable
    // script. "print.exe" in the next row fails because no such script is written.
    QTest::newRow("mapped name") << "PRT.EXE" << QStringList{} << true;
    QTest::newRow("missing program") << "print.exe" << QStringList{} << false;
    QTest::newRow("not executable") << "upd.exe" << QStringList{} << false;
    QTest::newRow("outside the folder") << "..\\outside.exe" << QStringList{} << false;
    QTest::newRow("browser without address") << "IExplore.EXE" << QStringList{} << false;
    QTest::newRow("file manager on a missing folder")
        << "Explorer.exe" << QStringList{"/no/such/folder"} << false;
}

namespace {

// The script writes its working folder, then each argument followed by a bar. The output path is
// relative, so the file appears in whatever folder the program was started in. Without arguments
// printf still emits one bar, so a closing bar marks a finished run in both cases. A failed
// QVERIFY here leaves this helper, not the calling test.
void writeScript(const QString &path, bool executable) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\npwd > started.txt\nprintf '%s|' \"$@\" >> started.txt\n");
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFile::ExeOwner);
}

// Gives an empty string while the file does not exist yet, so callers can poll it until the script
// has written its output.
QString readText(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

} // namespace

void TestPlatformUi::startProgram() {
    QFETCH(QString, name);
    QFETCH(QStringList, arguments);
    QFETCH(bool, started);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkdir("home"));
    const QString home = root.filePath("home") + "/";
    writeScript(home + "prt", true);
    writeScript(home + "upd", false);
    // Exists and is executable, so the "outside the folder" row can't pass merely because there is
    // nothing to start.
    writeScript(root.filePath("outside"), true);
    platform::DesktopShell shell;
    QCOMPARE(shell.startProgram(home, name, arguments), started);
    if (started) // let it finish before its folder goes away
        QTRY_VERIFY(readText(home + "started.txt").endsWith('|'));
}

void TestPlatformUi::startedProgramRunsInProgramFolder() {
    QTemporaryDir dir;
    // Symbolic links in the temporary path are resolved first, since the text is compared with
    // what pwd reports.
    const QString home = QDir(dir.path()).canonicalPath() + "/";
    writeScript(home + "print", true);
    platform::DesktopShell shell;
    QVERIFY(shell.startProgram(home, "Print.exe", {"a b", "c"}));
    // pwd prints no closing slash, hence chopped(1). The expected "a b|c|" shows that an argument
    // with a space arrives as one argument.
    QTRY_COMPARE(readText(home + "started.txt"), home.chopped(1) + "\na b|c|");
}

// The press column holds a button's label, or "<default>" for whichever button Enter would
// trigger. The two confirm kinds differ in that default: Enter answers true for one and false for
// the other.
void TestPlatformUi::boxes_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("buttons");
    const QStringList okCancel{"确定", "取消"}, yesNo{"否(&N)", "是(&Y)"};
    QTest::newRow("confirm OK") << "confirm"
                                << "确定" << true << "操作确认" << okCancel;
    QTest::newRow("confirm cancel") << "confirm"
                                    << "取消" << false << "操作确认" << okCancel;
    QTest::newRow("confirm Enter is OK") << "confirm"
                                         << "<default>" << true << "操作确认" << okCancel;
    QTest::newRow("stopping: Enter is Cancel") << "confirmCancelDefault"
                                               << "<default>" << false << "操作确认" << okCancel;
    QTest::newRow("stopping: OK") << "confirmCancelDefault"
                                  << "确定" << true << "操作确认" << okCancel;
    QTest::newRow("question yes") << "question"
                                  << "是(&Y)" << true << "提示" << yesNo;
    QTest::newRow("question no") << "question"
                                 << "否(&N)" << false << "提示" << yesNo;
}

void TestPlatformUi::boxes() {
    QFETCH(QString, kind);
    QFETCH(QString, press);
    QFETCH(bool, answer);
    QFETCH(QString, title);
    QFETCH(QStringList, buttons);
    QString seenTitle, seenText;
    QStringList seenButtons;
    int icon = -1;
    QTimer poll;
    // The dialog call blocks in its own event loop, so the answer has to come from a timer started
    // beforehand. Each tick looks for the active modal box and does nothing until there is one.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped before the click, so that no further tick handles the same box again.
        poll.stop();
        seenTitle = box->windowTitle();
        seenText = box->text();
        icon = box->icon();
        QAbstractButton *target = press == "<default>" ? box->defaultButton() : nullptr;
        for (QAbstractButton *b : box->buttons()) {
            seenButtons << b->text();
            if (b->text() == press)
                target = b;
        }
        // If the wanted button is missing the box is still closed; the call then returns and the
        // comparisons below report the mismatch instead of the test hanging.
        if (target)
            target->click();
        else
            box->reject();
    });
    poll.start(10);
    platform::MessageDialogs dialogs;
    const bool got = kind == "confirm" ? dialogs.confirm(nullptr, "确定要删除吗？")
                     : kind == "confirmCancelDefault"
                         ? dialogs.confirmCancelDefault(nullptr, "确定要删除吗？")
                         : dialogs.question(nullptr, "确定要删除吗？", "提示");
    QCOMPARE(got, answer);
    QCOMPARE(seenTitle, title);
    QCOMPARE(seenText, QString("确定要删除吗？"));
    QCOMPARE(icon, int(QMessageBox::Question));
    // The order of buttons in a box depends on the platform's style, so both lists are sorted and
    // just the set of labels counts.
    seenButtons.sort();
    QStringList expected = buttons;
    expected.sort();
    QCOMPARE(seenButtons, expected);
}

void TestPlatformUi::fileFilter_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
    QTest::newRow("qt form kept") << "图片 (*.jpg *.png);;所有文件 (*)"
                                  << "图片 (*.jpg *.png);;所有文件 (*)";
    // The bar-separated form alternates label and patterns: "图片|*.jpg;*.bmp" becomes "图片 (*.jpg
    // *.bmp)", with semicolons turned into spaces and the entries joined by two semicolons.
    QTest::newRow("pairs") << "图片|*.jpg;*.bmp|订单|*.odr"
                           << "图片 (*.jpg *.bmp);;订单 (*.odr)";
    // The text after the last bar is an empty label with no patterns to go with it, so it adds no
    // entry.
    QTest::newRow("odd tail dropped") << "压缩包|*.tqz|"
                                      << "压缩包 (*.tqz)";
    QTest::newRow("empty") << ""
                           << "";
}

void TestPlatformUi::fileFilter() {
    QFETCH(QString, given);
    QFETCH(QString, expected);
    QCOMPARE(platform::MessageDialogs::qtFilter(given), expected);
}

// Expects a run without an X display. Registering must then report failure, while releasing and
// synthesizing must simply do nothing.
void TestPlatformUi::hotKeysNeedX11() {
    platform::X11HotKeys keys;
    QVERIFY(!keys.available());
    QVERIFY(!keys.registerKey(1, Qt::Key_A, Qt::ShiftModifier));
    keys.unregisterKey(1);
    keys.synthesize({{Qt::Key_A, true}, {Qt::Key_A, false}}); // harmless without a display
    keys.unregisterAll();
}

// Programs start without the print support library; the first question for printers loads it.
void TestPlatformUi::printersLoadPrintSupportOnFirstUse() {
    // A variable that is set but empty skips this test and the next one alike: here being set
    // counts, there being non-empty.
    if (qEnvironmentVariableIsSet("QUILLMART_PRINTSUPPORT_MODULE"))
        QSKIP("the module is replaced in this run");
    // Holds as long as nothing earlier in the process has loaded print support. Qt Test runs the
    // slots in their declared order, so a new test placed before this one must not touch printers.
    QVERIFY(!mapped("libQt6PrintSupport"));
    QVERIFY(!mapped("quillmart_printsupport"));
    const QStringList names = platform::QtPrinters().names();
    QVERIFY(mapped("quillmart_printsupport"));
    QVERIFY(mapped("libQt6PrintSupport"));

    // The same printers the print system's own client lists; none when no print server answers.
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-e")});
    QStringList expected;
    // If lpstat is not installed, fails or takes longer than ten seconds, the expected list stays
    // empty.
    if (lpstat.waitForFinished(10000) && lpstat.exitStatus() == QProcess::NormalExit &&
        lpstat.exitCode() == 0)
        expected = QString::fromLocal8Bit(lpstat.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QStringList got = names;
    got.sort();
    expected.sort();
    QCOMPARE(got, expected);
}

// Run with QUILLMART_PRINTSUPPORT_MODULE naming a missing file: no printers, and a warning says why.
void TestPlatformUi::missingPrintModuleMeansNoPrinters() {
    const QString module = qEnvironmentVariable("QUILLMART_PRINTSUPPORT_MODULE");
    if (module.isEmpty())
        QSKIP("needs QUILLMART_PRINTSUPPORT_MODULE");
    // Must be set before the call that warns. It also makes the test fail if the warning never
    // comes. The module path is escaped because its dots would otherwise match any character.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("printer list unavailable: .*") +
                                                          QRegularExpression::escape(module)));
    QCOMPARE(platform::QtPrinters().names(), QStringList());
    QVERIFY(!mapped("libQt6PrintSupport"));
}

QTEST_MAIN(TestPlatformUi)
#include "tst_platformui.moc"
