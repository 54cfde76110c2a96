/*
 * Runs the editor window for one product's description page: it loads the product, shows its
 * sections in a chooser and a grid, and edits one entry at a time in a text editor that shares its
 * place with the preview browser. m_doc holds the page's lines and m_product the image lines and
 * entries. Opening an entry records in m_target what the editor holds, and Button10Click later
 * decides from it where the text goes, so each way into the editor must set it first. Picked
 * images take the same path as typed text. Button9Click writes the page, and loadProduct has to
 * run before the rest has a product to work on.
 */
#include "pages/ui/pageeditor.h"

#include "pages/ui/addresspanel.h"
#include "pages/ui/imageworkpanel.h"
#include "pages/ui/pageeditorpanels.h"
#include "platform/ui/browserview.h"
#include "shared/ui/controls.h"
#include "shared/ui/stringgrid.h"
#include "storage/stamps.h"
#include "storage/textfile.h"
#include "storage/workspacefiles.h"
#include "templates/engine.h"
#include "templates/templatestore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {
// Stands at index 0 of ComboBox7 for image items. pickImage takes index 0 as cancel, so the real
// images must start at 1.
const QString kPickerFirst = QStringLiteral("选择图片/取消");
// The m_target value that makes Button10Click write the remark file instead of changing the page.
const QString kRemarkTarget = QStringLiteral("txt");
} // namespace

