/*
 * Checks that a workspace folder admits one holder at a time, and that a lock left by a dead
 * process does not block the next start. The lock is a file in the folder holding process id,
 * program name and host name, one to a line.
 */
#include "platform/workspacelock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestWorkspaceLock : public QObject {
    Q_OBJECT
private slots:
    void secondProgramRefused();
    void staleLockTakenOver();
};

void TestWorkspaceLock::secondProgramRefused() {
    QTemporaryDir dir;
    platform::WorkspaceLock first(dir.path());
    QVERIFY(first.acquire());
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    platform::WorkspaceLock second(dir.path());
    QVERIFY(!second.acquire());
    // Both locks live in this process, so the holder named in the refusal is this very process.
    QVERIFY2(second.refusal().contains(QString::number(QCoreApplication::applicationPid())),
             qPrintable(second.refusal()));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
}

void TestWorkspaceLock::staleLockTakenOver() {
    QTemporaryDir dir;
    // The id of a process that has ended.
    QProcess gone;
    gone.start(QStringLiteral("true"));
    QVERIFY(gone.waitForStarted());
    // Read while QProcess still knows it: after the process finishes, processId() returns 0.
    const qint64 pid = gone.processId();
    QVERIFY(gone.waitForFinished());
    QVERIFY(pid > 0);
    QFile f(QDir(dir.path()).filePath(QStringLiteral("shopdesk.lock")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // This machine's host name is written, so the dead id is one that can be looked up here.
    f.write(QByteArray::number(pid) + "\nshopdesk\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    f.close();
    platform::WorkspaceLock lock(dir.path());
    QVERIFY2(lock.acquire(), qPrintable(lock.refusal()));
}

QTEST_GUILESS_MAIN(TestWorkspaceLock)
#include "tst_workspacelock.moc"
