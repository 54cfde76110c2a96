/*
 * Builds the fixed-layout panels that the window lays over itself to ask for a name, a table cell,
 * an image address, a batch of addresses or a search text. A constructor leaves its panel hidden,
 * the window fills and shows it through calls such as ask() or open(), and a signal announces the
 * answer, which the window then reads through getters. OK only emits that signal, so the receiver
 * decides when the panel closes. Beyond what the controls hold, the panels store only a cell
 * position, a folder and a drag offset.
 */
#include "templates/ui/editmanagerpanels.h"

#include "shared/ui/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

void framed(QFrame *panel, const QString &name, const QSize &size) {
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    // A child widget does not paint its own background by default; without this the window's
    // controls would show through.
    panel->setAutoFillBackground(true);
    panel->resize(size);
    // An explicit hide keeps the panel from appearing together with its parent when the window is
    // first shown.
    panel->hide();
}

// Uses the panel's current size, so any resize must come first. For a 420x110 panel in a 1000x700
// parent, x is 290 and y is 295 - 100 = 195; in a parent 300 high, y would be -5 and is held at 0
// so that the top stays visible.
void placeDialog(QWidget *panel) {
    const QWidget *p = panel->parentWidget();
    if (!p)
        return;
    panel->move((p->width() - panel->width()) / 2, qMax(0, (p->height() - panel->height()) / 2 - 100));
    // The panel shares its parent with the window's other controls and would otherwise open
    // beneath those created later.
    panel->raise();
}

NamePanel::NamePanel(QWidget *parent) : QFrame(parent) {
    framed(this, QStringLiteral("Panel4"), QSize(420, 110));
    Label8 = ui::label(this, QStringLiteral("Label8"), QStringLiteral("模版名："), QPoint(16, 22));
    Edit7 = ui::edit(this, QStringLiteral("Edit7"), QRect(90, 18, 220, 24));
    Button10 = ui::button(this, QStringLiteral("Button10"), QStringLiteral("浏 览"), QRect(320, 17, 80, 26));
    CheckBox4 = ui::check(this, QStringLiteral("CheckBox4"), QStringLiteral("已载入"), QRect(16, 66, 90, 22));
    // Only an indicator: the user cannot tick it, setLoaded() and clear() do.
    CheckBox4->setEnabled(false);
    Button15 = ui::button(this, QStringLiteral("Button15"), QStringLiteral("确 定"), QRect(230, 64, 80, 26));
    Button16 = ui::button(this, QStringLiteral("Button16"), QStringLiteral("取 消"), QRect(320, 64, 80, 26));
    connect(Button10, &QPushButton::clicked, this, &NamePanel::browseClicked);
    connect(Button15, &QPushButton::clicked, this, &NamePanel::accepted);
    connect(Edit7, &QLineEdit::returnPressed, this, &NamePanel::accepted);
    connect(Button16, &QPushButton::clicked, this, &QWidget::hide);
}

// Controls keep their state while the panel is hidden, so this has to run before a new question;
// otherwise the last name and tick would still be there.
void NamePanel::clear() {
    CheckBox4->setChecked(false);
    Button10->setEnabled(false);
    Edit7->clear();
}

void NamePanel::ask(const QString &caption, bool withFile) {
    // The button is only ever switched on here. After a question with a file, a plain one needs
    // clear() first to switch it off.
    if (withFile)
        Button10->setEnabled(true);
    Label8->setText(caption);
    // No layout manages the label, so it must be resized by hand or a longer caption would be cut
    // off.
    Label8->adjustSize();
    show();
    placeDialog(this);
    Edit7->setFocus();
}

void NamePanel::setLoaded(const QString &name) {
    // Without a name, whatever the user has already typed stays in place.
    if (!name.isEmpty())
        Edit7->setText(name);
    CheckBox4->setChecked(true);
}

// Returned exactly as typed, so it may be empty or have spaces around it.
QString NamePanel::name() const {
    return Edit7->text();
}

bool NamePanel::loaded() const {
    return CheckBox4->isChecked();
}

ImageAddressPanel::ImageAddressPanel(QWidget *parent) : QFrame(parent) {
    framed(this, QStringLiteral("Panel6"), QSize(520, 120));
    Edit9 = ui::captionedEdit(this, QStringLiteral("Edit9"), QStringLiteral("图片地址："),
                              QRect(100, 16, 400, 24));
    Edit10 = ui::captionedEdit(this, QStringLiteral("Edit10"), QStringLiteral("图片名称："),
                               QRect(100, 48, 400, 24));
    Edit10->setReadOnly(true);
    Button20 = ui::button(this, QStringLiteral("Button20"), QStringLiteral("确 定"), QRect(330, 82, 80, 26));
    Button21 = ui::button(this, QStringLiteral("Button21"), QStringLiteral("取 消"), QRect(420, 82, 80, 26));
    // Lets eventFilter() see the field's double clicks before the field handles them.
    Edit9->installEventFilter(this);
    connect(Button20, &QPushButton::clicked, this, &ImageAddressPanel::accepted);
    connect(Edit9, &QLineEdit::returnPressed, this, &ImageAddressPanel::accepted);
    connect(Button21, &QPushButton::clicked, this, &QWidget::hide);
}

