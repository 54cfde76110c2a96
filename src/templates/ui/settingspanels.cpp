/*
 * Implements three settings panels that edit text files in the workspace: a general one, a code
 * library and the image addresses. The general panel reuses one set of widgets for the receipt,
 * the price rule and the preset lists; open picks the item, shows its controls and fills them, and
 * the confirm button saves according to that same remembered item. The library panel works on an
 * in-memory copy of the chosen file and writes it back on save. The image panel reloads its three
 * fields on each open. A failed write shows an error and leaves the panel open with its input.
 */
#include "templates/ui/settingspanels.h"

#include "shared/ui/controls.h"
#include "shop/pricing.h"
#include "shop/shopmodel.h"
#include "storage/textfile.h"
#include "storage/workspacefiles.h"
#include "templates/defaultsettings.h"
#include "templates/editcommands.h"
#include "templates/ui/editmanagerpanels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

namespace {
// Also the prefix to which Button5Click appends the outcome of running the rule on 100.
const QString kRuleText = QStringLiteral("以100为基数，按下列规则运算结果为：");
const QString kRuleNumberMessage = QStringLiteral("“运算数字”只能填写数字，可带一个小数点！");

// Deliberately loose so that half-typed input is not flagged: "", ".", "5." and ".5" all match.
// Button5Click deals with these forms before using the number.
bool isRuleNumber(const QString &text) {
    static const QRegularExpression number(QStringLiteral("\\A[0-9]*\\.?[0-9]*\\z"));
    return number.match(text).hasMatch();
}

// An empty memo gives an empty list rather than one blank line; Button3Click and Button24Click
// rely on isEmpty to recognise it.
QStringList linesOf(const QPlainTextEdit *memo) {
    const QString text = memo->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}
} // namespace

// Builds the controls for all items at once, some of them on top of each other, so open must run
// before the panel is shown to leave only one item's set visible.
SettingsPanel::SettingsPanel(QWidget *parent, platform::Platform platform, ShopModel *shop, QString workspace)
    : QFrame(parent), m_platform(platform.withDefaults()), m_shop(shop), m_workspace(std::move(workspace)) {
    framed(this, QStringLiteral("Panel1"), QSize(520, 420));
    Label1 = ui::label(this, QStringLiteral("Label1"), QStringLiteral("打 印："), QPoint(16, 20));
    Edit1 = ui::edit(this, QStringLiteral("Edit1"), QRect(80, 16, 420, 24));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(16, 50, 484, 200);
    // Mouse events in a text edit go to its viewport, so the double-click that clears a price rule
    // has to be watched there.
    Memo1->viewport()->installEventFilter(this);
    Label2 = ui::label(this, QStringLiteral("Label2"), QStringLiteral("提 示："), QPoint(16, 258));
    Label3 = ui::label(this, QStringLiteral("Label3"), QString(), QPoint(16, 280));
    for (QLabel *l : {Label2, Label3})
        l->setStyleSheet(QStringLiteral("color:red"));
    ComboBox3 = ui::combo(this, QStringLiteral("ComboBox3"), QRect(16, 306, 240, 24));
    CheckBox1 = ui::check(this, QStringLiteral("CheckBox1"), QStringLiteral("页眉"), QRect(270, 306, 60, 22));
    CheckBox2 = ui::check(this, QStringLiteral("CheckBox2"), QStringLiteral("页脚"), QRect(330, 306, 60, 22));
    CheckBox3 = ui::check(this, QStringLiteral("CheckBox3"), QStringLiteral("商户存根模式"),
                          QRect(390, 306, 120, 22));
    RadioButton1 =
        ui::radio(this, QStringLiteral("RadioButton1"), QStringLiteral("超宽省略"), QRect(16, 338, 100, 22));
    RadioButton2 =
        ui::radio(this, QStringLiteral("RadioButton2"), QStringLiteral("超宽换行"), QRect(120, 338, 100, 22));
    RadioButton1->setChecked(true);
    // Shares its place with ComboBox3: this row serves the price rule, the other the receipt, and
    // open shows only one of them.
    ComboBox2 = ui::combo(this, QStringLiteral("ComboBox2"), QRect(16, 306, 60, 24));
    ComboBox2->addItems({QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("*"), QStringLiteral("/")});
    Edit2 = ui::edit(this, QStringLiteral("Edit2"), QRect(84, 306, 120, 24));
    Edit2->setText(QStringLiteral("0"));
    // Letters stay visible and are named rather than dropped as they are typed.
    ui::markField(Edit2, isRuleNumber, kRuleNumberMessage);
    Button5 = ui::button(this, QStringLiteral("Button5"), QStringLiteral("OK"), QRect(212, 305, 60, 26));
    Shape4 = new ShapeWidget(this, QStringLiteral("Shape4"), QRect(300, 372, 26, 26), Qt::white);
    // The swatch has no click signal connected here; eventFilter turns a press on it into the
    // colour dialog.
    Shape4->installEventFilter(this);
    Edit18 = ui::edit(this, QStringLiteral("Edit18"), QRect(332, 374, 80, 24));
    Edit18->setReadOnly(true);
    Button3 = ui::button(this, QStringLiteral("Button3"), QStringLiteral("确 定"), QRect(16, 372, 80, 26));
    Button4 = ui::button(this, QStringLiteral("Button4"), QStringLiteral("取 消"), QRect(106, 372, 80, 26));
    // Kept in memory only: the receipt reads the session's switch when it prints.
    connect(CheckBox3, &QCheckBox::toggled, this, [this](bool on) {
        // The shop pointer may be null, in which case the switch changes only the check box.
        if (m_shop)
            m_shop->session().merchantStub = on;
    });
    connect(Button5, &QPushButton::clicked, this, &SettingsPanel::Button5Click);
    connect(Button3, &QPushButton::clicked, this, &SettingsPanel::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &QWidget::hide);
}

