#include "platform/ui/browserview.h"

#include "platform/softwaregl.h"
#include "platform/ui/glfacts.h"
#include "platform/ui/modules.h"
#include "platform/webengine/browserengine.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QOpenGLContext>
#include <QTimer>
#include <QVBoxLayout>
#ifdef __GLIBC__
#include <malloc.h>
#endif

QT_BEGIN_NAMESPACE
// Exported by Qt GUI without a header; the web engine reads the same context.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace platform {

namespace {

// The module is looked for once per process; a failure is kept so each view can say why.
struct EngineModule {
    QmCreateBrowserEngineFn create = nullptr;
    QString error;
};

QStringList engineModuleCandidates() {
    return modules::candidates("QUILLMART_WEBENGINE_MODULE", QStringLiteral(QM_WEBENGINE_MODULE_NAME),
#ifdef QM_WEBENGINE_MODULE_BUILD_PATH
                               QStringLiteral(QM_WEBENGINE_MODULE_BUILD_PATH)
#else
                               QString()
#endif
    );
}

// The web engine needs a context that every GL context shares with. Qt::AA_ShareOpenGLContexts makes
// the application create it at start, which costs as much as starting a bare program; we create the
// same context here instead, before the engine loads and before any window uses GL. The attribute
// itself is left unset: set late, Qt warns, and without it views only rebuild their GL state when
// moved to another window. With the software scene graph nothing draws with GL, but the engine still
// reads the context's format: it gets one that is never made, which maps no GL library.
void ensureGlobalShareContext(bool make) {
    if (QOpenGLContext::globalShareContext())
        return;
    auto *context = new QOpenGLContext(qApp);
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (make)
        context->create();
    qt_gl_set_global_share_context(context);
    QObject::connect(context, &QObject::destroyed, [] { qt_gl_set_global_share_context(nullptr); });
}

// With GL drawn by the CPU the views take the software scene graph and the engine its software
// compositor, unless the user chose a scene graph or the engine's GPU use himself.
BrowserEngineSetup engineSetup() {
    BrowserEngineSetup setup;
    const QString userScene = qEnvironmentVariable("QT_QUICK_BACKEND");
    if (!userScene.isEmpty() || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        setup.softwareScene = userScene == QLatin1String("software");
    else
        setup.softwareScene = softwaregl::softwareOnly(readGlFacts());
    if (!setup.softwareScene)
        return setup;
    const QString own = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS");
    if (const QString switches = softwaregl::engineSwitches(own); switches != own)
        setup.startEnvironment.append(
            std::pair{QByteArray("QTWEBENGINE_CHROMIUM_FLAGS"), switches.toLocal8Bit()});
    // Else the view's first question about GL capabilities maps the whole GL stack.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        setup.startEnvironment.append(std::pair{QByteArray("QT_XCB_GL_INTEGRATION"), QByteArray("none")});
    return setup;
}

const EngineModule &engineModule() {
    static const EngineModule module = [] {
        EngineModule m;
        const QString path = modules::find(engineModuleCandidates(), &m.error);
        if (path.isEmpty())
            return m;
        const BrowserEngineSetup setup = engineSetup();
        ensureGlobalShareContext(!setup.softwareScene);
        const auto setUp = reinterpret_cast<QmSetUpBrowserEngineFn>(
            modules::resolve(path, QM_BROWSER_ENGINE_SETUP, &m.error));
        if (!setUp)
            return m;
        if (!setUp(kBrowserEngineAbi, &setup)) {
            m.error = QStringLiteral("网页组件模块的版本与程序不符");
            return m;
        }
        m.create = reinterpret_cast<QmCreateBrowserEngineFn>(
            modules::resolve(path, QM_BROWSER_ENGINE_ENTRY, &m.error));
        return m;
    }();
    return module;
}

} // namespace

class BrowserView::Host final : public BrowserEngineHost {
public:
    explicit Host(BrowserView *view) : m_owner(view) {}
    bool offerNavigation(const QUrl &url, bool isMainFrame) override {
        return m_owner->offerNavigation(url, isMainFrame);
    }
    void offerNewWindow(const QUrl &url) override { m_owner->offerNewWindow(url); }
    void engineLoadStarted() override { m_owner->m_loading = true; }
    void engineLoadFinished(bool ok) override {
        m_owner->m_loading = false;
        emit m_owner->loadFinished(ok);
    }

private:
    BrowserView *m_owner;
};

BrowserView::BrowserView(QWidget *parent) : QWidget(parent), m_host(std::make_unique<Host>(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

// The engine goes first, while this view can still take its last calls.
BrowserView::~BrowserView() {
    m_engine.reset();
}

bool BrowserView::ensureEngine() {
    if (m_engine)
        return true;
    const EngineModule &module = engineModule();
    if (!module.create) {
        showEngineFailure(module.error);
        return false;
    }
    m_engine.reset(module.create(kBrowserEngineAbi, this, m_host.get()));
    if (!m_engine) {
        showEngineFailure(QStringLiteral("网页组件模块的版本与程序不符"));
        return false;
    }
    m_view = m_engine->view();
    layout()->addWidget(m_engine->widget());
    return true;
}

void BrowserView::showEngineFailure(const QString &why) {
    if (!m_message) {
        qWarning("BrowserView: no web engine: %s", qPrintable(why));
        m_message = new QLabel(this);
        m_message->setObjectName(QStringLiteral("engineMessage"));
        m_message->setAlignment(Qt::AlignCenter);
        m_message->setWordWrap(true);
        m_message->setTextFormat(Qt::PlainText);
        m_message->setText(QStringLiteral("网页浏览组件无法加载，页面不能显示。\n%1").arg(why));
        layout()->addWidget(m_message);
    }
    // Whoever waits for the page learns that it will not come.
    QTimer::singleShot(0, this, [this] { emit loadFinished(false); });
}

void BrowserView::setHtml(const QString &html, const QString &baseFolder) {
    m_html = html;
    m_htmlBase = baseFolder;
    m_shown = Shown::Html;
    m_restore = Shown::Nothing;
    if (!ensureEngine())
        return;
    m_writing = true;
    m_loading = true;
    QUrl base;
    if (!baseFolder.isEmpty())
        base = QUrl::fromLocalFile(baseFolder.endsWith(QLatin1Char('/')) ? baseFolder
                                                                         : baseFolder + QLatin1Char('/'));
    m_engine->setHtml(html, base);
}

void BrowserView::navigate(const QUrl &url) {
    m_shown = Shown::Url;
    m_restore = Shown::Nothing;
    if (!m_engine && url.toString() == QLatin1String("about:blank")) {
        m_pendingUrl = url;
        return;
    }
    if (!ensureEngine())
        return;
    m_loading = true;
    m_engine->load(url);
}

QUrl BrowserView::currentUrl() const {
    return m_engine ? m_engine->url() : m_pendingUrl;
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

void BrowserView::openNewWindowsWith(Shell *shell) {
    if (!shell)
        return;
    connect(this, &BrowserView::newWindowRequested, this,
            [shell](const QUrl &url) { shell->openUrl(url.toString()); });
}

void BrowserView::runJavaScript(const QString &script, std::function<void(const QVariant &)> done) {
    if (!m_engine) {
        if (done)
            done(QVariant());
        return;
    }
    m_engine->runJavaScript(script, std::move(done));
}

void BrowserView::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    // Queued: a window hidden only for a moment (a change of its flags) keeps its page.
    if (m_releaseWhenHidden && m_engine)
        QTimer::singleShot(0, this, [this] {
            if (!window()->isVisible())
                releaseEngine();
        });
}

void BrowserView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Queued: the window's own show may write a page of its own, which then wins.
    if (m_restore != Shown::Nothing)
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                restorePage();
        });
}

