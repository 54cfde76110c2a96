#include "templates/ui/templateeditor.h"

#include "shared/ui/controls.h"
#include "storage/textfile.h"
#include "storage/workspacefiles.h"
#include "templates/templatestore.h"
#include "templates/ui/editmanagerpanels.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

TemplateEditor::TemplateEditor(QPlainTextEdit *memo, QPlainTextEdit *source, FindPanel *find,
                               const QString &programFolder, const platform::Platform &platform,
                               std::function<editcmd::OpenItem()> openItem, QWidget *window)
    : QObject(window), Memo2(memo), Memo3(source), Panel9(find), m_folder(programFolder),
      m_platform(platform.withDefaults()), m_openItem(std::move(openItem)), m_window(window) {
    Memo2->installEventFilter(this);
    Memo3->installEventFilter(this);
    modulesMenu = new QMenu(window);
    modulesMenu->setObjectName(QStringLiteral("modulesMenu"));
    buildInsertMenu();
    Memo2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(Memo2->mapToGlobal(at)); });
    connect(Panel9, &FindPanel::findClicked, this, &TemplateEditor::findClick);
    connect(Panel9, &FindPanel::replaceClicked, this, &TemplateEditor::replaceClick);
    connect(Panel9, &FindPanel::replaceAllClicked, this, &TemplateEditor::replaceAllClick);
}