bool SettingsPanel::merchantStubMode() const {
    return CheckBox3->isChecked();
}

QStringList SettingsPanel::memoLines() const {
    return linesOf(Memo1);
}

// Remembers the item for Button3Click and eventFilter, resets what a previous item may have left
// behind, then lets each case show its own controls. CheckBox3 keeps its state, since it is not
// part of the saved receipt settings.
void SettingsPanel::open(Item item) {
    m_item = item;
    for (QWidget *w : std::initializer_list<QWidget *>{ComboBox3, CheckBox1, CheckBox2, CheckBox3,
                                                       RadioButton1, RadioButton2, ComboBox2, Edit2, Button5})
        w->hide();
    Memo1->clear();
    // Needed because the price rule makes the memo read-only and the same widget serves the other
    // items.
    Memo1->setReadOnly(false);
    Label2->setText(QStringLiteral("提 示："));
    Label3->clear();
    switch (item) {
    case Receipt: {
        Label1->setText(QStringLiteral("打 印："));
        ComboBox3->clear();
        // Index 0 is a prompt, not a printer, so real printers start at 1; the checks here and in
        // Button3Click depend on that.
        ComboBox3->addItem(QStringLiteral("选择打印机"));
        ComboBox3->addItems(m_platform.printers->names());
        for (QWidget *w : std::initializer_list<QWidget *>{ComboBox3, CheckBox1, CheckBox2, CheckBox3,
                                                           RadioButton1, RadioButton2})
            w->show();
        // Sample text goes in first and a readable settings file then replaces it, so a missing or
        // malformed file still leaves something to edit.
        Edit1->setText(QStringLiteral("在此键入打印标题，如“**店购物小票”"));
        Memo1->setPlainText(QStringLiteral("尾部广告行1：\n尾部广告行2：\n尾部广告行3："));
        const QString file = Workspace(m_workspace).receiptSettingsFile();
        if (QFileInfo::exists(file)) {
            if (const auto s = ReceiptSettings::fromLines(readTextLines(file))) {
                const int at = ComboBox3->findText(s->printer);
                // findText gives -1 for a printer that is not in the list, which falls back to the
                // prompt at 0. Saving is then refused until a printer is chosen.
                ComboBox3->setCurrentIndex(at > 0 ? at : 0);
                CheckBox1->setChecked(s->header);
                CheckBox2->setChecked(s->footer);
                (s->wrap ? RadioButton2 : RadioButton1)->setChecked(true);
                Edit1->setText(s->title);
                // With no stored footer lines the sample text stays in the memo.
                if (!s->footerLines.isEmpty())
                    Memo1->setPlainText(s->footerLines.join(u'\n'));
            } else {
                m_platform.dialogs->information(this,
                                                QStringLiteral("打印设置文件格式有误，请重新设置后保存。"));
            }
        }
        break;
    }
    case PriceRule:
        Label1->setText(QStringLiteral("标 价："));
        Edit1->setText(kRuleText);
        Label2->setText(QStringLiteral("选择一个运算符并键入数字，按“OK”添加一行运算，"));
        Label3->setText(QStringLiteral("排在前列的将被优先计算，双击框内可清空重做。"));
        for (QWidget *w : std::initializer_list<QWidget *>{ComboBox2, Edit2, Button5})
            w->show();
        // Lines can then be added only through Button5Click, which checks the number first. The
        // memo starts empty here; the stored rule is not loaded into it.
        Memo1->setReadOnly(true);
        break;
    // Handles the preset lists, which differ only in title and file. Items that reach this case
    // must follow ProductRemarks in the enum in the order of these names, since an index above 3
    // would run past the array.
    default: {
        static const QString names[] = {QStringLiteral("商品备注"), QStringLiteral("发货快递"),
                                        QStringLiteral("订单备注"), QStringLiteral("经 手 人")};
        // ProductRemarks gives 0 and the next value 1. The same offset selects the title here and
        // the file both here and in Button3Click, so reordering the enum would swap the users'
        // lists.
        const int index = int(item) - int(ProductRemarks);
        Label1->setText(QStringLiteral("预 设："));
        Edit1->setText(names[index]);
        Label2->setText(QStringLiteral("提 示：设置完成后重启软件生效！"));
        Label3->setText(QStringLiteral("在上框中键入选项（每行一个），首行将置为默认。"));
        const QString file = Workspace(m_workspace).presetFile(index);
        if (QFileInfo::exists(file))
            Memo1->setPlainText(readTextLines(file).join(u'\n'));
        break;
    }
    }
    // The texts were just replaced, and a label outside a layout keeps its old size until told to
    // fit them.
    for (QLabel *l : {Label1, Label2, Label3})
        l->adjustSize();
    show();
    placeDialog(this);
}

