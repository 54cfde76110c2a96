// The fakes stand in for the desktop in every window test, so their answers and records must be right.

#include "platform/workspace.h"
#include "support/fakeplatform.h"
#include "support/workspace.h"

#include <QApplication>
#include <QTest>

// Each test sets up a fake through its own type and then uses it through the bundle, as a window
// would. Both lead to the same object.
class TestFakes : public QObject {
    Q_OBJECT
private slots:
    void downloaderServesFromMap();
    void downloaderHoldsAndCancels();
    void dialogsAnswerFromQueues();
    void hotKeysFireRegisteredIds();
    void workspaceIsTheProgramFolder();
};

void TestFakes::downloaderServesFromMap() {
    TestWorkspace ws;
    QVERIFY(ws.write("cloud/a.dt", "old"));
    FakePlatform f = makeFakePlatform();
    f.downloader->files["http://h/a"] = "new body";
    f.downloader->failures["http://h/b"] = "连接失败";

    struct Outcome {
        bool called = false, ok = false;
        QString error;
        qint64 received = 0;
    };
    // The callbacks keep a reference to the outcome, so it must live until the download has ended.
    // The tests wait for that before they return.
    auto fetch = [&](const QString &url, Outcome &o) {
        f.bundle.downloader->download(
            url, ws.file("cloud/a.dt"), [&o](qint64 r, qint64) { o.received = r; },
            [&o](bool ok, const QString &e) {
                o.called = true;
                o.ok = ok;
                o.error = e;
            });
    };
    Outcome failed, missing, good;
    fetch("http://h/b", failed);
    // This address is in neither map, which the fake answers with a 404 error.
    fetch("http://h/c", missing);
    QVERIFY(!failed.called); // completion comes from the event loop, as with a real download
    QTRY_VERIFY(failed.called && missing.called);
    QVERIFY(!failed.ok);
    QCOMPARE(failed.error, QString("连接失败"));
    QVERIFY(!missing.ok);
    QVERIFY(missing.error.contains("404"));
    // As with a real download, a failure leaves the target's content alone.
    QCOMPARE(ws.read("cloud/a.dt"), QByteArray("old"));

    fetch("http://h/a", good);
    QTRY_VERIFY(good.called);
    QVERIFY(good.ok);
    // The length of "new body", so progress reports the bytes served.
    QCOMPARE(good.received, qint64(8));
    QCOMPARE(ws.read("cloud/a.dt"), QByteArray("new body"));
    // Failed requests are recorded as well, in the order they were made.
    QCOMPARE(f.downloader->requests.size(), 3);
    QCOMPARE(f.downloader->requests[2].url, QString("http://h/a"));
}

void TestFakes::downloaderHoldsAndCancels() {
    TestWorkspace ws;
    FakePlatform f = makeFakePlatform();
    f.downloader->files["u"] = "x";
    f.downloader->hold = true;
    int done = 0;
    // No progress callback is given, and the fake has to cope with that.
    f.downloader->download("u", ws.file("one"), {}, [&](bool, const QString &) { ++done; });
    QTest::qWait(20);
    QCOMPARE(done, 0);
    QCOMPARE(f.downloader->pending(), 1);
    f.downloader->release();
    // There is no waiting here: release() finishes the held downloads before it returns, unlike
    // the normal path through the event loop.
    QCOMPARE(done, 1);
    QVERIFY(ws.exists("one"));

    f.downloader->download("u", ws.file("two"), {}, [&](bool, const QString &) { ++done; });
    f.downloader->cancelAll();
    // After the cancel nothing is held, so done stays at 1 and the second file is not written.
    f.downloader->release();
    QCOMPARE(done, 1);
    QVERIFY(!ws.exists("two"));
}

void TestFakes::dialogsAnswerFromQueues() {
    FakePlatform f = makeFakePlatform();
    // One queue serves both kinds of question in the order they are asked: true goes to confirm
    // and false to question.
    f.dialogs->answers << true << false;
    f.dialogs->paths.enqueue("/tmp/a.odr");
    platform::Dialogs &d = *f.bundle.dialogs;
    QVERIFY(d.confirm(nullptr, "删除?"));
    QVERIFY(!d.question(nullptr, "确定要退出吗?", "提示"));
    QVERIFY(!d.confirm(nullptr, "再删?")); // queue empty: the default answer
    QCOMPARE(d.openFile(nullptr, "打开", "/work", "*.odr"), QString("/tmp/a.odr"));
    // The single path was used up by openFile, so an empty string comes back.
    QCOMPARE(d.saveFile(nullptr, "保存", "/work", "*.odr"), QString()); // cancelled
    d.information(nullptr, "完成", "提示");

    // Three questions, two file dialogs and one message, so dialogs that were cancelled or
    // answered by default count too.
    QCOMPARE(f.dialogs->shown.size(), 6);
    // The call gave no title, so this is the default one of confirm.
    QCOMPARE(f.dialogs->shown[0].title, QString("操作确认"));
    QCOMPARE(f.dialogs->shown[1].kind, FakeDialogs::Question);
    QCOMPARE(f.dialogs->texts(FakeDialogs::Confirm), (QStringList{"删除?", "再删?"}));
    QCOMPARE(f.dialogs->lastText(), QString("完成"));
}

void TestFakes::hotKeysFireRegisteredIds() {
    FakePlatform f = makeFakePlatform();
    QList<int> fired;
    QStringList texts;
    f.bundle.hotKeys->setHandler([&](int id, const QString &text) {
        fired << id;
        texts << text;
    });
    QVERIFY(f.bundle.hotKeys->registerKey(3, Qt::Key_Z, Qt::ShiftModifier));
    QVERIFY(f.bundle.hotKeys->registerKey(4, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier));
    // fireKey takes only the key and finds the id registered for it, while fire takes the id
    // itself. Both return false when nothing is registered.
    QVERIFY(f.hotKeys->fireKey(Qt::Key_C));
    f.bundle.hotKeys->unregisterKey(4);
    QVERIFY(!f.hotKeys->fire(4));
    QVERIFY(f.hotKeys->fireKey(Qt::Key_Z));
    QVERIFY(!f.hotKeys->fire(9));
    f.bundle.hotKeys->unregisterAll();
    QVERIFY(!f.hotKeys->fire(3));
    QCOMPARE(fired, (QList<int>{4, 3}));
    // The text is what the key would type: nothing for Ctrl+Alt+C and a capital Z for Shift+Z.
    QCOMPARE(texts, (QStringList{QString(), QStringLiteral("Z")}));
}

void TestFakes::workspaceIsTheProgramFolder() {
    const QString before = platform::programFolder();
    {
        TestWorkspace ws;
        QVERIFY(ws.isValid());
        // The trailing slash lets a relative name be appended directly.
        QVERIFY(ws.path().endsWith('/'));
        ws.useAsProgramFolder();
        QCOMPARE(platform::programFolder(), ws.path());
        // These are the two GBK bytes of one character. Reading them back unchanged shows that no
        // text conversion takes place.
        QVERIFY(ws.write("data/1A2B3C4D/0.txt", "\xd6\xd0"));
        QCOMPARE(ws.read("data/1A2B3C4D/0.txt"), QByteArray("\xd6\xd0"));
        QVERIFY(!ws.copyFixture("no-such-fixture"));
    }
    // Leaving the block destroys the workspace, which must put the earlier program folder back, or
    // later tests would work in a folder that is no longer theirs.
    QCOMPARE(platform::programFolder(), before);
}

QTEST_MAIN(TestFakes)
#include "tst_fakes.moc"