QStringList TemplateEditor::lines() const {
    const QString text = Memo2->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void TemplateEditor::setLines(const QStringList &lines) {
    Memo2->setPlainText(lines.join(u'\n'));
}

QString TemplateEditor::textBeforeCaret() const {
    return Memo2->toPlainText().left(m_caret);
}

void TemplateEditor::buildInsertMenu() {
    using editcmd::InsertEntry;
    PopupMenu1 = new QMenu(m_window);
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

void TemplateEditor::menuInsert(editcmd::InsertEntry entry, const QString &text) {
    if (const auto refusal = editcmd::insertRefusal(entry, m_openItem())) {
        m_platform.dialogs->information(m_window, *refusal);
        return;
    }
    Memo2->insertPlainText(text);
}

void TemplateEditor::codeLibraryMenu(bool styles) {
    if (const auto refusal = editcmd::insertRefusal(editcmd::InsertEntry::CodeLibrary, m_openItem())) {
        m_platform.dialogs->information(m_window, *refusal);
        return;
    }
    const QString file =
        styles ? Workspace(m_folder).styleLibraryFile() : Workspace(m_folder).htmlLibraryFile();
    auto *menu = new QMenu(m_window);
    menu->setObjectName(QStringLiteral("codeLibraryMenu"));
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
    menu->popup(PopupMenu1->pos());
}

bool TemplateEditor::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    if (watched == Memo3) {
        if (key->key() == Qt::Key_Space) {
            emit previewRequested(Memo3->toPlainText().split(u'\n'));
            return true;
        }
        if (ctrl && key->key() == Qt::Key_A) {
            Memo3->selectAll();
            return true;
        }
        return false;
    }
    if (watched != Memo2)
        return false;
    if (ctrl) {
        switch (key->key()) {
        case Qt::Key_S:
            emit saveRequested();
            return true;
        case Qt::Key_F:
            Panel9->open();
            return true;
        case Qt::Key_0:
        case Qt::Key_1:
        case Qt::Key_2:
        case Qt::Key_3:
            idCommand(key->key() - Qt::Key_0);
            return true;
        default:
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

void TemplateEditor::idCommand(int number) {
    static const QString questions[] = {QStringLiteral("确定要取消所有标注ID吗？"),
                                        QStringLiteral("确定要为所有 DIV 标签标注ID吗？"),
                                        QStringLiteral("确定要为所有 TABLE 标签标注ID吗？"),
                                        QStringLiteral("确定要为所有 IMG 标签标注ID吗？")};
    const QStringList lines = this->lines();
    const editcmd::OpenItem open = m_openItem();
    if (number < 0 || number > 3 || lines.isEmpty() || open.kind == 0)
        return;
    if (!m_platform.dialogs->confirm(m_window, questions[number]))
        return;
    if (number == 0) {
        setLines(editcmd::removeIds(lines));
        return;
    }
    const editcmd::TagKind kind = number == 1   ? editcmd::TagKind::Div
                                  : number == 2 ? editcmd::TagKind::Table
                                                : editcmd::TagKind::Img;
    setLines(editcmd::tagIds(lines, kind, editcmd::idKey(open.name, open.kind)));
}

void TemplateEditor::F1Press() {
    const int kind = m_openItem().kind;
    if (kind == 5 || kind == 8)
        return;
    m_caret = Memo2->textCursor().position();
    emit pageImagesRequested();
}

void TemplateEditor::F2Press() {
    const editcmd::OpenItem open = m_openItem();
    const bool headOrFoot =
        open.kind == 2 && (open.name == TemplateStore::headName() || open.name == TemplateStore::footName());
    if (open.kind == 5 || open.kind == 8 || open.kind == 6 || headOrFoot)
        return;
    m_caret = Memo2->textCursor().position();
    modulesMenu->clear();
    for (const QString &name : TemplateStore(m_folder).list(ItemKind::Modules))
        modulesMenu->addAction(name, this, [this, name] { insertModule(name); });
    modulesMenu->popup(QCursor::pos());
}

void TemplateEditor::insertModule(const QString &name) {
    const QStringList module = readTextLines(TemplateStore(m_folder).itemPath(ItemKind::Modules, name));
    insertAtCaret(editcmd::moduleInsertion(name, module, textBeforeCaret()));
}

void TemplateEditor::insertAtCaret(const QString &text) {
    QTextCursor cursor = Memo2->textCursor();
    cursor.setPosition(qMin<int>(m_caret, Memo2->document()->characterCount() - 1));
    cursor.insertText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    Memo2->setTextCursor(cursor);
    Memo2->show();
    Memo2->setFocus();
}

// ---- Find panel ----

void TemplateEditor::findClick() {
    const QString needle = Panel9->needle();
    const QString text = Memo2->toPlainText();
    if (text.isEmpty() || needle.isEmpty())
        return;
    const QTextCursor cursor = Memo2->textCursor();
    const qsizetype at =
        editcmd::findNext(text, needle, cursor.position(), cursor.selectionStart(), cursor.selectionEnd());
    if (at < 0) {
        m_platform.dialogs->information(m_window, QStringLiteral("无匹配项"));
        return;
    }
    QTextCursor found(Memo2->document());
    found.setPosition(int(at));
    found.setPosition(int(at + needle.size()), QTextCursor::KeepAnchor);
    Memo2->setTextCursor(found);
    Memo2->setFocus();
}

void TemplateEditor::replaceClick() {
    QTextCursor cursor = Memo2->textCursor();
    if (cursor.hasSelection() && cursor.selectedText() == Panel9->needle())
        cursor.insertText(Panel9->replacement());
}

void TemplateEditor::replaceAllClick() {
    const QString needle = Panel9->needle();
    if (!needle.isEmpty()) {
        QStringList lines = this->lines();
        for (QString &line : lines)
            line.replace(needle, Panel9->replacement());
        setLines(lines);
    }
    Panel9->hide();
}

bool TemplateEditor::offerKeepAsTyped(QStringList &lines) {
    const editcmd::OpenItem open = m_openItem();
    const bool headOrFoot = open.name == TemplateStore::headName() || open.name == TemplateStore::footName();
    if (!(open.kind == 6 || open.kind == 7 || (open.kind == 2 && !headOrFoot)))
        return false;
    const QStringList lost = editcmd::lostInInsertedText(lines, open.kind == 6);
    if (lost.isEmpty() ||
        !m_platform.dialogs->confirm(m_window, QStringLiteral("模块中的 ") + lost.join(QStringLiteral("、")) +
                                                   QStringLiteral(" 在页面中不会显示，要按原样显示吗？")))
        return false;
    lines = editcmd::keepInsertedTextAsTyped(lines, open.kind == 6);
    return true;
}
