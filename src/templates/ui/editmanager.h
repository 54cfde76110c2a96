#pragma once
// The editing-management window: the description library (templates, CSV groups, images, modules,
// pages) with its text editor, previews and thumbnail pages, the default settings, the batch
// operations over product pages and the image-map maker. The storage rules are TemplateStore's, the
// text commands editcmd's, the text editor TemplateEditor's; this window binds them to its controls.

#include "platform/platform.h"
#include "templates/csvgroup.h"
#include "templates/editcommands.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class ShopModel;
class StringGrid;
class TemplateEngine;
class TemplateEditor;
class FindPanel;
class CsvCellPanel;
class BatchAddressPanel;
class BatchPanel;
class ImageMapPanel;
class SettingsPanel;
class CodeLibraryPanel;
class ImageSettingsPanel;
class NamePanel;
class ImageAddressPanel;
namespace platform {
class BrowserView;
}

class TForm4 : public QWidget {
    Q_OBJECT
public:
    // shop: the catalogue the deletion guards and batch operations look at (may be null in tests of
    // the library alone); the program folder is the shop's.
    explicit TForm4(platform::Platform platform, ShopModel *shop = nullptr,
                    const QString &programFolder = {});
    ~TForm4() override;

    QString workspace() const { return m_folder; }
    // A kind of item; none when the chooser shows its prompt or nothing is open.
    using Kind = std::optional<ItemKind>;
    editcmd::OpenItem openItem() const { return {m_openKind, m_openName}; }
    Kind chosenKind() const;

    void ComboBox1Change();
    void ListBox1DblClick();
    void newClick();    // "新 建"
    void deleteClick(); // "删 除"
    void saveClick(bool quiet = false);
    void previewClick();
    void sourceClick();
    void editClick();
    void Button15Click(); // name panel "确 定"
    void Button20Click(); // image address panel "确 定"
    void StringGrid1DblClick(int row, int column);
    void Button18Click(); // CSV cell panel "确 定"
    void Button22Click(); // batch addresses: choose the folder
    void Button23Click(); // batch addresses: append the lines
    void onNavigation(const QUrl &url, bool &cancel);
    void showThumbnails(ItemKind kind, int page);
    // The text editor over Memo2: its keys, menus, inserts and find/replace.
    TemplateEditor *editor() const { return m_editor; }

    platform::BrowserView *WebBrowser1 = nullptr;

signals:
    // A template or CSV group was saved: the page editor re-reads its lists.
    void templateListsChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QComboBox *ComboBox1;
    QPushButton *newButton, *deleteButton, *batchButton;
    QListWidget *ListBox1;
    QWidget *Panel0;
    QWidget *Panel2;
    QPlainTextEdit *Memo2, *Memo3;
    StringGrid *StringGrid1;
    QLineEdit *Edit3;
    QPushButton *saveButton, *sourceButton, *previewButton, *editButton, *mapButton;
    NamePanel *Panel4;
    ImageAddressPanel *Panel6;
    FindPanel *Panel9;
    CsvCellPanel *Panel5;
    BatchAddressPanel *Panel8;
    SettingsPanel *Panel1;
    CodeLibraryPanel *Panel7;
    ImageSettingsPanel *Panel13;
    ImageMapPanel *Panel10;
    BatchPanel *Panel3;

    void arrange();
    void buildDialogs();
    void ensureBrowser();
    void showBrowser(const QStringList &lines);
    void hideDialogs();
    void openText(ItemKind kind, const QString &name);
    void openSetting(int row);
    void openCsvGroup(const QString &name, const QString &file);
    void showCsvGrid();
    QStringList productItemNumbers() const;
    QStringList pageImages() const;
    void fileError(const QString &path);

    platform::Platform m_platform;
    ShopModel *m_shop;
    QString m_folder;
    std::unique_ptr<TemplateEngine> m_engine;
    TemplateEditor *m_editor = nullptr;
    Kind m_openKind;
    QString m_openName;
    Kind m_newKind;
    QString m_csvFile;
    CsvGroupTable m_csv;
    int m_thumbPage = 0;
    QString m_parameterModules;
    bool m_shownOnce = false;
};
