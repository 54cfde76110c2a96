// The default settings editors of the editing-management window on a whole program run: each
// default/ file written byte for byte and read back by its user.

#include "shared/ui/controls.h"
#include "shop/shopmodel.h"
#include "shop/ui/orderpanel.h"
#include "shop/ui/productpanel.h"
#include "storage/ansi.h"
#include "support/namedchild.h"
#include "support/ordercontrols.h"
#include "support/programrun.h"
#include "templates/engine.h"
#include "templates/ui/settingspanels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Every line, the last one included, ends in CRLF, and the text is then encoded by
// ansi::fromUnicode: {"a", "b"} becomes a\r\nb\r\n. An empty string in the list gives a blank
// line.
QByteArray gbk(const QStringList &lines) {
    return ansi::fromUnicode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// A started program with its session already entered, so a test can go straight to form4. The
// tests change settings through the widgets and then compare files in the workspace they passed
// in.
struct Run : ProgramRun {
    // The printers have to be in the fake platform before the base class starts the program, so
    // they are set inside the base initialiser. Passing {} gives a machine with no printer.
    explicit Run(TestWorkspace &ws, QStringList printers = {QStringLiteral("PDF"), QStringLiteral("Lab")})
        : ProgramRun(ws, withPrinters(printers)) {
        enterLocalSession();
    }
    // Static because it runs before the base class is built, when no member of Run may be used
    // yet.
    static FakePlatform withPrinters(const QStringList &printers) {
        FakePlatform f = makeFakePlatform();
        f.printers->printerNames = printers;
        return f;
    }
    // Rows used here: 0 receipt, 1 price rule, 2 to 5 preset lists, 6 code library, 7 image
    // addresses. The handlers are called directly, so the list is loaded even when the combo box
    // already stands at 1 and would signal no change.
    void openSetting(int row) {
        uniqueChild<QComboBox>(form4, "ComboBox1")->setCurrentIndex(1);
        form4->ComboBox1Change();
        uniqueChild<QListWidget>(form4, "ListBox1")->setCurrentRow(row);
        form4->ListBox1DblClick();
    }
    // Rows 0 to 5 share this one panel. A reference kept across openSetting therefore still points
    // at the right widgets, but their contents change with the row.
    SettingsPanel &p() { return *uniqueChild<SettingsPanel>(form4, "Panel1"); }
};

} // namespace

// Each slot builds its own workspace, so no test depends on files left by another.
class TestDefaultSettings : public QObject {
    Q_OBJECT
private slots:
    void onlyReceiptSettingsNeedAPrinter() {
        TestWorkspace ws;
        Run run(ws, {});
        run.openSetting(0);
        QVERIFY(run.fake.dialogs->lastText().startsWith(QStringLiteral("未安装打印机：请在系统")));
        QVERIFY(!run.p().isVisibleTo(run.form4.get()));
        // The price rule, the preset lists, the code library and the image addresses open all the same.
        run.fake.dialogs->clear();
        // Rows 2 and 5 are the first and last preset lists. The panel is hidden after each pass,
        // otherwise the next check would succeed on the panel left over from the row before.
        for (int row : {1, 2, 5}) {
            run.openSetting(row);
            QVERIFY(run.p().isVisibleTo(run.form4.get()));
            run.p().hide();
        }
        run.openSetting(6);
        QVERIFY(uniqueChild<CodeLibraryPanel>(run.form4, "Panel7")->isVisibleTo(run.form4.get()));
        run.openSetting(7);
        QVERIFY(uniqueChild<ImageSettingsPanel>(run.form4, "Panel13")->isVisibleTo(run.form4.get()));
        QVERIFY(run.fake.dialogs->shown.isEmpty());
    }

