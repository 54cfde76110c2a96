/*
 * Builds a dialog as a child frame laid over its parent, for editing an image's address and a list
 * of address lines. open() fills the fields and shows it, typing in the address emits
 * addressEdited, and confirming emits accepted, when listLines() and marked() can be read. The
 * state is held in the widgets themselves.
 */
#include "pages/ui/addresspanel.h"

#include "shared/ui/controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

AddressPanel::AddressPanel(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel4"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    setGeometry(212, 8, 264, 314);
    Edit4 =
        ui::captionedEdit(this, QStringLiteral("Edit4"), QStringLiteral("图片地址："), QRect(76, 6, 182, 24));
    Memo2 = new QPlainTextEdit(this);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setGeometry(6, 36, 252, 180);
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    Edit5 = ui::captionedEdit(this, QStringLiteral("Edit5"), QStringLiteral("图片文件："),
                              QRect(76, 222, 182, 24));
    Edit5->setReadOnly(true);
    CheckBox3 = ui::check(this, QStringLiteral("CheckBox3"), QStringLiteral("标记为引用（可导出）"),
                          QRect(6, 252, 250, 22));
    Button14 = ui::button(this, QStringLiteral("Button14"), QStringLiteral("确 定"), QRect(60, 280, 70, 26));
    Button15 = ui::button(this, QStringLiteral("Button15"), QStringLiteral("取 消"), QRect(136, 280, 70, 26));
    // The captions take what the font needs from the left edge; the fields get the rest of the row.
    for (QLineEdit *field : {Edit4, Edit5}) {
        // The caption is found by object name, Edit4Caption or Edit5Caption. If it is 60 wide at x
        // 6, right() is 65, so the field starts at 68 and is 190 wide, ending at 258 like Memo2.
        auto *caption = findChild<QLabel *>(field->objectName() + QStringLiteral("Caption"));
        caption->move(6, caption->y());
        const int left = caption->geometry().right() + 3;
        field->setGeometry(left, field->y(), 258 - left, field->height());
    }
    // Confirming only emits accepted and leaves the panel on screen; hiding it is up to the
    // receiver.
    connect(Button14, &QPushButton::clicked, this, &AddressPanel::accepted);
    connect(Edit4, &QLineEdit::returnPressed, this, &AddressPanel::accepted);
    connect(Button15, &QPushButton::clicked, this, &QWidget::hide);
    // textEdited fires for typing but not for setText, so open() does not set off addressEdited.
    connect(Edit4, &QLineEdit::textEdited, this, &AddressPanel::addressEdited);
    hide();
}

void AddressPanel::open(const QString &address, const QStringList &listLines, const QString &fileName,
                        bool marked) {
    Edit4->setText(address);
    Memo2->setPlainText(listLines.join(u'\n'));
    Edit5->setText(fileName);
    CheckBox3->setChecked(marked);
    show();
    raise();
}

QStringList AddressPanel::listLines() const {
    const QString text = Memo2->toPlainText();
    // Splitting an empty text would give one empty line, hence the empty list.
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

bool AddressPanel::marked() const {
    return CheckBox3->isChecked();
}
