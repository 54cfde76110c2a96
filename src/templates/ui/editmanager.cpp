/*
 * Runs the editing window: a kind is chosen in ComboBox1, its items fill ListBox1, and a double
 * click can bring one into the text editor, the CSV grid or a panel. m_openKind and m_openName
 * identify the item being edited and are kept apart from the chosen kind, so saving and the source
 * view follow the open item even after the list has moved on. Text lives in the editor and a CSV
 * group in m_csv until saveClick() writes it. Rendered pages and thumbnails go through
 * showBrowser(), and clicks on their links come back as commands in onNavigation().
 */
#include "templates/ui/editmanager.h"

#include "pages/pagedocument.h"
#include "platform/ui/browserview.h"
#include "shared/ui/controls.h"
#include "shared/ui/stringgrid.h"
#include "shop/catalogue.h"
#include "shop/shopmodel.h"
#include "storage/textfile.h"
#include "templates/engine.h"
#include "templates/templatestore.h"
#include "templates/ui/batchpanel.h"
#include "templates/ui/editmanagerpanels.h"
#include "templates/ui/imagemappanel.h"
#include "templates/ui/settingspanels.h"
#include "templates/ui/templateeditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>

namespace {

// For these two kinds the list shows pictures while the editor holds one address file for them
// all, so a listed name is not the open item.
bool isAddressList(int kind) {
    return kind == 5 || kind == 8;
}
} // namespace

