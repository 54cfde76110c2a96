// The product page editor on a real main window and a temporary workspace: a product opened from the
// product list, sections added and filled, the page saved byte for byte, the CSV group, the preview and
// the gallery, and the browser's navigation rules.

#include "pages/ui/addresspanel.h"
#include "pages/ui/imageworkpanel.h"
#include "pages/ui/pageeditor.h"
#include "pages/ui/pageeditorpanels.h"
#include "platform/ui/browserview.h"
#include "shared/ui/stringgrid.h"
#include "shell/ui/loginpanel.h"
#include "shell/ui/mainwindow.h"
#include "shop/shopmodel.h"
#include "storage/ansi.h"
#include "support/namedchild.h"
#include "support/programrun.h"
#include "templates/engine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

class TestPageEditor : public QObject {
    Q_OBJECT
private slots:
    void buildAPage();
    void csvGroupAndDelete();
    void previewGalleryAndNavigation();
    void picturesIntoTheProductFolder();
    void imageListAndAddresses();
    void layoutFollowsTheWindow_data();
    void layoutFollowsTheWindow();
};

namespace {

const QString kItem = QStringLiteral("AAAA0001");

struct Run : ProgramRun {
    explicit Run(TestWorkspace &ws) : ProgramRun(ws) {
        enterLocalSession();
        uniqueChild<QListWidget>(form1, "ListBox1")->addItem(QStringLiteral("3|文具"));
        form1->shopModel()->setProducts({QStringLiteral("3|AAAA0001}钢笔}1/5}w}0/s}正常")});
        form1->resize(1280, 800);
        uniqueChild<LoginPanel>(form1, "Panel3")->hide();
    }
    TForm2 &editor() { return *form2; }
    // The product list's double-click on the item number, as the seller opens a product.
    void openFromList() {
        StringGrid *grid = uniqueChild<StringGrid>(form1, "StringGrid1");
        uniqueChild<QLineEdit>(form1, "Edit1")->setText(kItem);
        uniqueChild<QPushButton>(form1, "Button1")->click();
        emit grid->doubleClickedCell(0, 0);
    }
};

QByteArray gbk(const QStringList &lines) {
    return ansi::fromUnicode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void chooseTemplate(TForm2 &e, const QString &name) {
    const auto found = uniqueChild<QListWidget>(&e, "ListBox2")->findItems(name, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    uniqueChild<QListWidget>(&e, "ListBox2")->setCurrentItem(found.first());
    e.ListBox2DblClick();
}

void commit(TForm2 &e, const QString &text, bool keepBreaks) {
    namedChild<QCheckBox>(uniqueChild<TextEditorPanel>(&e, "textEditorPanel"), "keepBreaksBox")
        ->setChecked(keepBreaks);
    namedChild<QPlainTextEdit>(uniqueChild<TextEditorPanel>(&e, "textEditorPanel"), "Memo1")
        ->setPlainText(text);
    namedChild<QPushButton>(uniqueChild<TextEditorPanel>(&e, "textEditorPanel"), "Button10")->click();
}

} // namespace

void TestPageEditor::buildAPage() {
    TestWorkspace ws;
    ws.write("mb/衬衫.ini",
             ansi::fromUnicode(QStringLiteral("<h1><!--title--></h1>\r\n<img src=\"<!--img1-->\">\r\n")));
    ws.write("image/logo.png", QByteArray());
    Run run(ws);
    run.openFromList();
    TForm2 &e = run.editor();
    QVERIFY(!e.isHidden());
    QCOMPARE(e.windowTitle(), QString("AAAA0001|5|钢笔"));
    QCOMPARE(uniqueChild<QListWidget>(&e, "ListBox2")->item(0)->text(), QString("自由代码"));
    QCOMPARE(uniqueChild<StringGrid>(&e, "StringGrid1")->caption(0), QString("项 目"));

    chooseTemplate(e, "衬衫");
    QCOMPARE(uniqueChild<QComboBox>(&e, "ComboBox6")->count(), 2);
    QCOMPARE(uniqueChild<StringGrid>(&e, "StringGrid1")->text(0, 0), QString("title"));
    QCOMPARE(uniqueChild<StringGrid>(&e, "StringGrid1")->text(1, 0), QString("img1"));

    // A text item, its lines kept; then the image item through the picker.
    uniqueChild<StringGrid>(&e, "StringGrid1")->setCurrent(0, 0);
    e.StringGrid1DblClick();
    QVERIFY(!uniqueChild<QComboBox>(&e, "ComboBox7")
                 ->isHidden()); // "title" holds an "i": the image picker is offered too
    commit(e, "第一行\n第二行", true);
    QCOMPARE(e.document().page().at(1), QString("[title]第一行\\n第二行"));
    QCOMPARE(uniqueChild<StringGrid>(&e, "StringGrid1")->current().row,
             1); // the grid moves on to the next item
    e.StringGrid1DblClick();
    QVERIFY(!uniqueChild<QComboBox>(&e, "ComboBox7")->isHidden());
    QCOMPARE(uniqueChild<QComboBox>(&e, "ComboBox7")->itemText(0), QString("选择图片/取消"));
    const int logo = uniqueChild<QComboBox>(&e, "ComboBox7")->findText("@logo.png");
    QVERIFY(logo > 0);
    uniqueChild<QComboBox>(&e, "ComboBox7")->setCurrentIndex(logo);
    emit uniqueChild<QComboBox>(&e, "ComboBox7")->activated(logo);

    // A free-code section after the last one.
    chooseTemplate(e, "自由代码");
    QVERIFY(!uniqueChild<TextEditorPanel>(&e, "textEditorPanel")->isHidden());
    commit(e, "<p>包邮</p>", true);

    const QStringList page = e.document().page();
    // A new product's page has no group line until one is chosen.
    QCOMPARE(page.size(), 7);
    QVERIFY(page.at(0).startsWith("{衬衫-"));
    QCOMPARE(page.at(2), QString("[img1]i=@logo.png"));
    QVERIFY(page.at(4).startsWith("{*"));
    QCOMPARE(page.at(5), QString("<p>包邮</p>"));
    // Every commit saved the page: 0.txt holds it byte for byte (GBK, CR LF).
    QCOMPARE(ws.read("data/AAAA0001/0.txt"), gbk(page));

    // The remark goes to flag.txt at once.
    uniqueChild<QPushButton>(&e, "Button19")->click();
    commit(e, "样品", false);
    QCOMPARE(ws.read("data/AAAA0001/flag.txt"), gbk({"样品"}));

    // Refused input leaves the page as it was.
    uniqueChild<QComboBox>(&e, "ComboBox6")->setCurrentIndex(1);
    uniqueChild<StringGrid>(&e, "StringGrid1")->setCurrent(0, 0);
    e.StringGrid1DblClick();
    commit(e, "a\"\"b", false);
    QCOMPARE(e.document().page(), page);
}

void TestPageEditor::csvGroupAndDelete() {
    TestWorkspace ws;
    ws.write("mb/服装.csv", ansi::fromUnicode(QStringLiteral("a\tb\tc\r\n1\t2\r\nx\r\ny\r\nz\r\n")));
    ws.write("data/AAAA0001/0.txt", gbk({"CSV", "{*1}", "<p>x</p>", "{/*1}", "{s-2}", "[k]v", "{/s-2}"}));
    Run run(ws);
    run.openFromList();
    TForm2 &e = run.editor();
    QCOMPARE(uniqueChild<QComboBox>(&e, "ComboBox6")->count(), 3);

    uniqueChild<QPushButton>(&e, "Button21")->click();
    QVERIFY(!uniqueChild<CsvGroupPanel>(&e, "csvPanel")->isHidden());
    namedChild<QComboBox>(uniqueChild<CsvGroupPanel>(&e, "csvPanel"), "ComboBox8")
        ->setCurrentIndex(
            namedChild<QComboBox>(uniqueChild<CsvGroupPanel>(&e, "csvPanel"), "ComboBox8")->findText("服装"));
    auto *grid = namedChild<StringGrid>(uniqueChild<CsvGroupPanel>(&e, "csvPanel"), "StringGrid2");
    QCOMPARE(grid->colCount(), 3);
    QCOMPARE(grid->caption(0), QString("1"));
    QCOMPARE(grid->text(3, 0), QString("yz")); // lines after the fourth join it
    QCOMPARE(grid->rows(), 5);
    namedChild<QPushButton>(uniqueChild<CsvGroupPanel>(&e, "csvPanel"), "Button17")->click();
    QVERIFY(uniqueChild<CsvGroupPanel>(&e, "csvPanel")->isHidden());
    QCOMPARE(ws.read("data/AAAA0001/0.txt").left(6), ansi::fromUnicode(QStringLiteral("服装\r\n")));

    // Deleting a section changes the page in memory only, after the question.
    const QByteArray saved = ws.read("data/AAAA0001/0.txt");
    uniqueChild<QComboBox>(&e, "ComboBox6")->setCurrentIndex(2);
    run.fake.dialogs->answers.enqueue(true);
    uniqueChild<QPushButton>(&e, "Button7")->click();
    QCOMPARE(run.fake.dialogs->lastText(), QString("确定要删除模板 s-2 吗？"));
    QCOMPARE(uniqueChild<QComboBox>(&e, "ComboBox6")->count(), 2);
    QVERIFY(!e.document().page().contains("{s-2}"));
    QCOMPARE(ws.read("data/AAAA0001/0.txt"), saved);
}

void TestPageEditor::previewGalleryAndNavigation() {
    TestWorkspace ws;
    ws.write("mb/衬衫.ini", ansi::fromUnicode(QStringLiteral("<b><!--title--></b>\r\n")));
    ws.write("mb/head.txt", "<div>\r\n");
    ws.write("mb/bot.txt", "</div>\r\n");
    ws.write("data/AAAA0001/0.txt", gbk({"CSV", "{衬衫-1}", "[title]好笔", "{/衬衫-1}"}));
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ws.mkdir("image");
    for (int i = 0; i < 101; ++i)
        QVERIFY(picture.save(ws.file(QString("image/p%1.png").arg(i, 3, 10, QChar('0')))));
    Run run(ws);
    run.openFromList();
    TForm2 &e = run.editor();

    uniqueChild<QPushButton>(&e, "Button8")->click();
    const TemplateEngine engine(ws.path(), ImageAddressSettings::load(ws.path()));
    const auto expected = engine.RenderPagePreview(kItem, e.document().page(), {}, RenderMode::Preview);
    QVERIFY(expected && !expected->isEmpty());
    QCOMPARE(e.WebBrowser1->writtenHtml(), expected->join("\r\n") + "\r\n");
    // A target="_blank" link of the preview (an image-map area) opens in the desktop's browser.
    e.WebBrowser1->offerNewWindow(QUrl("http://shop.example/Item?id=5"));
    QCOMPARE(run.fake.shell->openedUrls, QStringList{"http://shop.example/Item?id=5"});

    // The gallery of an image item: 101 common images make two pages.
    uniqueChild<QComboBox>(&e, "ComboBox6")->setCurrentIndex(1);
    uniqueChild<StringGrid>(&e, "StringGrid1")->setCurrent(0, 0);
    e.StringGrid1DblClick();
    e.showGallery(1);
    QVERIFY(e.WebBrowser1->writtenHtml().contains("<a href=\"page:1\"><b>[2]</b></a>"));
    QCOMPARE(e.WebBrowser1->writtenHtml().count("<img "), 1);

    // The right button never reaches the editor's browser (no context menu); the left one does.
    struct Count : QObject {
        int presses = 0;
        bool eventFilter(QObject *, QEvent *event) override {
            presses += event->type() == QEvent::MouseButtonPress;
            return false;
        }
    } count;
    e.WebBrowser1->installEventFilter(&count);
    QTest::mousePress(e.WebBrowser1, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(count.presses, 0);
    QTest::mousePress(e.WebBrowser1, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(count.presses, 1);

    // Ordinary links are refused; a gallery tile's link fills the item.
    bool cancel = false;
    emit e.WebBrowser1->navigationRequested(QUrl("http://example.com/"), cancel);
    QVERIFY(cancel);
    cancel = false;
    emit e.WebBrowser1->navigationRequested(QUrl("img:" + gallery::code("p007.png")), cancel);
    QVERIFY(cancel);
    QCOMPARE(e.document().page().at(2), QString("[title]i=@p007.png"));
}

// Paste, scale to a square with a corner mark, save: the product folder and the image list get it.
void TestPageEditor::picturesIntoTheProductFolder() {
    TestWorkspace ws;
    QImage mark(10, 10, QImage::Format_RGB32);
    mark.fill(Qt::blue);
    ws.mkdir("img");
    QVERIFY(mark.save(ws.file("img/logo.png")));
    Run run(ws);
    QImage photo(400, 200, QImage::Format_RGB32);
    photo.fill(Qt::red);
    run.fake.clipboard->imageValue = photo;
    run.openFromList();
    TForm2 &e = run.editor();
    ImageWorkPanel &w = *uniqueChild<ImageWorkPanel>(&e, "imageWorkPanel");
    QCOMPARE(w.ComboBox4->itemText(1), QString("logo.png"));

    uniqueChild<QPushButton>(&e, "Button1")->click();
    QCOMPARE(w.Edit1->text(), QString("400"));
    w.CheckBox2->click(); // square, on white
    w.Edit1->setText("100");
    QTest::keyClick(w.Edit1, Qt::Key_Return);
    QCOMPARE(w.Edit2->text(), QString("50"));
    w.Button2->click();
    QCOMPARE(w.area().picture().size(), QSize(100, 100));
    QCOMPARE(w.area().picture().pixelColor(50, 10), QColor(Qt::white)); // the padding
    QCOMPARE(w.area().picture().pixelColor(50, 50), QColor(Qt::red));
    w.ComboBox4->setCurrentIndex(1);
    emit w.ComboBox4->activated(1);
    QCOMPARE(w.area().picture().pixelColor(95, 95), QColor(Qt::blue)); // bottom right
    QCOMPARE(w.area().picture().pixelColor(89, 70), QColor(Qt::red));  // beside the mark

    w.ComboBox5->setCurrentIndex(1); // png
    w.Button5->click();
    QCOMPARE(uniqueChild<QListWidget>(&e, "ListBox1")->count(), 1);
    const QString name = PageData::entryFileName(uniqueChild<QListWidget>(&e, "ListBox1")->item(0)->text());
    QVERIFY(name.startsWith(kItem) && name.endsWith(".png"));
    const QImage saved(ws.file("data/AAAA0001/" + name));
    QCOMPARE(saved.size(), QSize(100, 100));
    QCOMPARE(saved.pixelColor(95, 95), QColor(Qt::blue));

    // The overlay: placed by a double-click, given the mark's picture from its menu, zoomed by the wheel.
    QTest::mouseDClick(w.Image1, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QVERIFY(!w.Image3->isHidden());
    QCOMPARE(w.Image3->size(), QSize(80, 80));
    w.PopupMenu1->actions().first()->trigger();
    QCOMPARE(w.Image3->size(), QSize(10, 10));
    QVERIFY(w.overlay().hasImage());
    // Two turns toward the user with the pointer over the overlay: two steps, though each turn is passed
    // on to the overlay's parents too; 10 - trunc(10 / 20 * -2) = 11.
    // The turn is not taken from the work area: its scroll box still gets it.
    struct WheelCount : QObject {
        int turns = 0;
        bool eventFilter(QObject *, QEvent *event) override {
            turns += event->type() == QEvent::Wheel;
            return false;
        }
    } scrollBoxTurns;
    w.ScrollBox1->viewport()->installEventFilter(&scrollBoxTurns);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(w.Image3, &enter);
    for (int turn = 0; turn < 2; ++turn) {
        QWheelEvent wheel(QPointF(5, 5), w.Image3->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(w.Image3, &wheel); // as the window system delivers it: spontaneous
    }
    QCOMPARE(w.overlay().zoomStep(), -2);
    QCOMPARE(w.Image3->size(), QSize(11, 11));
    QCOMPARE(scrollBoxTurns.turns, 2);

    // A right-button release on the picture writes the crop page into the browser.
    QTest::mouseRelease(w.Image1, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(ws.exists("temp/tmp.bmp"));
    QVERIFY(e.WebBrowser1->writtenHtml().contains("copy:"));
    // The crop page's answer cuts the rectangle out (the browser's "copy:" navigation, refused itself).
    bool cancel = false;
    emit e.WebBrowser1->navigationRequested(QUrl("copy:10,20,30,40"), cancel);
    QVERIFY(cancel);
    QCOMPARE(w.area().picture().size(), QSize(30, 40));
    QCOMPARE(w.Edit1->text(), QString("30"));

    // The screen capture hot key's button takes the whole screen and keeps the overlay as it was;
    // dragging the picture scrolls it.
    QTest::mouseDClick(w.Image1, Qt::LeftButton, Qt::NoModifier, QPoint(7, 9));
    w.PopupMenu1->actions().first()->trigger();
    const QRect overlayBefore = w.Image3->geometry();
    QVERIFY(!w.Image3->isHidden());
    uniqueChild<QPushButton>(&e, "Button3")->click();
    QCOMPARE(w.area().picture().size(), QSize(1920, 1080));
    QVERIFY(!w.Image3->isHidden());
    QCOMPARE(w.Image3->geometry(), overlayBefore);
    QVERIFY(w.overlay().hasImage());
    w.ScrollBox1->horizontalScrollBar()->setValue(500);
    QTest::mousePress(w.Image1, Qt::LeftButton, Qt::NoModifier, QPoint(600, 50));
    QTest::mouseMove(w.Image1, QPoint(550, 50));
    QCOMPARE(w.ScrollBox1->horizontalScrollBar()->value(), 550);
    QTest::mouseRelease(w.Image1, Qt::LeftButton, Qt::NoModifier, QPoint(550, 50));
}

// The address dialog gives an image its published address (img.txt), "=" marks it, "删 除" removes it.
void TestPageEditor::imageListAndAddresses() {
    TestWorkspace ws;
    QImage photo(20, 20, QImage::Format_RGB32);
    photo.fill(Qt::green);
    ws.mkdir("data/AAAA0001");
    QVERIFY(photo.save(ws.file("data/AAAA0001/a.jpg")));
    ws.write("data/AAAA0001/0.txt", gbk({"CSV", "{s-1}", "[img1]", "{/s-1}"}));
    Run run(ws);
    run.openFromList();
    TForm2 &e = run.editor();
    QCOMPARE(uniqueChild<QListWidget>(&e, "ListBox1")->count(), 1);
    uniqueChild<QListWidget>(&e, "ListBox1")->setCurrentRow(0);
    e.ListBox1DblClick();
    QVERIFY(!uniqueChild<AddressPanel>(&e, "Panel4")->isHidden());
    QCOMPARE(namedChild<QLineEdit>(uniqueChild<AddressPanel>(&e, "Panel4"), "Edit5")->text(),
             QString("a.jpg"));
    QVERIFY(!namedChild<QCheckBox>(uniqueChild<AddressPanel>(&e, "Panel4"), "CheckBox3")->isChecked());
    QTest::keyClicks(namedChild<QLineEdit>(uniqueChild<AddressPanel>(&e, "Panel4"), "Edit4"),
                     "http://img.example/a.jpg");
    namedChild<QPushButton>(uniqueChild<AddressPanel>(&e, "Panel4"), "Button14")->click();
    QVERIFY(uniqueChild<AddressPanel>(&e, "Panel4")->isHidden());
    QCOMPARE(ws.read("data/AAAA0001/img.txt"), gbk({"a.jpg@http://img.example/a.jpg"}));
    // Ctrl+click on the list while the image item is open assigns the image.
    uniqueChild<QComboBox>(&e, "ComboBox6")->setCurrentIndex(1);
    uniqueChild<StringGrid>(&e, "StringGrid1")->setCurrent(0, 0);
    e.StringGrid1DblClick();
    QTest::mouseClick(uniqueChild<QListWidget>(&e, "ListBox1")->viewport(), Qt::LeftButton,
                      Qt::ControlModifier,
                      uniqueChild<QListWidget>(&e, "ListBox1")
                          ->visualItemRect(uniqueChild<QListWidget>(&e, "ListBox1")->item(0))
                          .center());
    QCOMPARE(e.document().page().at(2), QString("[img1]i=a.jpg"));
    QCOMPARE(uniqueChild<QListWidget>(&e, "ListBox1")->item(0)->background().color(), QColor(Qt::red));

    // "=" gives the file the reference mark; its address line follows the new name.
    uniqueChild<QListWidget>(&e, "ListBox1")->setCurrentRow(0);
    QTest::keyClick(uniqueChild<QListWidget>(&e, "ListBox1"), '=');
    QCOMPARE(PageData::entryFileName(uniqueChild<QListWidget>(&e, "ListBox1")->item(0)->text()),
             QString("AAAA0001a.jpg"));
    QVERIFY(ws.exists("data/AAAA0001/AAAA0001a.jpg"));

    run.fake.dialogs->answers.enqueue(true);
    uniqueChild<QListWidget>(&e, "ListBox1")->setCurrentRow(0);
    uniqueChild<QPushButton>(&e, "Button13")->click();
    QCOMPARE(uniqueChild<QListWidget>(&e, "ListBox1")->count(), 0);
    QVERIFY(!ws.exists("data/AAAA0001/AAAA0001a.jpg"));
    QCOMPARE(ws.read("data/AAAA0001/img.txt"), QByteArray());
}

QTEST_MAIN(TestPageEditor)
// The right-hand panels, the item grid, the template list and the CSV panel follow the window's size.
void TestPageEditor::layoutFollowsTheWindow_data() {
    QTest::addColumn<QSize>("client");
    QTest::newRow("small") << QSize(1024, 700);
    QTest::newRow("large") << QSize(1900, 1040);
}

void TestPageEditor::layoutFollowsTheWindow() {
    QFETCH(QSize, client);
    TestWorkspace ws;
    Run run(ws);
    run.openFromList();
    TForm2 &e = run.editor();
    e.showNormal();
    e.resize(client);
    QCOMPARE(e.size(), client);
    const int cw = client.width(), ch = client.height();
    const QRect right(480, 8, cw - 485, ch - 15);
    QCOMPARE(uniqueChild<QWidget>(&e, "browserPanel")->geometry(), right);
    QCOMPARE(uniqueChild<TextEditorPanel>(&e, "textEditorPanel")->geometry(), right);
    TextEditorPanel &t = *uniqueChild<TextEditorPanel>(&e, "textEditorPanel");
    QCOMPARE(namedChild<QPlainTextEdit>(&t, "Memo1")->geometry(),
             QRect(0, 0, right.width(), right.height() - 50));
    QCOMPARE(namedChild<QCheckBox>(&t, "keepBreaksBox")->pos(), QPoint(10, right.height() - 30));
    QCOMPARE(namedChild<QPushButton>(&t, "Button10")->pos(),
             QPoint(right.width() - 270, right.height() - 34));
    QCOMPARE(namedChild<QPushButton>(&t, "Button11")->pos(),
             QPoint(right.width() - 180, right.height() - 34));
    QCOMPARE(namedChild<QPushButton>(&t, "Button12")->pos(), QPoint(right.width() - 90, right.height() - 34));
    QCOMPARE(uniqueChild<StringGrid>(&e, "StringGrid1")->height(), ch - 426);
    QCOMPARE(uniqueChild<QListWidget>(&e, "ListBox2")->height(), ch - 397);
    CsvGroupPanel &csv = *uniqueChild<CsvGroupPanel>(&e, "csvPanel");
    QCOMPARE(csv.geometry(), uniqueChild<StringGrid>(&e, "StringGrid1")->geometry());
    QCOMPARE(namedChild<StringGrid>(&csv, "StringGrid2")->height(), csv.height() - 60);
    QCOMPARE(namedChild<QPushButton>(&csv, "Button17")->y(), csv.height() - 30);
    QCOMPARE(namedChild<QPushButton>(&csv, "Button18")->y(), csv.height() - 30);
    // Nothing of the CSV panel overlaps: the group box, the grid, the buttons.
    QVERIFY(namedChild<QComboBox>(&csv, "ComboBox8")->geometry().bottom() <
            namedChild<StringGrid>(&csv, "StringGrid2")->y());
    QVERIFY(namedChild<StringGrid>(&csv, "StringGrid2")->geometry().bottom() <
            namedChild<QPushButton>(&csv, "Button17")->y());
    // The address dialog's captions are whole, left of their fields.
    for (QLineEdit *field : {namedChild<QLineEdit>(uniqueChild<AddressPanel>(&e, "Panel4"), "Edit4"),
                             namedChild<QLineEdit>(uniqueChild<AddressPanel>(&e, "Panel4"), "Edit5")}) {
        const auto *caption =
            uniqueChild<AddressPanel>(&e, "Panel4")->findChild<QLabel *>(field->objectName() + "Caption");
        QVERIFY(caption);
        QVERIFY(caption->x() >= 0);
        QVERIFY(caption->x() + caption->sizeHint().width() <= field->x());
        QVERIFY(field->geometry().right() < uniqueChild<AddressPanel>(&e, "Panel4")->width());
    }
}

#include "tst_pageeditor.moc"