// Builds the widgets at fixed positions and then connects them. No browser is made here, which is
// why the code that uses WebBrowser1 tests it first.
TForm2::TForm2(platform::Platform platform) : QWidget(nullptr), m_platform(platform.withDefaults()) {
    setObjectName(QStringLiteral("Form2"));
    setWindowFlag(Qt::Window);
    setFont(ui::designFont());
    resize(1000, 700);
    Button1 = ui::button(this, QStringLiteral("Button1"), QStringLiteral("粘 贴"), QRect(8, 8, 64, 28));
    Button4 = ui::button(this, QStringLiteral("Button4"), QStringLiteral("载 入"), QRect(76, 8, 64, 28));
    Button3 = ui::button(this, QStringLiteral("Button3"), QStringLiteral("截 屏"), QRect(144, 8, 64, 28));
    ListBox1 = ui::listBox(this, QStringLiteral("ListBox1"), QRect(8, 40, 200, 282));
    const char *const listNames[] = {"Button16", "Button13", "Button6", "Button20"};
    const char *const listCaptions[] = {"刷 新", "删 除", "打开目录", "全部导出"};
    // Pointers to the members let one loop create and store the buttons two to a row: i = 3 gives
    // x = 8 + 102 = 110 and y = 326 + 30 = 356.
    QPushButton **listButtons[] = {&Button16, &Button13, &Button6, &Button20};
    for (int i = 0; i < 4; ++i)
        *listButtons[i] =
            ui::button(this, QString::fromLatin1(listNames[i]), QString::fromUtf8(listCaptions[i]),
                       QRect(8 + (i % 2) * 102, 326 + (i / 2) * 30, 98, 28));
    imageWorkPanel = new ImageWorkPanel(this, m_platform);
    imageWorkPanel->setGeometry(212, 8, 264, 314);
    Panel4 = new AddressPanel(this);

    ListBox2 = ui::listBox(this, QStringLiteral("ListBox2"), QRect(8, 389, 200, 300));
    ComboBox6 = ui::combo(this, QStringLiteral("ComboBox6"), QRect(212, 326, 264, 24));
    const char *const names[] = {"Button7", "Button8", "Button19", "Button21", "Button9"};
    const char *const captions[] = {"删除", "显示", "备注", "CSV", "保 存"};
    QPushButton **targets[] = {&Button7, &Button8, &Button19, &Button21, &Button9};
    // A step of 53 with a width of 52 leaves a gap of one pixel. The last button, i = 4, starts at
    // 424 and ends at 476, flush with the 264 wide column that starts at 212.
    for (int i = 0; i < 5; ++i)
        *targets[i] = ui::button(this, QString::fromLatin1(names[i]), QString::fromUtf8(captions[i]),
                                 QRect(212 + i * 53, 354, 52, 26));
    StringGrid1 = new StringGrid(this, QStringLiteral("StringGrid1"), QRect(212, 418, 264, 274), 2, 1);
    StringGrid1->setHeaders({QStringLiteral("项 目"), QStringLiteral("参 数")});
    StringGrid1->setColWidth(0, 90);
    StringGrid1->setColWidth(1, 170);
    ComboBox7 = ui::combo(this, QStringLiteral("ComboBox7"), QRect(212, 384, 130, 24));
    Edit6 = ui::edit(this, QStringLiteral("Edit6"), QRect(346, 384, 130, 24));
    ComboBox10 = ui::combo(this, QStringLiteral("ComboBox10"), QRect(346, 410, 130, 24));

    browserPanel = ui::panel(this, QStringLiteral("browserPanel"), QRect(480, 8, 515, 685));
    textEditorPanel = new TextEditorPanel(this);
    textEditorPanel->hide();
    csvPanel = new CsvGroupPanel(this);
    hidePickers();

    connect(ListBox2, &QListWidget::itemDoubleClicked, this, &TForm2::ListBox2DblClick);
    connect(Button1, &QPushButton::clicked, imageWorkPanel, &ImageWorkPanel::paste);
    connect(Button3, &QPushButton::clicked, imageWorkPanel, &ImageWorkPanel::capture);
    connect(Button4, &QPushButton::clicked, this, &TForm2::Button4Click);
    connect(ListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const QString file = PageData::entryFileName(item->text());
        // The file name is appended with no separator, so productFolder has to end in one.
        imageWorkPanel->readimg(PageData(m_folder).productFolder(itemNumber()) + file);
        // Ctrl+click while an image item is open also assigns the image to it.
        if ((QGuiApplication::keyboardModifiers() & Qt::ControlModifier) && !Edit6->isHidden())
            for (int i = 1; i < ComboBox7->count(); ++i)
                if (ComboBox7->itemText(i).contains(file)) {
                    // setCurrentIndex does not send activated, the signal pickImage is connected
                    // to, so the image is committed by the direct call. The loop starts at 1
                    // because entry 0 would cancel.
                    ComboBox7->setCurrentIndex(i);
                    pickImage(i);
                    break;
                }
    });
    connect(imageWorkPanel, &ImageWorkPanel::saved, this, &TForm2::refreshImages);
    connect(imageWorkPanel, &ImageWorkPanel::cropPageRequested, this,
            [this](const QString &html, const QString &base) {
                ensureBrowser();
                if (WebBrowser1)
                    WebBrowser1->setHtml(html, base);
                csvPanel->hide();
                hidePickers();
                showBrowser();
            });
    connect(Button16, &QPushButton::clicked, this, &TForm2::Button16Click);
    connect(Button13, &QPushButton::clicked, this, &TForm2::Button13Click);
    connect(Button6, &QPushButton::clicked, this,
            [this] { m_platform.shell->openFolder(PageData(m_folder).productFolder(itemNumber())); });
    connect(Button20, &QPushButton::clicked, this, [this] {
        m_platform.dialogs->information(this, ProductImageList(m_folder, itemNumber()).exportAll());
    });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TForm2::ListBox1DblClick);
    connect(Panel4, &AddressPanel::accepted, this, &TForm2::Button14Click);
    connect(Panel4, &AddressPanel::addressEdited, this,
            [this](const QString &text) { m_addressDialog.setAddress(text); });
    ListBox1->installEventFilter(this);
    // currentIndexChanged is also sent when code changes the index. Methods that refill ComboBox6
    // therefore block its signals and start the wanted view themselves.
    connect(ComboBox6, &QComboBox::currentIndexChanged, this, &TForm2::ComboBox6Change);
    connect(StringGrid1, &StringGrid::doubleClickedCell, this, &TForm2::StringGrid1DblClick);
    connect(textEditorPanel, &TextEditorPanel::accepted, this, &TForm2::Button10Click);
    connect(textEditorPanel, &TextEditorPanel::cancelled, this, &TForm2::Button11Click);
    connect(textEditorPanel, &TextEditorPanel::saveAsClicked, this, &TForm2::Button12Click);
    // In the read-only source view Space shows the source as a page.
    connect(textEditorPanel, &TextEditorPanel::previewRequested, this, &TForm2::writePage);
    connect(Button7, &QPushButton::clicked, this, &TForm2::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TForm2::Button8Click);
    connect(Button9, &QPushButton::clicked, this, &TForm2::Button9Click);
    connect(Button19, &QPushButton::clicked, this, &TForm2::Button19Click);
    connect(Button21, &QPushButton::clicked, this, &TForm2::Button21Click);
    // activated comes only from a choice by the user, so filling ComboBox7 or setting its index in
    // code commits no image.
    connect(ComboBox7, &QComboBox::activated, this, &TForm2::pickImage);
    connect(Edit6, &QLineEdit::textChanged, this, &TForm2::filterChanged);
    connect(ComboBox10, &QComboBox::activated, this, [this](int index) {
        // The filter list's entries begin with their index in ComboBox7, so "12 @a.jpg" gives 12
        // and selects the same image there.
        const int at = ComboBox10->itemText(index).section(u' ', 0, 0).toInt();
        ComboBox7->setCurrentIndex(at);
        pickImage(at);
    });
    connect(csvPanel, &CsvGroupPanel::groupChosen, this, &TForm2::csvGroupChosen);
    connect(csvPanel, &CsvGroupPanel::accepted, this, &TForm2::csvConfirmed);
    StringGrid1->installEventFilter(this);
    Edit6->installEventFilter(this);
    // Qt holds back the resize event of a hidden widget until it is shown, so the first layout is
    // made here.
    arrange();
}

