#include "shell/ui/mainwindow.h"

#include "pages/ui/copybar.h"
#include "pages/ui/floatingreference.h"
#include "pages/ui/pageeditor.h"
#include "pages/ui/quickbrowse.h"
#include "platform/ui/browserview.h"
#include "shared/ui/controls.h"
#include "shared/ui/stringgrid.h"
#include "shell/channel.h"
#include "shell/hotkeysettings.h"
#include "shell/httpclient.h"
#include "shell/logincontroller.h"
#include "shell/startup.h"
#include "shell/synccontroller.h"
#include "shell/ui/hotkeybinder.h"
#include "shell/ui/loginpanel.h"
#include "shell/ui/loginviewbinder.h"
#include "shell/ui/publishpanel.h"
#include "shell/ui/sellercirclebinder.h"
#include "shell/ui/sellercirclepanel.h"
#include "shell/ui/syncrowbinder.h"
#include "shop/history.h"
#include "shop/producttablemodel.h"
#include "shop/reservedchars.h"
#include "shop/shopmodel.h"
#include "shop/ui/appkeys.h"
#include "shop/ui/documentpanel.h"
#include "shop/ui/exportcommands.h"
#include "shop/ui/imageexportpanel.h"
#include "shop/ui/orderpanel.h"
#include "shop/ui/packcommands.h"
#include "shop/ui/printsettingspanel.h"
#include "shop/ui/productgrid.h"
#include "shop/ui/productpanel.h"
#include "shop/ui/shopcontext.h"
#include "shop/ui/supplierpanel.h"
#include "shop/ui/tidypanel.h"
#include "storage/codecs.h"
#include "storage/diskspace.h"
#include "storage/stamps.h"
#include "storage/textfile.h"
#include "storage/workspacefiles.h"
#include "templates/ui/editmanager.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>

namespace {

// Where the working view was left (window.ini), for the next start.
const QString kPlacementKey = QStringLiteral("main/geometry");

} // namespace

// The position in this table ties a key to its identifier: registerHotKeys stores the identifier
// of entry i in m_hotKeyIds[i], and HotKey goes back from there to the key. The loops over both
// count to 5, so a new entry needs those changed too.
const TForm1::HotKeyDef TForm1::kHotKeys[5] = {{"WebtillHotKey", Qt::Key_A},
                                               {"WebtillHK1", Qt::Key_Z},
                                               {"WebtillHK2", Qt::Key_X},
                                               {"WebtillHK3", Qt::Key_S},
                                               {"WebtillHK4", Qt::Key_C}};

// CustomizeWindowHint switches off the default title bar parts, so the wanted ones are listed. The
// login view has no maximise button because its size is fixed.
static const Qt::WindowFlags kLoginViewFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                               Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
static const Qt::WindowFlags kWorkingViewFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                 Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                                                 Qt::WindowCloseButtonHint;

TForm1::TForm1(platform::Platform bundle, ShopModel *shop, QWidget *parent, StartMode mode)
    : QWidget(parent), m_platform(bundle.withDefaults()), m_folder(shop->programFolder()), m_shop(shop),
      m_context(std::make_unique<ShopContext>()) {
    m_context->platform = m_platform;
    m_context->model = m_shop;
    m_context->reservedCheck = [this] { return reservedHit(); };
    connect(m_shop, &ShopModel::saveFailed, this, &TForm1::showSaveFailure);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(platform::Dialogs::programTitle());
    setWindowFlags(kLoginViewFlags);
    setFont(ui::designFont());
    // The design-time size (1165×592); FormResize moves what depends on the client size.
    resize(1165, 592);
    Panel3 = new LoginPanel(this);
    // The sync controller is made on first use: the login's refresh or the working view's sync row.
    if (FormCreate() && mode == StartMode::Whole)
        ensureWorkingParts();
}

bool TForm1::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Form2 && m_grid && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        m_grid->setPageEditorOpen(event->type() == QEvent::Show);
    return QWidget::eventFilter(watched, event);
}

