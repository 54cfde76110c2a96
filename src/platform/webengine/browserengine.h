#pragma once
// The seam between BrowserView and the web engine. The engine lives in its own module, loaded on the
// first page write, so that programs start without mapping the web engine libraries. Nothing here may
// include a web engine header: both sides compile this file.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <utility>

class QWidget;
class QWebEngineView;

namespace platform {

// What the engine reports back to its view.
class BrowserEngineHost {
public:
    virtual bool offerNavigation(const QUrl &url, bool isMainFrame) = 0;
    virtual void offerNewWindow(const QUrl &url) = 0;
    virtual void engineLoadStarted() = 0;
    virtual void engineLoadFinished(bool ok) = 0;

protected:
    ~BrowserEngineHost() = default;
};

// One page in one web view. Deleting it deletes the view, and no host call follows.
class BrowserEngine {
public:
    virtual ~BrowserEngine() = default;
    virtual QWebEngineView *view() const = 0; // a child of the parent given at creation
    virtual QWidget *widget() const = 0;      // the same object, for layouts
    virtual void setHtml(const QString &html, const QUrl &base) = 0;
    virtual void load(const QUrl &url) = 0;
    virtual QUrl url() const = 0;
    // done may be empty; when given it runs on this thread, only while the engine lives.
    virtual void runJavaScript(const QString &script, std::function<void(const QVariant &)> done) = 0;
};

// How the engine draws, fixed once before its first view.
struct BrowserEngineSetup {
    bool softwareScene = false; // the views draw with Qt Quick's software scene graph, not GL
    // Set while the first view starts the engine (its switches, the display's GL), then put back.
    QList<std::pair<QByteArray, QByteArray>> startEnvironment;
};

// Raised whenever the interface above changes, so a stale module is refused instead of misused.
inline constexpr int kBrowserEngineAbi = 2;

} // namespace platform

// The module's entry points: the setup, called once before the first view, and the views. Both refuse
// an abi that is not the module's own (false, null).
extern "C" {
using QmSetUpBrowserEngineFn = bool (*)(int abi, const platform::BrowserEngineSetup *setup);
using QmCreateBrowserEngineFn = platform::BrowserEngine *(*)(int abi, QWidget *parent,
                                                             platform::BrowserEngineHost *host);
}
#define QM_BROWSER_ENGINE_SETUP "qm_set_up_browser_engine"
#define QM_BROWSER_ENGINE_ENTRY "qm_create_browser_engine"