void TForm2::setWorkspace(const QString &programFolder, const ProductLookup *products) {
    m_folder = programFolder;
    // Only the pointer is kept, and each render and save hands it to the template engine. The
    // lookup must live as long as this window uses it.
    m_products = products;
    ListBox2->clear();
    ListBox2->addItems(PageDocument::templateNames(m_folder));
    csvPanel->setGroups(PageDocument::csvGroups(m_folder));
    m_commonImages = PageDocument::commonImages(m_folder);
    imageWorkPanel->setWorkspace(m_folder);
}

// Images with a published address are drawn red (while the page has lines).
void TForm2::refreshImages() {
    // The product's entries are replaced together with the list, so the picker of the next image
    // item opened offers what ListBox1 shows.
    m_product.imageEntries = PageData(m_folder).imageEntries(itemNumber());
    ListBox1->clear();
    for (const QString &entry : m_product.imageEntries) {
        auto *item = new QListWidgetItem(entry, ListBox1);
        if (!m_doc.page().isEmpty() &&
            imageaddress::isAddressed(m_product.imageLines, PageData::entryFileName(entry)))
            item->setBackground(Qt::red);
    }
}

void TForm2::Button16Click() {
    refreshImages();
    // Passing the current values again rereads the templates, CSV groups and common images from
    // the folder.
    setWorkspace(m_folder, m_products);
    csvPanel->hide();
}

void TForm2::Button13Click() {
    const QListWidgetItem *item = ListBox1->currentItem();
    if (!item || !m_platform.dialogs->confirm(this, ProductImageList::deleteQuestion(item->text())))
        return;
    ProductImageList images(m_folder, itemNumber());
    QString error;
    if (!images.deleteImage(item->text(), m_product.imageLines, &error) && !error.isEmpty())
        m_platform.dialogs->error(this, error);
    refreshImages();
}

void TForm2::ListBox1DblClick() {
    const QListWidgetItem *item = ListBox1->currentItem();
    if (!item)
        return;
    // m_addressDialog works out the state and Panel4 only displays it. Edits of the address come
    // back through addressEdited, the list lines and the mark when the panel is accepted.
    m_addressDialog.open(PageData::entryFileName(item->text()), itemNumber(), m_product.imageLines,
                         m_product.imageEntries, m_doc.page());
    Panel4->open(m_addressDialog.address(), m_addressDialog.listLines(), m_addressDialog.fileName(),
                 m_addressDialog.marked());
}

