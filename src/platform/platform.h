#pragma once
// The bundle of operating-system services handed to every window. Real implementations live in
// platform/ui (widgets) and platform/ (logic); tests hand in fakes that answer from queues and record.
// Forms never call QMessageBox, QFileDialog, QProcess or QClipboard directly.

#include <QColor>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace platform {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The caption of the program's own information and error boxes.
    static QString programTitle() { return QStringLiteral("Quillmart"); }
    void information(QWidget *parent, const QString &text) { information(parent, text, programTitle()); }
    void error(QWidget *parent, const QString &text) { error(parent, text, programTitle()); }
    // Information box (OK).
    virtual void information(QWidget *parent, const QString &text, const QString &title) = 0;
    // Error box (OK).
    virtual void error(QWidget *parent, const QString &text, const QString &title) = 0;
    // Destructive-command question: title "操作确认", OK and Cancel. True on OK.
    virtual bool confirm(QWidget *parent, const QString &text) = 0;
    // The same question with Cancel as the default button, for stopping work under way.
    virtual bool confirmCancelDefault(QWidget *parent, const QString &text) { return confirm(parent, text); }
    // Yes/No question with a question icon. True on Yes.
    virtual bool question(QWidget *parent, const QString &text, const QString &title) = 0;
    // File choosers: an empty text when cancelled.
    virtual QString openFile(QWidget *parent, const QString &title, const QString &folder,
                             const QString &filter) = 0;
    virtual QString saveFile(QWidget *parent, const QString &title, const QString &folder,
                             const QString &filter) = 0;
    virtual QString chooseFolder(QWidget *parent, const QString &title, const QString &folder) = 0;
    virtual std::optional<QColor> chooseColor(QWidget *parent, const QColor &initial) = 0;
};

class Shell {
public:
    virtual ~Shell() = default;
    // Opens a web address in the desktop's default browser.
    virtual bool openUrl(const QString &address) = 0;
    // Opens a folder in the file manager.
    virtual bool openFolder(const QString &path) = 0;
    // Starts a program of the program folder by the name the system uses for it ("update.exe",
    // "prt.exe", ...), detached. False when it cannot be started.
    virtual bool startProgram(const QString &programFolder, const QString &name,
                              const QStringList &arguments = {}) = 0;
};

// Global hot keys. Identifiers are the caller's; activation is reported through the handler.
class HotKeys {
public:
    virtual ~HotKeys() = default;
    virtual bool available() const = 0;
    // Identifiers for the named hot keys, one each: the display's own atoms for the names where it has
    // them (asked in one exchange), else 1, 2, 3, ...
    virtual QList<int> identifiers(const QList<const char *> &names) { return numbered(names.size()); }
    static QList<int> numbered(qsizetype count) {
        QList<int> ids;
        for (qsizetype i = 0; i < count; ++i)
            ids.append(int(i + 1));
        return ids;
    }
    // A key (a Qt::Key) together with exactly these modifiers (Shift, Control, Alt, Meta).
    struct Key {
        int id;
        int qtKey;
        Qt::KeyboardModifiers modifiers;
    };
    // Registers several keys, one result each; a display may take them in one exchange. A key another
    // program holds is refused.
    virtual QList<bool> registerKeys(const QList<Key> &keys) = 0;
    bool registerKey(int id, int qtKey, Qt::KeyboardModifiers modifiers) {
        return registerKeys({{id, qtKey, modifiers}}).value(0, false);
    }
    // Releases one registered key; unknown ids are ignored.
    virtual void unregisterKey(int id) = 0;
    virtual void unregisterAll() = 0;
    // Called with the id and the text the key would have typed had it not been registered ("A" for
    // Shift+A, "a" with Caps Lock on, "" when it types nothing, as with Ctrl+Alt).
    using Handler = std::function<void(int id, const QString &text)>;
    virtual void setHandler(Handler handler) = 0;
    // Synthesizes key events in order; each step is a Qt::Key and whether it is pressed or released.
    // Releasing a modifier releases it on either side of the keyboard.
    struct KeyStep {
        int qtKey;
        bool press;
    };
    virtual void synthesize(const QList<KeyStep> &steps) = 0;
};

class Screen {
public:
    virtual ~Screen() = default;
    virtual QSize size() const = 0;
    virtual QImage grab() = 0;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
    virtual QImage image() const = 0;
    virtual void setImage(const QImage &image) = 0;
};

class Printers {
public:
    virtual ~Printers() = default;
    virtual QStringList names() const = 0;
    // What a window says when names() is empty: that no printer is installed and how to add one.
    static QString noPrinterText() {
        return QStringLiteral("未安装打印机：请在系统的“设置 → 打印机”中添加打印机（或在浏览器中打开 "
                              "http://localhost:631 添加），然后重新打开此设置。");
    }
};

// HTTP download to a file with progress; the cache is bypassed. Runs asynchronously on the caller's
// thread's event loop; done(ok, error text) is called once.
class Downloader {
public:
    virtual ~Downloader() = default;
    virtual void download(const QString &url, const QString &targetFile,
                          std::function<void(qint64 received, qint64 total)> progress,
                          std::function<void(bool ok, const QString &error)> done) = 0;
    // Stops every download in progress: their targets stay as they were and done is not called.
    virtual void cancelAll() = 0;
};

class BrowserView; // platform/ui/browserview.h

class BrowserFactory {
public:
    virtual ~BrowserFactory() = default;
    // The view is created lazily by its owner when a page is first written. Null when no view can be
    // made (the inert bundle): owners then show no page.
    virtual BrowserView *create(QWidget *parent) = 0;
};

struct Platform {
    std::shared_ptr<Dialogs> dialogs;
    std::shared_ptr<Shell> shell;
    std::shared_ptr<HotKeys> hotKeys;
    std::shared_ptr<Screen> screen;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<Printers> printers;
    std::shared_ptr<Downloader> downloader;
    std::shared_ptr<BrowserFactory> browsers;

    // This bundle with every missing service filled by an inert one, so that users of the bundle never
    // test for null: boxes answer as a user closing them would (no, cancel), choosers return nothing, the
    // shell and hot keys refuse, the clipboard is empty, downloads fail at once, no browser view is made.
    Platform withDefaults() const;
};

} // namespace platform