TForm4::TForm4(platform::Platform platform, ShopModel *shop, const QString &programFolder)
    : QWidget(nullptr), m_platform(platform.withDefaults()), m_shop(shop),
      m_folder(!programFolder.isEmpty() ? programFolder
               : shop                   ? shop->programFolder()
                                        : QString()) {
    // Paths are made by plain concatenation, as in showThumbnails(), so a folder that is set has
    // to end in a slash.
    if (!m_folder.isEmpty() && !m_folder.endsWith(u'/'))
        m_folder += u'/';
    m_engine = std::make_unique<TemplateEngine>(m_folder, ImageAddressSettings::load(m_folder),
                                                shop ? &shop->productLookup() : nullptr);
    setObjectName(QStringLiteral("Form4"));
    setFont(ui::designFont());
    setWindowTitle(QStringLiteral("编辑管理"));
    resize(1000, 700);
    setWindowState(Qt::WindowMaximized);

    ComboBox1 = ui::combo(this, QStringLiteral("ComboBox1"), QRect(5, 5, 140, 24));
    // The index doubles as the ItemKind value, with 0 as the prompt; chosenKind() is cast straight
    // to ItemKind, so the order must match the enum.
    ComboBox1->addItems({QStringLiteral("请选择编辑项目"), QStringLiteral("默认设置"),
                         QStringLiteral("模版组"), QStringLiteral("CSV 组"), QStringLiteral("修饰图"),
                         QStringLiteral("公共图"), QStringLiteral("模块组"), QStringLiteral("页面组"),
                         QStringLiteral("页面图")});
    newButton = ui::button(this, QStringLiteral("newButton"), QStringLiteral("新 建"), QRect(5, 35, 68, 26));
    deleteButton =
        ui::button(this, QStringLiteral("deleteButton"), QStringLiteral("删 除"), QRect(77, 35, 68, 26));
    ListBox1 = ui::listBox(this, QStringLiteral("ListBox1"), QRect(5, 66, 140, 500));
    batchButton =
        ui::button(this, QStringLiteral("batchButton"), QStringLiteral("批 量 操 作"), QRect(5, 0, 140, 30));

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Memo2 = new QPlainTextEdit(Panel2);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo3 = new QPlainTextEdit(Panel2);
    Memo3->setObjectName(QStringLiteral("Memo3"));
    Memo3->setReadOnly(true);
    Memo3->hide();
    StringGrid1 = new StringGrid(Panel2, QStringLiteral("StringGrid1"), QRect(0, 0, 100, 100), 1, 2);
    StringGrid1->hide();
    ui::label(Panel2, QStringLiteral("fileLabel"), QStringLiteral("文 件："), QPoint(5, 0));
    Edit3 = ui::edit(Panel2, QStringLiteral("Edit3"), QRect(60, 0, 250, 24));
    Edit3->setReadOnly(true);
    saveButton =
        ui::button(Panel2, QStringLiteral("saveButton"), QStringLiteral("保 存"), QRect(0, 0, 75, 26));
    sourceButton =
        ui::button(Panel2, QStringLiteral("sourceButton"), QStringLiteral("源 代 码"), QRect(0, 0, 75, 26));
    previewButton =
        ui::button(Panel2, QStringLiteral("previewButton"), QStringLiteral("预 览"), QRect(0, 0, 75, 26));
    editButton =
        ui::button(Panel2, QStringLiteral("editButton"), QStringLiteral("编 辑"), QRect(0, 0, 75, 26));
    mapButton =
        ui::button(Panel2, QStringLiteral("mapButton"), QStringLiteral("地图链接"), QRect(0, 0, 75, 26));
    for (QPushButton *b : {saveButton, sourceButton, previewButton, editButton})
        b->setEnabled(false);

    // Panel0 lies over Panel2 and holds the browser; hiding it uncovers the editors beneath.
    Panel0 = new QWidget(this);
    Panel0->setObjectName(QStringLiteral("Panel0"));
    Panel0->hide();

    Panel4 = new NamePanel(this);
    Panel6 = new ImageAddressPanel(this);
    Panel9 = new FindPanel(this);
    Panel1 = new SettingsPanel(this, m_platform, m_shop, m_folder);
    Panel7 = new CodeLibraryPanel(this, m_platform, m_folder);
    Panel13 = new ImageSettingsPanel(this, m_platform, m_folder);
    Panel10 = new ImageMapPanel(this, m_platform, m_folder);
    Panel3 = new BatchPanel(this, m_platform, m_shop, m_folder);
    connect(Panel3, &BatchPanel::listingsRebuilt, this, &TForm4::templateListsChanged);
    connect(batchButton, &QPushButton::clicked, Panel3, &BatchPanel::open);
    buildDialogs();
    m_editor = new TemplateEditor(
        Memo2, Memo3, Panel9, m_folder, m_platform, [this] { return openItem(); }, this);
    // A save asked for by the editor is quiet: it does everything the button does except the
    // closing message.
    connect(m_editor, &TemplateEditor::saveRequested, this, [this] { saveClick(true); });
    connect(m_editor, &TemplateEditor::previewRequested, this, &TForm4::showBrowser);
    connect(m_editor, &TemplateEditor::pageImagesRequested, this, [this] {
        if (!pageImages().isEmpty())
            showThumbnails(8, 0);
    });

    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { ListBox1DblClick(); });
    connect(newButton, &QPushButton::clicked, this, &TForm4::newClick);
    connect(deleteButton, &QPushButton::clicked, this, &TForm4::deleteClick);
    connect(saveButton, &QPushButton::clicked, this, [this] { saveClick(false); });
    connect(previewButton, &QPushButton::clicked, this, &TForm4::previewClick);
    connect(sourceButton, &QPushButton::clicked, this, &TForm4::sourceClick);
    connect(editButton, &QPushButton::clicked, this, &TForm4::editClick);
    connect(mapButton, &QPushButton::clicked, this, [this] {
        Panel10->setGeometry(Panel0->geometry());
        Panel10->show();
        Panel10->raise();
    });

    connect(Panel4, &NamePanel::browseClicked, this, [this] {
        const QString file =
            m_platform.dialogs->openFile(this, QString(), m_folder, QStringLiteral("CSV文件(*.csv)"));
        if (!file.isEmpty()) {
            // Only the path is kept here; the file is read in Button15Click() once a name has been
            // accepted.
            m_csvFile = file;
            Panel4->setLoaded();
        }
        activateWindow();
    });
    connect(Panel4, &NamePanel::accepted, this, &TForm4::Button15Click);
    connect(Panel6, &ImageAddressPanel::accepted, this, &TForm4::Button20Click);
    arrange();
}

TForm4::~TForm4() = default;

int TForm4::chosenKind() const {
    return ComboBox1->currentIndex();
}