void TForm2::Button14Click() {
    m_addressDialog.setListLines(Panel4->listLines());
    m_addressDialog.setMarked(Panel4->marked());
    ProductImageList images(m_folder, itemNumber());
    images.refresh();
    QString error;
    if (!m_addressDialog.accept(images, m_product.imageLines, &error) && !error.isEmpty())
        m_platform.dialogs->error(this, error);
    // The panel closes and the list is rebuilt after a failure too, once the error has been shown.
    Panel4->hide();
    refreshImages();
}

void TForm2::Button4Click() {
    const QString chosen = m_platform.dialogs->openFile(
        this, QStringLiteral("载入图片"), Workspace(m_folder).tempFolder(),
        QStringLiteral("图像文件(*.gif;*.jpg;*.jpeg;*.png;*.bmp)|*.gif;*.jpg;*.jpeg;*.png;*.bmp"));
    if (chosen.isEmpty())
        return;
    QString error;
    // An empty result means the copy failed. The general message is used when no reason was given.
    if (copyImageIntoFolder(chosen, PageData(m_folder).productFolder(itemNumber()), itemNumber(), &error)
            .isEmpty())
        m_platform.dialogs->error(this, error.isEmpty() ? QStringLiteral("图片载入失败！") : error);
    refreshImages();
    raise();
    activateWindow();
}

// ---- Views of the right-hand area: the browser, or the text editor in its place. ----

void TForm2::showBrowser() {
    textEditorPanel->hide();
    browserPanel->show();
}

void TForm2::showEditor(bool editable) {
    browserPanel->hide();
    csvPanel->hide();
    textEditorPanel->open(editable);
}

// Only hides the pickers; their entries and the filter text stay. The gallery depends on this, as
// it reads both after writePage has hidden them.
void TForm2::hidePickers() {
    ComboBox7->hide();
    Edit6->hide();
    ComboBox10->hide();
}

// Shows HTML in the browser with the program folder as its base. m_target is left alone, so an
// image picked on a gallery page still goes to the item opened before.
void TForm2::writePage(const QString &html) {
    if (WebBrowser1)
        WebBrowser1->setHtml(html, m_folder);
    csvPanel->hide();
    hidePickers();
    showBrowser();
}

// ---- Opening a product and its sections ----

void TForm2::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Reloading on those would throw away edits in progress.
    if (!event->spontaneous())
        loadProduct();
}

void TForm2::openProduct(const QString &handover) {
    m_handover = ProductHandover::parse(handover);
    setWindowTitle(handover);
    // A hidden window loads nothing yet; showEvent does it when the window appears.
    if (isVisible())
        loadProduct();
}

// The browser is made when the editor is first shown, not at program start.
void TForm2::ensureBrowser() {
    if (WebBrowser1)
        return;
    // create may return null. The editor then works on without a preview, and the next call tries
    // again.
    WebBrowser1 = m_platform.browsers->create(browserPanel);
    if (!WebBrowser1)
        return;
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setGeometry(browserPanel->rect());
    WebBrowser1->show();
    connect(WebBrowser1, &platform::BrowserView::navigationRequested, this, &TForm2::onNavigation);
    // Links with target="_blank" (image-map areas) open in the desktop's browser.
    WebBrowser1->openNewWindowsWith(m_platform.shell.get());
    // A preview: the engine's memory goes back while the window is closed.
    WebBrowser1->releaseEngineWhenHidden(true);
}

