// The archive program started for packing or unpacking must not outlive a program killed mid-way: it
// would go on writing into the workspace.

#include "platform/sevenzip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Gone, or dead and waiting to be reaped.
bool processEnded(qint64 pid) {
    // The folder under /proc disappears once a process is reaped, so a failed open means it is
    // gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // The state letter follows the program name in brackets. The name may itself hold brackets or
    // spaces, so the last closing one is sought: in "12 (a) b) Z 1" two characters past it stands
    // Z, a zombie.
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

class TestSevenZip : public QObject {
    Q_OBJECT
private slots:
    void archiverDiesWithTheProgram();
};

void TestSevenZip::archiverDiesWithTheProgram() {
    QTemporaryDir dir;
    const QString fake = dir.filePath(QStringLiteral("7zz"));
    QFile script(fake);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // exec keeps the shell's process id, so the number written is that of the sleep itself. Thirty
    // seconds outlasts the five allowed for it to die.
    script.write("#!/bin/sh\necho $$ > \"$QM_PIDFILE\"\nexec sleep 30\n");
    // Must be closed before it is run: Linux refuses to execute a file still open for writing.
    script.close();
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString pidFile = dir.filePath(QStringLiteral("pid"));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The folder goes in front so that the script is found before any installed 7zz.
    env.insert(QStringLiteral("PATH"), dir.path() + u':' + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("QM_SEVENZIP_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("QM_PIDFILE"), pidFile);
    program.setProcessEnvironment(env);
    program.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(program.waitForStarted(5000));
    // The shell creates the file before it writes the number, so wait for content and not for
    // existence.
    QTRY_VERIFY_WITH_TIMEOUT(QFile(pidFile).size() > 0, 10000);
    QFile pf(pidFile);
    QVERIFY(pf.open(QIODevice::ReadOnly));
    const qint64 archiver = pf.readAll().trimmed().toLongLong();
    QVERIFY(archiver > 0 && !processEnded(archiver));

    // On Unix this is SIGKILL: the program gets no chance to stop its archiver itself.
    program.kill();
    QVERIFY(program.waitForFinished(5000));
    const bool ended = QTest::qWaitFor([&] { return processEnded(archiver); }, 5000);
    // On failure the sleep is ended here, so the test leaves no process behind.
    if (!ended)
        ::kill(pid_t(archiver), SIGKILL);
    QVERIFY2(ended, "7zz went on running after the program was killed");
}

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The program the test kills: it waits on 7zz as a packing worker does.
    if (qEnvironmentVariableIsSet("QM_SEVENZIP_CHILD")) {
        platform::SevenZip::run({QStringLiteral("x")}, QDir::currentPath(), {}, nullptr);
        return 0;
    }
    TestSevenZip test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sevenzip.moc"
