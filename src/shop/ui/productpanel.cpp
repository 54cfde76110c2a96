/*
 * Runs the form in which one product is added, changed or deleted, and starts the import and
 * export of the catalogue. Button3Click, openForEditing and takeOverFromList open it: each sets
 * m_mode, fills the fields and enables the buttons that fit. Setting a field from code fires the
 * same change handlers as typing, so the order of the assignments matters throughout. The save and
 * delete buttons collect the fields with input(), hand them to the shop model and turn the outcome
 * into a message. Button6Click is the common way out, after a finished job as well as on cancel.
 */
#include "shop/ui/productpanel.h"

#include "shared/ui/controls.h"
#include "shop/catalogue.h"
#include "shop/numberfields.h"
#include "shop/pricing.h"
#include "shop/productexport.h"
#include "shop/reservedchars.h"
#include "shop/shopmodel.h"
#include "shop/suppliers.h"
#include "shop/textlimits.h"
#include "shop/ui/importdialog.h"
#include "shop/ui/shopcontext.h"
#include "storage/ansi.h"
#include "storage/textfile.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ProductPanel::ProductPanel(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel1"));
    setGeometry(0, 0, 460, 330);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);

    const int x = 110, w = 330, h = 24;
    Edit3 = ui::edit(this, QStringLiteral("Edit3"), QRect(x, 12, w, h));
    Label5 = ui::label(this, QStringLiteral("Label5"), QStringLiteral("名称(00)："), QPoint(14, 15));
    Edit4 =
        ui::captionedEdit(this, QStringLiteral("Edit4"), QStringLiteral("单件进价："), QRect(x, 42, 100, h));
    Edit6 = ui::captionedEdit(this, QStringLiteral("Edit6"), QStringLiteral("售价："),
                              QRect(x + 230, 42, 100, h));
    Edit5 =
        ui::captionedEdit(this, QStringLiteral("Edit5"), QStringLiteral("网页地址："), QRect(x, 72, w, h));
    ComboBox3 = ui::combo(this, QStringLiteral("ComboBox3"), QRect(x, 102, w, h));
    ui::label(this, QStringLiteral("Label3Caption"), QStringLiteral("分类："), QPoint(x - 50, 105));
    ComboBox5 = ui::combo(this, QStringLiteral("ComboBox5"), QRect(x, 132, 220, h), true);
    ui::label(this, QStringLiteral("Label5Caption"), QStringLiteral("供    货："), QPoint(14, 135));
    Edit25 = ui::edit(this, QStringLiteral("Edit25"), QRect(x + 230, 132, 100, h));
    // The creator is shown but not typed: Button3Click puts the session's work account here,
    // openForEditing the creator stored with the product, and input() passes on whichever is
    // there.
    Edit25->setReadOnly(true);
    ComboBox4 = ui::combo(this, QStringLiteral("ComboBox4"), QRect(x, 162, w, h), true);
    ui::label(this, QStringLiteral("Label4Caption"), QStringLiteral("备注："), QPoint(x - 50, 165));
    Edit45 = ui::captionedEdit(this, QStringLiteral("Edit45"), QStringLiteral("扫 描 码："),
                               QRect(x, 192, 150, h));
    ui::label(this, QStringLiteral("Label7Caption"), QStringLiteral("商品货号："), QPoint(14, 225));
    Label7 = ui::label(this, QStringLiteral("Label7"), QStringLiteral("--------"), QPoint(x, 225));
    Label6 = ui::label(this, QStringLiteral("Label6"), QStringLiteral("库存："), QPoint(x + 180, 225));
    // Room for the item number and for any stock figure.
    Label7->resize(150, Label7->height());
    Label6->resize(150, Label6->height());

    const int by = 256, bw = 96;
    Button5 = ui::button(this, QStringLiteral("Button5"), QStringLiteral("增加商品"), QRect(20, by, bw, 28));
    Button4 = ui::button(this, QStringLiteral("Button4"), QStringLiteral("修改信息"), QRect(125, by, bw, 28));
    Button7 = ui::button(this, QStringLiteral("Button7"), QStringLiteral("删除商品"), QRect(230, by, bw, 28));
    Button6 = ui::button(this, QStringLiteral("Button6"), QStringLiteral("取 消"), QRect(335, by, bw, 28));
    importButton = ui::button(this, QStringLiteral("importButton"), QStringLiteral("导入商品"),
                              QRect(20, by + 34, bw, 28));
    exportButton = ui::button(this, QStringLiteral("exportButton"), QStringLiteral("导出商品"),
                              QRect(125, by + 34, bw, 28));
    ui::label(this, QStringLiteral("importHint"), QStringLiteral("从表格批量添加或更新商品"),
              QPoint(232, by + 40));
    // The panel stays hidden until one of the opening methods calls centre().
    hide();

    ui::markNumberField(Edit4, numberfields::mayBecomePrice,
                        numberfields::priceMessage(QStringLiteral("单件进价")));
    ui::markNumberField(Edit6, numberfields::mayBecomePrice,
                        numberfields::priceMessage(QStringLiteral("售价")));
    // The limits count bytes, not characters, so a text of wide characters can be too long
    // although it looks short. maxBytes is captured by value because the check runs on later
    // typing, when this local is gone.
    const auto markLimit = [](QLineEdit *field, const QString &caption, int maxBytes) {
        ui::markField(
            field, [maxBytes](const QString &text) { return textlimits::fits(text, maxBytes); },
            textlimits::tooLongMessage(caption, maxBytes));
    };
    markLimit(Edit5, QStringLiteral("网页地址"), textlimits::kWebAddressBytes);
    markLimit(ComboBox5->lineEdit(), QStringLiteral("供货"), textlimits::kShortTextBytes);
    markLimit(ComboBox4->lineEdit(), QStringLiteral("备注"), textlimits::kRemarkBytes);
    // Typed suppliers and remarks are values of this product, not new choices.
    ComboBox5->setInsertPolicy(QComboBox::NoInsert);
    // By default Qt adds the typed text to the list of an editable box when Enter is pressed, and
    // Enter is also the save key of these fields.
    ComboBox4->setInsertPolicy(QComboBox::NoInsert);

    // The connections come last, so that building and preparing the fields above runs no handler.
    // textChanged and currentIndexChanged also fire for changes made by code, which the opening
    // methods have to allow for.
    connect(Edit3, &QLineEdit::textChanged, this, &ProductPanel::Edit3Change);
    connect(Edit4, &QLineEdit::textChanged, this, &ProductPanel::Edit4Change);
    connect(ComboBox3, &QComboBox::currentIndexChanged, this, &ProductPanel::ComboBox3Change);
    // The scan code has its own Enter handler because its text is normalized before it is saved.
    connect(Edit45, &QLineEdit::returnPressed, this, &ProductPanel::Edit45Enter);
    for (QLineEdit *field : {Edit3, Edit4, Edit6, Edit5, ComboBox5->lineEdit(), ComboBox4->lineEdit()})
        connect(field, &QLineEdit::returnPressed, this, &ProductPanel::enterInField);
    connect(Button5, &QPushButton::clicked, this, &ProductPanel::Button5Click);
    connect(Button4, &QPushButton::clicked, this, &ProductPanel::Button4Click);
    connect(Button7, &QPushButton::clicked, this, &ProductPanel::Button7Click);
    connect(Button6, &QPushButton::clicked, this, &ProductPanel::Button6Click);
    connect(importButton, &QPushButton::clicked, this, &ProductPanel::importClick);
    connect(exportButton, &QPushButton::clicked, this, &ProductPanel::exportClick);
}

