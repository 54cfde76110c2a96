#include "platform/ui/browserview.h"

#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <memory>

namespace platform {

namespace {

// Stands in for a window a page asked for: it reports where the window would go and then goes away.
class PopupCatcher : public QWebEnginePage {
public:
    explicit PopupCatcher(BrowserView *owner) : QWebEnginePage(owner), m_owner(owner) {
        // A page that never navigates must not linger.
        QTimer::singleShot(30000, this, &QObject::deleteLater);
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override {
        if (m_reported || !isMainFrame || url.isEmpty() || url.toString() == QLatin1String("about:blank"))
            return false;
        m_reported = true;
        QTimer::singleShot(0, this, &QObject::deleteLater);
        if (m_owner)
            m_owner->offerNewWindow(url);
        return false;
    }

private:
    QPointer<BrowserView> m_owner;
    bool m_reported = false;
};

class InterceptingPage : public QWebEnginePage {
public:
    InterceptingPage(BrowserView *owner, QObject *parent) : QWebEnginePage(parent), m_owner(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override {
        return !m_owner || m_owner->offerNavigation(url, isMainFrame);
    }
    QWebEnginePage *createWindow(WebWindowType) override {
        return m_owner ? new PopupCatcher(m_owner) : nullptr;
    }

private:
    QPointer<BrowserView> m_owner;
};

} // namespace

BrowserView::BrowserView(QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

BrowserView::~BrowserView() = default;

void BrowserView::ensureEngine() {
    if (m_view)
        return;
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("engineView"));
    auto *page = new InterceptingPage(this, m_view);
    // Our own schemes (copy:, img:, page:) must reach the navigation hook instead of being dropped.
    page->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    m_view->setPage(page);
    connect(page, &QWebEnginePage::loadStarted, this, [this] { m_loading = true; });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_loading = false;
        emit loadFinished(ok);
    });
    layout()->addWidget(m_view);
}

void BrowserView::setHtml(const QString &html, const QString &baseFolder) {
    ensureEngine();
    m_html = html;
    m_writing = true;
    m_loading = true;
    QUrl base;
    if (!baseFolder.isEmpty())
        base = QUrl::fromLocalFile(baseFolder.endsWith(QLatin1Char('/')) ? baseFolder
                                                                         : baseFolder + QLatin1Char('/'));
    m_view->setHtml(html, base);
}

void BrowserView::navigate(const QUrl &url) {
    if (!m_view && url.toString() == QLatin1String("about:blank")) {
        m_pendingUrl = url;
        return;
    }
    ensureEngine();
    m_loading = true;
    m_view->load(url);
}

QUrl BrowserView::currentUrl() const {
    return m_view ? m_view->url() : m_pendingUrl;
}

bool BrowserView::offerNavigation(const QUrl &url, bool isMainFrame) {
    // The page written by setHtml arrives as a data: address; it is ours, not the page's request.
    if (m_writing && isMainFrame && url.scheme() == QLatin1String("data")) {
        m_writing = false;
        return true;
    }
    bool cancel = false;
    emit navigationRequested(url, cancel);
    return !cancel;
}

void BrowserView::offerNewWindow(const QUrl &url) {
    emit newWindowRequested(url);
}

void BrowserView::runJavaScript(const QString &script, std::function<void(const QVariant &)> done) {
    if (!m_view) {
        if (done)
            done(QVariant());
        return;
    }
    if (done)
        m_view->page()->runJavaScript(script, [done](const QVariant &v) { done(v); });
    else
        m_view->page()->runJavaScript(script);
}

QVariant BrowserView::evaluate(const QString &script, int timeoutMs) {
    if (!m_view)
        return {};
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // Script run while a page is still loading would see the old document.
    if (m_loading) {
        auto c = connect(this, &BrowserView::loadFinished, &loop, &QEventLoop::quit);
        loop.exec();
        disconnect(c);
        if (!timer.isActive() || !m_view)
            return {};
    }
    // The result may arrive after we gave up waiting; it then lands in the shared state only.
    auto state = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    QPointer<QEventLoop> loopGuard(&loop);
    m_view->page()->runJavaScript(script, [state, loopGuard](const QVariant &v) {
        state->first = true;
        state->second = v;
        if (loopGuard)
            loopGuard->quit();
    });
    if (!state->first && timer.isActive())
        loop.exec();
    return state->second;
}

} // namespace platform