    void receiptSettingsRoundTrip() {
        TestWorkspace ws;
        Run run(ws);
        run.openSetting(0);
        SettingsPanel &p = run.p();
        QVERIFY(p.isVisibleTo(run.form4.get()));
        // Two fake printers plus the entry at index 0, which stands for no printer chosen.
        QCOMPARE(p.ComboBox3->count(), 3);
        // Without a printer nothing is written.
        p.Button3->click();
        QVERIFY(!ws.exists(QStringLiteral("default/prt.txt")));
        // Index 2 is "Lab". In the stored "Lab|011" the digits after the bar are CheckBox1 (off),
        // CheckBox2 (on) and RadioButton2 (on).
        p.ComboBox3->setCurrentIndex(2);
        p.CheckBox2->setChecked(true);
        p.RadioButton2->setChecked(true);
        // The trailing line break is not stored: the file ends after this line with a single CRLF.
        p.Memo1->setPlainText(QStringLiteral("欢迎光临\n"));
        p.Button3->click();
        // The proposed title is kept when the user does not replace it.
        QCOMPARE(ws.read(QStringLiteral("default/prt.txt")),
                 gbk({QStringLiteral("Lab|011"), QStringLiteral("在此键入打印标题，如“**店购物小票”"),
                      QStringLiteral("欢迎光临")}));
        QVERIFY(!p.isVisibleTo(run.form4.get()));
        // The merchant-stub switch is not stored; the receipt reads it from the session when it prints.
        QVERIFY(!run.form1->shopModel()->session().merchantStub);
        // The switch reaches the session as it is toggled, with no click on Button3, and works in
        // both directions.
        p.CheckBox3->setChecked(true);
        QVERIFY(run.form1->shopModel()->session().merchantStub);
        p.CheckBox3->setChecked(false);
        QVERIFY(!run.form1->shopModel()->session().merchantStub);

        // Read back; a printer no longer installed leaves "选择打印机".
        ws.write(QStringLiteral("default/prt.txt"), gbk({QStringLiteral("Gone|100"), QStringLiteral("小票"),
                                                         QStringLiteral("a"), QStringLiteral("b")}));
        run.openSetting(0);
        // "Gone" is not among the fake printers, so the box falls back to its first entry.
        QCOMPARE(p.ComboBox3->currentIndex(), 0);
        // The digits 100 are read in the order they are written: CheckBox1 on, CheckBox2 off, and
        // 0 selects RadioButton1.
        QVERIFY(p.CheckBox1->isChecked() && !p.CheckBox2->isChecked() && p.RadioButton1->isChecked());
        QCOMPARE(p.Edit1->text(), QStringLiteral("小票"));
        QCOMPARE(p.Memo1->toPlainText(), QStringLiteral("a\nb"));
        // With a file already present, OK without a chosen printer must not lose the stored one.
        // "Gone|100" is eight bytes, so left(8) covers the name, the bar and the switches.
        p.Button3->click();
        QCOMPARE(ws.read(QStringLiteral("default/prt.txt")).left(8), QByteArray("Gone|100"));

        // A damaged file is reported and left as it was.
        ws.write(QStringLiteral("default/prt.txt"), "no bar\r\n");
        run.fake.dialogs->clear();
        run.openSetting(0);
        // Exactly one message, and opening the setting must not rewrite the file.
        QCOMPARE(run.fake.dialogs->shown.size(), 1);
        QCOMPARE(ws.read(QStringLiteral("default/prt.txt")), QByteArray("no bar\r\n"));
    }

    void pricingRuleReachesTheProductPanel() {
        TestWorkspace ws;
        Run run(ws);
        run.openSetting(1);
        SettingsPanel &p = run.p();
        QVERIFY(p.Memo1->isReadOnly());
        p.Button3->click(); // an empty rule is not written
        QVERIFY(!ws.exists(QStringLiteral("default/calc.txt")));
        // The steps run strictly in order on the base of 100: 100 + 10 = 110, 110 * 1.5 = 165, 165
        // / 4 = 41.25, shown as 41.
        const QList<QPair<QString, QString>> steps{{"+", "10"}, {"*", "1.5"}, {"/", "4"}};
        for (const auto &[op, number] : steps) {
            p.ComboBox2->setCurrentText(op);
            p.Edit2->setText(number);
            p.Button5->click();
        }
        QCOMPARE(p.Edit1->text(), QStringLiteral("以100为基数，按下列规则运算结果为：41"));
        p.Button3->click();
        QCOMPARE(ws.read(QStringLiteral("default/calc.txt")), QByteArray("+10\r\n*1.5\r\n/4\r\n"));

        ProductPanel &product = *uniqueChild<ProductPanel>(run.form1, "Panel1");
        // Typed as key events, as a user would. The rule saved a moment ago applies in the same
        // run, without a restart.
        QTest::keyClicks(namedChild<QLineEdit>(&product, "Edit4"), QStringLiteral("100"));
        QCOMPARE(namedChild<QLineEdit>(&product, "Edit6")->text(), QStringLiteral("41"));

        // A number ending in "." gets a 0; double-click asks before clearing.
        run.openSetting(1);
        p.ComboBox2->setCurrentText(QStringLiteral("+"));
        p.Edit2->setText(QStringLiteral("3."));
        p.Button5->click();
        // The memo holds just the new step, so the editor reopens with an empty rule although
        // calc.txt still has three lines.
        QCOMPARE(p.Memo1->toPlainText(), QStringLiteral("+3.0"));
        // The fake takes its answers from this queue, so the yes must be there before clearRule
        // asks.
        run.fake.dialogs->answers.enqueue(true);
        p.clearRule();
        QCOMPARE(run.fake.dialogs->lastText(), QStringLiteral("确定要清空规则重新编辑吗？"));
        QVERIFY(p.Memo1->toPlainText().isEmpty());
    }