bool ProductPanel::ready() const {
    return m_context && m_context->model;
}

// Places the panel and shows it on top. With a window 1000 wide and the panel's 460, x is 270 and
// the right edge 730; a limit of 600 moves x to 140, and a limit of 400 would give -60, which
// becomes 0, so the left edge stays visible and the limit gives way. The initial limit of -1 means
// there is none.
void ProductPanel::centre() {
    // Centred in the window (the view holding the panel fills it, once it has been laid out).
    if (QWidget *p = window()) {
        int x = (p->width() - width()) / 2;
        // Clear of the order form beside it when the window is too narrow for both.
        if (m_rightLimit > 0 && x + width() > m_rightLimit)
            x = qMax(0, m_rightLimit - width());
        move(x, (p->height() - height()) / 2 - 100);
    }
    show();
    raise();
}

// Name caption and, while adding a new product, the item number it will get.
void ProductPanel::Edit3Change() {
    const qsizetype bytes = ansi::byteLength(Edit3->text());
    // The width of 2 is a minimum: 7 bytes show as 07, 120 bytes as 120.
    Label5->setText(QStringLiteral("名称(%1)：").arg(bytes, 2, 10, QLatin1Char('0')));
    Label5->adjustSize();
    // An opened product keeps its stored number and a list product the number from its line, so
    // only a product entered by hand has its number worked out from name and category.
    if (m_mode == Mode::Adding && !m_listImport)
        Label7->setText(ItemNumber(Edit3->text(), ComboBox3->currentText()));
}

