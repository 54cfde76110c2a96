// The editing-management window's editor: keys, the insert menu, the choosers and find/replace.

#include "shared/ui/controls.h"
#include "storage/textfile.h"
#include "storage/workspacefiles.h"
#include "templates/templatestore.h"
#include "templates/ui/editmanager.h"
#include "templates/ui/editmanagerpanels.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {}

// Memo2 must exist already, since the editing actions are connected straight to it. The first
// entries insert a bare placeholder to be filled in by hand; the F1 and F2 keys named in their
// captions go through eventFilter() and open a chooser instead.
void TForm4::buildInsertMenu() {
    using editcmd::InsertEntry;
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(QStringLiteral("F1 图片地址引入<@--图片名-->"), this,
                          [this] { menuInsert(InsertEntry::PageImage, QStringLiteral("<@--图片名-->")); });
    PopupMenu1->addAction(QStringLiteral("F2 模块代码引入<#--模块名-->"), this,
                          [this] { menuInsert(InsertEntry::Module, QStringLiteral("<#--模块名-->")); });
    PopupMenu1->addAction(QStringLiteral("模版插入文字项目<!--项目名-->"), this,
                          [this] { menuInsert(InsertEntry::TextItem, QStringLiteral("<!--项目名-->")); });
    PopupMenu1->addAction(QStringLiteral("模版插入图片项目<!--i项目名-->"), this,
                          [this] { menuInsert(InsertEntry::ImageItem, QStringLiteral("<!--i项目名-->")); });
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("撤销（ctrl+z）"), Memo2, &QPlainTextEdit::undo);
    PopupMenu1->addAction(QStringLiteral("复制（ctrl+c）"), Memo2, &QPlainTextEdit::copy);
    PopupMenu1->addAction(QStringLiteral("粘贴（ctrl+v）"), Memo2, &QPlainTextEdit::paste);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(QStringLiteral("插入代码库标签：            >>"), this,
                          [this] { codeLibraryMenu(false); });
    PopupMenu1->addAction(QStringLiteral("插入代码库样式：            >>"), this,
                          [this] { codeLibraryMenu(true); });
}

void TForm4::menuInsert(editcmd::InsertEntry entry, const QString &text) {
    // A value is the reason why the open item cannot take this entry; no value means it may be
    // inserted.
    if (const auto refusal = editcmd::insertRefusal(entry, openItem())) {
        m_platform.dialogs->information(this, *refusal);
        return;
    }
    // Goes in at the live cursor and replaces any selection, unlike insertAtCaret(), which uses
    // the remembered position.
    Memo2->insertPlainText(text);
}

void TForm4::codeLibraryMenu(bool styles) {
    if (const auto refusal = editcmd::insertRefusal(editcmd::InsertEntry::CodeLibrary, openItem())) {
        m_platform.dialogs->information(this, *refusal);
        return;
    }
    const QString file =
        styles ? Workspace(m_folder).styleLibraryFile() : Workspace(m_folder).htmlLibraryFile();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("codeLibraryMenu"));
    // Each call creates a new menu, so it deletes itself on closing; otherwise they would pile up
    // under the window until it is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString &mark : editcmd::libraryMarks(readTextLines(file))) {
        menu->addAction(mark, this, [this, file, mark] {
            // Read again: the library may have changed since the menu was filled.
            for (const QString &line : readTextLines(file))
                if (line.left(line.indexOf(u'@')) == mark) {
                    Memo2->insertPlainText(
                        editcmd::libraryCode(line).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
                    return;
                }
        });
    }
    // Opens where the insert menu was shown, so it seems to take that menu's place.
    menu->popup(PopupMenu1->pos());
}

// Returning true consumes the key, and false lets the editor handle it as usual. Ctrl combinations
// are decided first, so F1 and F2 work only without Ctrl.
bool TForm4::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    if (watched == Memo3) {
        // Space shows the memo's text in the browser instead of typing a blank.
        if (key->key() == Qt::Key_Space) {
            showBrowser(Memo3->toPlainText().split(u'\n'));
            return true;
        }
        if (ctrl && key->key() == Qt::Key_A) {
            Memo3->selectAll();
            return true;
        }
        return false;
    }
    if (watched != Memo2)
        return QWidget::eventFilter(watched, event);
    if (ctrl) {
        switch (key->key()) {
        case Qt::Key_S:
            saveClick(true);
            return true;
        case Qt::Key_F:
            Panel9->show();
            placeDialog(Panel9);
            Panel9->Edit11->setFocus();
            return true;
        case Qt::Key_0:
        case Qt::Key_1:
        case Qt::Key_2:
        case Qt::Key_3:
            // The digit key codes are consecutive, so Ctrl+2 passes 2, which is also the index of
            // its question.
            idCommand(key->key() - Qt::Key_0);
            return true;
        default:
            // Left to the editor, so that its own undo, copy and paste keys keep working.
            return false;
        }
    }
    if (key->key() == Qt::Key_F1) {
        F1Press();
        return true;
    }
    if (key->key() == Qt::Key_F2) {
        F2Press();
        return true;
    }
    return false;
}