void TForm1::ensureWorkingParts() {
    if (m_workingBuilt || m_closed)
        return;
    m_workingBuilt = true;
    loadDocumentHistory();
    m_workingView = new QWidget(this);
    m_workingView->setObjectName(QStringLiteral("WorkingView"));
    m_workingView->setGeometry(rect());
    buildWorkingControls();
    Panel3->raise(); // it lies over the working view until the login is done
    fillWorkingControls();
    connectPanels();
    bindSyncRow();
    if (m_hotKeyBinder)
        m_hotKeyBinder->watch(HotKeyBinder::Scope::ProductPanel, Panel1);
    // Made after the window was shown: a new child stays hidden until it is shown itself.
    if (isVisible())
        m_workingView->show();
    if (m_shown)
        createBlankBrowsers();
    FormResize();
    emit workingViewBuilt();
}

// The binder is a child object and is deleted after this class's own members are gone. Its action
// calls HotKey on this window, so the keys are released while those members still exist.
TForm1::~TForm1() {
    if (m_hotKeyBinder)
        m_hotKeyBinder->stop();
}

// Every panel gets the shop model and the services; what one panel asks of another goes through here.
void TForm1::connectPanels() {
    const ShopContext &context = *m_context;
    Panel1->attach(context);
    Panel4->attach(context);
    m_grid = new ProductGrid(StringGrid1, Edit1, Button1, Button26, ListBox1, m_shop, m_platform, this);
    StringGrid2->setGridModel(Panel2->orderRows());
    StringGrid2->setHeaders(
        {QStringLiteral("订单编号"), QStringLiteral("买    家"), QStringLiteral("日期备注")});
    Panel2->attach(context);
    Panel6->attach(context);
    Panel11->attach(context);
    new PackCommands(Panel2, &context, [this] { return m_grid->markedItems(); });
    Panel5->attach(context);
    new ExportCommands(Panel2, Panel9, &context, [this] { return m_grid->markedItems(); });
    connect(Panel2, &OrderPanel::organiseClicked, Panel5, &TidyPanel::organise);
    Panel11->setDocumentSource([this] { return Panel6->printable(); });
    connect(Panel6, &DocumentPanel::printSettingsRequested, Panel11, &PrintSettingsPanel::open);
    fitGridColumns();

    connect(Button3, &QPushButton::clicked, this, [this] {
        if (ListBox1->count() == 0)
            return;
        if (!ListBox1->currentItem() || !ListBox1->currentItem()->isSelected())
            ListBox1->setCurrentRow(0);
        Panel1->Button3Click(ListBox1->currentItem()->text());
    });
    connect(Button20, &QPushButton::clicked, Panel4, &SupplierPanel::Button20Click);
    connect(Panel1, &ProductPanel::closed, StringGrid1->viewport(), qOverload<>(&QWidget::update));
    connect(StringGrid2, &StringGrid::clickedCell, Panel2,
            [this](int row) { Panel2->StringGrid2Click(row); });

    connect(m_grid, &ProductGrid::openPageEditorRequested, this, [this](const QString &handover) {
        if (!Form2)
            return;
        Form2->openProduct(handover);
        Form2->showMaximized();
    });
    connect(m_grid, &ProductGrid::editProductRequested, Panel1, &ProductPanel::openForEditing);
    connect(m_grid, &ProductGrid::listImportRequested, this, [this](const QString &line) {
        if (ListBox1->count() == 0)
            return;
        ListBox1->setCurrentRow(0);
        Panel1->takeOverFromList(line, ListBox1->item(0)->text());
    });
    connect(m_grid, &ProductGrid::addDocumentItemRequested, Panel6, &DocumentPanel::addItem);
    connect(m_grid, &ProductGrid::orderItemRequested, Panel2, &OrderPanel::orderItem);
    connect(m_grid, &ProductGrid::copyBarRequested, this, [this](int row) {
        if (Form7)
            Form7->showForRow(row);
    });
    connect(Panel6, &DocumentPanel::editingChanged, m_grid, &ProductGrid::setDocumentEditing);
    connect(Panel2, &OrderPanel::searchRequested, this, [this](const QString &text) {
        Edit1->setText(text);
        m_grid->Button1Click();
    });
    connect(Panel2, &OrderPanel::saleDocumentRequested, Panel6, &DocumentPanel::convertOrder);
    new AppKeyFilter(
        Panel2, [this] { return Form4 && Form4->isVisible(); }, this);
    if (Form2)
        m_grid->setPageEditorOpen(Form2->isVisible());
}

