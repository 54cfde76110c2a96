/*
 * Checks that installing the Chinese catalogue changes the texts of Qt's own widgets, and that its
 * absence leaves them in English. Each test holds the returned translator for its own duration and
 * builds its widgets after installing it. The absent case points the installer at an empty folder
 * and expects a null result together with a warning.
 */
#include "platform/ui/qttranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <memory>

class TestQtTranslations : public QObject {
    Q_OBJECT
private slots:
    void standardButtons_data();
    void standardButtons();
    void fileDialog();
    void missingCatalogueKeepsEnglish();
};

void TestQtTranslations::standardButtons_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("OK") << int(QDialogButtonBox::Ok) << "确定";
    QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << "取消";
    QTest::newRow("Yes") << int(QDialogButtonBox::Yes) << "是(&Y)";
    QTest::newRow("No") << int(QDialogButtonBox::No) << "否(&N)";
    QTest::newRow("Open") << int(QDialogButtonBox::Open) << "打开";
    QTest::newRow("Save") << int(QDialogButtonBox::Save) << "保存";
}

void TestQtTranslations::standardButtons() {
    QFETCH(int, button);
    QFETCH(QString, text);
    // The test owns the translator. Destroying it also takes it out of the application, so the
    // test that expects English is not affected by this one.
    const std::unique_ptr<QTranslator> translator(platform::installQtTranslations());
    QVERIFY2(translator, "qtbase_zh_CN.qm is missing: scripts/deps installs it");
    const auto which = QDialogButtonBox::StandardButton(button);
    // Built after the translator is in place, because the button texts are looked up when the
    // buttons are created.
    QDialogButtonBox box(which);
    QCOMPARE(box.button(which)->text(), text);
}

// The file chooser the dialogs open is the toolkit's own window (no desktop portal here).
void TestQtTranslations::fileDialog() {
    const std::unique_ptr<QTranslator> translator(platform::installQtTranslations());
    QVERIFY(translator);
    QFileDialog dialog;
    // A native chooser has no Qt child widgets, and the lookups below would find nothing.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The object name is internal to QFileDialog; the QVERIFY below stops the test before a null
    // pointer is used should it change.
    const auto *lookIn = dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"));
    QVERIFY(lookIn);
    QCOMPARE(lookIn->text(), QStringLiteral("查找范围："));
    const auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QVERIFY(buttons);
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
}

// A machine without the catalogue still starts, with the English texts and a warning that says why.
void TestQtTranslations::missingCatalogueKeepsEnglish() {
    QTemporaryDir empty;
    // Announced before the call; the test also fails if the warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("qtbase_zh_CN\\.qm not found in ") +
                                                          QRegularExpression::escape(empty.path())));
    QVERIFY(!platform::installQtTranslations(empty.path()));
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
}

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
