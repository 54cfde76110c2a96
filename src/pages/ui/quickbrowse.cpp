#include "pages/ui/quickbrowse.h"

#include "platform/ui/browserview.h"
#include "shared/ui/controls.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVariantMap>

namespace {

// Everything "取 图" needs from the shown document in one round trip.
const char kReadDocument[] =
    "(function(){var s=[];for(var i=0;i<document.images.length;i++){s.push(document.images[i].src);}"
    "var top=document.documentElement;return {url:document.URL,images:s,html:top?top.outerHTML:''};})()";

} // namespace

TForm3::TForm3(platform::Platform platform) : QWidget(nullptr), m_platform(platform.withDefaults()) {
    setObjectName(QStringLiteral("Form3"));
    setFont(ui::designFont());
    setWindowTitle(QStringLiteral("快捷浏览"));
    resize(1000, 700);
    Edit1 = ui::edit(this, QStringLiteral("Edit1"), QRect(8, 8, 700, 24));
    Edit1->setText(QStringLiteral("about:blank"));
    Button1 = ui::button(this, QStringLiteral("Button1"), QStringLiteral("浏 览"), QRect(0, 6, 75, 28));
    Button2 = ui::button(this, QStringLiteral("Button2"), QStringLiteral("取 图"), QRect(0, 6, 75, 28));
    Button3 = ui::button(this, QStringLiteral("Button3"), QStringLiteral("使用帮助"), QRect(0, 6, 75, 28));
    Panel1 = ui::panel(this, QStringLiteral("Panel1"), QRect(8, 40, 983, 660));
    m_host = new QWidget(Panel1);
    m_host->setObjectName(QStringLiteral("browserHost"));
    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    connect(Edit1, &QLineEdit::returnPressed, this, &TForm3::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm3::Button3Click);
    m_grabber = new ImageGrabber({}, m_platform.downloader.get(), this);
    bindGrabber();
}

// Deleting the old grabber also drops its connections, hence the second bindGrabber(). A pointer
// obtained earlier from grabber() is invalid after this call.
void TForm3::setContext(const ImageGrabber::Context &context, const QString &helpAddress) {
    delete m_grabber;
    m_grabber = new ImageGrabber(context, m_platform.downloader.get(), this);
    m_help = helpAddress;
    bindGrabber();
}

void TForm3::bindGrabber() {
    connect(m_grabber, &ImageGrabber::certificationRequested, this, &TForm3::certificationRequested);
    connect(m_grabber, &ImageGrabber::message, this,
            [this](const QString &text) { m_platform.dialogs->information(this, text); });
}

platform::BrowserView *TForm3::browser() {
    if (m_browser)
        return m_browser;
    m_browser = m_platform.browsers->create(m_host);
    if (!m_browser)
        return nullptr;
    m_browser->setObjectName(QStringLiteral("WebBrowser2"));
    m_browser->setGeometry(m_host->rect());
    m_browser->show();
    connect(m_browser, &platform::BrowserView::navigationRequested, this,
            [this](const QUrl &url, bool &cancel) { cancel = WebBrowser2BeforeNavigate2(url.toString()); });
    m_browser->openNewWindowsWith(m_platform.shell.get());
    return m_browser;
}

void TForm3::Button1Click() {
    const QString address = grab::browseAddress(Edit1->text());
    // The grabber is told before navigate(), because the navigation request comes back to it
    // through WebBrowser2BeforeNavigate2().
    m_grabber->browse();
    if (platform::BrowserView *view = browser())
        view->navigate(address);
}

void TForm3::Button3Click() {
    Edit1->setText(m_help);
    Button1Click();
}

void TForm3::Button2Click() {
    platform::BrowserView *view = browser();
    if (!view || m_grabber->grabbing())
        return;
    // The script answers later, when the window may be gone; the QPointer lets the callback notice
    // that.
    QPointer<TForm3> self(this);
    view->runJavaScript(QString::fromLatin1(kReadDocument), [self, view](const QVariant &result) {
        if (!self)
            return;
        const QVariantMap doc = result.toMap();
        const QString html = self->m_grabber->makeGrabPage(doc.value(QStringLiteral("url")).toString(),
                                                           doc.value(QStringLiteral("images")).toStringList(),
                                                           doc.value(QStringLiteral("html")).toString());
        // An empty page from the grabber leaves the shown document in place.
        if (!html.isEmpty())
            view->setHtml(html);
    });
}

bool TForm3::WebBrowser2BeforeNavigate2(const QString &address) {
    return m_grabber->navigationRequested(address) != ImageGrabber::Outcome::Browse;
}

void TForm3::showEvent(QShowEvent *event) {
    m_grabber->resetSaved();
    QWidget::showEvent(event);
}

void TForm3::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    Panel1->setGeometry(8, 40, width() - 17, height() - 40);
    m_host->setGeometry(0, 0, Panel1->width() - 1, Panel1->height() - 1);
    if (m_browser)
        m_browser->setGeometry(m_host->rect());
    // At a window width of 1000 the panel ends at 991, so the 75-pixel buttons start at 762, 843
    // and 924 with 6 pixels between them, and the address box ends at 748.
    const int right = Panel1->x() + Panel1->width();
    Button1->move(right - 229, Button1->y());
    Button2->move(right - 148, Button2->y());
    Button3->move(right - 67, Button3->y());
    Edit1->resize(Panel1->width() - 243, Edit1->height());
}