// 0 removes the IDs, 1 to 3 tag DIV, TABLE or IMG. The order of the questions must match these
// numbers. The range is checked before the array is indexed, and nothing changes until the user
// confirms.
void TForm4::idCommand(int number) {
    static const QString questions[] = {QStringLiteral("确定要取消所有标注ID吗？"),
                                        QStringLiteral("确定要为所有 DIV 标签标注ID吗？"),
                                        QStringLiteral("确定要为所有 TABLE 标签标注ID吗？"),
                                        QStringLiteral("确定要为所有 IMG 标签标注ID吗？")};
    const QStringList lines = editorLines();
    if (number < 0 || number > 3 || lines.isEmpty() || m_openKind == 0)
        return;
    if (!m_platform.dialogs->confirm(this, questions[number]))
        return;
    if (number == 0) {
        setEditorLines(editcmd::removeIds(lines));
        return;
    }
    const editcmd::TagKind kind = number == 1   ? editcmd::TagKind::Div
                                  : number == 2 ? editcmd::TagKind::Table
                                                : editcmd::TagKind::Img;
    setEditorLines(editcmd::tagIds(lines, kind, editcmd::idKey(m_openName, m_openKind)));
}

void TForm4::F1Press() {
    if (m_openKind == 5 || m_openKind == 8)
        return;
    // The insertion happens later, after a choice elsewhere, so the position is saved now for
    // insertAtCaret().
    m_caret = Memo2->textCursor().position();
    // With no images to choose from, the text stays in view.
    if (!pageImages().isEmpty())
        showThumbnails(8, 0);
}

void TForm4::F2Press() {
    const bool headOrFoot = m_openKind == 2 && (m_openName == TemplateStore::headName() ||
                                                m_openName == TemplateStore::footName());
    if (m_openKind == 5 || m_openKind == 8 || m_openKind == 6 || headOrFoot)
        return;
    m_caret = Memo2->textCursor().position();
    // Refilled on each press, so modules added or deleted since the last time are shown correctly.
    modulesMenu->clear();
    for (const QString &name : TemplateStore(m_folder).list(ItemKind::Modules))
        modulesMenu->addAction(name, this, [this, name] { insertModule(name); });
    modulesMenu->popup(QCursor::pos());
}

// The module is read when it is chosen, not when the menu is filled, so its current text goes in.
// The text before the caret is passed along because the insertion is worked out from it too.
void TForm4::insertModule(const QString &name) {
    const QStringList module = readTextLines(TemplateStore(m_folder).itemPath(ItemKind::Modules, name));
    insertAtCaret(editcmd::moduleInsertion(name, module, textBeforeCaret()));
}

void TForm4::insertAtCaret(const QString &text) {
    QTextCursor cursor = Memo2->textCursor();
    // The text may have become shorter since the caret was saved. The character count includes the
    // final paragraph mark, so count - 1 is the last valid position, and 0 in an empty document.
    // Setting the position also drops any selection, so selected text is not overwritten.
    cursor.setPosition(qMin<int>(m_caret, Memo2->document()->characterCount() - 1));
    cursor.insertText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    Memo2->setTextCursor(cursor);
    // The editor may be hidden behind the chooser, so it is shown before it takes the focus.
    Memo2->show();
    Memo2->setFocus();
}

// ---- Find panel ----

void TForm4::findClick() {
    const QString needle = Panel9->Edit11->text();
    const QString text = Memo2->toPlainText();
    if (text.isEmpty() || needle.isEmpty())
        return;
    const QTextCursor cursor = Memo2->textCursor();
    const qsizetype at =
        editcmd::findNext(text, needle, cursor.position(), cursor.selectionStart(), cursor.selectionEnd());
    if (at < 0) {
        m_platform.dialogs->information(this, QStringLiteral("无匹配项"));
        return;
    }
    QTextCursor found(Memo2->document());
    found.setPosition(int(at));
    // Keeping the anchor selects the match: found at 5 with a length of 3, it covers 5 to 8.
    // replaceClick() relies on this selection.
    found.setPosition(int(at + needle.size()), QTextCursor::KeepAnchor);
    Memo2->setTextCursor(found);
    Memo2->setFocus();
}

// Replaces only a selection that equals the search text, case included, so a match has to be found
// first. It does not move on to the next one.
void TForm4::replaceClick() {
    QTextCursor cursor = Memo2->textCursor();
    if (cursor.hasSelection() && cursor.selectedText() == Panel9->Edit11->text())
        cursor.insertText(Panel9->Edit12->text());
}

void TForm4::replaceAllClick() {
    const QString needle = Panel9->Edit11->text();
    if (!needle.isEmpty()) {
        QStringList lines = editorLines();
        for (QString &line : lines)
            line.replace(needle, Panel9->Edit12->text());
        setEditorLines(lines);
    }
    Panel9->hide();
}

// "$5" in module text vanishes from the page; on OK it is stored so that it shows as typed.
bool TForm4::offerKeepAsTyped(QStringList &lines) {
    const bool headOrFoot =
        m_openName == TemplateStore::headName() || m_openName == TemplateStore::footName();
    if (!(m_openKind == 6 || m_openKind == 7 || (m_openKind == 2 && !headOrFoot)))
        return false;
    // The same kind 6 flag goes to the check and to the conversion below, so both treat the text
    // by the same rules.
    const QStringList lost = editcmd::lostInInsertedText(lines, m_openKind == 6);
    if (lost.isEmpty() ||
        !m_platform.dialogs->confirm(this, QStringLiteral("模块中的 ") + lost.join(QStringLiteral("、")) +
                                               QStringLiteral(" 在页面中不会显示，要按原样显示吗？")))
        return false;
    lines = editcmd::keepInsertedTextAsTyped(lines, m_openKind == 6);
    return true;
}
