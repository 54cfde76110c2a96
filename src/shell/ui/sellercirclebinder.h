#pragma once
// Binds the seller circle panel, its publish form and its picture browser to SellerCircle and the
// service channel: grid events and keys, the ad timer, the replies of types 5, 6 and 8.

#include "platform/platform.h"

#include <QObject>
#include <QPointer>
#include <functional>

class PublishPanel;
class QTimer;
class SellerCircle;
class SellerCirclePanel;
class ServiceChannel;
struct Session;
namespace circle {
struct PublishForm;
}
namespace platform {
class BrowserView;
}

class SellerCircleBinder : public QObject {
    Q_OBJECT
public:
    struct Parts {
        SellerCirclePanel *panel = nullptr;
        PublishPanel *form = nullptr;
        // The window the publish form is centred over and message boxes belong to.
        QWidget *window = nullptr;
        // Gives the picture browser, creating it on first use.
        std::function<platform::BrowserView *()> browser;
        // The vendor site's address of a page.
        std::function<QString(const QString &page)> vendorPage;
    };

    SellerCircleBinder(const Parts &parts, const QString &programFolder, Session *session,
                       ServiceChannel *channel, const platform::Platform &platform,
                       QObject *parent = nullptr);

    // After login or in local mode: first row request, ad timer on.
    void start();
    SellerCircle *circle() const { return m_circle; }
    QTimer *timer() const { return m_timer; }

    void Button46Click();
    void Button47Click();
    void Button48Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindGrid();
    void bindForm();
    void showPage(const QString &html);
    void StringGrid4KeyDown(int key);
    circle::PublishForm formValues() const;

    Parts m_parts;
    QString m_folder;
    SellerCircle *m_circle;
    ServiceChannel *m_channel;
    platform::Platform m_platform;
    QTimer *m_timer;
    QPointer<platform::BrowserView> m_connectedBrowser;
    int m_selected = 0;
    bool m_selecting = false;
};