void TForm4::arrange() {
    const int w = width(), h = height();
    // At a height of 700 the list ends at 66 + 590 = 656, just above the batch button at 662. The
    // qMax floors here and below keep these sizes positive in a small window.
    ListBox1->setGeometry(5, 66, 140, qMax(50, h - 110));
    batchButton->move(5, h - 38);
    Panel0->setGeometry(150, 5, qMax(100, w - 155), qMax(100, h - 55));
    Panel2->setGeometry(150, 5, qMax(100, w - 155), qMax(150, h - 5));
    const int pw = Panel2->width(), ph = Panel2->height();
    for (QWidget *box :
         {static_cast<QWidget *>(Memo2), static_cast<QWidget *>(Memo3), static_cast<QWidget *>(StringGrid1)})
        box->setGeometry(0, 0, pw, ph - 50);
    Panel2->findChild<QLabel *>(QStringLiteral("fileLabel"))->move(5, ph - 38);
    Edit3->move(60, ph - 42);
    // Placed from the right edge leftwards: with a panel 845 wide, save stands at 760, source at
    // 680, and so on down to the map button at 440.
    int x = pw - 85;
    for (QPushButton *b : {saveButton, sourceButton, previewButton, editButton, mapButton}) {
        b->move(x, ph - 43);
        x -= 80;
    }
    if (WebBrowser1)
        WebBrowser1->setGeometry(Panel0->rect());
    Panel10->setGeometry(Panel0->geometry());
    for (QWidget *p :
         {static_cast<QWidget *>(Panel4), static_cast<QWidget *>(Panel6), static_cast<QWidget *>(Panel9)})
        placeDialog(p);
}

void TForm4::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange();
}

void TForm4::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    Panel3->fillScopes();
    // Open on something to edit rather than an empty list.
    if (ComboBox1->currentIndex() <= 0) {
        // Setting the index from code does not emit activated, so the handler is called by hand.
        ComboBox1->setCurrentIndex(1);
        ComboBox1Change();
    }
    // Costs nothing until a page is written: the engine starts with the first page.
    ensureBrowser();
    if (WebBrowser1)
        WebBrowser1->navigate(QStringLiteral("about:blank"));
    // Without a window manager a maximised state is not applied; take the screen's work area.
    if (windowState() & Qt::WindowMaximized)
        if (const QScreen *s = screen())
            setGeometry(s->availableGeometry());
}

// Can be called repeatedly, as an existing view is kept. create() may return null, which is why
// callers test WebBrowser1 again afterwards.
void TForm4::ensureBrowser() {
    if (WebBrowser1)
        return;
    WebBrowser1 = m_platform.browsers->create(Panel0);
    if (!WebBrowser1)
        return;
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setGeometry(Panel0->rect());
    WebBrowser1->show();
    connect(WebBrowser1, &platform::BrowserView::navigationRequested, this, &TForm4::onNavigation);
    // Links with target="_blank" (image-map areas) open in the desktop's browser.
    WebBrowser1->openNewWindowsWith(m_platform.shell.get());
    // A preview: the engine's memory goes back while the window is closed.
    WebBrowser1->releaseEngineWhenHidden(true);
}

// Replaces what the browser shows and lays Panel0 over the editors. Panel0 comes up even when no
// browser could be created.
void TForm4::showBrowser(const QStringList &lines) {
    ensureBrowser();
    if (WebBrowser1)
        WebBrowser1->setHtml(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), m_folder);
    Panel0->show();
    Panel0->raise();
    // Raising Panel0 would bury these small panels, so those that are open are lifted back above
    // it.
    for (QWidget *p :
         {static_cast<QWidget *>(Panel4), static_cast<QWidget *>(Panel6), static_cast<QWidget *>(Panel9)})
        if (p->isVisible())
            p->raise();
}

void TForm4::hideDialogs() {
    // A running batch keeps its panel and bar on screen.
    if (!Panel3->isRunning())
        Panel3->hide();
    Panel10->hide();
    Panel1->hide();
    Panel7->hide();
    Panel4->hide();
    Panel5->hide();
    Panel6->hide();
    Panel8->hide();
    Panel9->hide();
}

void TForm4::fileError(const QString &path) {
    m_platform.dialogs->error(this, QStringLiteral("文件操作失败：") + path);
}

QStringList TForm4::productItemNumbers() const {
    QStringList items;
    if (m_shop)
        for (const QString &record : m_shop->products())
            items.append(Catalogue::itemNoOf(record));
    return items;
}

QStringList TForm4::pageImages() const {
    return TemplateStore(m_folder).list(ItemKind::PageImages);
}

// ---- Kinds and items ----

