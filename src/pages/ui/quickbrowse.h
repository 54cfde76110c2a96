#pragma once
// The quick-browse window: a small browser for web pages, "取 图" lists the shown page's pictures with
// a "保存" link each that saves the picture into the folder of the product open in the page editor, and
// on the seller's own page a link that asks for certification.

#include "pages/imagegrab.h"
#include "platform/platform.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;
namespace platform {
class BrowserView;
}

class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(platform::Platform platform);

    // Holds the browser view; the view itself is made on first use because the engine is slow to start.
    QWidget *browserHost() const { return m_host; }
    // WebBrowser2, made on first use.
    platform::BrowserView *browser();
    // What the window reads from the rest of the program; the vendor site's address for its pages.
    void setContext(const ImageGrabber::Context &context, const QString &helpAddress);
    ImageGrabber *grabber() const { return m_grabber; }

    void Button1Click(); // "浏 览"
    void Button2Click(); // "取 图"
    void Button3Click(); // "使用帮助"
    // A navigation the browser asks for; true when it is cancelled.
    bool WebBrowser2BeforeNavigate2(const QString &address);

signals:
    void certificationRequested(const QString &pageAddress);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLineEdit *Edit1;
    QPushButton *Button1;
    QPushButton *Button2;
    QPushButton *Button3;
    QWidget *Panel1;

    void bindGrabber();

    platform::Platform m_platform;
    QWidget *m_host;
    QPointer<platform::BrowserView> m_browser;
    ImageGrabber *m_grabber = nullptr;
    QString m_help;
};