// Texts the columns must show whole in the font in use (the design widths assume a narrower one).
void TForm1::fitGridColumns() {
    const QString productSamples[] = {QStringLiteral("DDDDDDDD"), {}, QStringLiteral("0000.00"), {},
                                      QStringLiteral("00000"),    {}, QStringLiteral("000√")};
    m_gridExtraWidth = 0;
    for (int c = 0; c < 7; ++c)
        if (c != 1)
            m_gridExtraWidth += StringGrid1->fitColumn(c, productSamples[c]);
    m_yieldingWidths[0] = StringGrid1->colWidth(3);
    m_yieldingWidths[1] = StringGrid1->colWidth(5);
    StringGrid2->fitColumn(0, QStringLiteral("202601010000000"));
    StringGrid2->fitColumn(1);
    StringGrid2->fitColumn(2);
}

// The reserved-character check covers the typed fields of the product, order and supplier panels.
QString TForm1::reservedHit() const {
    return reservedCharsMessage([this](const QString &name) {
        if (const auto *edit = findChild<QLineEdit *>(name))
            return edit->text();
        if (const auto *combo = findChild<QComboBox *>(name))
            return combo->currentText();
        return QString();
    });
}

void TForm1::showSaveFailure(const QString &path) {
    m_platform.dialogs->error(this,
                              diskspace::writeFailure(path, 0, QStringLiteral("数据保存失败：") + path));
}

// The working view in its design-time layout.
void TForm1::buildWorkingControls() {
    QWidget *const view = m_workingView;
    const int lx = 2, lw = 176;
    Edit1 = ui::edit(view, QStringLiteral("Edit1"), QRect(lx, 3, lw, 24));
    Button1 = ui::button(view, QStringLiteral("Button1"), QStringLiteral("全类搜索"), QRect(lx, 30, 86, 26));
    Button26 =
        ui::button(view, QStringLiteral("Button26"), QStringLiteral("分类搜索"), QRect(lx + 90, 30, 86, 26));
    ListBox1 = ui::listBox(view, QStringLiteral("ListBox1"), QRect(lx, 58, lw, 345));

    auto leftButton = [&](const QString &name, const QString &caption) {
        return ui::button(view, name, caption, QRect(lx, 0, lw, 29));
    };
    upgradeButton = leftButton(QStringLiteral("upgradeButton"), QStringLiteral("软 件 升 级"));
    editManageButton = leftButton(QStringLiteral("editManageButton"), QStringLiteral("编 辑 管 理"));
    Button20 = leftButton(QStringLiteral("Button20"), QStringLiteral("商 家 目 录"));
    Button31 = leftButton(QStringLiteral("Button31"), QStringLiteral("库 存 管 理"));
    Button3 = leftButton(QStringLiteral("Button3"), QStringLiteral("添 加 商 品"));
    quickBrowseButton = leftButton(QStringLiteral("quickBrowseButton"), QStringLiteral("快 捷 浏 览"));
    Button16 = leftButton(QStringLiteral("Button16"), QStringLiteral("刷 新 信 息"));
    Button16->hide();

    StringGrid1 = new StringGrid(view, QStringLiteral("StringGrid1"), QRect(182, 2, 530, 257), 7, 1);
    const int productWidths[] = {68, 160, 56, 100, 44, 60, 36};
    for (int c = 0; c < 7; ++c)
        StringGrid1->setColWidth(c, productWidths[c]);

    Panel2 = new OrderPanel(view);
    StringGrid2 = new StringGrid(view, QStringLiteral("StringGrid2"), QRect(720, 375, 443, 211), 3, 1);
    const int orderWidths[] = {142, 127, 139};
    for (int c = 0; c < 3; ++c)
        StringGrid2->setColWidth(c, orderWidths[c]);

    Panel10 = new SellerCirclePanel(view);
    Panel6 = new DocumentPanel(view);
    Panel1 = new ProductPanel(view);
    Panel4 = new SupplierPanel(view);
    Panel5 = new TidyPanel(view);
    Panel9 = new ImageExportPanel(view);
    Panel11 = new PrintSettingsPanel(view);
    Panel12 = new PublishPanel(view);

    // The document area and the seller circle take turns in one rectangle.
    connect(Button31, &QPushButton::clicked, this, [this] {
        Panel10->hide();
        Panel6->show();
        Panel6->reopened();
    });
    connect(Panel6, &DocumentPanel::closeClicked, this, [this] {
        Panel6->hide();
        Panel10->show();
    });
    connect(upgradeButton, &QPushButton::clicked, this,
            [this] { m_platform.shell->startProgram(m_folder, QStringLiteral("update.exe")); });
    connect(quickBrowseButton, &QPushButton::clicked, this, [this] {
        if (Form3 && Form3->isHidden())
            Form3->showMaximized();
    });
    connect(editManageButton, &QPushButton::clicked, this, [this] {
        if (Form4)
            Form4->show();
    });
}