void TForm4::ComboBox1Change() {
    // Changing the kind does not close the open item: m_openKind and m_openName stay, and a save
    // still writes that item under its own kind. Kinds 5 and 8 are the exception, as their address
    // file is opened at once and replaces the editor's content.
    hideDialogs();
    ListBox1->clear();
    for (QPushButton *b : {previewButton, sourceButton, saveButton, editButton})
        b->setEnabled(false);
    const int kind = chosenKind();
    if (kind < 1)
        return;
    TemplateStore store(m_folder);
    const QStringList names = store.list(ItemKind(kind));
    ListBox1->addItems(names);
    // Buttons follow what a kind can do: text items get all four, a CSV group can only be saved,
    // decoration images can only be previewed, and address lists have no source view. Settings
    // leave all four disabled.
    switch (kind) {
    case 2:
    case 6:
    case 7:
        for (QPushButton *b : {previewButton, sourceButton, saveButton, editButton})
            b->setEnabled(true);
        break;
    case 3:
        saveButton->setEnabled(true);
        break;
    case 4:
        previewButton->setEnabled(true);
        break;
    case 5:
    case 8:
        for (QPushButton *b : {previewButton, saveButton, editButton})
            b->setEnabled(true);
        openText(kind, kind == 5 ? QStringLiteral("image.ini") : QStringLiteral("images.ini"));
        break;
    default:
        break;
    }
    // A module whose first line begins with [ is shown in red and collected by file name, each
    // followed by a comma: modules a and b give "a.txt,b.txt,". The string is rebuilt on each
    // visit to this kind, so it reflects the files as they were then.
    if (kind == 6) {
        m_parameterModules.clear();
        for (int i = 0; i < ListBox1->count(); ++i) {
            const QStringList lines =
                readTextLines(store.itemPath(ItemKind::Modules, ListBox1->item(i)->text()));
            if (!lines.isEmpty() && lines.first().startsWith(u'[')) {
                m_parameterModules += ListBox1->item(i)->text() + QStringLiteral(".txt,");
                ListBox1->item(i)->setForeground(Qt::red);
            }
        }
    }
}

void TForm4::openText(int kind, const QString &name) {
    const ItemKind storeKind = kind == 5   ? ItemKind::CommonImages
                               : kind == 8 ? ItemKind::PageImages
                                           : ItemKind(kind);
    const QString path = TemplateStore(m_folder).itemPath(storeKind, name);
    Memo2->clear();
    QStringList lines;
    // A missing file is not an error; the editor just starts empty.
    if (QFileInfo::exists(path) && !loadTextFile(path, lines))
        fileError(path);
    m_editor->setLines(lines);
    Memo2->show();
    Panel0->hide();
    Memo3->hide();
    StringGrid1->hide();
    Edit3->setText(name);
    m_openKind = kind;
    m_openName = name;
}

// What opens depends on the kind: a setting goes by its row, text items and CSV groups by name.
// Decoration images have nothing to edit, so a double click on one does nothing.
void TForm4::ListBox1DblClick() {
    const int kind = chosenKind();
    QListWidgetItem *item = ListBox1->currentItem();
    if (kind < 1 || !item)
        return;
    const QString name = item->text();
    switch (kind) {
    case 1:
        openSetting(ListBox1->row(item));
        break;
    case 2:
    case 6:
    case 7:
        openText(kind, name);
        break;
    case 3:
        Panel4->setLoaded(name);
        openCsvGroup(name, TemplateStore(m_folder).itemPath(ItemKind::CsvGroups, name));
        break;
    case 5:
    case 8:
        // The address is looked up in the editor's lines, so edits not yet saved count.
        Panel6->open(name, editcmd::imageAddress(m_editor->lines(), name));
        break;
    default:
        break;
    }
}

// Serves both an existing group and a fresh import, where file is the one the user picked and name
// is the new group's name. Nothing is written until saveClick().
void TForm4::openCsvGroup(const QString &name, const QString &file) {
    // Importing into a local table first means a failed import leaves the open group as it was.
    CsvGroupTable table;
    if (!table.importFile(file)) {
        fileError(file);
        return;
    }
    m_csv = table;
    Edit3->setText(name);
    m_openKind = 3;
    m_openName = name;
    showCsvGrid();
}