// Adds one step to the rule and reruns the whole list on 100, so the title line shows the combined
// effect of all steps so far.
void SettingsPanel::Button5Click() {
    QString number = Edit2->text();
    // A lone "." matches the pattern but holds no digit; without this test the padding below would
    // turn it into "0.0".
    if (!isRuleNumber(number) || number == u".") {
        m_platform.dialogs->information(this, kRuleNumberMessage);
        return;
    }
    if (number.isEmpty())
        return;
    // Fills in the missing side of the point: ".5" becomes "0.5" and "5." becomes "5.0".
    if (number.startsWith(u'.'))
        number.prepend(u'0');
    if (number.endsWith(u'.'))
        number += u'0';
    QStringList lines = memoLines();
    // A line is the operator followed directly by the number, so "*" and "1.5" give "*1.5". Lines
    // are kept in the order they were added.
    lines.append(ComboBox2->currentText() + number);
    Memo1->setPlainText(lines.join(u'\n'));
    QString result;
    const PricingRule::Result r = PricingRule::fromLines(lines).apply(QStringLiteral("100"), &result);
    // A step that divides by zero or leaves the integer range gives no figure; the rule stays editable.
    Edit1->setText(kRuleText + (r == PricingRule::Result::Priced ? result : QStringLiteral("无效")));
}