    // Letters in the rule's number were dropped as typed; now they stay, are marked and named at OK.
    void ruleNumberWithLettersNamed() {
        TestWorkspace ws;
        Run run(ws);
        run.openSetting(1);
        SettingsPanel &p = run.p();
        const QString message = QStringLiteral("“运算数字”只能填写数字，可带一个小数点！");
        p.ComboBox2->setCurrentText(QStringLiteral("*"));
        p.Edit2->clear();
        QTest::keyClicks(p.Edit2, QStringLiteral("1a5"));
        QCOMPARE(p.Edit2->text(), QStringLiteral("1a5"));
        QVERIFY(ui::numberFieldFlagged(p.Edit2));
        QCOMPARE(p.Edit2->toolTip(), message);
        // The refusal repeats the field's tooltip text and adds no step to the memo.
        p.Button5->click();
        QCOMPARE(run.fake.dialogs->lastText(), message);
        QVERIFY(p.Memo1->toPlainText().isEmpty());
        // These contain nothing but digits and points, yet neither is a number: one has two
        // points, the other no digit. Clearing the dialogs on each pass keeps an earlier message
        // from satisfying the check.
        for (const QString &bad : {QStringLiteral("1.2.3"), QStringLiteral(".")}) {
            run.fake.dialogs->clear();
            p.Edit2->setText(bad);
            p.Button5->click();
            QCOMPARE(run.fake.dialogs->lastText(), message);
        }
        QVERIFY(p.Memo1->toPlainText().isEmpty());
        // A leading point is accepted and completed with a 0, the mirror of "3." becoming "3.0".
        p.Edit2->setText(QStringLiteral(".5"));
        QVERIFY(!ui::numberFieldFlagged(p.Edit2));
        p.Button5->click();
        QCOMPARE(p.Memo1->toPlainText(), QStringLiteral("*0.5"));
    }

    void ruleThatDividesByZeroStopsNothing() {
        TestWorkspace ws;
        Run run(ws);
        run.openSetting(1);
        SettingsPanel &p = run.p();
        p.ComboBox2->setCurrentText(QStringLiteral("/"));
        p.Edit2->setText(QStringLiteral("0"));
        p.Button5->click();
        // The rule is accepted and stored even though its result is shown as invalid; the product
        // panel has to cope with it too.
        QCOMPARE(p.Edit1->text(), QStringLiteral("以100为基数，按下列规则运算结果为：无效"));
        p.Button3->click();
        QCOMPARE(ws.read(QStringLiteral("default/calc.txt")), QByteArray("/0\r\n"));
        ProductPanel &product = *uniqueChild<ProductPanel>(run.form1, "Panel1");
        // A figure is put in first, so the empty field at the end proves it was cleared and not
        // merely never filled.
        namedChild<QLineEdit>(&product, "Edit6")->setText(QStringLiteral("9"));
        QTest::keyClicks(namedChild<QLineEdit>(&product, "Edit4"), QStringLiteral("100"));
        QVERIFY(namedChild<QLineEdit>(&product, "Edit6")->text().isEmpty()); // no stale figure
    }