void TForm4::showCsvGrid() {
    const int columns = qMax<int>(1, int(m_csv.columnCount()));
    QList<QStringList> rows;
    // Each row is a copy, so padding it to the full width does not alter m_csv: with 4 columns, a
    // row of 2 gains 2 empty cells.
    for (QStringList row : m_csv.rows()) {
        row.resize(columns);
        rows.append(row);
    }
    // One blank row is added at the end, in the grid only.
    rows.append(QStringList(columns));
    StringGrid1->textModel()->setRows(rows, columns);
    for (int c = 0; c < columns; ++c)
        StringGrid1->setCell(c, 0, QString::number(c + 1));
    StringGrid1->show();
    StringGrid1->raise();
    Memo2->hide();
    Memo3->hide();
    Panel0->hide();
}

// Templates, CSV groups, modules and pages are named in Panel4 first and opened by
// Button15Click(). Picture kinds have no such step: the user is told which folder to copy files
// into.
void TForm4::newClick() {
    const int kind = chosenKind();
    if (kind < 2)
        return;
    Panel4->clear();
    // Remembered because Panel4 answers later, through its accepted signal.
    m_newKind = kind;
    switch (kind) {
    case 2:
        Panel4->ask(QStringLiteral("模版名："));
        break;
    case 3:
        Panel4->ask(QStringLiteral("名  称："), true);
        break;
    case 4:
        m_platform.dialogs->information(this, QStringLiteral("请将准备好的图片文件保存至修饰图目录 ") +
                                                  m_folder + QStringLiteral("img\\ 可自动载入"));
        break;
    case 5:
    case 8:
        m_platform.dialogs->information(
            this, kind == 5 ? QStringLiteral("请将准备好的图片文件保存至公共图目录 ") + m_folder +
                                  QStringLiteral("image\\ 可自动载入")
                            : QStringLiteral("请将准备好的图片文件保存至图片目录 ") + m_folder +
                                  QStringLiteral("images\\ 或其子目录下，可自动载入"));
        Panel8->open();
        break;
    case 6:
        Panel4->ask(QStringLiteral("模块名："));
        break;
    case 7:
        Panel4->ask(QStringLiteral("页面名："));
        break;
    default:
        break;
    }
}

// Opens the new item under the accepted name without writing a file; the first save does that and
// adds the name to the list.
void TForm4::Button15Click() {
    const QString name = Panel4->name();
    // Refused names and a CSV group without its file keep the panel open; the seller is told why.
    if (!TemplateStore::isValidName(name)) {
        m_platform.dialogs->information(
            this, QStringLiteral("名称不能为空，也不能含有这些字符：.-!~@#$%^&*()+=/\\[]{}<>;:'?,|\"`"));
        return;
    }
    if (m_newKind == 3) {
        if (!Panel4->loaded()) {
            m_platform.dialogs->information(this, QStringLiteral("请先点“浏 览”选择要载入的CSV文件！"));
            return;
        }
        Panel4->hide();
        openCsvGroup(name, m_csvFile);
        return;
    }
    if (m_newKind != 2 && m_newKind != 6 && m_newKind != 7)
        return;
    Memo3->hide();
    StringGrid1->hide();
    Memo2->clear();
    Memo2->show();
    Edit3->setText(name);
    m_openKind = m_newKind;
    m_openName = name;
    Panel4->hide();
    Panel0->hide();
    Memo2->setFocus();
}

// Check, question, file, list, editor, in that order: a refusal, a cancelled question or a failed
// removal returns early and leaves list and editor untouched.
void TForm4::deleteClick() {
    const int kind = chosenKind();
    QListWidgetItem *item = ListBox1->currentItem();
    if (kind < 2 || !item)
        return;
    const QString name = item->text();
    TemplateStore store(m_folder);
    const DeletionCheck check = store.checkDeletion(ItemKind(kind), name, productItemNumbers());
    if (check.outcome == DeletionCheck::Outcome::Nothing)
        return;
    if (check.outcome == DeletionCheck::Outcome::Refused) {
        m_platform.dialogs->information(this, check.message);
        return;
    }
    if (!m_platform.dialogs->confirm(this, check.message))
        return;
    if (!store.remove(ItemKind(kind), name)) {
        fileError(store.itemPath(ItemKind(kind), name));
        return;
    }
    // takeItem() hands the item over to the caller, who must delete it. name is a copy and remains
    // usable below.
    delete ListBox1->takeItem(ListBox1->row(item));
    // The picture's address line leaves the editor only; the address file itself changes with the
    // next save.
    if (isAddressList(kind) && m_openKind == kind) {
        QStringList lines = m_editor->lines();
        if (TemplateStore::removeAddressLine(ItemKind(kind), name, lines))
            m_editor->setLines(lines);
    }
    // For address lists the open item is the ini file, not the deleted picture, so it stays open.
    if (m_openKind == kind && m_openName == name && !isAddressList(kind)) {
        // The deleted item stays in the editor; saving it again would bring it back unasked.
        m_openKind = 0;
        m_openName.clear();
        Edit3->clear();
    }
}

