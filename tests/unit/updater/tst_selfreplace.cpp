/*
 * Runs updater::replaceUpdater on real files in a temporary folder. One test starts a live process
 * from the updater file and checks that the swap happens after it ends. The data-driven test
 * arranges folders in which the swap must be refused with an error text, and compares a file
 * outside the folder to show it was left alone.
 */
#include "updater/selfreplace.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestSelfReplace : public QObject {
    Q_OBJECT
private slots:
    void replacesAfterTheUpdaterExits();
    void refusals_data();
    void refusals();

private:
    // A failed QVERIFY in here leaves just this helper; the calling test is marked failed but runs
    // on. The file is closed on return, so the bytes are on disk for the next step.
    static void write(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

// The running updater is a copy of sleep: upd waits for it to end, then renames update.bf over it.
void TestSelfReplace::replacesAfterTheUpdaterExits() {
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    QVERIFY(QFile::copy("/bin/sleep", folder + "updater"));
    write(folder + "update.bf", "#!/bin/sh\necho new\n");
    QProcess running;
    running.start(folder + "updater", {"1"});
    QVERIFY(running.waitForStarted());
    // Proves the file is in use at this point; otherwise the test could pass without any waiting.
    QVERIFY(updater::programFileBusy(folder + "updater"));
    QString error;
    QVERIFY2(updater::replaceUpdater(folder, 10000, &error), qPrintable(error));
    // The process sleeps one second, so had replaceUpdater returned at once, these 200 ms would
    // run out first.
    QVERIFY(running.waitForFinished(200)); // it did wait: the updater has ended already
    QFile f(folder + "updater");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("#!/bin/sh\necho new\n"));
    // write() sets no execute permission on update.bf, so it must come from the replacement.
    QVERIFY(QFileInfo(folder + "updater").isExecutable());
    QVERIFY(!QFile::exists(folder + "update.bf"));
}

void TestSelfReplace::refusals_data() {
    QTest::addColumn<QString>("setup");
    QTest::newRow("no update.bf") << "";
    QTest::newRow("update.bf is a link out") << "bf-link";
    QTest::newRow("updater is a link out") << "updater-link";
    QTest::newRow("update.bf is a folder") << "bf-dir";
}

void TestSelfReplace::refusals() {
    QFETCH(QString, setup);
    QTemporaryDir dir, outside;
    const QString folder = dir.path() + u'/';
    write(outside.path() + "/evil", "x");
    write(folder + "updater", "old");
    if (setup == "bf-link")
        QVERIFY(QFile::link(outside.path() + "/evil", folder + "update.bf"));
    // A good update.bf is present here, which leaves the link as the reason to refuse. The plain
    // updater goes first because QFile::link does not overwrite an existing name.
    if (setup == "updater-link") {
        write(folder + "update.bf", "new");
        QFile::remove(folder + "updater");
        QVERIFY(QFile::link(outside.path() + "/evil", folder + "updater"));
    }
    if (setup == "bf-dir")
        QVERIFY(QDir().mkpath(folder + "update.bf"));
    QString error;
    QVERIFY(!updater::replaceUpdater(folder, 1000, &error));
    QVERIFY(!error.isEmpty());
    // Writing through either link would have changed this file's content.
    QFile evil(outside.path() + "/evil");
    QVERIFY(evil.open(QIODevice::ReadOnly));
    QCOMPARE(evil.readAll(), QByteArray("x"));
}

QTEST_GUILESS_MAIN(TestSelfReplace)
#include "tst_selfreplace.moc"
