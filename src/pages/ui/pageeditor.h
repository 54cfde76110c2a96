#pragma once
// The product page editor: the open product's page built from template sections and free code, its
// items filled in the item grid and the text editor, the CSV group, the remark, the preview and the
// source in the embedded browser. The page operations are PageDocument's; this window binds them.

#include "pages/imagelist.h"
#include "pages/pagedata.h"
#include "pages/pagedocument.h"
#include "pages/producthandover.h"
#include "platform/platform.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class AddressPanel;
class CsvGroupPanel;
class ImageWorkPanel;
class ProductLookup;
class StringGrid;
class TextEditorPanel;
namespace platform {
class BrowserView;
}

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(platform::Platform platform);

    // The program folder (ending in "/") and the products the pages may link to; reads the start-up
    // lists (templates, CSV groups, common images).
    void setWorkspace(const QString &programFolder, const ProductLookup *products);

    // The product the grid handed over ("<item no>|<price>|<name>", shown as the caption). Its page
    // loads when the window is shown, or at once if it already is.
    void openProduct(const QString &handover);
    QString itemNumber() const { return m_handover.itemNo; }

    const PageDocument &document() const { return m_doc; }
    // The editing target: an item key, a free-code section name, "txt" for the remark, or the source
    // entry; and the chooser index of its section.
    QString editingTarget() const { return m_target; }

    void ListBox2DblClick(); // add a section
    void ComboBox6Change(int index);
    void StringGrid1DblClick(); // open the current row's item
    void Button10Click();       // commit the text editor
    void Button11Click();       // cancel
    void Button12Click();       // save the text editor's lines as
    void Button7Click();        // delete
    void Button8Click();        // preview
    void Button9Click();        // save the page
    void Button19Click();       // the remark
    void Button21Click();       // the CSV group panel
    void showGallery(int page);
    void Button4Click(); // load an image file into the product folder
    void refreshImages();
    void Button16Click();    // refresh the image list and the template and group names
    void Button13Click();    // delete the selected image
    void ListBox1DblClick(); // the address dialog
    void Button14Click();    // accept the address dialog
    // "截 屏", as the hot key asks for it.
    void captureScreen();

    platform::BrowserView *WebBrowser1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPushButton *Button3;  // screen capture
    QPushButton *Button1;  // "粘 贴"
    QPushButton *Button4;  // "载 入"
    QListWidget *ListBox1; // the product's images
    QPushButton *Button16; // "刷 新"
    QPushButton *Button13; // "删 除"
    QPushButton *Button6;  // "打开目录"
    QPushButton *Button20; // "全部导出"
    AddressPanel *Panel4;  // the image address dialog
    ImageWorkPanel *imageWorkPanel;
    QListWidget *ListBox2;
    QComboBox *ComboBox6;
    QPushButton *Button7, *Button8, *Button19, *Button21, *Button9;
    StringGrid *StringGrid1;
    QComboBox *ComboBox7;  // image picker
    QLineEdit *Edit6;      // its filter
    QComboBox *ComboBox10; // filtered picker
    QWidget *browserPanel; // browser panel
    TextEditorPanel *textEditorPanel;
    CsvGroupPanel *csvPanel;

    void arrange();
    void loadProduct(); // each time the window is shown
    void ensureBrowser();
    void showBrowser();
    void showEditor(bool editable);
    void hidePickers();
    void fillGrid();
    void showSource();
    void writePage(const QString &html);
    void pickImage(int index);
    void filterChanged();
    void commitImage(const QString &reference);
    void onNavigation(const QUrl &url, bool &cancel);
    void csvGroupChosen(int index, const QString &name);
    void csvConfirmed();
    std::optional<QStringList> render(int mode) const;
    QString folder() const { return m_folder; }

    platform::Platform m_platform;
    QString m_folder;
    const ProductLookup *m_products = nullptr;
    ProductHandover m_handover;
    PageDocument m_doc;
    ProductPage m_product;
    QStringList m_commonImages;
    QString m_target;
    int m_targetIndex = 0;
    int m_lastRow = -1; // the item edited last; the grid offers the one after it
    int m_galleryPage = 0;
    ImageAddressDialog m_addressDialog;
};