void TForm2::loadProduct() {
    ensureBrowser();
    StringGrid1->textModel()->setRows({QStringList(2)});
    m_lastRow = -1;
    // The old page and product data are dropped before the new ones are read, so nothing of the
    // previous product is left in them if the open fails.
    m_doc.open({});
    m_product = ProductPage();
    if (!m_folder.isEmpty()) {
        QString error;
        if (!PageData(m_folder).open(itemNumber(), m_product, &error))
            m_platform.dialogs->error(this, QStringLiteral("商品资料目录无法打开：") + error);
    }
    // Must come before refreshImages, which marks addressed images only when the page has lines.
    m_doc.open(m_product.pageLines);
    imageWorkPanel->clear();
    imageWorkPanel->setProduct(PageData(m_folder).productFolder(itemNumber()), itemNumber());
    Panel4->hide();
    refreshImages();
    {
        // Without the blocker, refilling the chooser would run ComboBox6Change and render the
        // source in the middle of the load.
        const QSignalBlocker block(ComboBox6);
        ComboBox6->clear();
        ComboBox6->addItems(m_doc.chooser());
        ComboBox6->setCurrentIndex(0);
    }
    if (WebBrowser1)
        WebBrowser1->navigate(QStringLiteral("about:blank"));
    csvPanel->hide();
    hidePickers();
    showBrowser();
}

void TForm2::ListBox2DblClick() {
    const QListWidgetItem *entry = ListBox2->currentItem();
    if (!entry)
        return;
    const QString name = entry->text();
    int index = -1;
    if (name == PageDocument::freeCodeEntry()) {
        // Free code starts without template lines, hence the null pointer. Other names must load
        // from the template store first, and a failed load adds nothing.
        index = m_doc.addSection(name, nullptr, ComboBox6->currentIndex(), shortStamp());
    } else {
        QStringList lines;
        if (!TemplateStore(m_folder).load(ItemKind::Templates, name, lines))
            return;
        index = m_doc.addSection(name, &lines, ComboBox6->currentIndex(), shortStamp());
    }
    if (index < 0)
        return;
    {
        const QSignalBlocker block(ComboBox6);
        ComboBox6->clear();
        ComboBox6->addItems(m_doc.chooser());
    }
    ComboBox6->setCurrentIndex(index);
    // Qt sends no signal when the index set is already the current one, so the section is opened
    // by a direct call as well.
    ComboBox6Change(index);
}

void TForm2::fillGrid() {
    QList<QStringList> rows;
    for (const PageDocument::GridRow &row : m_doc.gridRows())
        rows << QStringList{row.key, row.shown};
    // A blank row closes the grid, so a section with 5 items shows 6 rows, and the cursor has a
    // place to go after the last item.
    rows << QStringList(2);
    StringGrid1->textModel()->setRows(rows);
}

void TForm2::ComboBox6Change(int index) {
    StringGrid1->textModel()->setRows({QStringList(2)});
    // Index 0 stands for the whole page and shows its source read-only. Sections start at 1: free
    // code goes straight to the text editor, others fill the grid.
    if (index <= 0) {
        showSource();
        return;
    }
    const QString name = m_doc.openSection(index);
    if (PageDocument::isFreeCode(name)) {
        textEditorPanel->setLines(m_doc.section());
        m_target = name;
        m_targetIndex = index;
        textEditorPanel->setKeepBreaks(true);
        hidePickers();
        showEditor(true);
        return;
    }
    if (m_doc.section().isEmpty())
        return;
    csvPanel->hide();
    hidePickers();
    showBrowser();
    fillGrid();
    StringGrid1->setFocus();
    // Moves on to the row after the one last opened. With 5 items and the blank row, row 2 leads
    // to row 3 and row 4 to the blank row 5; qMin keeps the cursor inside a shorter grid. After a
    // load m_lastRow is -1, which gives row 0.
    StringGrid1->setCurrent(qMin(m_lastRow + 1, StringGrid1->rows() - 1), 0);
}

void TForm2::StringGrid1DblClick() {
    const int row = StringGrid1->current().row;
    // Grid rows and item numbers run in step, so fillGrid must keep the order of gridRows. A row
    // without an item, such as the blank one, opens nothing.
    const auto item = m_doc.item(row);
    if (!item)
        return;
    m_lastRow = row;
    textEditorPanel->setKeepBreaks(item->keepBreaks);
    textEditorPanel->setLines(item->lines);
    m_target = item->key;
    // The section is remembered with the key, because commitItem needs both to find the item
    // again.
    m_targetIndex = ComboBox6->currentIndex();
    hidePickers();
    showEditor(true);
    ComboBox7->clear();
    if (item->image) {
        ComboBox7->addItem(kPickerFirst);
        ComboBox7->addItems(m_product.imageEntries);
        ComboBox7->show();
        ComboBox7->setCurrentIndex(0);
        Edit6->clear();
        Edit6->show();
    }
    // The common images follow the product's own: with 3 product entries they start at index 4.
    // For items that are not images the list is filled but stays hidden.
    ComboBox7->addItems(m_commonImages);
}

