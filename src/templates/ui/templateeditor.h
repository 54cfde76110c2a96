#pragma once
// The editing-management window's text editor: its keys (Ctrl+S, Ctrl+F, Ctrl+0..3, F1, F2; Space and
// Ctrl+A in the source view), the insert and code-library menus, modules and images inserted at the
// caret kept when they were asked for, find and replace, and the check of inserted text that a page
// would not show. The texts' rules are editcmd's.

#include "platform/platform.h"
#include "templates/editcommands.h"

#include <QObject>
#include <functional>

class FindPanel;
class QMenu;
class QPlainTextEdit;
class QWidget;

class TemplateEditor : public QObject {
    Q_OBJECT
public:
    // memo is the text being edited, source the read-only source view; openItem tells what is open.
    // The menus belong to window, which also owns the message boxes.
    TemplateEditor(QPlainTextEdit *memo, QPlainTextEdit *source, FindPanel *find,
                   const QString &programFolder, const platform::Platform &platform,
                   std::function<editcmd::OpenItem()> openItem, QWidget *window);

    QStringList lines() const;
    void setLines(const QStringList &lines);
    // The text before the caret kept by F1 or F2.
    QString textBeforeCaret() const;
    void insertAtCaret(const QString &text);

    void idCommand(int number); // Ctrl+0..3
    void F1Press();
    void F2Press();
    void insertModule(const QString &name);
    // "$5" in module text vanishes from the page; on OK it is stored so that it shows as typed.
    bool offerKeepAsTyped(QStringList &lines);

signals:
    void saveRequested();                            // Ctrl+S
    void previewRequested(const QStringList &lines); // Space in the source view
    void pageImagesRequested();                      // F1: the page images to choose from

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildInsertMenu();
    void menuInsert(editcmd::InsertEntry entry, const QString &text);
    void codeLibraryMenu(bool styles);
    void findClick();
    void replaceClick();
    void replaceAllClick();

    QPlainTextEdit *Memo2;
    QPlainTextEdit *Memo3;
    FindPanel *Panel9;
    QString m_folder;
    platform::Platform m_platform;
    std::function<editcmd::OpenItem()> m_openItem;
    QWidget *m_window;
    QMenu *PopupMenu1;
    QMenu *modulesMenu;
    int m_caret = 0;
};