bool TForm1::FormCreate() {
    // Hot keys are taken first, before the login view fills the window.
    registerHotKeys();
    Panel3->setGeometry(rect());
    if (!startup::prepareWorkspace(m_folder, *m_shop, &m_start, &m_startupError))
        return false;
    // Credentials the user asked to be remembered.
    loginFlow();
    m_loginView->restoreCredentials();
    return true;
}

// A shop's history (the index of its posted documents) can take far longer to read than the login
// view takes to appear, and nothing on that view shows it.
void TForm1::loadDocumentHistory() {
    if (m_historyLoaded)
        return;
    m_historyLoaded = true;
    // The document index feeds the history list.
    m_shop->loadDocumentIndex();
    m_historyItems = history::items(m_shop->documentIndex());
}

// What start-up read, shown in the working view's controls once that view exists.
void TForm1::fillWorkingControls() {
    if (m_hotKeysMissing)
        Panel2->showStatus(QStringLiteral("提示：当前桌面会话不支持全局热键（需要X11），热键未启用"));
    else if (m_hotKeyBinder)
        Panel2->showStatus(m_hotKeyBinder->statusText());
    if (m_hotKeyBinder)
        connect(m_hotKeyBinder, &HotKeyBinder::statusChanged, Panel2, &OrderPanel::showStatus);
    Panel6->setHistory(m_historyItems);
    m_historyItems.clear();

    loadChoices();
    const QString uncategorised = QStringLiteral("0|未分类商品");
    ListBox1->insertItem(0, uncategorised);
    Panel1->addCategory(uncategorised, true);
    // The shop's categories arrive with the login, before or after this view is made.
    auto addCategory = [this](const QString &entry) {
        ListBox1->addItem(entry);
        Panel1->addCategory(entry);
    };
    for (const QString &entry : m_shop->categories())
        addCategory(entry);
    connect(m_shop, &ShopModel::categoryAdded, this, addCategory);
    const int category = startup::followedCategory(m_start.adSettings);
    Panel10->followCategory(category);
    Panel12->fillFrom(m_start.adSettings);
    Panel2->resetProgress(static_cast<int>(m_shop->pending().size()));
}