// ---- Committing the text editor ----

void TForm2::Button10Click() {
    // Accepting the editor branches on m_target: remark, source view, free code or a grid item.
    // The source view commits nothing. An ignored commit returns with the editor still open, so
    // the text is not lost.
    const QStringList lines = textEditorPanel->lines();
    if (lines.isEmpty())
        return;
    if (m_target == kRemarkTarget) {
        const QString path = PageData(m_folder).remarkFile(itemNumber());
        if (!saveTextFile(path, lines))
            m_platform.dialogs->error(this, QStringLiteral("备注保存失败：") + path);
        showBrowser();
        return;
    }
    if (m_target == PageDocument::sourceEntry())
        return;
    if (PageDocument::isFreeCode(m_target)) {
        const PageDocument::Commit result = m_doc.commitFreeCode(m_target, lines);
        if (result == PageDocument::Commit::Ignored)
            return;
        showBrowser();
        // Only a finished commit is written to disk; other results just return to the browser.
        if (result == PageDocument::Commit::Done)
            Button9Click();
        return;
    }
    const PageDocument::Commit result =
        m_doc.commitItem(m_target, lines, textEditorPanel->keepBreaks(), m_targetIndex);
    if (result == PageDocument::Commit::Ignored)
        return;
    if (result == PageDocument::Commit::SectionMissing) {
        showBrowser();
        return;
    }
    // The save comes first. The section is then reopened by a direct call, since the chooser's
    // index has not changed, which refills the grid and moves to the next row.
    Button9Click();
    hidePickers();
    ComboBox6Change(ComboBox6->currentIndex());
}

void TForm2::Button11Click() {
    hidePickers();
    showBrowser();
}

void TForm2::Button12Click() {
    const QStringList lines = textEditorPanel->lines();
    if (lines.isEmpty())
        return;
    QString path = m_platform.dialogs->saveFile(this, QStringLiteral("另存为"), m_folder,
                                                QStringLiteral("文本文件(*.txt)|*.txt"));
    if (path.isEmpty())
        return;
    path.remove(QStringLiteral(".txt"));
    path += QStringLiteral(".txt");
    if (!saveTextFile(path, lines))
        m_platform.dialogs->error(this, QStringLiteral("文件保存失败：") + path);
    raise();
    activateWindow();
}

// ---- Images for image items ----

void TForm2::pickImage(int index) {
    if (index <= 0) {
        hidePickers();
        showBrowser();
        return;
    }
    const QString entry = ComboBox7->itemText(index);
    // An entry starting with "@" is kept whole. Of a product entry only the part before the first
    // slash is used, so "a.jpg/x" becomes "a.jpg".
    commitImage(entry.startsWith(u'@') ? entry : entry.section(u'/', 0, 0));
}

void TForm2::commitImage(const QString &reference) {
    // Replaces the editor's text with a single "i=" line and accepts it, so a picked image passes
    // the same checks and the same save as typed text. m_target must still name the image item.
    textEditorPanel->setLines({QStringLiteral("i=") + reference});
    Button10Click();
}

void TForm2::filterChanged() {
    ComboBox10->hide();
    const QString filter = Edit6->text();
    // With one entry or none there is nothing to narrow down. The filter list has been hidden by
    // then, so clearing the text also closes it.
    if (filter.isEmpty() || ComboBox7->count() <= 1)
        return;
    ComboBox10->clear();
    for (int i = 0; i < ComboBox7->count(); ++i)
        if (ComboBox7->itemText(i).contains(filter))
            ComboBox10->addItem(QString::number(i) + u' ' + ComboBox7->itemText(i));
    ComboBox10->setVisible(ComboBox10->count() > 0);
}

