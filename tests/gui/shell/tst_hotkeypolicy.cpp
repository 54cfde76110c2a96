// Which global hot keys the main window holds, and when: the modifier set in the program folder, each key
// held only while its window is shown, typing in our own fields first, and the status line.

#include "pages/ui/floatingreference.h"
#include "pages/ui/pageeditor.h"
#include "shell/ui/mainwindow.h"
#include "shop/ui/orderpanel.h"
#include "shop/ui/productpanel.h"
#include "support/namedchild.h"
#include "support/ordercontrols.h"
#include "support/programrun.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using Run = ProgramRun;
// The key held as long as the main window is open, whether or not other windows are shown.
const QSet<int> kReference{Qt::Key_C};

// The value is written as given, so the rows below can try other letter cases and unknown names.
QByteArray settingFile(const QByteArray &modifier) {
    return "; hot keys\r\n[hotkeys]\r\nmodifier=" + modifier + "\r\n";
}

} // namespace

class TestHotKeyPolicy : public QObject {
    Q_OBJECT
private slots:
    void keysFollowTheirWindows_data();
    void keysFollowTheirWindows();
    void typingInOurFieldsComesFirst_data();
    void typingInOurFieldsComesFirst();
    void keysHeldElsewhereAreSaid();
};

// An empty file column means that no settings file is written. A missing, unknown or damaged
// setting falls back to Ctrl+Alt, and "Ctrl+Alt" in mixed case shows that letter case does not
// matter.
void TestHotKeyPolicy::keysFollowTheirWindows_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("status");
    const int ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    const QString ctrlAltStatus = QStringLiteral("提示：热键 Ctrl+Alt+A/S/Z/X/C 已启用");
    QTest::newRow("no file") << QByteArray() << ctrlAlt << ctrlAltStatus;
    QTest::newRow("shift") << settingFile("shift") << int(Qt::ShiftModifier)
                           << QStringLiteral("提示：热键 Shift+A/S/Z/X/C 已启用");
    QTest::newRow("ctrl+alt") << settingFile("Ctrl+Alt") << ctrlAlt << ctrlAltStatus;
    QTest::newRow("unknown value") << settingFile("ctrl+shift") << ctrlAlt << ctrlAltStatus;
    // The length of 16 is passed explicitly because the bytes begin with a zero, which would
    // otherwise end the string at once.
    QTest::newRow("damaged file") << QByteArray("\x00\xff[hot\r\nmodifier", 16) << ctrlAlt << ctrlAltStatus;
}

void TestHotKeyPolicy::keysFollowTheirWindows() {
    QFETCH(QByteArray, file);
    QFETCH(int, modifiers);
    QFETCH(QString, status);
    TestWorkspace ws;
    if (!file.isEmpty())
        QVERIFY(ws.write(QStringLiteral("hotkeys.ini"), file));
    // The settings file has to be in place before this line, since the program picks its modifiers
    // as it starts.
    Run run(ws);
    TForm1 &w = *run.form1;
    FakeHotKeys &keys = *run.fake.hotKeys;
    w.show();
    QCOMPARE(OrderControls(uniqueChild<OrderPanel>(&w, "Panel2")).Label11->text(), status);
    QCOMPARE(keys.keys(), kReference);
    for (const auto &k : std::as_const(keys.registered))
        QCOMPARE(int(k.modifiers), modifiers);

    // Showing the editor adds A and S to the held keys, and hiding it gives them back while C
    // stays.
    run.form2->show();
    QCOMPARE(keys.keys(), (QSet<int>{Qt::Key_A, Qt::Key_S, Qt::Key_C}));
    run.form2->hide();
    QCOMPARE(keys.keys(), kReference);

    w.enterWorkingView();
    // Entering the working view adds nothing, because the product panel is still hidden.
    QCOMPARE(keys.keys(), kReference);
    uniqueChild<ProductPanel>(&w, "Panel1")->show();
    QCOMPARE(keys.keys(), (QSet<int>{Qt::Key_Z, Qt::Key_X, Qt::Key_C}));
    // Keys taken later must carry the same modifiers as those taken at the start.
    for (const auto &k : std::as_const(keys.registered))
        QCOMPARE(int(k.modifiers), modifiers);
    uniqueChild<ProductPanel>(&w, "Panel1")->hide();
    QCOMPARE(keys.keys(), kReference);

    // Closing lets go of every key; windows shown afterwards take none back.
    run.fake.dialogs->answers.enqueue(true);
    // Closing from the working view asks for confirmation, so the answer has to be queued before
    // this call.
    QVERIFY(w.close());
    QVERIFY(keys.registered.isEmpty());
    run.form2->show();
    QVERIFY(keys.registered.isEmpty());
}

// The field starts with "4". The typed column is its text after the key, and acted tells whether
// the key's own action ran: "4C" with false means that the letter was typed and no window opened.
void TestHotKeyPolicy::typingInOurFieldsComesFirst_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("acted");
    QTest::newRow("shift+c in the search field")
        << settingFile("shift") << int(Qt::Key_C) << QStringLiteral("Edit1") << QStringLiteral("4C") << false;
    QTest::newRow("shift+z in the address field")
        << settingFile("shift") << int(Qt::Key_Z) << QStringLiteral("Edit5") << QStringLiteral("4Z") << false;
    // Ctrl+Alt types nothing, so the key acts wherever the focus is.
    QTest::newRow("ctrl+alt+c in the search field")
        << QByteArray() << int(Qt::Key_C) << QStringLiteral("Edit1") << QStringLiteral("4") << true;
    QTest::newRow("ctrl+alt+z in the address field")
        << QByteArray() << int(Qt::Key_Z) << QStringLiteral("Edit5") << QStringLiteral("4") << true;
}