void TForm1::loadChoices() {
    const Workspace workspace(m_folder);
    auto choices = [&](int preset, bool cut) {
        const QString path = workspace.presetFile(preset);
        if (!QFileInfo::exists(path))
            return QStringList();
        const QStringList lines = readTextLines(path);
        return cut ? startup::remarkChoices(lines) : lines;
    };
    Panel1->setRemarkChoices(choices(0, true));
    Panel2->fillChoices(choices(1, false), choices(2, false), choices(3, false));
}

void TForm1::registerHotKeys() {
    QList<const char *> names;
    for (const HotKeyDef &k : kHotKeys)
        names.append(k.atom);
    const QList<int> atoms = m_platform.hotKeys->identifiers(names);
    for (int i = 0; i < 5; ++i)
        m_hotKeyIds[i] = atoms[i];
    QList<HotKeyBinder::Binding> keys;
    for (int i = 0; i < 5; ++i)
        keys.append({m_hotKeyIds[i], kHotKeys[i].qtKey});
    m_hotKeyBinder = new HotKeyBinder(
        m_platform.hotKeys, hotkeysettings::modifier(m_folder), keys, [this](int id) { HotKey(id); }, this);
    // Said on the status line once it exists.
    m_hotKeysMissing = !m_hotKeyBinder->start();
}

void TForm1::setToolWindows(TForm2 *form2, TForm3 *form3, TForm4 *form4, TForm6 *form6, TForm7 *form7) {
    Form2 = form2;
    Form3 = form3;
    Form4 = form4;
    Form6 = form6;
    Form7 = form7;
    if (Form3) {
        LoginController *flow = loginFlow();
        const Session &session = m_shop->session();
        ImageGrabber::Context grab{
            m_folder,
            [this] { return Form2 && Form2->isVisible() ? Form2->itemNumber() : QString(); },
            [&session] { return session.merchant; },
            [&session] { return session.certified; },
            [this] { return windowTitle(); },
            [&session] { return session.certificationAcknowledged; },
            m_hosts.vendorPage(QStringLiteral("?rz"))};
        Form3->setContext(grab, m_hosts.vendorPage(QStringLiteral("soft.htm?url=0")));
        connect(Form3, &TForm3::certificationRequested, flow, &LoginController::SendCertificationRequest);
    }
    if (Form7 && m_grid) {
        Form7->setProductList(m_grid->model());
        connect(Form7, &TForm7::currentRowChanged, StringGrid1,
                [this](int row) { StringGrid1->setCurrent(row, qMax(0, StringGrid1->current().column)); });
    }
    // The product grid opens the page editor only while it is closed.
    if (Form2) {
        Form2->setWorkspace(m_folder, &m_shop->productLookup());
        Form2->installEventFilter(this);
    }
    if (m_grid && Form2)
        m_grid->setPageEditorOpen(Form2->isVisible());
    if (m_hotKeyBinder)
        m_hotKeyBinder->watch(HotKeyBinder::Scope::PageEditor, form2);
    // Tool windows made after the show phase still get their blank browser page.
    if (m_shown && m_workingBuilt)
        createBlankBrowsers();
}