void TForm2::showGallery(int page) {
    QStringList images;
    for (int i = 0; i < ComboBox7->count(); ++i) {
        const QString entry = ComboBox7->itemText(i);
        // Only entries with "@" belong in the gallery, narrowed by the filter text. The "@" is cut
        // off to get the file name, and onNavigation puts it back when an image is picked.
        if (entry.startsWith(u'@') && (Edit6->text().isEmpty() || entry.contains(Edit6->text())))
            images << entry.mid(1);
    }
    if (images.isEmpty())
        return;
    m_galleryPage = page;
    const QString folder = Workspace(m_folder).commonImageFolder();
    // The lambda supplies an image's size by file name, and QImageReader can usually tell it
    // without decoding the picture. The name is joined directly, so the folder must end in a
    // separator.
    writePage(gallery::page(images, page, folder,
                            [&folder](const QString &name) { return QImageReader(folder + name).size(); }));
}

void TForm2::onNavigation(const QUrl &url, bool &cancel) {
    const gallery::Navigation n = gallery::classify(url.toString());
    // Links in the gallery and crop pages serve as commands. Whatever classify does not allow is
    // cancelled and handled here, so the browser never follows it.
    cancel = n.kind != gallery::Navigation::Allow;
    if (n.kind == gallery::Navigation::GalleryPage)
        showGallery(n.pageNumber);
    else if (n.kind == gallery::Navigation::PickImage && !n.image.isEmpty())
        commitImage(u'@' + n.image);
    else if (n.kind == gallery::Navigation::Crop) {
        // The four numbers are left, top, width and height: 10, 20, 100, 50 covers columns 10 to
        // 109 and rows 20 to 69.
        imageWorkPanel->crop(QRect(n.crop.at(0), n.crop.at(1), n.crop.at(2), n.crop.at(3)));
        if (WebBrowser1)
            WebBrowser1->navigate(QStringLiteral("about:blank"));
    }
}

// ---- Page views, delete, save, remark ----

std::optional<QStringList> TForm2::render(int mode) const {
    // The engine and the address settings are made anew for each call, so a render uses the
    // settings as they are at that moment.
    const TemplateEngine engine(m_folder, ImageAddressSettings::load(m_folder), m_products);
    return engine.RenderPagePreview(itemNumber(), m_doc.page(), m_product.imageLines, RenderMode(mode));
}