// Lets the pricing rule derive the sale price from the purchase price. The rule is read from the
// model at each change, so an altered rule counts from the next keystroke. It starts from the sale
// price now in the field, and the field is left alone when the rule does not apply.
void ProductPanel::Edit4Change() {
    if (!ready())
        return;
    const PricingRule rule = PricingRule::fromLines(m_context->model->calc());
    QString sale = Edit6->text();
    if (rule.apply(Edit4->text(), &sale) != PricingRule::Result::NotApplied)
        Edit6->setText(sale);
}

// Entries put into the category box during start-up also change its index. They are ignored here
// until the panel is in use; m_mode is tested too because the opening methods set it before the
// panel is visible.
void ProductPanel::ComboBox3Change() {
    if (isVisible() || m_mode != Mode::Closed)
        fillSupplierChoices();
}

// Offers the suppliers that fit the chosen category without losing the supplier already entered.
// Emptying the box wipes its text and adding entries selects the first one, so the text is saved
// before and put back after, even if it is empty or not among the new choices.
void ProductPanel::fillSupplierChoices() {
    if (!ready())
        return;
    const QString shop = m_context->model->shopName();
    QStringList records = m_context->model->suppliers();
    const SupplierList suppliers(records);
    const QString kept = ComboBox5->currentText();
    ComboBox5->clear();
    ComboBox5->addItems(suppliers.choicesFor(categoryIdOf(ComboBox3->currentText()), shop));
    ComboBox5->setCurrentText(kept);
}

// Opens an empty form for a new product in the given category. An empty entry, or one containing
// '+', leaves the panel as it is.
void ProductPanel::Button3Click(const QString &entry) {
    if (!ready() || entry.isEmpty() || entry.contains(u'+'))
        return;

    // The mode and the list flag come before the fields, since Edit3Change reads both while the
    // fields are being changed.
    m_mode = Mode::Adding;
    m_listImport = false;
    // Button5 being enabled also tells the Enter handlers that a product is being added, so that
    // Enter does not save it as a modification.
    Button5->setEnabled(true);
    Button4->setEnabled(false);
    Button7->setEnabled(false);
    // Edit6 is cleared last: emptying Edit4 runs the pricing rule, which may write a sale price.
    for (QLineEdit *field : {Edit3, Edit4, Edit5, Edit45, Edit6})
        field->clear();
    Edit25->setText(m_context->model->session().workAccount);
    ComboBox4->setCurrentText(QStringLiteral("正常"));
    Label6->setText(QStringLiteral("库存：0"));
    // Must follow the clearing of Edit3, whose handler may just have put a number for an empty
    // name here.
    Label7->setText(QStringLiteral("--------"));
    centre();
    const int at = ComboBox3->findText(entry);
    if (at >= 0)
        ComboBox3->setCurrentIndex(at);
    // Emptied first, or fillSupplierChoices would keep the supplier of the product shown before.
    ComboBox5->setCurrentText(QString());
    // Called directly because the category box sends no signal when the entry was already
    // selected.
    fillSupplierChoices();
    // A newcomer's first product would otherwise be refused for an empty supplier.
    if (ComboBox5->count() > 0)
        ComboBox5->setCurrentIndex(0);
}

// Loads a stored product into the form for changing or deleting. Everything that can fail is
// tested before the first field is touched, which is what leaves the panel unchanged on false.
bool ProductPanel::openForEditing(const QString &itemNo) {
    if (!ready())
        return false;
    const ShopModel &shop = *m_context->model;
    const qsizetype at = shop.productIndex(itemNo);
    if (at < 0)
        return false;
    const ProductFields f = parseProduct(shop.products().at(at));

    // Set before the name is filled in, or Edit3Change would replace the stored item number with a
    // computed one.
    m_mode = Mode::Editing;
    m_listImport = false;
    Label7->setText(f.itemNo);
    Edit3->setText(f.name);
    Edit5->setText(f.webAddress);
    ComboBox4->setCurrentText(f.remark);
    Label6->setText(QStringLiteral("库存：") + shop.stockOf(f.itemNo));
    Edit45->clear();
    // With Button5 disabled, Enter in a field saves through Button4Click.
    Button5->setEnabled(false);

    for (int i = 0; i < ComboBox3->count(); ++i) {
        // The '|' belongs to the comparison: category 1 has to match "1|..." but not "12|...".
        if (ComboBox3->itemText(i).startsWith(f.categoryId + u'|')) {
            ComboBox3->setCurrentIndex(i);
            break;
        }
    }
    // Has to run before the supplier is set below. It is called here as well because an unchanged
    // category sends no signal.
    fillSupplierChoices();
    // The purchase price first: the pricing rule may run, and the stored sale price then wins.
    Edit4->setText(f.purchasePrice);
    Edit6->setText(f.salePrice);
    Edit45->setText(f.scanCode);
    Edit25->setText(f.creator);
    ComboBox5->setCurrentText(f.supplier);

    Button4->setEnabled(true);
    Button7->setEnabled(true);
    centre();
    return true;
}