void TForm1::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TForm1::FormShow() {
    // The login view's border is set at creation: changing window flags here would recreate the
    // native window in the middle of showing it.

    // The banner, as cached; the service is asked for a newer one below.
    const QString banner = Workspace(m_folder).bannerFile();
    if (QFileInfo::exists(banner)) {
        m_start.bannerCrc = CrcFile(banner);
        Panel3->showBanner(banner);
    } else {
        m_start.bannerCrc = QStringLiteral("00000000");
    }

    // The channel to the service opens before anything asks it. A busy port is shown on the status
    // line, so that a login that never gets an answer is not a mystery.
    QString error;
    loginFlow();
    if (!m_channel->open(&error))
        Panel3->showStatus(
            QStringLiteral("状态：网络端口 %1 无法打开（%2）").arg(m_hosts.clientPort).arg(error));

    // Blank pages in the two browsers (with the working view when that comes later).
    if (m_workingBuilt)
        createBlankBrowsers();

    // Ask for a newer banner (the controller reads the CRC of the file just drawn) and for the update
    // notice.
    loginFlow()->requestBanner();

    // The login view, centred.
    setFixedSize(LoginPanel::kWidth, LoginPanel::kHeight);
    Panel3->showConfigProgress(TaskProgress::none());
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - QPoint(LoginPanel::kWidth / 2, LoginPanel::kHeight / 2));

    // The working view's layout needs a wide screen; on a narrow one the program says so and closes.
    if (m_platform.screen->size().width() < kMinScreenWidth) {
        m_platform.dialogs->information(
            this, QStringLiteral("检测到当前屏幕横向分辨率低于1280，软件将不能正常显示！"));
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

// The engine itself starts only with the first real page.
void TForm1::createBlankBrowsers() {
    if (Form3 && !quickBrowser) {
        quickBrowser = Form3->browser();
        if (quickBrowser)
            quickBrowser->navigate(QStringLiteral("about:blank"));
    }
    if (!sellerBrowser) {
        sellerBrowser = m_platform.browsers->create(Panel10->browserHost());
        if (!sellerBrowser)
            return;
        sellerBrowser->setGeometry(Panel10->browserHost()->rect());
        // Panel13 may be showing already: a new child would stay hidden.
        sellerBrowser->show();
        sellerBrowser->navigate(QStringLiteral("about:blank"));
    }
}

bool TForm1::loginViewShowing() const {
    // isHidden() tells whether the panel itself was hidden. isVisible() would also be false while
    // the whole window is not shown, and the login view would then seem to be over.
    return !Panel3->isHidden();
}

void TForm1::enterWorkingView() {
    ensureWorkingParts();
    Panel3->hide();
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setWindowFlags(kWorkingViewFlags);
    // Later starts come back as the seller left the window; the first fills the screen, so that
    // leaving the maximised state does not squeeze the grid into 900x600.
    const QByteArray placement =
        QSettings(Workspace(m_folder).windowFile(), QSettings::IniFormat).value(kPlacementKey).toByteArray();
    if (!placement.isEmpty() && restoreGeometry(placement)) {
        show();
        return;
    }
    if (QScreen *s = screen())
        setGeometry(s->availableGeometry());
    showMaximized();
}

void TForm1::savePlacement() {
    if (loginViewShowing() || !m_workingBuilt)
        return;
    QSettings settings(Workspace(m_folder).windowFile(), QSettings::IniFormat);
    settings.setValue(kPlacementKey, saveGeometry());
}

void TForm1::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The constructor resizes the window before Panel3 is made, but Qt holds back the resize event
    // of a window not yet shown, so the panel exists here.
    if (!Panel3->isHidden())
        Panel3->setGeometry(rect());
    if (m_workingBuilt) {
        m_workingView->setGeometry(rect());
        FormResize();
    }
}

void TForm1::FormResize() {
    const int cw = width(), ch = height();
    QPushButton *const left[] = {upgradeButton, editManageButton, Button20,
                                 Button31,      Button3,          quickBrowseButton};
    for (int i = 0; i < 6; ++i)
        left[i]->move(left[i]->x(), ch - 31 * (i + 1));
    ListBox1->resize(ListBox1->width(), ch - 247);
    StringGrid1->resize(cw - 635, ch - 335);
    // The name column takes what the other columns leave; they are widened where the font needs it.
    // Below a readable name width the web address and remark columns give way, down to their
    // captions; past that the grid scrolls sideways.
    constexpr int kMinNameWidth = 120;
    int nameWidth = cw - 1005 - m_gridExtraWidth;
    const int yielding[] = {3, 5};
    for (int i = 0; i < 2; ++i) {
        const int column = yielding[i];
        if (m_yieldingWidths[i] == 0)
            continue; // not fitted yet
        const int room = qMax(0, m_yieldingWidths[i] - StringGrid1->captionWidth(column));
        const int give = qBound(0, kMinNameWidth - nameWidth, room);
        StringGrid1->setColWidth(column, m_yieldingWidths[i] - give);
        nameWidth += give;
    }
    StringGrid1->setColWidth(1, qMax(nameWidth, kMinNameWidth));
    Panel2->move(cw - OrderPanel::kWidth, Panel2->y());
    Panel1->setRightLimit(Panel2->x() - 4);
    StringGrid2->setGeometry(Panel2->x(), StringGrid2->y(), StringGrid2->width(), ch - 381);
    Panel6->setGeometry(StringGrid1->x(), ch - 331, StringGrid1->width() - 1, DocumentPanel::kHeight);
    Panel10->setGeometry(Panel6->geometry());
    Panel10->arrange();
    Panel6->arrange(StringGrid1->width(), qMax(0, cw - 1005));
}

