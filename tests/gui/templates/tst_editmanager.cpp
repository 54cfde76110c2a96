// The editing-management window on a temporary workspace with fake platform services: items created,
// saved, guarded and deleted; the insert menu and the choosers; id tagging; find and replace; image
// address lists.

#include "pages/pagedocument.h"
#include "shared/ui/controls.h"
#include "shared/ui/stringgrid.h"
#include "shop/shopmodel.h"
#include "storage/ansi.h"
#include "storage/codecs.h"
#include "support/fakeplatform.h"
#include "support/namedchild.h"
#include "support/workspace.h"
#include "templates/editcommands.h"
#include "templates/ui/batchpanel.h"
#include "templates/ui/editmanager.h"
#include "templates/ui/editmanagerpanels.h"
#include "templates/ui/imagemappanel.h"
#include "templates/ui/templateeditor.h"

#include "platform/ui/browserview.h"
#include "templates/engine.h"
#include <QBuffer>
#include <QCheckBox>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Gives the bytes of a text file as the window reads and writes it: CRLF after every line, the
// last one too, in the encoding of ansi::fromUnicode. Tests use it both to prepare files and to
// state what a save must produce.
QByteArray gbk(const QStringList &lines) {
    return ansi::fromUnicode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// The window with the services it stands on. The form is declared last and so destroyed first,
// while the shop model it points to and the fake services still exist.
struct Window {
    // The folders, an empty head and foot and one product are in place before the form is built,
    // so its lists find a complete workspace. The fake and the model come earlier, in the
    // initialiser list, because the form takes both.
    explicit Window(TestWorkspace &ws) : fake(makeFakePlatform()), shop(ws.path()) {
        for (const char *folder : {"mb", "html", "img", "image", "images", "data", "default"})
            ws.mkdir(QString::fromLatin1(folder));
        ws.write(QStringLiteral("mb/head.txt"), {});
        ws.write(QStringLiteral("mb/bot.txt"), {});
        // Fields are separated by "}", and the first one joins the category number and the product
        // number with a bar: category 3, product AAAA0001.
        shop.setProducts({QStringLiteral("3|AAAA0001}钢笔}1/5}w}0/s}正常")});
        form = std::make_unique<TForm4>(fake.bundle, &shop);
        form->resize(1200, 800);
    }
    // Kinds used here: 1 default settings, 2 templates, 3 CSV groups, 6 modules, 7 pages, 8 page
    // images. The handler is called as well, so the list is reloaded even if the index does not
    // change, for example after a test has written new files.
    void choose(int kind) {
        uniqueChild<QComboBox>(form, "ComboBox1")->setCurrentIndex(kind);
        form->ComboBox1Change();
    }
    // Opens a list entry by its exact name, through the same handler as a double-click. A failed
    // QVERIFY leaves this helper but not the test that called it, so later failures in the same
    // test may merely follow from a name that was not listed.
    void open(const QString &name) {
        const auto found = uniqueChild<QListWidget>(form, "ListBox1")->findItems(name, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        uniqueChild<QListWidget>(form, "ListBox1")->setCurrentItem(found.first());
        form->ListBox1DblClick();
    }
    // Goes through the name panel as a user does. The new item is then open in the editor but has
    // no file yet; the caller fills Memo2 and saves.
    void create(int kind, const QString &name) {
        choose(kind);
        uniqueChild<QPushButton>(form, "newButton")->click();
        namedChild<QLineEdit>(uniqueChild<NamePanel>(form, "Panel4"), "Edit7")->setText(name);
        namedChild<QPushButton>(uniqueChild<NamePanel>(form, "Panel4"), "Button15")->click();
    }
    // Finds an entry by its full text, padding spaces included. The result is null when nothing
    // matches, and callers trigger it without a check, so a changed menu text has to be changed in
    // the tests too.
    QAction *menuEntry(const QString &text) {
        for (QAction *a : form->findChild<QMenu *>("PopupMenu1")->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    // Tests queue answers and paths here before the action that asks for them, and read back the
    // messages, opened addresses and clipboard text afterwards.
    FakePlatform fake;
    ShopModel shop;
    std::unique_ptr<TForm4> form;
};

} // namespace

// Each slot starts from a fresh workspace and window, so the order of the tests does not matter.
// Most checks use isVisibleTo, which works on a form that was never shown; tests that use
// isVisible have to show the form first.
class TestEditManager : public QObject {
    Q_OBJECT
private slots:
    void opensOnTheFirstKind() {
        TestWorkspace ws;
        Window w(ws);
        w.form->show();
        QCOMPARE(uniqueChild<QComboBox>(w.form, "ComboBox1")->currentIndex(), 1);
        QCOMPARE(uniqueChild<QListWidget>(w.form, "ListBox1")->count(), 8); // the default settings
        // The preview's target="_blank" links (image-map areas) open in the desktop's browser.
        auto *browser = w.form->findChild<platform::BrowserView *>(QStringLiteral("WebBrowser1"));
        QVERIFY(browser);
        // Stands in for a click on such a link. The fake shell records the address instead of
        // starting a browser.
        browser->offerNewWindow(QUrl(QStringLiteral("http://shop.example/a")));
        QCOMPARE(w.fake.shell->openedUrls, QStringList{QStringLiteral("http://shop.example/a")});
        // A kind chosen before the window is first shown stays chosen.
        Window chosen(ws);
        // Showing the window selects kind 1 when nothing was chosen; it must not do so here.
        chosen.choose(2);
        chosen.form->show();
        QCOMPARE(uniqueChild<QComboBox>(chosen.form, "ComboBox1")->currentIndex(), 2);
    }

    void createSaveGuardAndDeleteATemplate() {
        TestWorkspace ws;
        Window w(ws);
        w.choose(2);
        QCOMPARE(uniqueChild<QListWidget>(w.form, "ListBox1")->count(), 2); // head and foot
        uniqueChild<QPushButton>(w.form, "newButton")->click();
        QVERIFY(uniqueChild<NamePanel>(w.form, "Panel4")->isVisibleTo(w.form.get()));
        QCOMPARE(namedChild<QLabel>(uniqueChild<NamePanel>(w.form, "Panel4"), "Label8")->text(),
                 QStringLiteral("模版名："));
        // A refused name leaves the panel open and nothing opened, and says why.
        for (const QString &bad : {QString(), QStringLiteral("a.b"), QStringLiteral("x{y")}) {
            w.fake.dialogs->clear();
            namedChild<QLineEdit>(uniqueChild<NamePanel>(w.form, "Panel4"), "Edit7")->setText(bad);
            namedChild<QPushButton>(uniqueChild<NamePanel>(w.form, "Panel4"), "Button15")->click();
            QVERIFY(uniqueChild<NamePanel>(w.form, "Panel4")->isVisibleTo(w.form.get()));
            // No kind means no open item, so a refused name cannot become the target of a later
            // save.
            QVERIFY(!w.form->openItem().kind);
            QVERIFY(w.fake.dialogs->lastText().startsWith(QStringLiteral("名称不能为空")));
        }
        w.fake.dialogs->clear();
        namedChild<QLineEdit>(uniqueChild<NamePanel>(w.form, "Panel4"), "Edit7")
            ->setText(QStringLiteral("促销"));
        namedChild<QPushButton>(uniqueChild<NamePanel>(w.form, "Panel4"), "Button15")->click();
        QVERIFY(!uniqueChild<NamePanel>(w.form, "Panel4")->isVisibleTo(w.form.get()));
        QCOMPARE(uniqueChild<QLineEdit>(w.form, "Edit3")->text(), QStringLiteral("促销"));
        QVERIFY(!ws.exists(QStringLiteral("mb/促销.ini"))); // exists once saved
        uniqueChild<QPlainTextEdit>(w.form, "Memo2")
            ->setPlainText(QStringLiteral("<p>[标题]</p>\n<!--标题-->"));
        // The key goes to the editor itself, which has to pass Ctrl+S on to the window's save.
        QTest::keyClick(uniqueChild<QPlainTextEdit>(w.form, "Memo2"), Qt::Key_S, Qt::ControlModifier);
        // The editor's single line feeds are written as CRLF, with one more after the last line.
        QCOMPARE(ws.read(QStringLiteral("mb/促销.ini")),
                 gbk({QStringLiteral("<p>[标题]</p>"), QStringLiteral("<!--标题-->")}));
        QCOMPARE(w.fake.dialogs->shown.size(), 0); // Ctrl+S is quiet
        // The first save adds the name to the list. The second save below must find it there and
        // not add it again.
        QCOMPARE(uniqueChild<QListWidget>(w.form, "ListBox1")
                     ->findItems(QStringLiteral("促销"), Qt::MatchExactly)
                     .size(),
                 1);
        // The spy is set up after the first save, so the one signal it counts comes from the save
        // button.
        QSignalSpy refresh(w.form.get(), &TForm4::templateListsChanged);
        uniqueChild<QPushButton>(w.form, "saveButton")->click();
        QCOMPARE(w.fake.dialogs->lastText(), QStringLiteral("保存完成！"));
        QCOMPARE(refresh.size(), 1);
        QCOMPARE(uniqueChild<QListWidget>(w.form, "ListBox1")
                     ->findItems(QStringLiteral("促销"), Qt::MatchExactly)
                     .size(),
                 1);

        // A product page with a section of the template refuses the deletion.
        ws.write(QStringLiteral("data/AAAA0001/0.txt"),
                 gbk({QStringLiteral("CSV"), QStringLiteral("{促销-1}")}));
        // Row 2 is the new template, behind the head and the foot. The product's page contains
        // {促销-1}, a section marker made of the template's name and a number, and that is enough to
        // block the deletion.
        uniqueChild<QListWidget>(w.form, "ListBox1")->setCurrentRow(2);
        uniqueChild<QPushButton>(w.form, "deleteButton")->click();
        QCOMPARE(w.fake.dialogs->lastText(),
                 QStringLiteral("货号为：AAAA0001 的商品引用了此模版，不能删除！"));
        QVERIFY(ws.exists(QStringLiteral("mb/促销.ini")));
        // With the section gone, the same click now gets as far as the question.
        ws.write(QStringLiteral("data/AAAA0001/0.txt"), gbk({QStringLiteral("CSV")}));
        w.fake.dialogs->answers.clear();
        // Two clicks, two answers: the first no must leave the file in place, the second yes
        // deletes it.
        for (bool a : {false, true})
            w.fake.dialogs->answers.enqueue(a);
        uniqueChild<QPushButton>(w.form, "deleteButton")->click();
        QCOMPARE(w.fake.dialogs->lastText(), QStringLiteral("确定要删除模版 促销 吗？"));
        QVERIFY(ws.exists(QStringLiteral("mb/促销.ini")));
        uniqueChild<QPushButton>(w.form, "deleteButton")->click();
        QVERIFY(!ws.exists(QStringLiteral("mb/促销.ini")));
        QCOMPARE(uniqueChild<QListWidget>(w.form, "ListBox1")->count(), 2);
        // The head cannot be deleted: no question at all.
        w.fake.dialogs->clear();
        uniqueChild<QListWidget>(w.form, "ListBox1")->setCurrentRow(0);
        uniqueChild<QPushButton>(w.form, "deleteButton")->click();
        QCOMPARE(w.fake.dialogs->shown.size(), 0);
        QVERIFY(ws.exists(QStringLiteral("mb/head.txt")));
    }

    void modulesPagesAndParameterMarking() {
        TestWorkspace ws;
        Window w(ws);
        // The first line gives a parameter in brackets followed by its default, and the text below
        // uses it. The list marks such a module in red. Both files are written before the kind is
        // chosen, because that is when the list is loaded.
        ws.write(QStringLiteral("html/参数.txt"),
                 gbk({QStringLiteral("[标题]默认"), QStringLiteral("<b>[标题]</b>")}));
        ws.write(QStringLiteral("html/plain.txt"), gbk({QStringLiteral("<i>x</i>")}));
        w.choose(6);
        const auto red =
            uniqueChild<QListWidget>(w.form, "ListBox1")->findItems(QStringLiteral("参数"), Qt::MatchExactly);
        const auto black = uniqueChild<QListWidget>(w.form, "ListBox1")
                               ->findItems(QStringLiteral("plain"), Qt::MatchExactly);
        // Checked before first() is called, which must not be used on an empty list.
        QVERIFY(!red.isEmpty() && !black.isEmpty());
        QCOMPARE(red.first()->foreground().color(), QColor(Qt::red));
        QVERIFY(black.first()->foreground().color() != QColor(Qt::red));

        // Pages and modules share the html folder and are told apart by extension: .ini for a
        // page, .txt for a module.
        w.create(7, QStringLiteral("首页"));
        uniqueChild<QPlainTextEdit>(w.form, "Memo2")->setPlainText(QStringLiteral("<div>"));
        uniqueChild<QPushButton>(w.form, "saveButton")->click();
        QCOMPARE(ws.read(QStringLiteral("html/首页.ini")), gbk({QStringLiteral("<div>")}));
        w.fake.dialogs->answers.clear();
        for (bool a : {true})
            w.fake.dialogs->answers.enqueue(a);
        uniqueChild<QListWidget>(w.form, "ListBox1")->setCurrentRow(0);
        uniqueChild<QPushButton>(w.form, "deleteButton")->click();
        QCOMPARE(w.fake.dialogs->lastText(), QStringLiteral("确定要删除页面 首页 吗？"));
        QVERIFY(!ws.exists(QStringLiteral("html/首页.ini")));
        // The deleted page is no longer the open item: a save cannot bring it back.
        uniqueChild<QPushButton>(w.form, "saveButton")->click();
        QVERIFY(!ws.exists(QStringLiteral("html/首页.ini")));
    }

    void dollarsInModuleTextAskedAndKept() {
        TestWorkspace ws;
        Window w(ws);
        // Three dollar signs, each followed by a number. As stored text these would be taken for
        // parameters and vanish from the page, hence the question on saving.
        const QString typed = QStringLiteral("仅售$5起，满$99减$10！");
        w.create(6, QStringLiteral("促销"));
        uniqueChild<QPlainTextEdit>(w.form, "Memo2")->setPlainText(typed);
        // Yes doubles each dollar sign in question, so $5 is stored as $$5.
        w.fake.dialogs->answers.enqueue(true);
        uniqueChild<QPushButton>(w.form, "saveButton")->click();
        // The question is the first dialog; the notice that the save is complete follows it.
        // value(0) gives an empty entry, not a crash, if nothing was shown.
        QCOMPARE(w.fake.dialogs->shown.value(0).text,
                 QStringLiteral("模块中的 $5、$99、$10 在页面中不会显示，要按原样显示吗？"));
        QCOMPARE(ws.read(QStringLiteral("html/促销.txt")),
                 gbk({QStringLiteral("仅售$$5起，满$$99减$$10！")}));
        // The page shows the text as typed.
        const TemplateEngine engine(ws.path());
        // Expands a reference to the saved module. Each $$ comes out as a single $, so the result
        // equals what was typed.
        QCOMPARE(engine.ExpandTemplate({QStringLiteral("<#--促销-->")}, RenderMode::Export),
                 QStringList{typed});
        // Saved again: nothing left to ask.
        w.fake.dialogs->clear();
        // The doubled signs count as settled, so the one dialog is the notice of completion.
        uniqueChild<QPushButton>(w.form, "saveButton")->click();
        QCOMPARE(w.fake.dialogs->lastText(), QStringLiteral("保存完成！"));
        QCOMPARE(w.fake.dialogs->shown.size(), 1);

        // In a template only module blocks are inserted so; Cancel keeps the text as typed.
        w.create(2, QStringLiteral("t"));
        // $1 stands outside the module block and $2 inside it, between [#促销] and [/]. The question
        // may therefore name $2 alone.
        uniqueChild<QPlainTextEdit>(w.form, "Memo2")
            ->setPlainText(QStringLiteral("$1 out\n[#促销]\n[p]$2\n[/]"));
        w.fake.dialogs->clear();
        // No does not cancel the save: the file is written, with the dollar sign left single.
        w.fake.dialogs->answers.enqueue(false);
        uniqueChild<QPushButton>(w.form, "saveButton")->click();
        QCOMPARE(w.fake.dialogs->shown.value(0).text,
                 QStringLiteral("模块中的 $2 在页面中不会显示，要按原样显示吗？"));
        QCOMPARE(ws.read(QStringLiteral("mb/t.ini")),
                 gbk({QStringLiteral("$1 out"), QStringLiteral("[#促销]"), QStringLiteral("[p]$2"),
                      QStringLiteral("[/]")}));
    }

    void insertMenuRefusesAndInsertsAtTheCaret() {
        TestWorkspace ws;
        Window w(ws);
        ws.write(QStringLiteral("html/m.txt"), gbk({QStringLiteral("<b>m</b>")}));
        w.choose(6);
        w.open(QStringLiteral("m"));
        // A module may not refer to another module, so the text has to stay as it was.
        w.menuEntry(QStringLiteral("F2 模块代码引入<#--模块名-->"))->trigger();
        QCOMPARE(w.fake.dialogs->lastText(), QStringLiteral("模块中不可插入此代码！"));
        QCOMPARE(uniqueChild<QPlainTextEdit>(w.form, "Memo2")->toPlainText(), QStringLiteral("<b>m</b>"));
        // Template items are refused too, with a different message, because the open item is not a
        // template.
        w.menuEntry(QStringLiteral("模版插入文字项目<!--项目名-->"))->trigger();
        QCOMPARE(w.fake.dialogs->lastText(), QStringLiteral("非模版文件不可插入模版项目！"));

        w.create(2, QStringLiteral("t"));
        uniqueChild<QPlainTextEdit>(w.form, "Memo2")->setPlainText(QStringLiteral("ab"));
        // textCursor returns a copy, so the moved cursor takes effect only once it is set back.
        // Position 1 lies between a and b.
        QTextCursor c = uniqueChild<QPlainTextEdit>(w.form, "Memo2")->textCursor();
        c.setPosition(1);
        uniqueChild<QPlainTextEdit>(w.form, "Memo2")->setTextCursor(c);
        w.menuEntry(QStringLiteral("模版插入图片项目<!--i项目名-->"))->trigger();
        QCOMPARE(uniqueChild<QPlainTextEdit>(w.form, "Memo2")->toPlainText(),
                 QStringLiteral("a<!--i项目名-->b"));

        // F2: the chooser lists the modules; after "<#--" only the name goes in.
        uniqueChild<QPlainTextEdit>(w.form, "Memo2")->setPlainText(QStringLiteral("x<#--"));
        // The caret has to stand right behind "<#--", since the text before it decides whether the
        // whole reference or just the name is inserted. No closing "-->" is added in this case.
        uniqueChild<QPlainTextEdit>(w.form, "Memo2")->moveCursor(QTextCursor::End);
        QTest::keyClick(uniqueChild<QPlainTextEdit>(w.form, "Memo2"), Qt::Key_F2);
        // m.txt is the one module in the html folder.
        QCOMPARE(w.form->findChild<QMenu *>("modulesMenu")->actions().size(), 1);
        w.form->findChild<QMenu *>("modulesMenu")->actions().first()->trigger();
        // Triggering an entry from code does not close the menu that F2 opened, so it is hidden by
        // hand.
        w.form->findChild<QMenu *>("modulesMenu")->hide();
        QCOMPARE(uniqueChild<QPlainTextEdit>(w.form, "Memo2")->toPlainText(), QStringLiteral("x<#--m"));

        // The code library entry is read from its file when chosen.
        ws.write(QStringLiteral("default/html.txt"), gbk({QStringLiteral("表@<table>\\n</table>")}));
        uniqueChild<QPlainTextEdit>(w.form, "Memo2")->clear();
        w.menuEntry(QStringLiteral("插入代码库标签：            >>"))->trigger();
        QMenu *library = w.form->findChild<QMenu *>(QStringLiteral("codeLibraryMenu"));
        QVERIFY(library);
        // One line in default/html.txt gives one entry. The part before "@" is its name; in the
        // rest, the two characters \n become a real line break when inserted.
        QCOMPARE(library->actions().size(), 1);
        library->actions().first()->trigger();
        QCOMPARE(uniqueChild<QPlainTextEdit>(w.form, "Memo2")->toPlainText(),
                 QStringLiteral("<table>\n</table>"));
    }

    void pageImageChosenFromThumbnails() {
        TestWorkspace ws;
        Window w(ws);
        w.create(2, QStringLiteral("t"));
        uniqueChild<QPlainTextEdit>(w.form, "Memo2")->setPlainText(QStringLiteral("ab"));
        QTextCursor c = uniqueChild<QPlainTextEdit>(w.form, "Memo2")->textCursor();
        c.setPosition(1);
        uniqueChild<QPlainTextEdit>(w.form, "Memo2")->setTextCursor(c);
        // The images folder is empty in this workspace, so the thumbnail panel has nothing to
        // offer and stays hidden.
        w.form->editor()->F1Press(); // no page images: nothing shown
        QVERIFY(!uniqueChild<QWidget>(w.form, "Panel0")->isVisibleTo(w.form.get()));
        bool cancel = false;
        // A choice arrives as a navigation to "image:" plus the coded name. The window takes it
        // over: it cancels the navigation and inserts the reference at the caret.
        w.form->onNavigation(QUrl(QStringLiteral("image:") + gallery::code(QStringLiteral("top/b.jpg"))),
                             cancel);
        QVERIFY(cancel);
        QCOMPARE(uniqueChild<QPlainTextEdit>(w.form, "Memo2")->toPlainText(),
                 QStringLiteral("a<@--top/b.jpg-->b"));
        // Reset first, since cancel is set by the call: an ordinary address has to leave it false
        // so that the browser loads it.
        cancel = false;
        w.form->onNavigation(QUrl(QStringLiteral("about:blank")), cancel);
        QVERIFY(!cancel);
    }

    void idTaggingAsksAndTags() {
        TestWorkspace ws;
        Window w(ws);
        w.create(2, QStringLiteral("t"));
        // One div without an id, one with an id of its own, and an image without one, so the test
        // can tell which tags each command touches.
        uniqueChild<QPlainTextEdit>(w.form, "Memo2")
            ->setPlainText(QStringLiteral("<div><div id=\"own\">\n<img src=a>"));
        w.fake.dialogs->answers.clear();
        // The answer is no, so Ctrl+1 must ask about the div tags and then change nothing.
        for (bool a : {false})
            w.fake.dialogs->answers.enqueue(a);
        QTest::keyClick(uniqueChild<QPlainTextEdit>(w.form, "Memo2"), Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(w.fake.dialogs->lastText(), QStringLiteral("确定要为所有 DIV 标签标注ID吗？"));
        QCOMPARE(uniqueChild<QPlainTextEdit>(w.form, "Memo2")->toPlainText(),
                 QStringLiteral("<div><div id=\"own\">\n<img src=a>"));
        w.fake.dialogs->answers.clear();
        // The first yes is for Ctrl+3, the second for the question asked by Ctrl+0 further down.
        for (bool a : {true, true})
            w.fake.dialogs->answers.enqueue(a);
        QTest::keyClick(uniqueChild<QPlainTextEdit>(w.form, "Memo2"), Qt::Key_3, Qt::ControlModifier);
        // The key is derived from the item's name and its kind, 2 for a template. The id is then
        // "i", the key and a running number, here _1 for the first image. The div tags stay as
        // they are.
        const QString key = editcmd::idKey(QStringLiteral("t"), 2);
        QCOMPARE(uniqueChild<QPlainTextEdit>(w.form, "Memo2")->toPlainText(),
                 QStringLiteral("<div><div id=\"own\">\n<img id=\"i") + key + QStringLiteral("_1\" src=a>"));
        // Ctrl+0 removes every id, including "own", which was written by hand and not by the
        // tagging command.
        QTest::keyClick(uniqueChild<QPlainTextEdit>(w.form, "Memo2"), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(w.fake.dialogs->lastText(), QStringLiteral("确定要取消所有标注ID吗？"));
        QCOMPARE(uniqueChild<QPlainTextEdit>(w.form, "Memo2")->toPlainText(),
                 QStringLiteral("<div><div>\n<img src=a>"));
    }

    void findAndReplace() {
        TestWorkspace ws;
        Window w(ws);
        w.create(2, QStringLiteral("t"));
        // The word occurs at positions 0 and 4: 红, a space, 蓝 and the line break take up 0 to 3.
        uniqueChild<QPlainTextEdit>(w.form, "Memo2")->setPlainText(QStringLiteral("红 蓝\n红"));
        // The search runs forward from the caret, so it has to start at the top to find the first
        // occurrence.
        uniqueChild<QPlainTextEdit>(w.form, "Memo2")->moveCursor(QTextCursor::Start);
        QTest::keyClick(uniqueChild<QPlainTextEdit>(w.form, "Memo2"), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(uniqueChild<FindPanel>(w.form, "Panel9")->isVisibleTo(w.form.get()));
        namedChild<QLineEdit>(uniqueChild<FindPanel>(w.form, "Panel9"), "Edit11")
            ->setText(QStringLiteral("红"));
        namedChild<QLineEdit>(uniqueChild<FindPanel>(w.form, "Panel9"), "Edit12")
            ->setText(QStringLiteral("绿"));
        namedChild<QPushButton>(uniqueChild<FindPanel>(w.form, "Panel9"), "Button28")->click();
        // The match is selected where it stands. The second click goes on from there and reaches
        // position 4 on the next line.
        QCOMPARE(uniqueChild<QPlainTextEdit>(w.form, "Memo2")->textCursor().selectionStart(), 0);
        namedChild<QPushButton>(uniqueChild<FindPanel>(w.form, "Panel9"), "Button28")->click();
        QCOMPARE(uniqueChild<QPlainTextEdit>(w.form, "Memo2")->textCursor().selectionStart(), 4);
        namedChild<QPushButton>(uniqueChild<FindPanel>(w.form, "Panel9"), "Button30")
            ->click(); // replaces the selected occurrence
        QCOMPARE(uniqueChild<QPlainTextEdit>(w.form, "Memo2")->toPlainText(), QStringLiteral("红 蓝\n绿"));
        // The word at position 0 is still there, yet nothing is found: the search does not wrap
        // round to the beginning.
        namedChild<QPushButton>(uniqueChild<FindPanel>(w.form, "Panel9"), "Button28")->click();
        QCOMPARE(w.fake.dialogs->lastText(), QStringLiteral("无匹配项"));
        uniqueChild<QPlainTextEdit>(w.form, "Memo2")->setPlainText(QStringLiteral("红红\n红"));
        // Button27 replaces all occurrences at once, two on one line and one on the next, and then
        // closes the panel.
        namedChild<QPushButton>(uniqueChild<FindPanel>(w.form, "Panel9"), "Button27")->click();
        QCOMPARE(uniqueChild<QPlainTextEdit>(w.form, "Memo2")->toPlainText(), QStringLiteral("绿绿\n绿"));
        QVERIFY(!uniqueChild<FindPanel>(w.form, "Panel9")->isVisibleTo(w.form.get()));
    }

    void pageImageAddresses() {
        TestWorkspace ws;
        Window w(ws);
        // The pictures need no real content here, because the list is made from the file names.
        // One lies in a subfolder, and a.jpg already has an address in images.ini.
        ws.write(QStringLiteral("images/top/b.jpg"), "x");
        ws.write(QStringLiteral("images/a.jpg"), "x");
        ws.write(QStringLiteral("images/images.ini"), gbk({QStringLiteral("a.jpg@http://old")}));
        // Choosing this kind opens the address list itself, without a double-click. A double-click
        // on a picture then edits the line of that picture.
        w.choose(8);
        QVERIFY(w.form->openItem().kind == ItemKind::PageImages);
        // top/b.jpg comes before a.jpg in the list; the deletion at the end relies on it being row
        // 0.
        QCOMPARE(uniqueChild<QListWidget>(w.form, "ListBox1")->item(0)->text(), QStringLiteral("top/b.jpg"));
        w.open(QStringLiteral("a.jpg"));
        QCOMPARE(namedChild<QLineEdit>(uniqueChild<ImageAddressPanel>(w.form, "Panel6"), "Edit9")->text(),
                 QStringLiteral("http://old"));
        namedChild<QLineEdit>(uniqueChild<ImageAddressPanel>(w.form, "Panel6"), "Edit9")
            ->setText(QStringLiteral("http://new"));
        // The address is taken over into the open list in the editor and not yet into the file.
        // a.jpg already has a line there, which is replaced.
        namedChild<QPushButton>(uniqueChild<ImageAddressPanel>(w.form, "Panel6"), "Button20")->click();
        w.open(QStringLiteral("top/b.jpg"));
        namedChild<QLineEdit>(uniqueChild<ImageAddressPanel>(w.form, "Panel6"), "Edit9")
            ->setText(QStringLiteral("http://b"));
        // top/b.jpg had no line so far, so one is added at the end.
        namedChild<QPushButton>(uniqueChild<ImageAddressPanel>(w.form, "Panel6"), "Button20")->click();
        // The insert menu refuses code in an address list.
        w.menuEntry(QStringLiteral("F1 图片地址引入<@--图片名-->"))->trigger();
        QCOMPARE(w.fake.dialogs->lastText(), QStringLiteral("该文件不可插入代码！"));
        QVERIFY(ws.read(QStringLiteral("images/images.ini")).contains("old")); // only "保 存" writes
        uniqueChild<QPushButton>(w.form, "saveButton")->click();
        QCOMPARE(ws.read(QStringLiteral("images/images.ini")),
                 gbk({QStringLiteral("a.jpg@http://new"), QStringLiteral("top/b.jpg@http://b")}));
        // Deleting the image drops its line from the open list.
        w.fake.dialogs->answers.clear();
        for (bool a : {true})
            w.fake.dialogs->answers.enqueue(a);
        // Row 0 is top/b.jpg. Its line leaves the editor together with the file, so a later save
        // cannot store an address for a picture that is gone.
        uniqueChild<QListWidget>(w.form, "ListBox1")->setCurrentRow(0);
        uniqueChild<QPushButton>(w.form, "deleteButton")->click();
        QVERIFY(!ws.exists(QStringLiteral("images/top/b.jpg")));
        QCOMPARE(uniqueChild<QPlainTextEdit>(w.form, "Memo2")->toPlainText(),
                 QStringLiteral("a.jpg@http://new"));
    }

    void imageMapOfTwoRectangles() {
        TestWorkspace ws;
        Window w(ws);
        // The size matters further down: the message about the limits for an area quotes 300×200.
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        ws.mkdir(QStringLiteral("images/top"));
        // The bytes are PNG although the name ends in .jpg, so the picture has to be recognised by
        // its content. QImage::save creates no folders, hence the mkdir before it.
        QVERIFY(picture.save(ws.file(QStringLiteral("images/top/banner.jpg")), "PNG"));
        ws.write(QStringLiteral("images/bad.jpg"), "not a picture");
        // The checks below use isVisible, which is false for a panel in a window that has not been
        // shown.
        w.form->show();
        uniqueChild<QPushButton>(w.form, "mapButton")->click();
        ImageMapPanel &m = *uniqueChild<ImageMapPanel>(w.form, "Panel10");
        QVERIFY(m.isVisible());
        QCOMPARE(m.Memo6->toPlainText().split(u'\n').size(), 5); // the instructions
        // A picture that does not decode: a message, nothing loaded.
        QVERIFY(!m.loadPicture(ws.file(QStringLiteral("images/bad.jpg"))));
        QCOMPARE(w.fake.dialogs->count(FakeDialogs::Error), 1);
        QVERIFY(!m.isLoaded());

        QVERIFY(m.loadPicture(ws.file(QStringLiteral("images/top/banner.jpg"))));
        // The map's name is a checksum of the picture's path below images, in lower case. The img
        // tag and the map tag must carry the same key.
        const QString key = CrcText(ansi::fromUnicode(QStringLiteral("top/banner.jpg"))).toLower();
        // The release point is remembered, and placeArea puts a new area of 30×30 there.
        QTest::mouseRelease(m.Image1, Qt::LeftButton, {}, QPoint(10, 20));
        m.placeArea();
        QCOMPARE(m.Shape3->geometry(), QRect(10, 20, 30, 30));
        // Width and height are accepted or refused together: the 50 is valid, but the 5 is below
        // the minimum of 10, so the area keeps both old values.
        m.Edit13->setText(QStringLiteral("5")); // too small: unchanged, and said so
        m.Edit14->setText(QStringLiteral("50"));
        m.Button31->click();
        QCOMPARE(m.Shape3->size(), QSize(30, 30));
        QCOMPARE(w.fake.dialogs->lastText(),
                 QStringLiteral("链接区域的宽、高至少 10 像素，且不超过图片大小（300×200）！"));
        // Letters are kept and named on the field and at OK, never dropped unseen.
        QTest::keyClicks(m.Edit14, QStringLiteral("x"));
        QCOMPARE(m.Edit14->text(), QStringLiteral("50x"));
        QVERIFY(ui::numberFieldFlagged(m.Edit14));
        QCOMPARE(m.Edit14->toolTip(), QStringLiteral("“高”只能填写整数（像素）！"));
        // The width is valid now but the height still is not, so again neither is applied.
        m.Edit13->setText(QStringLiteral("40"));
        m.Button31->click();
        QCOMPARE(w.fake.dialogs->lastText(), QStringLiteral("“高”只能填写整数（像素）！"));
        QCOMPARE(m.Shape3->size(), QSize(30, 30));
        m.Edit14->setText(QStringLiteral("50"));
        m.Edit13->setText(QStringLiteral("40"));
        m.Button31->click();
        QCOMPARE(m.Shape3->size(), QSize(40, 50));
        // Adds the area to the text. The coordinates are left, top, right and bottom: an area of
        // 40×50 at 10,20 gives 10,20,50,70.
        m.Button32->click();
        // Right-click hides the area; a double-click shows a new one at the last release point.
        QTest::mouseClick(m.Shape3, Qt::RightButton);
        QVERIFY(!m.Shape3->isVisible());
        // Sets the point at which the double-click then shows the next area, again 30×30: the
        // earlier size of 40×50 is not carried over.
        QTest::mouseRelease(m.Image1, Qt::LeftButton, {}, QPoint(100, 60));
        QTest::mouseDClick(m.Image1, Qt::LeftButton, {}, QPoint(100, 60));
        QCOMPARE(m.Shape3->geometry(), QRect(100, 60, 30, 30));
        // The second area becomes 100,60,130,90 and the number in its alt text goes up to 2. The
        // closing map tag stays last.
        m.Button32->click();
        const QStringList expected{
            QStringLiteral("<img src=\"<@--top/banner.jpg-->\" alt=\"map\" usemap=\"#map") + key +
                QStringLiteral("\" />"),
            QStringLiteral("<map name=\"map") + key + QStringLiteral("\">"),
            QStringLiteral("<area href=\"http://www.example.com/\" target=\"_blank\" shape=\"rect\" "
                           "coords=\"10,20,50,70\" alt=\"链接注释_1\" />"),
            QStringLiteral("<area href=\"http://www.example.com/\" target=\"_blank\" shape=\"rect\" "
                           "coords=\"100,60,130,90\" alt=\"链接注释_2\" />"),
            QStringLiteral("</map>")};
        QCOMPARE(m.Memo6->toPlainText(), expected.join(u'\n'));
        m.Button33->click();
        // The panel's text has bare line feeds, while the clipboard gets CRLF between the lines
        // and none at the end.
        QCOMPARE(w.fake.clipboard->textValue, expected.join(QStringLiteral("\r\n")));
        QCOMPARE(w.fake.dialogs->lastText(), QStringLiteral("复制完成！"));
        // Going back to editing closes the image map panel.
        w.form->editClick();
        QVERIFY(!m.isVisible());
    }

    void batchOverACategory() {
        TestWorkspace ws;
        Window w(ws);
        w.shop.addCategory(QStringLiteral("3|文具"));
        w.shop.addCategory(QStringLiteral("12|数码"));
        QStringList records;
        // Forty products AAAA0000 to AAAA0039, odd numbers in category 3 and even ones in category
        // 12. The number is padded to four digits in both places where %2 stands.
        for (int i = 0; i < 40; ++i)
            records << QStringLiteral("%1|AAAA%2}品%2}1/5}w}0/s}正常")
                           .arg(i % 2 ? 3 : 12)
                           .arg(i, 4, 10, QLatin1Char('0'));
        w.shop.setProducts(records);
        // A product page that uses the group g and has one section of the template t, still empty.
        const QStringList page{QStringLiteral("g"), QStringLiteral("{t-1}"), QStringLiteral("{/t-1}")};
        for (int i = 0; i < 40; ++i)
            ws.write(QStringLiteral("data/AAAA%1/0.txt").arg(i, 4, 10, QLatin1Char('0')), gbk(page));
        // A byte order mark and three characters in UTF-16 little endian. The length is passed
        // explicitly because the text contains zero bytes and would otherwise end at the first
        // one.
        ws.write(QStringLiteral("mb/g.csv"), QByteArray("\xFF\xFE<\0#\0>\0", 8));
        // Set up before both batch runs, so the single signal checked at the end is the total for
        // the two.
        QSignalSpy refresh(w.form.get(), &TForm4::templateListsChanged);
        w.form->show();
        uniqueChild<QPushButton>(w.form, "batchButton")->click();
        BatchPanel &b = *uniqueChild<BatchPanel>(w.form, "Panel3");
        QVERIFY(b.isVisible());
        QCOMPARE(b.ComboBox5->count(), 5); // prompt, all, uncategorised, two categories
        QCOMPARE(b.ComboBox5->itemText(3), QStringLiteral("3|文具"));
        // This operation adds an item to the sections of a template. It is started with Button12
        // and needs the item's name in Edit6, so the other button is disabled.
        b.ComboBox4->setCurrentIndex(7);
        b.ComboBox4Change();
        QVERIFY(b.Button12->isEnabled() && !b.Button11->isEnabled() && !b.Edit5->isVisible());
        QCOMPARE(b.Label7->text(), QStringLiteral("增加项目名称："));
        // Index 3 is category 3, that is the products with odd numbers.
        b.ComboBox5->setCurrentIndex(3);
        b.Edit4->setText(QStringLiteral("t"));
        b.Edit6->setText(QStringLiteral("颜色"));
        b.Button12->click();
        // The click returns while the work is still going on. The batch needs the event loop to
        // advance, so the second click is certain to meet a running one.
        QVERIFY(b.isRunning());
        b.Button12->click(); // a second start is refused
        QCOMPARE(w.fake.dialogs->lastText(), QStringLiteral("批量操作正在进行，请等待完成！"));
        // QTRY_COMPARE keeps processing events until the text matches or its time runs out, which
        // lets the batch finish.
        QTRY_COMPARE(w.fake.dialogs->lastText(), QStringLiteral("操作完成！"));
        QCOMPARE(b.barWidth(), 332);
        // The item is written into the section, in front of its closing marker.
        QCOMPARE(ws.read(QStringLiteral("data/AAAA0001/0.txt")),
                 gbk({QStringLiteral("g"), QStringLiteral("{t-1}"), QStringLiteral("[颜色]"),
                      QStringLiteral("{/t-1}")}));
        QCOMPARE(ws.read(QStringLiteral("data/AAAA0000/0.txt")), gbk(page)); // another category

        // This operation works on a CSV group and is started with Button11 instead.
        b.ComboBox4->setCurrentIndex(9);
        b.ComboBox4Change();
        QVERIFY(b.Button11->isEnabled() && !b.Button12->isEnabled());
        // Index 1 stands for all products, so both categories are covered and the count is 40.
        b.ComboBox5->setCurrentIndex(1);
        b.Edit4->setText(QStringLiteral("CSV"));
        b.Button11->click(); // the group "CSV" does nothing
        QVERIFY(!b.isRunning());
        b.Edit4->setText(QStringLiteral("g"));
        b.Button11->click();
        QTRY_COMPARE(w.fake.dialogs->lastText(), QStringLiteral("操作完成，共涉及商品 40 件！"));
        QCOMPARE(refresh.size(), 1);
        // The resulting file lies in the product's own folder and carries the product's number as
        // its name.
        QVERIFY(ws.exists(QStringLiteral("data/AAAA0039/AAAA0039.csv")));
    }

    void batchAddressesAndCsvCells() {
        TestWorkspace ws;
        Window w(ws);
        // Written out of order and with a text file among them: the panel has to sort the names
        // and take pictures alone.
        ws.write(QStringLiteral("images/new/b.png"), "x");
        ws.write(QStringLiteral("images/new/a.jpg"), "x");
        ws.write(QStringLiteral("images/new/skip.txt"), "x");
        w.choose(8);
        uniqueChild<QPushButton>(w.form, "newButton")->click();
        QVERIFY(
            w.fake.dialogs->lastText().endsWith(QStringLiteral("images/images\\ 或其子目录下，可自动载入")) ||
            w.fake.dialogs->lastText().contains(QStringLiteral("或其子目录下")));
        QVERIFY(uniqueChild<BatchAddressPanel>(w.form, "Panel8")->isVisibleTo(w.form.get()));
        // The fake folder dialog returns the next path from this queue, so it has to be filled
        // before the click.
        w.fake.dialogs->paths.enqueue(ws.file(QStringLiteral("images/new")));
        namedChild<QPushButton>(uniqueChild<BatchAddressPanel>(w.form, "Panel8"), "Button22")->click();
        QCOMPARE(uniqueChild<BatchAddressPanel>(w.form, "Panel8")->files(),
                 (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.png")}));
        namedChild<QPlainTextEdit>(uniqueChild<BatchAddressPanel>(w.form, "Panel8"), "Memo5")
            ->setPlainText(QStringLiteral("u1"));
        // One address for two pictures: the whole entry is refused and no line is added.
        namedChild<QPushButton>(uniqueChild<BatchAddressPanel>(w.form, "Panel8"), "Button23")->click();
        QCOMPARE(w.fake.dialogs->lastText(), QStringLiteral("映射地址数量与图片数量不一致！"));
        QVERIFY(uniqueChild<QPlainTextEdit>(w.form, "Memo2")->toPlainText().isEmpty());
        // The line break at the end does not count as a third address. Pictures and addresses are
        // paired by position, and the names get the folder below images in front.
        namedChild<QPlainTextEdit>(uniqueChild<BatchAddressPanel>(w.form, "Panel8"), "Memo5")
            ->setPlainText(QStringLiteral("u1\nu2\n"));
        namedChild<QPushButton>(uniqueChild<BatchAddressPanel>(w.form, "Panel8"), "Button23")->click();
        QCOMPARE(uniqueChild<QPlainTextEdit>(w.form, "Memo2")->toPlainText(),
                 QStringLiteral("new/a.jpg@u1\nnew/b.png@u2"));
        QVERIFY(!uniqueChild<BatchAddressPanel>(w.form, "Panel8")->isVisibleTo(w.form.get()));

        // A CSV group: a double-click on a cell, an entry chosen, saved.
        QByteArray group("\xFF\xFE", 2);
        // Writes each character as its low byte and a zero byte, which is UTF-16 little endian for
        // plain ASCII text like this.
        for (QChar c : QStringLiteral("t1\tt2\r\nx\ty\r\n"))
            group += char(c.unicode()), group += char(0);
        ws.write(QStringLiteral("mb/g.csv"), group);
        w.choose(3);
        // A new group needs its CSV file first: without one the panel stays and says so.
        uniqueChild<QPushButton>(w.form, "newButton")->click();
        namedChild<QLineEdit>(uniqueChild<NamePanel>(w.form, "Panel4"), "Edit7")
            ->setText(QStringLiteral("新组"));
        namedChild<QPushButton>(uniqueChild<NamePanel>(w.form, "Panel4"), "Button15")->click();
        QVERIFY(uniqueChild<NamePanel>(w.form, "Panel4")->isVisibleTo(w.form.get()));
        QVERIFY(w.fake.dialogs->lastText().contains(QStringLiteral("CSV文件")));
        namedChild<QPushButton>(uniqueChild<NamePanel>(w.form, "Panel4"), "Button16")->click();
        w.open(QStringLiteral("g"));
        QVERIFY(uniqueChild<StringGrid>(w.form, "StringGrid1")->isVisibleTo(w.form.get()));
        QCOMPARE(uniqueChild<StringGrid>(w.form, "StringGrid1")->text(1, 1), QStringLiteral("y"));
        // Row first, then column, both counted from 0. The label counts from 1 and therefore shows
        // 2-2.
        w.form->StringGrid1DblClick(1, 1);
        QCOMPARE(namedChild<QLabel>(uniqueChild<CsvCellPanel>(w.form, "Panel5"), "Label9")->text(),
                 QStringLiteral("项目[2-2]："));
        QCOMPARE(
            namedChild<QComboBox>(uniqueChild<CsvCellPanel>(w.form, "Panel5"), "ComboBox8")->currentText(),
            QStringLiteral("y"));
        // The entry for the name is put into the cell with quotation marks around it.
        namedChild<QComboBox>(uniqueChild<CsvCellPanel>(w.form, "Panel5"), "ComboBox8")
            ->setCurrentIndex(2); // <!> 名称, quoted
        namedChild<QPushButton>(uniqueChild<CsvCellPanel>(w.form, "Panel5"), "Button18")->click();
        // Second row, first column: the cell that held x.
        w.form->StringGrid1DblClick(1, 0);
        namedChild<QComboBox>(uniqueChild<CsvCellPanel>(w.form, "Panel5"), "ComboBox8")
            ->setCurrentIndex(1); // the price is never quoted
        namedChild<QPushButton>(uniqueChild<CsvCellPanel>(w.form, "Panel5"), "Button18")->click();
        QCOMPARE(uniqueChild<StringGrid>(w.form, "StringGrid1")->text(1, 1), QStringLiteral("\"<!>\""));
        uniqueChild<QPushButton>(w.form, "saveButton")->click();
        QByteArray expected("\xFF\xFE", 2);
        // Rows are separated by a bare line feed and CRLF stands once at the end, although the
        // file that was read had CRLF after both rows. The header row is unchanged.
        for (QChar c : QStringLiteral("t1\tt2\n<$>\t\"<!>\"\r\n"))
            expected += char(c.unicode()), expected += char(0);
        QCOMPARE(ws.read(QStringLiteral("mb/g.csv")), expected);
    }
};

QTEST_MAIN(TestEditManager)
#include "tst_editmanager.moc"
