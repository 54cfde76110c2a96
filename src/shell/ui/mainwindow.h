#pragma once
// The main window. It holds the shop model (the state every window works on) and is composed of panel
// classes that own their controls; it connects what the panels ask for to the panels that do it.
// The create phase runs in the constructor, the show phase on the first show.

#include "platform/platform.h"
#include "platform/workspace.h"
#include "shell/startup.h"

#include <QStringList>
#include <QWidget>
#include <memory>

class QListWidget;
class QLineEdit;
class QPushButton;
class StringGrid;
class LoginPanel;
class ProductPanel;
class OrderPanel;
class SupplierPanel;
class TidyPanel;
class DocumentPanel;
class ImageExportPanel;
class SellerCirclePanel;
class PrintSettingsPanel;
class PublishPanel;
class ProductGrid;
class ShopModel;
struct ShopContext;
class HotKeyBinder;
class TForm2;
class TForm3;
class TForm4;
class TForm6;
class TForm7;
class ServiceChannel;
class LoginController;
class SyncController;
class SellerCircleBinder;
class LoginViewBinder;
class SyncRowBinder;
namespace platform {
class BrowserView;
}

class TForm1 : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinScreenWidth = 1280;

    // Whole builds every control in the constructor. LoginViewFirst builds the login panel only; the
    // working view, which the login panel covers, is built when a login starts (while its answer is
    // awaited) or when something needs it first (the floating reference's hot key), so the login view
    // appears sooner and holds only itself while it waits.
    enum class StartMode { Whole, LoginViewFirst };

    // Runs the create phase on the shop model's program folder. The model is made by the program entry
    // and outlives every window. Check startupError() afterwards.
    TForm1(platform::Platform platform, ShopModel *shop, QWidget *parent = nullptr,
           StartMode mode = StartMode::Whole);
    ~TForm1() override;

    // The message that ended the create phase, or "" when start-up may go on.
    QString startupError() const { return m_startupError; }

    // The tool windows, created after the main window by the program entry.
    void setToolWindows(TForm2 *form2, TForm3 *form3, TForm4 *form4, TForm6 *form6, TForm7 *form7);

    // Builds the working view and fills it from the shop model, once; it follows the model from then on.
    void ensureWorkingParts();
    bool workingPartsBuilt() const { return m_workingBuilt; }

    bool loginViewShowing() const;
    // Leaves the login view for good: sizeable 900×600 centred, then maximised.
    void enterWorkingView();

    // The five global hot keys: atom name, key. Identifiers are the atoms' numbers.
    struct HotKeyDef {
        const char *atom;
        int qtKey;
    };
    static const HotKeyDef kHotKeys[5];
    int hotKeyId(int index) const { return m_hotKeyIds[index]; }
    void HotKey(int id);

    void FormResize();
    bool FormCloseQuery();
    void FormClose();

    // The login controller bound to the login panel, with the datagram channel; made on first use.
    LoginController *loginFlow();
    // Cloud sync, bound to the order panel's sync row once the working view exists; made on first use.
    SyncController *syncFlow();
    // The seller circle bound to Panel10 and its publish form; made on first use.
    SellerCircleBinder *sellerCircle();

    // ---- What the window works on. ----
    // The shop's state: lists, pending changes, documents, session, upload state.
    ShopModel *shopModel() const { return m_shop; }
    const platform::Platform &platformServices() const { return m_platform; }
    QString programFolder() const { return m_folder; }
    using StartValues = startup::StartValues;
    const StartValues &startValues() const { return m_start; }
    ServiceChannel *serviceChannel() const { return m_channel; }
    // The product grid's behaviour (search, listing, clicks); null until the working view is built.
    ProductGrid *productGrid() const { return m_grid; }

    platform::BrowserView *sellerBrowser = nullptr; // in Panel10's Panel13
    platform::BrowserView *quickBrowser = nullptr;  // in TForm3

    TForm2 *Form2 = nullptr;
    TForm3 *Form3 = nullptr;
    TForm4 *Form4 = nullptr;
    TForm6 *Form6 = nullptr;
    TForm7 *Form7 = nullptr;

signals:
    // The working view exists (right after the login view's first paint, or at once when built whole).
    void workingViewBuilt();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // ---- Controls of the form itself. ----
    LoginPanel *Panel3 = nullptr;
    // The working view's controls: null until ensureWorkingParts() has run.
    QLineEdit *Edit1 = nullptr;               // search field
    QPushButton *Button1 = nullptr;           // "全类搜索"
    QPushButton *Button26 = nullptr;          // "分类搜索"
    QListWidget *ListBox1 = nullptr;          // categories
    QPushButton *upgradeButton = nullptr;     // "软 件 升 级"
    QPushButton *quickBrowseButton = nullptr; // "快 捷 浏 览"
    QPushButton *Button3 = nullptr;           // "添 加 商 品"
    QPushButton *Button31 = nullptr;          // "库 存 管 理"
    QPushButton *Button20 = nullptr;          // "商 家 目 录"
    QPushButton *editManageButton = nullptr;  // "编 辑 管 理"
    QPushButton *Button16 = nullptr;          // "刷 新 信 息", hidden
    StringGrid *StringGrid1 = nullptr;        // products
    StringGrid *StringGrid2 = nullptr;        // orders

    ProductPanel *Panel1 = nullptr;
    OrderPanel *Panel2 = nullptr;
    SupplierPanel *Panel4 = nullptr;
    TidyPanel *Panel5 = nullptr;
    DocumentPanel *Panel6 = nullptr;
    ImageExportPanel *Panel9 = nullptr;
    SellerCirclePanel *Panel10 = nullptr;
    PrintSettingsPanel *Panel11 = nullptr;
    PublishPanel *Panel12 = nullptr;

    void buildWorkingControls();
    void fillWorkingControls();
    void createBlankBrowsers();
    bool FormCreate();
    // The document index and the history list: read once the login view is on screen.
    void loadDocumentHistory();
    void FormShow();
    void registerHotKeys();
    void loadChoices();
    void connectPanels();
    void bindSyncRow();
    void fitGridColumns();
    QString reservedHit() const;
    void showSaveFailure(const QString &path);
    // The working view's size, position and state, kept in the workspace for the next start.
    void savePlacement();

    bool eventFilter(QObject *watched, QEvent *event) override;

    platform::Platform m_platform;
    QString m_folder;
    ShopModel *m_shop;
    std::unique_ptr<ShopContext> m_context;
    StartValues m_start;
    platform::HostSettings m_hosts;
    ServiceChannel *m_channel = nullptr;
    ProductGrid *m_grid = nullptr;
    QWidget *m_workingView = nullptr; // every control of the working view, under the login view
    int m_gridExtraWidth = 0;
    // The web address and remark columns as designed and fitted: they give way to the name column.
    int m_yieldingWidths[2] = {0, 0};
    QString m_startupError;
    // Create-phase results kept for the working view's controls until they exist.
    QStringList m_historyItems;
    bool m_hotKeysMissing = false;
    HotKeyBinder *m_hotKeyBinder = nullptr;
    bool m_workingBuilt = false;
    bool m_historyLoaded = false;
    int m_hotKeyIds[5] = {0, 0, 0, 0, 0};
    bool m_shown = false;
    bool m_closed = false;
    LoginController *m_login = nullptr;
    SyncController *m_sync = nullptr;
    SellerCircleBinder *m_circle = nullptr;
    LoginViewBinder *m_loginView = nullptr;
    SyncRowBinder *m_syncRow = nullptr;
};