    // The inner block ends the first run before the second starts on the same workspace, so the
    // forms can have the lists from the files alone.
    void presetListsReachTheFormsAfterARestart() {
        TestWorkspace ws;
        {
            Run run(ws);
            // Index n belongs to settings row 2 + n, so row 2 writes f_1.txt and row 5 writes
            // f_4.txt.
            const QStringList files{"f_1.txt", "f_2.txt", "f_3.txt", "f_4.txt"};
            for (int item = 0; item < 4; ++item) {
                run.openSetting(2 + item);
                // The blank line in the middle is kept and the trailing break dropped: item 0 is
                // stored as 项0, a blank line and 末.
                run.p().Memo1->setPlainText(QStringLiteral("项%1\n\n末\n").arg(item));
                run.p().Button3->click();
                QCOMPARE(ws.read(QStringLiteral("default/") + files[item]),
                         gbk({QStringLiteral("项%1").arg(item), QString(), QStringLiteral("末")}));
            }
        }
        Run again(ws);
        const auto items = [](QComboBox *box) {
            QStringList out;
            for (int i = 0; i < box->count(); ++i)
                out << box->itemText(i);
            return out;
        };
        OrderControls order(uniqueChild<OrderPanel>(again.form1, "Panel2"));
        // f_2.txt fills ComboBox2, f_3.txt ComboBox1 and f_4.txt ComboBox8. f_1.txt goes to the
        // product panel, where the check allows other entries beside it.
        QCOMPARE(items(order.ComboBox2), (QStringList{"项1", "", "末"}));
        QCOMPARE(items(order.ComboBox1), (QStringList{"项2", "", "末"}));
        QCOMPARE(items(order.ComboBox8), (QStringList{"项3", "", "末"}));
        QVERIFY(items(namedChild<QComboBox>(uniqueChild<ProductPanel>(again.form1, "Panel1"), "ComboBox4"))
                    .contains(QStringLiteral("项0")));
        // Reopening shows the stored list.
        again.openSetting(3);
        QCOMPARE(again.p().Memo1->toPlainText(), QStringLiteral("项1\n\n末"));
    }

    void codeLibrary() {
        TestWorkspace ws;
        Run run(ws);
        run.openSetting(6);
        CodeLibraryPanel &c = *uniqueChild<CodeLibraryPanel>(run.form4, "Panel7");
        QVERIFY(c.isVisibleTo(run.form4.get()));
        c.ComboBox6->setCurrentIndex(1);
        c.ComboBox6Change();
        c.ComboBox7->setEditText(QStringLiteral("x"));
        c.Memo4->setPlainText(QStringLiteral("a\nb"));
        // With ckbox5 off the line breaks are dropped, so a and b are stored as "ab". With it on,
        // each break is written as the two characters \n, which keeps the entry on one line of the
        // file and is turned back into a break on loading.
        c.Button24->click();
        QCOMPARE(ws.read(QStringLiteral("default/html.txt")), QByteArray("x@ab\r\n"));
        QCOMPARE(run.fake.dialogs->lastText(), QStringLiteral("标记 x 保存完成！"));
        c.ckbox5->setChecked(true);
        c.Button24->click();
        QCOMPARE(ws.read(QStringLiteral("default/html.txt")), QByteArray("x@a\\nb\r\n"));
        c.ComboBox6Change();
        c.ComboBox7->setEditText(QStringLiteral("x"));
        QCOMPARE(c.Memo4->toPlainText(), QStringLiteral("a\nb"));
        c.Memo4->clear();
        // Saving an empty text deletes the tag. The file remains, with no bytes in it.
        c.Button24->click();
        QCOMPARE(run.fake.dialogs->lastText(), QStringLiteral("标记 x 已删除！"));
        QCOMPARE(ws.read(QStringLiteral("default/html.txt")), QByteArray());
    }

    void imageAddressSettings() {
        TestWorkspace ws;
        Run run(ws);
        ws.write(QStringLiteral("default/img.txt"), gbk({"0", "http://c/", "http://p/"}));
        run.openSetting(7);
        ImageSettingsPanel &s = *uniqueChild<ImageSettingsPanel>(run.form4, "Panel13");
        QCOMPARE(s.Edit16->text(), QStringLiteral("http://c/"));
        // An empty field is stored as "0". The three lines of the file belong to Edit15, Edit16
        // and Edit17 in that order.
        s.Edit15->clear();
        s.Edit17->setText(QStringLiteral("http://q/"));
        s.Button36->click();
        QCOMPARE(ws.read(QStringLiteral("default/img.txt")), gbk({"0", "http://c/", "http://q/"}));
        // The third line is the one the settings loader returns as pageFolder.
        QCOMPARE(ImageAddressSettings::load(ws.path()).pageFolder, QStringLiteral("http://q/"));
        run.openSetting(7);
        // Button35 empties the fields, so OK then writes "0" on all three lines.
        s.Button35->click();
        s.Button36->click();
        QCOMPARE(ws.read(QStringLiteral("default/img.txt")), gbk({"0", "0", "0"}));
    }
};

// Supplies main, which creates the application object and runs the slots. The .moc include after
// it is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDefaultSettings)
#include "tst_defaultsettings.moc"
