#pragma once
// An embedded browser. The web engine behind it is expensive to start, so it is created only when a
// page is first written or a real address is navigated to; until then the view is an empty widget.
// The engine comes from a module loaded at that moment (programs start without the web engine
// libraries); when it cannot be loaded the view says so in place of the page.

#include "platform/platform.h"

#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QWebEngineView;

namespace platform {

class BrowserEngine;

class BrowserView : public QWidget {
    Q_OBJECT
public:
    explicit BrowserView(QWidget *parent = nullptr);
    ~BrowserView() override;

    // Writes a page. Relative addresses in it (images) resolve against baseFolder when given.
    void setHtml(const QString &html, const QString &baseFolder = {});
    // Goes to an address. "about:blank" before any page was written costs nothing.
    void navigate(const QUrl &url);
    void navigate(const QString &address) { navigate(QUrl(address)); }
    QUrl currentUrl() const;
    // The last html given to setHtml (what the page was written from).
    QString writtenHtml() const { return m_html; }

    // Runs script in the page; done (when given) receives the result on this thread.
    void runJavaScript(const QString &script, std::function<void(const QVariant &)> done = {});
    // Runs script and waits for its result (a nested event loop, at most timeoutMs).
    QVariant evaluate(const QString &script, int timeoutMs = 5000);

    bool hasEngine() const { return m_view != nullptr; }
    QWebEngineView *engineView() const { return m_view; }
    bool isLoading() const { return m_loading; }

    // Called from the page when it asks to navigate; not for pages written by setHtml.
    bool offerNavigation(const QUrl &url, bool isMainFrame);
    // Called when the page asks for a new window with the address it first navigates to.
    void offerNewWindow(const QUrl &url);
    // New windows the page asks for (target="_blank" links) open in the desktop's browser.
    void openNewWindowsWith(Shell *shell);
    // For previews: once the window is hidden the engine is handed back (its memory with it, and the
    // shared profile with the last view), and the page is written again when the window comes back.
    void releaseEngineWhenHidden(bool on) { m_releaseWhenHidden = on; }

signals:
    // Before every navigation the page itself asks for (links, script, navigate()); set cancel to
    // refuse it. Connect directly (the default for same-thread connections).
    void navigationRequested(const QUrl &url, bool &cancel);
    // A page asked for a new window; it is never opened, only its first address is reported.
    void newWindowRequested(const QUrl &url);
    void loadFinished(bool ok);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    class Host;
    enum class Shown { Nothing, Html, Url };
    void releaseEngine();
    void restorePage();
    // False when the engine module could not be loaded; the view then shows why.
    bool ensureEngine();
    void showEngineFailure(const QString &why);

    std::unique_ptr<Host> m_host;
    std::unique_ptr<BrowserEngine> m_engine;
    QWebEngineView *m_view = nullptr; // the engine's widget, a child of this view
    QLabel *m_message = nullptr;      // shown when there is no engine to be had
    QUrl m_pendingUrl;                // the address before the engine exists
    QString m_html;
    QString m_htmlBase; // the folder m_html was written with
    Shown m_shown = Shown::Nothing;
    Shown m_restore = Shown::Nothing; // what to show again after a release
    bool m_releaseWhenHidden = false;
    // The next data: navigation is our own setHtml (the engine loads only the last of quick rewrites).
    bool m_writing = false;
    bool m_loading = false;
};

} // namespace platform

namespace platform {

class WebEngineBrowserFactory : public BrowserFactory {
public:
    BrowserView *create(QWidget *parent) override { return new BrowserView(parent); }
};

} // namespace platform
