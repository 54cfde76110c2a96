#include "pages/ui/pageeditorpanels.h"

#include "shared/ui/controls.h"
#include "shared/ui/stringgrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

TextEditorPanel::TextEditorPanel(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("textEditorPanel"));
    setAutoFillBackground(true);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    keepBreaksBox =
        ui::check(this, QStringLiteral("keepBreaksBox"), QStringLiteral("保留断行"), QRect(10, 0, 100, 22));
    Button10 = ui::button(this, QStringLiteral("Button10"), QStringLiteral("确 定"), QRect(0, 0, 80, 26));
    Button11 = ui::button(this, QStringLiteral("Button11"), QStringLiteral("取 消"), QRect(0, 0, 80, 26));
    Button12 = ui::button(this, QStringLiteral("Button12"), QStringLiteral("另 存 为"), QRect(0, 0, 80, 26));
    connect(Button10, &QPushButton::clicked, this, &TextEditorPanel::accepted);
    connect(Button11, &QPushButton::clicked, this, &TextEditorPanel::cancelled);
    connect(Button12, &QPushButton::clicked, this, &TextEditorPanel::saveAsClicked);
    Memo1->installEventFilter(this);
}

void TextEditorPanel::open(bool editable) {
    Memo1->setReadOnly(!editable);
    Button10->setVisible(editable);
    show();
    raise();
    // What is opened for editing is typed into straight away.
    if (editable)
        Memo1->setFocus();
}

bool TextEditorPanel::keepBreaks() const {
    return keepBreaksBox->isChecked();
}

void TextEditorPanel::setKeepBreaks(bool keep) {
    keepBreaksBox->setChecked(keep);
}

bool TextEditorPanel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Memo1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space && Memo1->isReadOnly()) {
        emit previewRequested(Memo1->toPlainText());
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void TextEditorPanel::arrange() {
    const int w = width(), h = height();
    Memo1->setGeometry(0, 0, w, qMax(0, h - 50));
    keepBreaksBox->move(10, h - 30);
    Button10->move(w - 270, h - 34);
    Button11->move(w - 180, h - 34);
    Button12->move(w - 90, h - 34);
}

// An empty memo gives an empty list, where split() alone would give one empty line. A trailing
// break counts: "a" followed by a break comes back as "a" and an empty line.
QStringList TextEditorPanel::lines() const {
    const QString text = Memo1->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void TextEditorPanel::setLines(const QStringList &lines) {
    Memo1->setPlainText(lines.join(u'\n'));
}

CsvGroupPanel::CsvGroupPanel(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("csvPanel"));
    setAutoFillBackground(true);
    setFrameShape(QFrame::Panel);
    ComboBox8 = ui::combo(this, QStringLiteral("ComboBox8"), QRect(4, 3, 200, 24));
    StringGrid2 = new StringGrid(this, QStringLiteral("StringGrid2"), QRect(4, 30, 200, 100), 1, 2);
    Button17 = ui::button(this, QStringLiteral("Button17"), QStringLiteral("确 定"), QRect(0, 0, 70, 26));
    Button18 = ui::button(this, QStringLiteral("Button18"), QStringLiteral("取 消"), QRect(0, 0, 70, 26));
    connect(ComboBox8, &QComboBox::currentIndexChanged, this,
            [this](int index) { emit groupChosen(index, ComboBox8->itemText(index)); });
    connect(Button17, &QPushButton::clicked, this, &CsvGroupPanel::accepted);
    connect(Button18, &QPushButton::clicked, this, &QWidget::hide);
    hide();
}

void CsvGroupPanel::setGroups(const QStringList &names) {
    const QSignalBlocker block(ComboBox8);
    ComboBox8->clear();
    ComboBox8->addItems(names);
}

void CsvGroupPanel::open(const QString &group) {
    {
        const QSignalBlocker block(ComboBox8);
        ComboBox8->setCurrentIndex(0);
    }
    clearGroup();
    show();
    raise();
    if (group.isEmpty())
        return;
    const int at = ComboBox8->findText(group);
    if (at > 0)
        ComboBox8->setCurrentIndex(at);
}

QString CsvGroupPanel::chosenGroup() const {
    return ComboBox8->currentText();
}

// At height 200 the grid covers 30 to 170 and the buttons start at 170. Below height 60, qMax
// keeps the grid's height from going negative.
void CsvGroupPanel::arrange() {
    const int w = width(), h = height();
    ComboBox8->resize(w - 8, ComboBox8->height());
    // 60 pixels shorter than the panel, between the group box and the buttons.
    StringGrid2->setGeometry(4, 30, w - 8, qMax(0, h - 60));
    Button17->move(w / 2 - 76, h - 30);
    Button18->move(w / 2 + 6, h - 30);
}

void CsvGroupPanel::clearGroup() {
    TextTableModel *model = StringGrid2->textModel();
    model->setRows({QStringList(1)}, 1);
    StringGrid2->setHeaders({QString()});
}

void CsvGroupPanel::showGroup(const QStringList &templateLines) {
    // Lines past the fourth are appended without a tab, so the cells at the seam merge: a fourth
    // line with cells "a", "b" and a fifth with "c", "d" give "a", "bc", "d".
    QStringList lines = templateLines;
    while (lines.size() > 4)
        lines[3] += lines.takeAt(4);
    QList<QStringList> rows;
    // Starting at 1 leaves an empty template with a one-column grid.
    int columns = 1;
    for (const QString &line : lines) {
        rows << line.split(u'\t');
        columns = qMax(columns, int(rows.last().size()));
    }
    rows << QStringList(columns);
    // Shorter rows are padded with empty cells to the widest row before the model takes them.
    for (QStringList &row : rows)
        row.resize(columns);
    StringGrid2->textModel()->setRows(rows, columns);
    for (int c = 0; c < columns; ++c)
        StringGrid2->setCell(c, 0, QString::number(c + 1));
}