void TestHotKeyPolicy::typingInOurFieldsComesFirst() {
    QFETCH(QByteArray, file);
    QFETCH(int, key);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, acted);
    TestWorkspace ws;
    if (!file.isEmpty())
        QVERIFY(ws.write(QStringLiteral("hotkeys.ini"), file));
    Run run(ws);
    TForm1 &w = *run.form1;
    w.show();
    w.enterWorkingView();
    uniqueChild<ProductPanel>(&w, "Panel1")->show();
    w.activateWindow();
    // focusWidget reports a widget only while its window is active, so the focus check below
    // depends on this wait.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QLineEdit *edit = field == QLatin1String("Edit1")
                          ? uniqueChild<QLineEdit>(&w, "Edit1")
                          : namedChild<QLineEdit>(uniqueChild<ProductPanel>(&w, "Panel1"), "Edit5");
    // A text already present shows that the letter is appended and does not replace the contents.
    edit->setText(QStringLiteral("4"));
    edit->setFocus();
    QCOMPARE(QApplication::focusWidget(), edit);
    run.fake.clipboard->textValue = QStringLiteral("剪贴板");

    // True means that the key was held and delivered; the checks after it tell what the delivery
    // led to.
    QVERIFY(run.fake.hotKeys->fireKey(key));
    QCOMPARE(edit->text(), typed);
    // C toggles the floating reference, while Z pastes the clipboard into Edit3, so each key has
    // its own sign of having acted.
    if (key == Qt::Key_C)
        QCOMPARE(run.form6->isVisible(), acted);
    else
        QCOMPARE(namedChild<QLineEdit>(uniqueChild<ProductPanel>(&w, "Panel1"), "Edit3")->text() ==
                     QStringLiteral("剪贴板"),
                 acted);

    // Away from text fields the key acts, Shift or not.
    uniqueChild<QPushButton>(&w, "Button1")->setFocus();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(uniqueChild<QPushButton>(&w, "Button1")));
    // C is a toggle: left visible by a Ctrl+Alt row, the window would be hidden by the second
    // press.
    run.form6->hide();
    // Cleared so that a paste from the first press cannot satisfy the last check.
    namedChild<QLineEdit>(uniqueChild<ProductPanel>(&w, "Panel1"), "Edit3")->clear();
    QVERIFY(run.fake.hotKeys->fireKey(key));
    if (key == Qt::Key_C)
        QVERIFY(run.form6->isVisible());
    else
        QCOMPARE(namedChild<QLineEdit>(uniqueChild<ProductPanel>(&w, "Panel1"), "Edit3")->text(),
                 QStringLiteral("剪贴板"));
}

void TestHotKeyPolicy::keysHeldElsewhereAreSaid() {
    TestWorkspace ws;
    FakePlatform fake = makeFakePlatform();
    // Set before the run is made, because the status line is worked out while the program starts.
    fake.hotKeys->refusedKeys = {Qt::Key_S, Qt::Key_C};
    Run run(ws, fake);
    TForm1 &w = *run.form1;
    w.show();
    // S is named as taken although the editor is hidden, so the line speaks for all five keys and
    // not just the held ones.
    QCOMPARE(OrderControls(uniqueChild<OrderPanel>(&w, "Panel2")).Label11->text(),
             QStringLiteral("提示：热键 Ctrl+Alt+A/Z/X 已启用，Ctrl+Alt+S/C 被其他程序占用"));
    // C is refused, and the windows of the other four keys are hidden, so nothing is held.
    QVERIFY(run.fake.hotKeys->registered.isEmpty());

    // The other program has let go of S by the time the editor opens.
    run.fake.hotKeys->refusedKeys = {Qt::Key_C};
    run.form2->show();
    QCOMPARE(run.fake.hotKeys->keys(), (QSet<int>{Qt::Key_A, Qt::Key_S}));
    // Opening the editor takes S and also renews the status line, which moves S to the enabled
    // keys.
    QCOMPARE(OrderControls(uniqueChild<OrderPanel>(&w, "Panel2")).Label11->text(),
             QStringLiteral("提示：热键 Ctrl+Alt+A/S/Z/X 已启用，Ctrl+Alt+C 被其他程序占用"));

    // Nothing free at all.
    TestWorkspace other;
    FakePlatform none = makeFakePlatform();
    none.hotKeys->registerSucceeds = false;
    Run second(other, none);
    // This main window is never shown, so the text must already be set when it has been built.
    QCOMPARE(OrderControls(uniqueChild<OrderPanel>(second.form1, "Panel2")).Label11->text(),
             QStringLiteral("提示：热键 Ctrl+Alt+A/S/Z/X/C 被其他程序占用，热键未启用"));
}

QTEST_MAIN(TestHotKeyPolicy)
#include "tst_hotkeypolicy.moc"