// Starts the rule over after a confirmation. As the memo is read-only for this item, this is the
// way to remove a wrong step without reopening the panel.
void SettingsPanel::clearRule() {
    if (m_platform.dialogs->confirm(this, QStringLiteral("确定要清空规则重新编辑吗？")))
        Memo1->clear();
}

bool SettingsPanel::eventFilter(QObject *watched, QEvent *event) {
    // Limited to the price rule so that a double-click keeps its normal word selection when the
    // memo holds free text.
    if (event->type() == QEvent::MouseButtonDblClick && watched == Memo1->viewport() && m_item == PriceRule) {
        clearRule();
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && watched == Shape4) {
        // Without a chosen colour the swatch and the text stay as they were; the press is consumed
        // either way.
        if (const auto colour = m_platform.dialogs->chooseColor(this, Shape4->brushColor())) {
            Shape4->setBrushColor(*colour);
            // Each channel is padded to two hex digits, so 255, 160, 7 gives "#ffa007" and, after
            // toUpper, "#FFA007". Without the padding the 7 would yield a string one digit short.
            Edit18->setText(QStringLiteral("#%1%2%3")
                                .arg(colour->red(), 2, 16, QLatin1Char('0'))
                                .arg(colour->green(), 2, 16, QLatin1Char('0'))
                                .arg(colour->blue(), 2, 16, QLatin1Char('0'))
                                .toUpper());
        }
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// Closes the panel only after a successful write, so the input is still there to retry after an
// error. The outcome is not returned, so callers carry on in both cases.
void SettingsPanel::save(const QString &path, const QStringList &lines) {
    if (!saveTextFile(path, lines)) {
        m_platform.dialogs->error(this, QStringLiteral("文件写入失败：") + path);
        return;
    }
    hide();
}

void SettingsPanel::Button3Click() {
    const QStringList lines = memoLines();
    switch (m_item) {
    case Receipt: {
        // A receipt needs a title and a real printer; otherwise the click does nothing and the
        // panel stays open.
        if (Edit1->text().isEmpty() || ComboBox3->currentIndex() < 1)
            return;
        ReceiptSettings s;
        s.printer = ComboBox3->currentText();
        s.header = CheckBox1->isChecked();
        s.footer = CheckBox2->isChecked();
        s.wrap = RadioButton2->isChecked();
        s.title = Edit1->text();
        s.footerLines = lines;
        save(Workspace(m_workspace).receiptSettingsFile(), s.toLines());
        break;
    }
    case PriceRule:
        // An empty memo is not saved, so the stored rule stays in force.
        if (lines.isEmpty())
            return;
        save(Workspace(m_workspace).priceRulesFile(), lines);
        if (m_shop)
            m_shop->setCalc(readTextLines(Workspace(m_workspace).priceRulesFile()));
        break;
    default:
        if (lines.isEmpty())
            return;
        save(Workspace(m_workspace).presetFile(int(m_item) - int(ProductRemarks)),
             defaults::presetLines(lines));
        break;
    }
}

// ---- Code library ----

CodeLibraryPanel::CodeLibraryPanel(QWidget *parent, platform::Platform platform, QString workspace)
    : QFrame(parent), m_platform(platform.withDefaults()), m_workspace(std::move(workspace)) {
    // ComboBox6 chooses the library, ComboBox7 takes a mark that can be picked or typed, and Memo4
    // holds that mark's code. A type must be chosen before anything can be looked up or saved,
    // because that is when m_library is loaded.
    framed(this, QStringLiteral("Panel7"), QSize(520, 360));
    ui::label(this, QStringLiteral("typeLabel"), QStringLiteral("代码类型："), QPoint(16, 20));
    ComboBox6 = ui::combo(this, QStringLiteral("ComboBox6"), QRect(96, 16, 140, 24));
    ComboBox6->addItems({QStringLiteral("请选择"), QStringLiteral("标签代码"), QStringLiteral("样式代码")});
    ui::label(this, QStringLiteral("markLabel"), QStringLiteral("标记名称："), QPoint(256, 20));
    ComboBox7 = ui::combo(this, QStringLiteral("ComboBox7"), QRect(336, 16, 164, 24), true);
    Memo4 = new QPlainTextEdit(this);
    Memo4->setObjectName(QStringLiteral("Memo4"));
    Memo4->setGeometry(16, 50, 484, 250);
    ckbox5 = ui::check(this, QStringLiteral("ckbox5"), QStringLiteral("保留断行"), QRect(16, 316, 100, 22));
    Button24 = ui::button(this, QStringLiteral("Button24"), QStringLiteral("保 存"), QRect(330, 312, 80, 26));
    Button25 = ui::button(this, QStringLiteral("Button25"), QStringLiteral("关 闭"), QRect(420, 312, 80, 26));
    // activated fires only on a choice by the user, so changing the index from code would not load
    // a library.
    connect(ComboBox6, &QComboBox::activated, this, [this] { ComboBox6Change(); });
    connect(ComboBox7, &QComboBox::textActivated, this, &CodeLibraryPanel::markChosen);
    // Also fires while a mark is being typed and when code changes the text, which is why the
    // methods that alter this box block its signals first.
    connect(ComboBox7, &QComboBox::editTextChanged, this, &CodeLibraryPanel::markChosen);
    connect(Button24, &QPushButton::clicked, this, &CodeLibraryPanel::Button24Click);
    connect(Button25, &QPushButton::clicked, this, &QWidget::hide);
}

// Any index other than 1 yields the style library, including the prompt at 0, so callers must rule
// out an index below 1 first.
QString CodeLibraryPanel::file() const {
    const Workspace workspace(m_workspace);
    return ComboBox6->currentIndex() == 1 ? workspace.htmlLibraryFile() : workspace.styleLibraryFile();
}

void CodeLibraryPanel::open() {
    show();
    placeDialog(this);
}

void CodeLibraryPanel::ComboBox6Change() {
    if (ComboBox6->currentIndex() < 1)
        return;
    // A missing file counts as an empty library, so the first entry can be saved without one
    // existing.
    m_library = QFileInfo::exists(file()) ? readTextLines(file()) : QStringList();
    // Refilling an editable box puts the first item into its edit field; unblocked, that would run
    // markChosen and load a code nobody asked for.
    const QSignalBlocker block(ComboBox7);
    ComboBox7->clear();
    ComboBox7->addItems(editcmd::libraryMarks(m_library));
    ComboBox7->setEditText(QString());
    Memo4->clear();
}

// Runs on each change of the text and shows the first library line that begins with it, so a
// partly typed mark already brings up an entry and file order decides between several. Without a
// match the memo is left alone, which lets a user write code first and name it afterwards.
void CodeLibraryPanel::markChosen(const QString &mark) {
    if (mark.isEmpty())
        return;
    for (const QString &line : m_library)
        if (line.startsWith(mark)) {
            Memo4->setPlainText(
                editcmd::libraryCode(line).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            return;
        }
}

// Saves the memo's code under the current mark, or deletes the mark when the memo is empty. The
// file is written first, and the copy in memory and the list of marks follow only if that
// succeeds.
void CodeLibraryPanel::Button24Click() {
    const QString mark = ComboBox7->currentText();
    if (ComboBox6->currentIndex() < 1 || mark.isEmpty())
        return;
    const QStringList code = linesOf(Memo4);
    // No code and no entries means there is nothing to store or to delete.
    if (code.isEmpty() && m_library.isEmpty())
        return;
    // Edits a copy, so after a failed write m_library still matches what was loaded or last saved.
    QStringList library = m_library;
    const bool changed = editcmd::setLibraryEntry(library, mark, code, ckbox5->isChecked());
    // An unchanged library skips the write but still goes on to update the list and report the
    // result.
    if (changed && !saveTextFile(file(), library)) {
        m_platform.dialogs->error(this, QStringLiteral("文件写入失败：") + file());
        return;
    }
    m_library = library;
    // Removing, inserting or selecting an item changes the edit text, which would otherwise call
    // markChosen and overwrite the memo.
    const QSignalBlocker block(ComboBox7);
    if (code.isEmpty()) {
        const int at = ComboBox7->findText(mark);
        // A typed mark may not be in the list; findText then gives -1 and there is no item to
        // remove.
        if (at >= 0)
            ComboBox7->removeItem(at);
        m_platform.dialogs->information(this, QStringLiteral("标记 ") + mark + QStringLiteral(" 已删除！"));
        return;
    }
    if (ComboBox7->findText(mark) < 0)
        ComboBox7->insertItem(0, mark);
    // Searched again because the mark may have just been inserted at 0 or may already sit further
    // down.
    ComboBox7->setCurrentIndex(ComboBox7->findText(mark));
    m_platform.dialogs->information(this, QStringLiteral("标记 ") + mark + QStringLiteral(" 保存完成！"));
}

// ---- Image address settings ----

ImageSettingsPanel::ImageSettingsPanel(QWidget *parent, platform::Platform platform, QString workspace)
    : QFrame(parent), m_platform(platform.withDefaults()), m_workspace(std::move(workspace)) {
    // Three plain text fields backed by the image address file; their order on screen matches the
    // order of lines that open reads.
    framed(this, QStringLiteral("Panel13"), QSize(560, 190));
    Edit15 = ui::captionedEdit(this, QStringLiteral("Edit15"), QStringLiteral("商品详情图："),
                               QRect(110, 16, 430, 24));
    Edit16 = ui::captionedEdit(this, QStringLiteral("Edit16"), QStringLiteral("公共图目录："),
                               QRect(110, 48, 430, 24));
    Edit17 = ui::captionedEdit(this, QStringLiteral("Edit17"), QStringLiteral("页面图目录："),
                               QRect(110, 80, 430, 24));
    QLabel *hint = ui::label(this, QStringLiteral("hintLabel"),
                             QStringLiteral("提示：商品详情图映射地址中用 [#] 表示货号 [*] 表示图片文件名 "),
                             QPoint(16, 116));
    hint->setStyleSheet(QStringLiteral("color:red"));
    Button35 = ui::button(this, QStringLiteral("Button35"), QStringLiteral("置 空"), QRect(280, 148, 80, 26));
    Button36 = ui::button(this, QStringLiteral("Button36"), QStringLiteral("确 定"), QRect(370, 148, 80, 26));
    Button37 = ui::button(this, QStringLiteral("Button37"), QStringLiteral("取 消"), QRect(460, 148, 80, 26));
    // Clears only the fields; the file changes once Button36 is clicked, so cancelling still keeps
    // the old addresses.
    connect(Button35, &QPushButton::clicked, this, [this] {
        for (QLineEdit *e : {Edit15, Edit16, Edit17})
            e->clear();
    });
    connect(Button36, &QPushButton::clicked, this, &ImageSettingsPanel::Button36Click);
    connect(Button37, &QPushButton::clicked, this, &QWidget::hide);
}

void ImageSettingsPanel::open() {
    // value returns an empty string past the end of the list, so a file with fewer than three
    // lines just leaves the remaining fields blank.
    const QStringList lines = readTextLines(Workspace(m_workspace).imageAddressFile());
    Edit15->setText(lines.value(0));
    Edit16->setText(lines.value(1));
    Edit17->setText(lines.value(2));
    show();
    placeDialog(this);
}

// Passes the fields on as typed, empty ones included, so clearing them and confirming stores blank
// settings. The panel closes only when the write succeeds.
void ImageSettingsPanel::Button36Click() {
    ImageAddressSettings s;
    s.productPattern = Edit15->text();
    s.commonFolder = Edit16->text();
    s.pageFolder = Edit17->text();
    // The engines read img.txt at each render, so the file is the setting.
    if (!defaults::saveImageSettings(m_workspace, s)) {
        m_platform.dialogs->error(this, QStringLiteral("文件写入失败：") +
                                            Workspace(m_workspace).imageAddressFile());
        return;
    }
    hide();
}
