#pragma once
// Fake platform services for window tests: they answer from queues and record what was asked of them.
// Build a bundle with makeFakePlatform() and keep the typed pointers to script answers and check records.

#include "platform/platform.h"
#include "platform/ui/browserview.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QSet>

class FakeDialogs : public platform::Dialogs {
public:
    enum Kind { Information, Error, Confirm, Question, OpenFile, SaveFile, ChooseFolder, ChooseColor };
    struct Shown {
        Kind kind;
        QString title;
        QString text; // message text; for choosers the folder asked for
        // Which button Enter would press: Cancel for questions that guard against a slip.
        bool cancelIsDefault = false;
    };

    // Answers for confirm() and question(); when empty, defaultAnswer is used.
    QQueue<bool> answers;
    bool defaultAnswer = false;
    // Answers for openFile(), saveFile() and chooseFolder(); when empty, the chooser is cancelled ("").
    QQueue<QString> paths;
    // Answers for chooseColor(); when empty, cancelled.
    QQueue<std::optional<QColor>> colors;
    // Every box and chooser shown, in order.
    QList<Shown> shown;
    // Called while a box is "on screen", before it answers.
    std::function<void(const Shown &)> onShow;

    int count(Kind kind) const;
    QStringList texts(Kind kind) const;
    // The text of the last box of any kind, or "" when none was shown.
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    void clear() { shown.clear(); }

    void information(QWidget *parent, const QString &text, const QString &title) override;
    void error(QWidget *parent, const QString &text, const QString &title) override;
    bool confirm(QWidget *parent, const QString &text) override;
    bool confirmCancelDefault(QWidget *parent, const QString &text) override;
    bool question(QWidget *parent, const QString &text, const QString &title) override;
    QString openFile(QWidget *parent, const QString &title, const QString &folder,
                     const QString &filter) override;
    QString saveFile(QWidget *parent, const QString &title, const QString &folder,
                     const QString &filter) override;
    QString chooseFolder(QWidget *parent, const QString &title, const QString &folder) override;
    std::optional<QColor> chooseColor(QWidget *parent, const QColor &initial) override;

private:
    void record(Kind kind, const QString &title, const QString &text, bool cancelIsDefault = false);
    bool nextAnswer();
    QString nextPath();
};

class FakeShell : public platform::Shell {
public:
    struct Started {
        QString folder;
        QString name;
        QStringList arguments;
    };
    bool succeed = true;
    QStringList openedUrls;
    QStringList openedFolders;
    QList<Started> started;

    bool openUrl(const QString &address) override;
    bool openFolder(const QString &path) override;
    bool startProgram(const QString &programFolder, const QString &name,
                      const QStringList &arguments = {}) override;
    // Names of started programs, in order.
    QStringList startedNames() const;
};

class FakeHotKeys : public platform::HotKeys {
public:
    bool isAvailable = true;
    bool registerSucceeds = true;
    QSet<int> refusedKeys;     // Qt::Keys another program holds
    QMap<int, Key> registered; // by id
    int unregisterCalls = 0;   // of unregisterAll
    QList<KeyStep> steps;      // every synthesized step, in order

    // Delivers a hot key as the system would, with the text the key would have typed; false when the
    // id is not registered or there is no handler.
    bool fire(int id);
    // Fires the id registered for qtKey; its text is the capital letter when Shift alone is held.
    bool fireKey(int qtKey);
    // The registered Qt::Keys.
    QSet<int> keys() const;

    bool available() const override { return isAvailable; }
    QList<bool> registerKeys(const QList<Key> &keys) override;
    void unregisterKey(int id) override { registered.remove(id); }
    void unregisterAll() override;
    void setHandler(Handler handler) override { m_handler = std::move(handler); }
    void synthesize(const QList<KeyStep> &keySteps) override { steps += keySteps; }

private:
    Handler m_handler;
};

class FakeScreen : public platform::Screen {
public:
    QSize screenSize{1920, 1080};
    // What grab() returns; when null, a white image of screenSize.
    QImage image;
    int grabs = 0;

    QSize size() const override { return screenSize; }
    QImage grab() override;
};

class FakeClipboard : public platform::Clipboard {
public:
    QString textValue;
    QImage imageValue;

    QString text() const override { return textValue; }
    void setText(const QString &text) override { textValue = text; }
    QImage image() const override { return imageValue; }
    void setImage(const QImage &image) override { imageValue = image; }
};

class FakePrinters : public platform::Printers {
public:
    QStringList printerNames;
    QStringList names() const override { return printerNames; }
};

// Serves downloads from a map. Completion is delivered from the event loop, like a real download,
// unless hold is set: then requests wait until release() is called.
class FakeDownloader : public platform::Downloader {
public:
    struct Request {
        QString url;
        QString target;
    };
    QMap<QString, QByteArray> files; // url -> body
    QMap<QString, QString> failures; // url -> error text
    QList<Request> requests;         // every request, in order
    bool hold = false;

    void download(const QString &url, const QString &targetFile, std::function<void(qint64, qint64)> progress,
                  std::function<void(bool, const QString &)> done) override;
    // Drops every request not yet completed (done is not called).
    void cancelAll() override;
    int cancelCalls = 0;
    // Completes every held request now.
    void release();
    int pending() const { return m_pending.size(); }

private:
    struct Pending {
        Request request;
        std::function<void(qint64, qint64)> progress;
        std::function<void(bool, const QString &)> done;
    };
    void complete(const Pending &p);
    QList<Pending> m_pending;
    QObject m_context; // ends queued completions when the fake goes away
};

// Makes real browser views (the web engine starts only when a page is written) and keeps them.
class FakeBrowserFactory : public platform::BrowserFactory {
public:
    QList<QPointer<platform::BrowserView>> created;
    platform::BrowserView *create(QWidget *parent) override;
};

struct FakePlatform {
    platform::Platform bundle;
    std::shared_ptr<FakeDialogs> dialogs;
    std::shared_ptr<FakeShell> shell;
    std::shared_ptr<FakeHotKeys> hotKeys;
    std::shared_ptr<FakeScreen> screen;
    std::shared_ptr<FakeClipboard> clipboard;
    std::shared_ptr<FakePrinters> printers;
    std::shared_ptr<FakeDownloader> downloader;
    std::shared_ptr<FakeBrowserFactory> browsers;
};

FakePlatform makeFakePlatform();