// Button3Click first resets the form, and the line's values then go on top. The line's creator is
// not taken over, so the session's work account stays in Edit25, and the scan code stays empty.
void ProductPanel::takeOverFromList(const QString &listLine, const QString &firstEntry) {
    Button3Click(firstEntry);
    // Button3Click reports no result; when it refuses the entry, a closed panel is still closed
    // here.
    if (m_mode != Mode::Adding)
        return;
    const ProductFields f = parseProduct(listLine, false);
    // Set after Button3Click, which resets it, and before the name, so that Edit3Change leaves the
    // number from the line in place. It also makes Button5Click close the panel after the product
    // is added.
    m_listImport = true;
    Label7->setText(f.itemNo);
    Edit3->setText(f.name);
    // Purchase price before sale price, as in openForEditing, so that the price from the line
    // replaces what the rule worked out.
    Edit4->setText(f.purchasePrice);
    Edit6->setText(f.salePrice);
    Edit5->setText(f.webAddress);
    ComboBox5->setCurrentText(f.supplier);
    ComboBox4->setCurrentText(f.remark);
}

// Takes the fields as they stand, without trimming or checking. The item number is read back from
// its label, so whatever was last written to Label7 is what the model receives.
ProductInput ProductPanel::input() const {
    ProductInput in;
    in.categoryEntry = ComboBox3->currentText();
    in.itemNo = Label7->text();
    in.name = Edit3->text();
    in.purchasePrice = Edit4->text();
    in.salePrice = Edit6->text();
    in.webAddress = Edit5->text();
    in.scanCode = Edit45->text();
    in.creator = Edit25->text();
    in.supplier = ComboBox5->currentText();
    in.remark = ComboBox4->currentText();
    return in;
}

// Adds the product and keeps the form open for the next one, with category and supplier left as
// chosen; a product taken from the list closes it instead. After a refusal the fields keep their
// text, so the user can correct it.
void ProductPanel::Button5Click() {
    if (!ready())
        return;
    if (const QString reserved = m_context->reservedHit(); !reserved.isEmpty()) {
        m_context->message(this, reserved);
        return;
    }
    // Only the case without a typed supplier and without any choice is caught here, as the user
    // then has to create a supplier first. An empty supplier with choices on offer goes on to the
    // model.
    if (ComboBox5->currentText().isEmpty() && ComboBox5->count() == 0) {
        m_context->message(this, QStringLiteral("请先在供货商管理中添加供货商"));
        return;
    }
    const ProductOutcome outcome = m_context->model->addProduct(input());
    m_context->message(this, productMessage(outcome));
    if (outcome != ProductOutcome::Done)
        return;
    // Again Edit4 before Edit6, because of the pricing rule. Clearing the name also refreshes the
    // byte count and, for a product entered by hand, the item number.
    for (QLineEdit *field : {Edit3, Edit4, Edit5, Edit6})
        field->clear();
    ComboBox4->setCurrentText(QStringLiteral("正常"));
    if (m_listImport)
        Button6Click();
}

// Also reached by Enter through enterInField and Edit45Enter. The panel closes only when the model
// reports Done; otherwise the typed values stay for another try.
void ProductPanel::Button4Click() {
    if (!ready())
        return;
    if (const QString reserved = m_context->reservedHit(); !reserved.isEmpty()) {
        m_context->message(this, reserved);
        return;
    }
    const ProductOutcome outcome = m_context->model->modifyProduct(input());
    m_context->message(this, productMessage(outcome));
    if (outcome != ProductOutcome::Done)
        return;
    Button6Click();
}

