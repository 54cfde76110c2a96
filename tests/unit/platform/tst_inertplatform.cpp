// An empty bundle filled with inert services: windows call them without testing for null, so each must
// answer as a user who closes or refuses would, and a service that was given must be kept.
#include "platform/platform.h"

#include <QTest>

class TestInertPlatform : public QObject {
    Q_OBJECT
private slots:
    void everyServiceIsFilled();
    void answersRefuseAndReturnNothing();
    void downloadsFailAtOnce();
    void givenServicesAreKept();
};

// withDefaults() returns a filled bundle, so it can be called on a temporary and the result kept
// const.
void TestInertPlatform::everyServiceIsFilled() {
    const platform::Platform p = platform::Platform().withDefaults();
    QVERIFY(p.dialogs);
    QVERIFY(p.shell);
    QVERIFY(p.hotKeys);
    QVERIFY(p.screen);
    QVERIFY(p.clipboard);
    QVERIFY(p.printers);
    QVERIFY(p.downloader);
    QVERIFY(p.browsers);
}

// Null parents and empty arguments are passed on purpose: the inert answers need neither a window
// nor a GUI application.
void TestInertPlatform::answersRefuseAndReturnNothing() {
    const platform::Platform p = platform::Platform().withDefaults();
    QVERIFY(!p.dialogs->confirm(nullptr, QStringLiteral("删除？")));
    QVERIFY(!p.dialogs->confirmCancelDefault(nullptr, QStringLiteral("停止？")));
    QVERIFY(!p.dialogs->question(nullptr, QStringLiteral("退出？"), QStringLiteral("提示")));
    QVERIFY(p.dialogs->openFile(nullptr, {}, {}, {}).isEmpty());
    QVERIFY(p.dialogs->saveFile(nullptr, {}, {}, {}).isEmpty());
    QVERIFY(p.dialogs->chooseFolder(nullptr, {}, {}).isEmpty());
    QVERIFY(!p.dialogs->chooseColor(nullptr, Qt::red));
    QVERIFY(!p.shell->openUrl(QStringLiteral("http://127.0.0.1/")));
    QVERIFY(!p.shell->openFolder(QStringLiteral("/tmp")));
    QVERIFY(!p.shell->startProgram(QStringLiteral("/tmp/"), QStringLiteral("prt.exe")));
    QVERIFY(!p.hotKeys->available());
    // One answer per key asked for, in a list of the same length. The extra parentheses around the
    // expected list keep the macro from splitting it at its comma.
    QCOMPARE(p.hotKeys->registerKeys({{1, Qt::Key_A, Qt::ControlModifier}, {2, Qt::Key_B, Qt::AltModifier}}),
             (QList<bool>{false, false}));
    // Layouts and the narrow-screen warning behave as on a supported desktop.
    QCOMPARE(p.screen->size(), QSize(1920, 1080));
    QVERIFY(p.screen->grab().isNull());
    // Text put on the inert clipboard is dropped, so reading it back gives nothing.
    p.clipboard->setText(QStringLiteral("AAAAAAAA"));
    QVERIFY(p.clipboard->text().isEmpty());
    QVERIFY(p.printers->names().isEmpty());
    // The factory itself is present but makes no view, so its callers still have to handle null.
    QCOMPARE(p.browsers->create(nullptr), nullptr);
}

void TestInertPlatform::downloadsFailAtOnce() {
    const platform::Platform p = platform::Platform().withDefaults();
    int calls = 0;
    // Starts as true so that only a callback reporting failure can turn it.
    bool ok = true;
    QString error;
    p.downloader->download(
        QStringLiteral("http://127.0.0.1/x"), QStringLiteral("/nonexistent/x"), [](qint64, qint64) {},
        [&](bool success, const QString &text) {
            ++calls;
            ok = success;
            error = text;
        });
    // Checked with no event loop in between: the callback must run once, before download()
    // returns. That also keeps the captured locals alive when it is called.
    QCOMPARE(calls, 1);
    QVERIFY(!ok);
    QVERIFY(!error.isEmpty());
}

namespace {
// Answers true where the inert shell answers false, and counts calls, so a replaced shell would be
// noticed.
class CountingShell : public platform::Shell {
public:
    int opened = 0;
    // The comma operator counts the call first, then yields true.
    bool openUrl(const QString &) override { return ++opened, true; }
    bool openFolder(const QString &) override { return true; }
    bool startProgram(const QString &, const QString &, const QStringList &) override { return true; }
};
} // namespace

void TestInertPlatform::givenServicesAreKept() {
    platform::Platform given;
    // Held by its own type as well, to read the counter after the bundle has taken a share.
    auto shell = std::make_shared<CountingShell>();
    given.shell = shell;
    const platform::Platform p = given.withDefaults();
    QCOMPARE(p.shell.get(), shell.get());
    QVERIFY(p.shell->openUrl(QStringLiteral("http://127.0.0.1/")));
    QCOMPARE(shell->opened, 1);
    QVERIFY(p.dialogs);
    // The gaps are filled in a copy; the bundle it was called on keeps its null services.
    QVERIFY(!given.dialogs);
}

QTEST_GUILESS_MAIN(TestInertPlatform)
#include "tst_inertplatform.moc"