void ImageAddressPanel::open(const QString &name, const QString &address) {
    Edit10->setText(name);
    Edit9->setText(address);
    show();
    placeDialog(this);
}

QString ImageAddressPanel::name() const {
    return Edit10->text();
}

QString ImageAddressPanel::address() const {
    return Edit9->text();
}

// A double click normally selects one word, which in an address is just a fragment. Selecting
// everything and consuming the event lets the whole address be replaced at once.
bool ImageAddressPanel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Edit9 && event->type() == QEvent::MouseButtonDblClick) {
        Edit9->selectAll();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

FindPanel::FindPanel(QWidget *parent) : QFrame(parent) {
    framed(this, QStringLiteral("Panel9"), QSize(400, 120));
    Edit11 =
        ui::captionedEdit(this, QStringLiteral("Edit11"), QStringLiteral("查 找："), QRect(80, 14, 300, 24));
    Edit12 =
        ui::captionedEdit(this, QStringLiteral("Edit12"), QStringLiteral("替 换："), QRect(80, 46, 300, 24));
    Button27 =
        ui::button(this, QStringLiteral("Button27"), QStringLiteral("全部替换"), QRect(20, 82, 80, 26));
    Button28 = ui::button(this, QStringLiteral("Button28"), QStringLiteral("查 找"), QRect(110, 82, 80, 26));
    Button30 = ui::button(this, QStringLiteral("Button30"), QStringLiteral("替 换"), QRect(200, 82, 80, 26));
    Button29 = ui::button(this, QStringLiteral("Button29"), QStringLiteral("关 闭"), QRect(290, 82, 80, 26));
    // Must come after the captioned edits, whose labels are found here as children of the panel.
    // Labels created later would not be watched.
    for (QLabel *l : findChildren<QLabel *>())
        l->installEventFilter(this);
    connect(Button28, &QPushButton::clicked, this, &FindPanel::findClicked);
    connect(Button30, &QPushButton::clicked, this, &FindPanel::replaceClicked);
    connect(Button27, &QPushButton::clicked, this, &FindPanel::replaceAllClicked);
    connect(Button29, &QPushButton::clicked, this, &QWidget::hide);
}

void FindPanel::open() {
    show();
    placeDialog(this);
    Edit11->setFocus();
}

QString FindPanel::needle() const {
    return Edit11->text();
}

QString FindPanel::replacement() const {
    return Edit12->text();
}

// Remembers where inside the panel it was grabbed, as the fixed point for the moves that follow.
void FindPanel::mousePressEvent(QMouseEvent *event) {
    m_grab = event->position().toPoint();
}

void FindPanel::mouseMoveEvent(QMouseEvent *event) {
    // Moves the panel so that the grabbed point is under the pointer again. Grabbed at (10, 10)
    // with the pointer now at (25, 12), a panel at (200, 100) goes to (215, 102). The offset stays
    // unchanged because positions are relative to the moved panel.
    if (event->buttons() & Qt::LeftButton)
        move(mapToParent(event->position().toPoint() - m_grab));
}

bool FindPanel::eventFilter(QObject *watched, QEvent *event) {
    if (qobject_cast<QLabel *>(watched) &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        auto *me = static_cast<QMouseEvent *>(event);
        // The event's position is relative to the label, while m_grab is in panel coordinates. A
        // press at (5, 3) on a label at (20, 14) becomes (25, 17).
        const QPoint at = static_cast<QWidget *>(watched)->mapToParent(me->position().toPoint());
        if (event->type() == QEvent::MouseButtonPress)
            m_grab = at;
        else if (me->buttons() & Qt::LeftButton)
            move(mapToParent(at - m_grab));
        return false;
    }
    return QFrame::eventFilter(watched, event);
}

CsvCellPanel::CsvCellPanel(QWidget *parent) : QFrame(parent) {
    framed(this, QStringLiteral("Panel5"), QSize(380, 110));
    Label9 = ui::label(this, QStringLiteral("Label9"), QStringLiteral("项目[0-0]："), QPoint(16, 22));
    ComboBox8 = ui::combo(this, QStringLiteral("ComboBox8"), QRect(120, 18, 240, 24), true);
    // cellText() takes the part before the first space as the code, so a new entry must keep the
    // form "code, space, description".
    ComboBox8->addItems({QStringLiteral("<#> 货号"), QStringLiteral("<$> 价格"), QStringLiteral("<!> 名称"),
                         QStringLiteral("<.> 描述")});
    CheckBox5 = ui::check(this, QStringLiteral("CheckBox5"), QStringLiteral("自 动"), QRect(16, 66, 80, 22));
    CheckBox5->setChecked(true);
    Button18 = ui::button(this, QStringLiteral("Button18"), QStringLiteral("确 定"), QRect(190, 64, 80, 26));
    Button19 = ui::button(this, QStringLiteral("Button19"), QStringLiteral("取 消"), QRect(280, 64, 80, 26));
    connect(Button18, &QPushButton::clicked, this, &CsvCellPanel::accepted);
    connect(Button19, &QPushButton::clicked, this, &QWidget::hide);
}

// The position is kept 0-based for the OK handler, while the caption counts from 1: row 2, column
// 0 shows as 3-1.
void CsvCellPanel::open(int cellRow, int cellColumn, const QString &text) {
    row = cellRow;
    column = cellColumn;
    Label9->setText(QStringLiteral("项目[%1-%2]：").arg(row + 1).arg(column + 1));
    Label9->adjustSize();
    ComboBox8->setEditText(text);
    show();
    placeDialog(this);
}

QString CsvCellPanel::cellText() const {
    const QString text = ComboBox8->currentText();
    // Text that is not exactly a list entry is taken literally: "<#>" typed alone comes back
    // without added quotes.
    if (ComboBox8->findText(text) < 0)
        return text;
    const QString code = text.left(text.indexOf(u' '));
    // With the box checked, the first entry gives "<#>" including the quotes, and the price entry
    // gives a bare <$>. Unchecked, every entry gives its bare code.
    return CheckBox5->isChecked() && code != QStringLiteral("<$>") ? u'"' + code + u'"' : code;
}

BatchAddressPanel::BatchAddressPanel(QWidget *parent) : QFrame(parent) {
    framed(this, QStringLiteral("Panel8"), QSize(620, 360));
    FileListBox1 = ui::listBox(this, QStringLiteral("FileListBox1"), QRect(12, 12, 200, 290));
    Memo5 = new QPlainTextEdit(this);
    Memo5->setObjectName(QStringLiteral("Memo5"));
    Memo5->setGeometry(220, 12, 388, 290);
    // Without wrapping, each address takes one visible line, which keeps the count comparable with
    // the file list.
    Memo5->setLineWrapMode(QPlainTextEdit::NoWrap);
    Button22 =
        ui::button(this, QStringLiteral("Button22"), QStringLiteral("指定目录"), QRect(12, 316, 90, 28));
    Button23 = ui::button(this, QStringLiteral("Button23"), QStringLiteral("批量生成图片映射"),
                          QRect(380, 316, 130, 28));
    Button26 = ui::button(this, QStringLiteral("Button26"), QStringLiteral("关 闭"), QRect(518, 316, 90, 28));
    connect(Button22, &QPushButton::clicked, this, &BatchAddressPanel::folderClicked);
    connect(Button23, &QPushButton::clicked, this, &BatchAddressPanel::generateClicked);
    connect(Button26, &QPushButton::clicked, this, &QWidget::hide);
}

// Clears the addresses only; the folder and its file list stay from the last showFolder().
void BatchAddressPanel::open() {
    Memo5->clear();
    show();
    placeDialog(this);
}

QStringList BatchAddressPanel::addresses() const {
    const QString text = Memo5->toPlainText();
    QStringList lines = text.isEmpty() ? QStringList() : text.split(u'\n');
    // A line break after the last address would count as one address more: "a\nb\n" splits into
    // three and is cut to two. Just one empty line is dropped, and blank lines in between still
    // count.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The list holds bare file names, so the folder is kept beside it for building the lines. The
// patterns ignore case, so A.JPG is listed, but a .jpeg file is not. The addresses are cleared
// because they were typed for the previous list.
void BatchAddressPanel::showFolder(const QString &path) {
    folder = path;
    FileListBox1->clear();
    FileListBox1->addItems(
        QDir(path).entryList({QStringLiteral("*.jpg"), QStringLiteral("*.gif"), QStringLiteral("*.png")},
                             QDir::Files, QDir::Name));
    Memo5->clear();
}

QStringList BatchAddressPanel::files() const {
    QStringList names;
    for (int i = 0; i < FileListBox1->count(); ++i)
        names.append(FileListBox1->item(i)->text());
    return names;
}