void BrowserView::releaseEngine() {
    if (!m_engine)
        return;
    const QUrl at = m_engine->url();
    // A written page that was left for another address comes back as that address.
    const bool stillWritten =
        m_shown == Shown::Html &&
        (at.scheme() == QLatin1String("data") ||
         at == QUrl::fromLocalFile(m_htmlBase.endsWith(u'/') ? m_htmlBase : m_htmlBase + u'/'));
    m_restore = stillWritten ? Shown::Html : Shown::Url;
    m_pendingUrl = at;
    const bool wasLoading = m_loading;
    m_engine.reset();
    m_view = nullptr;
    m_loading = false;
    m_writing = false;
    if (wasLoading)
        emit loadFinished(false);
#ifdef __GLIBC__
    // What the engine freed sits in the heap until it is trimmed; the profile goes a moment later.
    QTimer::singleShot(1000, qApp, [] { malloc_trim(0); });
#endif
}

void BrowserView::restorePage() {
    const Shown what = m_restore;
    m_restore = Shown::Nothing;
    if (what == Shown::Html)
        setHtml(m_html, m_htmlBase);
    else if (what == Shown::Url && !m_pendingUrl.isEmpty())
        navigate(m_pendingUrl);
}

QVariant BrowserView::evaluate(const QString &script, int timeoutMs) {
    if (!m_engine)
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
        if (!timer.isActive() || !m_engine)
            return {};
    }
    // The result may arrive after we gave up waiting; it then lands in the shared state only.
    auto state = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    QPointer<QEventLoop> loopGuard(&loop);
    m_engine->runJavaScript(script, [state, loopGuard](const QVariant &v) {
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