void TForm1::HotKey(int id) {
    int index = -1;
    for (int i = 0; i < 5; ++i)
        if (m_hotKeyIds[i] == id)
            index = i;
    if (index < 0)
        return;
    const int key = kHotKeys[index].qtKey;
    const bool editorVisible = Form2 && Form2->isVisible();

    if (key == Qt::Key_C) {
        // At the login view the floating reference comes with the working view's tool windows.
        if (!Form6)
            ensureWorkingParts();
        if (Form6) {
            if (Form6->isVisible())
                Form6->close();
            else
                Form6->show();
        }
        return;
    }
    if (key == Qt::Key_A && editorVisible) {
        Form2->captureScreen();
    } else if (key == Qt::Key_S && editorVisible) {
        const QString item = Form2->itemNumber();
        m_platform.clipboard->setText(Workspace(m_folder).productFolder(item) + item + shortStamp());
        // Release the keys the user holds, then select all and paste over a focused file-name box.
        m_platform.hotKeys->synthesize(m_hotKeyBinder->releaseSteps(Qt::Key_S) +
                                       QList<platform::HotKeys::KeyStep>{{Qt::Key_Control, true},
                                                                         {Qt::Key_A, true},
                                                                         {Qt::Key_V, true},
                                                                         {Qt::Key_Control, false},
                                                                         {Qt::Key_A, false},
                                                                         {Qt::Key_V, false}});
    } else if (m_workingBuilt && Panel1->isVisible() && (key == Qt::Key_Z || key == Qt::Key_X)) {
        const QString text = m_platform.clipboard->text();
        if (text.isEmpty())
            return;
        if (key == Qt::Key_Z)
            Panel1->pasteName(text);
        else
            Panel1->pasteAddress(text);
    }
}

