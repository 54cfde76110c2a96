// The hot keys' modifier read from hotkeys.ini in the program folder.

#include "shell/hotkeysettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Each row of modifier_data becomes a hotkeys.ini in a fresh folder, which
// hotkeysettings::modifier then reads. Only the value shift under [hotkeys] gives Shift; the other
// rows end at Ctrl+Alt, the fallback for a missing file, section or usable value.
class TestHotKeySettings : public QObject {
    Q_OBJECT
private slots:
    void modifier_data();
    void modifier();
    void modifierName_data();
    void modifierName();
};

void TestHotKeySettings::modifier_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expected");
    // The flags travel as int because QtTest columns need a registered type; modifierName turns
    // them back into Qt::KeyboardModifiers.
    const int shift = Qt::ShiftModifier, ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    QTest::newRow("no file") << false << QByteArray() << ctrlAlt;
    QTest::newRow("shift") << true << QByteArray("[hotkeys]\r\nmodifier=shift\r\n") << shift;
    QTest::newRow("shift, any case and blanks")
        << true << QByteArray("[hotkeys]\r\nmodifier = Shift \r\n") << shift;
    // Our text files are GBK: a Chinese comment does not spoil the value.
    QTest::newRow("gbk comment") << true
                                 << QByteArray("; \xc8\xc8\xbc\xfc\r\n[hotkeys]\r\nmodifier=SHIFT\r\n")
                                 << shift;
    QTest::newRow("lf line ends") << true << QByteArray("[hotkeys]\nmodifier=shift\n") << shift;
    QTest::newRow("ctrl+alt") << true << QByteArray("[hotkeys]\r\nmodifier=ctrl+alt\r\n") << ctrlAlt;
    // Alt alone is not a choice of its own: it falls back to Ctrl+Alt like an unknown word.
    QTest::newRow("other value") << true << QByteArray("[hotkeys]\r\nmodifier=alt\r\n") << ctrlAlt;
    QTest::newRow("empty value") << true << QByteArray("[hotkeys]\r\nmodifier=\r\n") << ctrlAlt;
    QTest::newRow("other section") << true << QByteArray("[hosts]\r\nmodifier=shift\r\n") << ctrlAlt;
    QTest::newRow("empty file") << true << QByteArray() << ctrlAlt;
}

void TestHotKeySettings::modifier() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(int, expected);
    // A new folder per row keeps the "no file" case from finding a file left by another row.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The file object lives only in this block, so it is flushed and closed before modifier()
    // reads the file.
    if (exists) {
        QFile f(dir.filePath(QStringLiteral("hotkeys.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QCOMPARE(int(hotkeysettings::modifier(dir.path() + QLatin1Char('/'))), expected);
    // The folder may be given without its closing slash.
    QCOMPARE(int(hotkeysettings::modifier(dir.path())), expected);
}

void TestHotKeySettings::modifierName_data() {
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("name");
    // QtTest stores a plain literal as a QString, which matches the type of the name column.
    QTest::newRow("shift") << int(Qt::ShiftModifier) << "Shift";
    QTest::newRow("ctrl+alt") << int(Qt::ControlModifier | Qt::AltModifier) << "Ctrl+Alt";
}

void TestHotKeySettings::modifierName() {
    QFETCH(int, modifiers);
    QFETCH(QString, name);
    QCOMPARE(hotkeysettings::modifierName(Qt::KeyboardModifiers(modifiers)), name);
}

QTEST_GUILESS_MAIN(TestHotKeySettings)
#include "tst_hotkeysettings.moc"