void TForm2::Button8Click() {
    const auto lines = render(int(RenderMode::Preview));
    if (!lines || lines->isEmpty())
        return;
    writePage(lines->join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void TForm2::showSource() {
    const auto lines = render(int(RenderMode::Export));
    if (!lines)
        return;
    textEditorPanel->setLines(*lines);
    textEditorPanel->setKeepBreaks(false);
    // Marks the text as the source view, which makes Button10Click return without committing it.
    m_target = PageDocument::sourceEntry();
    m_targetIndex = 0;
    showEditor(false);
}

void TForm2::Button7Click() {
    const int index = ComboBox6->currentIndex();
    // A section above index 0 is deleted alone; otherwise the whole page is emptied. Both ask
    // first, and neither calls Button9Click.
    if (index > 0) {
        const QString name = ComboBox6->itemText(index);
        if (!m_platform.dialogs->confirm(this,
                                         QStringLiteral("确定要删除模板 ") + name + QStringLiteral(" 吗？")))
            return;
        StringGrid1->textModel()->setRows({QStringList(2)});
        hidePickers();
        showBrowser();
        if (!m_doc.deleteSection(index))
            return;
    } else {
        if (!m_platform.dialogs->confirm(this, QStringLiteral("确定要删除整个描述模板吗？")))
            return;
        m_doc.deleteAll();
    }
    {
        // The signals are blocked while the chooser goes back to 0, so the source is rendered
        // once, by the call below, and only after a single section was deleted.
        const QSignalBlocker block(ComboBox6);
        ComboBox6->clear();
        ComboBox6->addItems(m_doc.chooser());
        ComboBox6->setCurrentIndex(0);
    }
    if (index > 0)
        showSource();
}

void TForm2::Button9Click() {
    const TemplateEngine engine(m_folder, ImageAddressSettings::load(m_folder), m_products);
    // Name and price come from the handover string, not from the page. The image lines and the
    // encoding held in m_product are passed along with the page lines.
    if (!PageData(m_folder).savePage(engine, itemNumber(), m_handover.price, m_handover.name, m_doc.page(),
                                     m_product.imageLines, m_product.pageEncoding))
        m_platform.dialogs->error(this, QStringLiteral("页面保存失败：") + itemNumber());
}

void TForm2::Button19Click() {
    csvPanel->hide();
    hidePickers();
    StringGrid1->textModel()->setRows({QStringList(2)});
    const QString path = PageData(m_folder).remarkFile(itemNumber());
    // A product without a remark file starts with an empty editor.
    textEditorPanel->setLines(QFileInfo::exists(path) ? readTextLines(path) : QStringList());
    m_target = kRemarkTarget;
    showEditor(true);
}

// ---- The CSV group panel ----

void TForm2::Button21Click() {
    // A group written out in the page ("{...}") is no group of the list.
    const QString group = m_doc.groupLine();
    csvPanel->open(group.startsWith(u'{') ? QString() : group);
}

void TForm2::csvGroupChosen(int index, const QString &name) {
    QStringList lines;
    // Index 0 or below is no group. A group that cannot be loaded is treated the same way, so the
    // panel never keeps the lines of the group before.
    if (index <= 0 || !TemplateStore(m_folder).load(ItemKind::CsvGroups, name, lines)) {
        csvPanel->clearGroup();
        return;
    }
    csvPanel->showGroup(lines);
}

void TForm2::csvConfirmed() {
    // The group must be in the page before the save, because Button9Click writes what m_doc holds.
    m_doc.setGroup(csvPanel->chosenGroup());
    Button9Click();
    csvPanel->hide();
}

// ---- Keys and layout ----

bool TForm2::eventFilter(QObject *watched, QEvent *event) {
    // "=" and "-" on the image list set and remove the reference mark.
    if (watched == ListBox1 && event->type() == QEvent::KeyPress && Panel4->isHidden() &&
        ListBox1->currentItem()) {
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        if (typed == QLatin1String("=") || typed == QLatin1String("+") || typed == QLatin1String("-")) {
            ProductImageList images(m_folder, itemNumber());
            QString error;
            // The text is copied because refreshImages clears the list and deletes its items.
            const QString entry = ListBox1->currentItem()->text();
            typed == QLatin1String("-") ? images.removeMark(entry, m_product.imageLines, &error)
                                        : images.setMark(entry, m_product.imageLines, &error);
            if (!error.isEmpty())
                m_platform.dialogs->error(this, error);
            refreshImages();
            // Returning true keeps the key from the list box, which would otherwise use it for its
            // own search by typing.
            return true;
        }
    }
    if (watched == Edit6 && event->type() == QEvent::MouseButtonDblClick && ComboBox7->count() > 0) {
        showGallery(0);
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (watched == StringGrid1 && key->key() == Qt::Key_Space) {
        StringGrid1DblClick();
        return true;
    }
    return false;
}

void TForm2::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange();
}

void TForm2::arrange() {
    const int cw = width(), ch = height();
    // At 1000 by 700 this gives 515 by 685. qMax stops a small window from producing negative
    // sizes.
    const QRect right(480, 8, qMax(0, cw - 485), qMax(0, ch - 15));
    browserPanel->setGeometry(right);
    if (WebBrowser1)
        WebBrowser1->setGeometry(browserPanel->rect());
    textEditorPanel->setGeometry(right);
    textEditorPanel->arrange();
    StringGrid1->setGeometry(212, 418, 264, qMax(0, ch - 426));
    // The CSV panel lies exactly over the grid, which is why it is hidden whenever the grid is
    // needed.
    csvPanel->setGeometry(StringGrid1->geometry());
    csvPanel->arrange();
    ListBox2->setGeometry(8, 389, 200, qMax(0, ch - 397));
}

void TForm2::captureScreen() {
    // Goes through the button, so a capture started from elsewhere runs the same connection as a
    // click and does nothing while the button is disabled.
    Button3->click();
}