// Writes the open item, whatever kind the list shows now. A failure is reported and ends the save
// before the signal is sent or the list is extended.
void TForm4::saveClick(bool quiet) {
    if (m_openKind == 0)
        return;
    TemplateStore store(m_folder);
    if (m_openKind == 3) {
        const QString path = store.itemPath(ItemKind::CsvGroups, m_openName);
        const CsvGroupTable::SaveResult r = m_csv.save(path);
        // Skipped ends the save without a message and without announcing a change.
        if (r == CsvGroupTable::SaveResult::Skipped)
            return;
        if (r == CsvGroupTable::SaveResult::Failed) {
            fileError(path);
            return;
        }
    } else {
        const ItemKind kind = m_openKind == 5   ? ItemKind::CommonImages
                              : m_openKind == 8 ? ItemKind::PageImages
                                                : ItemKind(m_openKind);
        QStringList lines = m_editor->lines();
        if (m_editor->offerKeepAsTyped(lines))
            m_editor->setLines(lines);
        if (!store.save(kind, m_openName, lines)) {
            fileError(store.itemPath(kind, m_openName));
            return;
        }
    }
    const bool headOrFoot =
        m_openName == TemplateStore::headName() || m_openName == TemplateStore::footName();
    if ((m_openKind == 2 && !headOrFoot) || m_openKind == 3)
        emit templateListsChanged();
    // A new item enters the list at its first successful save. The kind must match, or a template
    // kept open would be added to, say, the module list; address files are not listed items at
    // all.
    if (chosenKind() == m_openKind &&
        (m_openKind == 2 || m_openKind == 3 || m_openKind == 6 || m_openKind == 7) &&
        ListBox1->findItems(m_openName, Qt::MatchExactly).isEmpty())
        ListBox1->addItem(m_openName);
    if (!quiet)
        m_platform.dialogs->information(this, QStringLiteral("保存完成！"));
}

// ---- Preview, source, thumbnails ----

namespace {
// The kind decides first, so a page or module that happens to bear the head's or foot's name is
// still rendered as what it is.
SourceKind sourceKindOf(int kind, const QString &name) {
    if (kind == 6)
        return SourceKind::Module;
    if (kind == 7)
        return SourceKind::Page;
    if (name == TemplateStore::headName())
        return SourceKind::Head;
    if (name == TemplateStore::footName())
        return SourceKind::Foot;
    return SourceKind::Template;
}
} // namespace

void TForm4::previewClick() {
    Panel10->hide();
    // Reloaded before each rendering, so address settings changed in the meantime take effect.
    m_engine->setSettings(ImageAddressSettings::load(m_folder));
    const int kind = chosenKind();
    // Picture kinds show thumbnails by the chosen kind; with an empty list, control goes on to the
    // open text item.
    if ((kind == 4 || kind == 5 || kind == 8) && ListBox1->count() > 0) {
        showThumbnails(kind, 0);
        return;
    }
    const QStringList lines = m_editor->lines();
    // A module starting with [ is the sort marked red in the list; it is not rendered by itself.
    const bool parameterModule = m_openKind == 6 && !lines.isEmpty() && lines.first().startsWith(u'[');
    if ((m_openKind == 2 || m_openKind == 6 || m_openKind == 7) && !lines.isEmpty() && !parameterModule)
        showBrowser(m_engine->RenderTemplatePreview(lines, sourceKindOf(m_openKind, m_openName),
                                                    RenderMode::Preview));
}

// Shows the text the engine renders in Export mode, in the read-only Memo3. The lines come from
// the editor, so unsaved edits are included.
void TForm4::sourceClick() {
    const QStringList lines = m_editor->lines();
    if (lines.isEmpty() || (m_openKind == 6 && lines.first().startsWith(u'[')))
        return;
    if (m_openKind != 2 && m_openKind != 6 && m_openKind != 7)
        return;
    // Panel0 lies over the panel that holds Memo3 and would hide the result.
    Panel0->hide();
    Panel10->hide();
    m_engine->setSettings(ImageAddressSettings::load(m_folder));
    Memo3->setPlainText(
        m_engine->RenderTemplatePreview(lines, sourceKindOf(m_openKind, m_openName), RenderMode::Export)
            .join(u'\n'));
    Memo3->show();
    Memo3->raise();
}