void TForm1::closeEvent(QCloseEvent *event) {
    // Once m_closed is set the question is not asked again. A refusal ignores the event, which
    // keeps the window open with nothing released.
    if (!m_closed && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

bool TForm1::FormCloseQuery() {
    if (loginViewShowing())
        return true;
    return m_platform.dialogs->question(this, QStringLiteral("确定要退出吗?"), QStringLiteral("提示"));
}

void TForm1::FormClose() {
    if (m_closed)
        return;
    m_closed = true;
    savePlacement();
    if (m_hotKeyBinder)
        m_hotKeyBinder->stop();
    // Both datagram sockets are released now, not when the window object goes.
    if (m_channel)
        m_channel->close();
    for (QWidget *w :
         {static_cast<QWidget *>(Form2), static_cast<QWidget *>(Form3), static_cast<QWidget *>(Form4),
          static_cast<QWidget *>(Form6), static_cast<QWidget *>(Form7)})
        if (w)
            w->close();
}

LoginController *TForm1::loginFlow() {
    if (m_login)
        return m_login;
    m_hosts = platform::HostSettings::load(m_folder);
    m_channel = new ServiceChannel(this);
    m_channel->setPorts({m_hosts.clientPort, m_hosts.servicePort, m_hosts.uploadPort, m_hosts.adPort});
    m_channel->setProgramVersion(m_start.programVersion);

    auto *flow = new LoginController(m_folder, m_channel, &m_shop->session(), m_platform, this);
    m_login = flow;
    flow->setServiceHost(m_hosts.serviceHost);
    flow->setUpdateHost(m_hosts.updateHost);
    flow->setVendorPages([this](const QString &page) { return m_hosts.vendorPage(page); });
    flow->setUpdateStamp(m_start.updateStamp);
    flow->setDialogParent(this);
    flow->installHandlers();
    m_loginView = new LoginViewBinder(Panel3, flow, this);
    // A login works on the shop's documents too: they are read before it starts. The working view is
    // made while the service's answer is awaited (local mode needs it at once and makes it itself).
    connect(m_loginView, &LoginViewBinder::aboutToLogIn, this, [this] {
        loadDocumentHistory();
        QTimer::singleShot(0, this, &TForm1::ensureWorkingParts);
    });

    connect(flow, &LoginController::categoryAdded, m_shop, &ShopModel::addCategory);
    connect(flow, &LoginController::captionChanged, this, &QWidget::setWindowTitle);
    connect(flow, &LoginController::firstImageSettingCleared, this,
            [this] { m_start.imageSettings[0] = QStringLiteral("0"); });
    // "刷 新 信 息" rebuilds the lists from the snapshots; the order grid follows the order list.
    connect(flow, &LoginController::refreshRequested, this, [this] { syncFlow()->Button16Click(); });
    connect(flow, &LoginController::syncButtonsEnabled, m_shop, &ShopModel::setSyncAvailable);
    connect(flow, &LoginController::workingViewRequested, this, [this] {
        const Session &session = m_shop->session();
        m_start.certified = session.certified;
        m_start.houseAds = QStringList(session.houseAds.begin(), session.houseAds.end());
        enterWorkingView();
    });
    connect(flow, &LoginController::closeRequested, this, &QWidget::close, Qt::QueuedConnection);
    connect(flow, &LoginController::sellerCircleStarted, this, [this] { sellerCircle()->start(); });
    return flow;
}

SyncController *TForm1::syncFlow() {
    if (m_sync)
        return m_sync;
    loginFlow(); // makes the channel
    // The sync changes the shop only through the model, which tells everyone who shows its lists.
    m_sync = new SyncController(m_shop, this);
    // Lines that were sent but not confirmed go again under their token, so none is applied twice.
    const QString kept = SyncUpload::savedToken(m_folder);
    m_sync->upload()->setTransferToken(kept.isEmpty() ? m_start.transferToken : kept);
    m_sync->attach(m_channel, new HttpClient(this));
    m_shop->setUploadProbe([sync = m_sync] { return sync->upload()->running(); });
    m_syncRow = new SyncRowBinder(m_sync, m_shop, m_platform, this, this);
    return m_sync;
}

SellerCircleBinder *TForm1::sellerCircle() {
    if (m_circle)
        return m_circle;
    ensureWorkingParts();
    SellerCircleBinder::Parts parts{Panel10, Panel12, this,
                                    [this] {
                                        createBlankBrowsers();
                                        return sellerBrowser;
                                    },
                                    [this](const QString &page) { return m_hosts.vendorPage(page); }};
    m_circle = new SellerCircleBinder(parts, m_folder, &m_shop->session(), m_channel, m_platform, this);
    m_circle->setObjectName(QStringLiteral("SellerCircle"));
    return m_circle;
}

// The sync row of the working view and the two commands next to it.
void TForm1::bindSyncRow() {
    SyncController *sync = syncFlow();
    m_syncRow->bindRow(Panel2);
    connect(Button16, &QPushButton::clicked, sync, &SyncController::Button16Click);
    // The supplier panel's cancel refills its list box from the rebuilt supplier list and hides it.
    connect(sync, &SyncController::rebuilt, Panel4, &SupplierPanel::Button22Click);
}