void ProductPanel::Button7Click() {
    if (!ready())
        return;
    // The rights are tested before the question, so a user who may not delete is told so instead
    // of being asked to confirm.
    const EditRights rights = m_context->model->rights();
    const ProductOutcome check = ProductEditor::checkDelete(rights);
    if (check != ProductOutcome::Done) {
        m_context->message(this, productMessage(check));
        return;
    }
    const QString question = QStringLiteral("确定要删除商品 ") + Edit3->text() + QStringLiteral(" 吗？");
    if (!m_context->confirm(this, question))
        return;
    if (m_context->model->removeProduct(input()) != ProductOutcome::Done)
        return;
    Button6Click();
}

// The field contents are left behind, as the next opening overwrites them. closed() is sent last,
// so that a receiver asking for mode() already gets Closed.
void ProductPanel::Button6Click() {
    hide();
    m_mode = Mode::Closed;
    emit closed();
}

// Enter in the name, price, web address, supplier or remark field modifies an opened product.
void ProductPanel::enterInField() {
    if (!Button5->isEnabled())
        Button4Click();
}

// The normalized code is written back to the field first, because Button4Click reads it from there
// through input(). While adding, Enter only normalizes, so a scanner that ends its code with Enter
// does not save a half-filled product.
void ProductPanel::Edit45Enter() {
    Edit45->setText(normalizeScanCode(Edit45->text()));
    if (!Button5->isEnabled())
        Button4Click();
}

void ProductPanel::importClick() {
    if (!m_context)
        return;
    ShopModel *model = m_context->model;
    // Asked before the file dialog, so that nobody picks a file for an import that would be
    // refused.
    if (!model->rights().mayWrite()) {
        m_context->message(this, importMessage(ImportOutcome::NoRight));
        return;
    }
    const QString path =
        m_context->platform.dialogs->openFile(this, QStringLiteral("导入商品"), model->programFolder(),
                                              QStringLiteral("表格文件 (*.csv *.tsv *.txt);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    ImportTable table;
    QString error;
    // The file is read before the dialog is created; an unreadable one ends here with the reader's
    // message.
    if (!readImportTable(path, table, &error)) {
        m_context->message(this, error);
        return;
    }
    // open() returns at once, so the dialog lives on the heap and deletes itself on closing. Its
    // parent is the window and not this panel, which is hidden once the import is done.
    auto *dialog = new ImportDialog(window(), m_context, std::move(table), path);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &ImportDialog::imported, this, &ProductPanel::imported);
    // Out of the way of the grid that is to show the new products.
    connect(dialog, &ImportDialog::imported, this, &ProductPanel::Button6Click);
    dialog->open();
}

// Writes the products held by the model, not the fields of the form. The stock is looked up per
// item number through the callback, and nothing is built until a path has been chosen.
void ProductPanel::exportClick() {
    if (!m_context)
        return;
    ShopModel *model = m_context->model;
    const QString path = m_context->platform.dialogs->saveFile(
        this, QStringLiteral("导出商品"), model->workspace().tempFile(QStringLiteral("商品.csv")),
        QStringLiteral("CSV 文件 (*.csv)"));
    if (path.isEmpty())
        return;
    const QByteArray bytes =
        productexport::catalogueCsv(model->products(), model->importContext().categories,
                                    [model](const QString &itemNo) { return model->stockOf(itemNo); });
    if (!saveBytesFile(path, bytes)) {
        m_context->message(this, QStringLiteral("文件写入失败：") + QDir::toNativeSeparators(path));
        return;
    }
    m_context->message(this, QStringLiteral("已导出 %1 个商品到 %2。")
                                 .arg(model->products().size())
                                 .arg(QDir::toNativeSeparators(path)));
}

void ProductPanel::addCategory(const QString &entry, bool first) {
    if (first)
        ComboBox3->insertItem(0, entry);
    else
        ComboBox3->addItem(entry);
}

// The choices are appended to those already in the box, so a second call lengthens the list
// instead of replacing it.
void ProductPanel::setRemarkChoices(const QStringList &choices) {
    ComboBox4->addItems(choices);
    if (ComboBox4->count() > 0)
        ComboBox4->setCurrentIndex(0);
}

// Replaces the whole name and fires Edit3Change, so byte count and item number follow as if it had
// been typed.
void ProductPanel::pasteName(const QString &text) {
    Edit3->setText(text);
}

void ProductPanel::pasteAddress(const QString &text) {
    Edit5->setText(text);
}