// Only uncovers the editor again. Nothing is reloaded, so edits made before the preview are still
// there.
void TForm4::editClick() {
    Panel10->hide();
    Panel0->hide();
    Memo3->hide();
    if (m_openKind == 3)
        StringGrid1->raise();
    else
        Memo2->show();
}

// Collects what a page of thumbnails needs: names, folder and link scheme by kind, plus functions
// for sizes and name codes. A kind other than 4 or 5 is taken as page images; for decoration
// images no link scheme is set.
void TForm4::showThumbnails(int kind, int page) {
    TemplateStore store(m_folder);
    editcmd::ThumbnailSource source;
    if (kind == 4) {
        source.names = store.list(ItemKind::DecorationImages);
        source.folder = QStringLiteral("img/");
    } else if (kind == 5) {
        source.names = store.list(ItemKind::CommonImages);
        source.folder = QStringLiteral("image/");
        source.linkScheme = QStringLiteral("img:");
    } else {
        source.names = pageImages();
        source.folder = QStringLiteral("images/");
        source.linkScheme = QStringLiteral("image:");
    }
    source.marking = m_editor->lines();
    // A file that does not decode as a picture shows as 0*0 rather than breaking the page.
    source.size = [this](const QString &path) {
        const QSize size = QImageReader(m_folder + path).size();
        return size.isValid() ? size : QSize(0, 0);
    };
    source.shown = [](const QSize &natural) { return gallery::thumbnailSize(natural); };
    // Names travel in the links in coded form; onNavigation() turns them back with
    // gallery::name().
    source.token = [](const QString &name) { return gallery::code(name); };
    m_thumbPage = page;
    showBrowser(editcmd::thumbnailPage(source, page));
}

// Treats links in the preview as commands rather than places to go. Everything but about:blank is
// cancelled, and an address with none of the three schemes then does nothing.
void TForm4::onNavigation(const QUrl &url, bool &cancel) {
    QString address = url.toString();
    if (address == QStringLiteral("about:blank"))
        return;
    cancel = true;
    // A trailing slash would spoil the rest: "page:2/" must become "page:2", since toInt() on "2/"
    // fails and gives 0.
    if (address.endsWith(u'/'))
        address.chop(1);
    const auto openAddress = [this](const QString &name) {
        QString address;
        // The first line containing the name decides, even if it has no @. From "a.jpg@abc" the
        // address is abc; without an @, or without such a line, it is empty.
        for (const QString &line : m_editor->lines())
            if (line.contains(name)) {
                const qsizetype at = line.indexOf(u'@');
                address = at < 0 ? QString() : line.mid(at + 1);
                break;
            }
        Panel6->open(name, address);
    };
    // The cut positions are the scheme lengths: 4 for img:, 5 for page:, 6 for image:. They rely
    // on the scheme standing at the start of the address.
    if (address.contains(QStringLiteral("img:"))) {
        openAddress(gallery::name(address.mid(4)));
    } else if (address.contains(QStringLiteral("page:"))) {
        // pageImagesRequested can open page images while another kind is chosen, hence 8 as the
        // fallback.
        showThumbnails(chosenKind() == 5 ? 5 : 8, address.mid(5).toInt());
    } else if (address.contains(QStringLiteral("image:"))) {
        const QString name = gallery::name(address.mid(6));
        // Within the page-image list a click edits the picture's address; elsewhere it inserts the
        // picture at the caret, and the preview closes to show the editor.
        if (chosenKind() == 8) {
            openAddress(name);
        } else {
            m_editor->insertAtCaret(editcmd::imageInsertion(name, m_editor->textBeforeCaret()));
            Panel0->hide();
        }
    }
}

// Changes the address in the editor's lines only; the file follows with the next save. When
// setImageAddress() returns false the panel stays open and the editor keeps its text.
void TForm4::Button20Click() {
    QStringList lines = m_editor->lines();
    if (!editcmd::setImageAddress(lines, Panel6->name(), Panel6->address()))
        return;
    m_editor->setLines(lines);
    Panel6->hide();
}
