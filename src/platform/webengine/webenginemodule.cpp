// The web engine side of BrowserView, built as a module of its own and loaded on the first page write.

#include "platform/webengine/browserengine.h"

#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <memory>
#include <utility>

namespace {

using platform::BrowserEngineHost;

platform::BrowserEngineSetup s_setup;

// What the engine and the display read once, when the first view starts them, is in the environment
// only for that moment: programs started later do not inherit it.
class StartEnvironment {
public:
    explicit StartEnvironment(const QList<std::pair<QByteArray, QByteArray>> &variables) {
        for (const auto &[name, value] : variables) {
            m_saved.append({name, qEnvironmentVariableIsSet(name.constData()), qgetenv(name.constData())});
            qputenv(name.constData(), value);
        }
    }
    ~StartEnvironment() {
        for (const Saved &s : m_saved) {
            if (s.wasSet)
                qputenv(s.name.constData(), s.value);
            else
                qunsetenv(s.name.constData());
        }
    }

private:
    struct Saved {
        QByteArray name;
        bool wasSet;
        QByteArray value;
    };
    QList<Saved> m_saved;
};

// The views share one profile (off the record, as the default one is), made with the first view and
// deleted after the last, so that closing every page hands back what the profile holds.
class SharedProfile {
public:
    static QWebEngineProfile *acquire() {
        if (!s_profile)
            s_profile = new QWebEngineProfile();
        ++s_users;
        return s_profile;
    }
    static void release() {
        if (--s_users > 0)
            return;
        // Later: the pages of the last view are still being taken down.
        s_profile->deleteLater();
        s_profile = nullptr;
    }

private:
    static inline QWebEngineProfile *s_profile = nullptr;
    static inline int s_users = 0;
};

// Cleared when the engine goes, so nothing late (a script result, a popup) reaches a dead view.
using HostRef = std::shared_ptr<BrowserEngineHost *>;

// Stands in for a window a page asked for: it reports where the window would go and then goes away.
class PopupCatcher : public QWebEnginePage {
public:
    PopupCatcher(HostRef host, QWebEngineProfile *profile, QObject *parent)
        : QWebEnginePage(profile, parent), m_host(std::move(host)) {
        // A page that never navigates must not linger.
        QTimer::singleShot(30000, this, &QObject::deleteLater);
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override {
        if (m_reported || !isMainFrame || url.isEmpty() || url.toString() == QLatin1String("about:blank"))
            return false;
        m_reported = true;
        QTimer::singleShot(0, this, &QObject::deleteLater);
        if (*m_host)
            (*m_host)->offerNewWindow(url);
        return false;
    }

private:
    HostRef m_host;
    bool m_reported = false;
};

class InterceptingPage : public QWebEnginePage {
public:
    InterceptingPage(HostRef host, QWebEngineProfile *profile, QObject *parent)
        : QWebEnginePage(profile, parent), m_host(std::move(host)) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override {
        return !*m_host || (*m_host)->offerNavigation(url, isMainFrame);
    }
    QWebEnginePage *createWindow(WebWindowType) override {
        // Parented to the view so it goes with it.
        return *m_host ? new PopupCatcher(m_host, profile(), parent()) : nullptr;
    }

private:
    HostRef m_host;
};

class WebEngine final : public platform::BrowserEngine {
public:
    WebEngine(QWidget *parent, BrowserEngineHost *host)
        : m_host(std::make_shared<BrowserEngineHost *>(host)), m_view(new QWebEngineView(parent)) {
        m_view->setObjectName(QStringLiteral("engineView"));
        auto *page = new InterceptingPage(m_host, SharedProfile::acquire(), m_view);
        // Our own schemes (copy:, img:, page:) must reach the navigation hook instead of being dropped.
        page->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
        page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
        page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        m_view->setPage(page);
        HostRef ref = m_host;
        QObject::connect(page, &QWebEnginePage::loadStarted, m_view, [ref] {
            if (*ref)
                (*ref)->engineLoadStarted();
        });
        QObject::connect(page, &QWebEnginePage::loadFinished, m_view, [ref](bool ok) {
            if (*ref)
                (*ref)->engineLoadFinished(ok);
        });
    }
    ~WebEngine() override {
        *m_host = nullptr;
        delete m_view.data();
        SharedProfile::release();
    }

    QWebEngineView *view() const override { return m_view; }
    QWidget *widget() const override { return m_view; }
    void setHtml(const QString &html, const QUrl &base) override {
        if (m_view)
            m_view->setHtml(html, base);
    }
    void load(const QUrl &url) override {
        if (m_view)
            m_view->load(url);
    }
    QUrl url() const override { return m_view ? m_view->url() : QUrl(); }
    void runJavaScript(const QString &script, std::function<void(const QVariant &)> done) override {
        if (!m_view)
            return;
        if (!done) {
            m_view->page()->runJavaScript(script);
            return;
        }
        HostRef ref = m_host;
        m_view->page()->runJavaScript(script, [ref, done = std::move(done)](const QVariant &v) {
            if (*ref)
                done(v);
        });
    }

private:
    HostRef m_host;
    QPointer<QWebEngineView> m_view; // the parent may delete it first
};

} // namespace

extern "C" Q_DECL_EXPORT bool qm_set_up_browser_engine(int abi, const platform::BrowserEngineSetup *setup) {
    if (abi != platform::kBrowserEngineAbi || !setup)
        return false;
    s_setup = *setup;
    if (setup->softwareScene)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return true;
}

extern "C" Q_DECL_EXPORT platform::BrowserEngine *
qm_create_browser_engine(int abi, QWidget *parent, platform::BrowserEngineHost *host) {
    if (abi != platform::kBrowserEngineAbi || !host)
        return nullptr;
    static bool started = false;
    if (std::exchange(started, true))
        return new WebEngine(parent, host);
    const StartEnvironment environment(s_setup.startEnvironment);
    return new WebEngine(parent, host);
}
