#pragma once
// The seller circle without widgets: the ten ad records, loading them row by row from the service,
// turning through them once a minute, clicks, reports, the followed category, the publish form's rules
// and the pages the picture browser shows. The panel binds its controls to this class; the ad timer's
// ticks come from outside (Timer2Timer), so tests drive the clock themselves.

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class QColor;
struct Session;

namespace circle {

struct AdRecord {
    QString id;
    QString img;
    QString url;
    QString txt;
    QString mon;
    QString clr;
};

struct RowReply {
    AdRecord record; // as the service sent it, before the address replacements
    int row = 0;
    QString adNumber;
};

// id "}" img "}" url "}" txt "}" mon "}" clr "{" row "-" ad number; nullopt for anything else.
std::optional<RowReply> parseRowReply(const QString &payload);
// "-#RRGGBB" gives that colour; anything else white.
QColor titleColour(const QString &clr);
// The category names, "所有类目" first, in the order the service numbers them.
QStringList categoryNames();

// The publish form as typed; check() may rewrite the addresses and the price as the form shows them.
struct PublishForm {
    QString title;
    QString picture;
    QString link;
    QString price;
    int category = 0;
};

struct PublishCheck {
    bool send = false;
    QString message; // shown to the user when not empty
    QString request; // the type 8 payload when send
};

// The rules of "确认发布". formVisible: limit messages are shown only for a visible form.
PublishCheck checkPublish(PublishForm &form, const QString &merchant, const QString &certified,
                          const QString &secret, bool formVisible);

// Pages of the picture browser.
QString adPage(const AdRecord &record);
QString houseAdPage(const QString &houseAd, const QString &programFolder);
// The own ad from ads.txt lines 3 to 7 (title, picture, link, category, price).
QString ownAdPage(const QStringList &adsLines, bool published, const QString &programFolder);

// The report request: id "}" txt "}" img "}" url "}" category "{" check.
QString reportRequest(const AdRecord &record, int followedCategory);
// Writes default/default.gif (a blank picture for ads without one) when it is missing.
void ensureDefaultPicture(const QString &programFolder);
// The shared 32-character text that seals reports.
QString reportKey();

} // namespace circle

class SellerCircle : public QObject {
    Q_OBJECT
public:
    static constexpr int kRows = 10;
    static constexpr int kLoadingInterval = 1000;
    static constexpr int kRotatingInterval = 60000;

    SellerCircle(const QString &programFolder, Session *session, QObject *parent = nullptr);

    // Post-login setup and local mode: the first row request, the ad timer started.
    void start(int followedCategory);

    // Replies of types 5, 6 and 8.
    void handleRowReply(const QByteArray &payload);
    void handleStatisticsReply(const QByteArray &payload);
    void handlePublishReply(const QByteArray &payload);

    void Timer2Timer();
    void StringGrid4SelectCell(int row);
    void StringGrid4Click();
    void StringGrid4DblClick();
    // Navigation asked for inside the picture browser (everything but about:blank comes here).
    void WebBrowser1BeforeNavigate2(const QString &address);
    // Enter in the grid: the report, once the user confirmed it.
    void reportSelected();
    // A new followed category; false when it is the one applied last (nothing happens then).
    bool ComboBox10Change(int index);
    void Label48Click();
    // "确认发布"; the form is rewritten as the rules say.
    circle::PublishCheck Button47Click(circle::PublishForm &form, bool formVisible);
    // "关 闭" of the publish form: ads.txt from the form.
    void saveForm(const circle::PublishForm &form, bool autoPublish);

    bool loading() const { return m_loading; }
    bool timerRunning() const { return m_running; }
    int interval() const { return m_loading ? kLoadingInterval : kRotatingInterval; }
    int count() const { return m_count; }
    int rowsLoaded() const { return m_rowsLoaded; }
    int selectedRow() const { return m_selected; }
    int followedCategory() const { return m_lastCategory; }
    bool published() const { return m_published; }
    // Rows 0..kRows-1, as the grid shows them.
    const circle::AdRecord &record(int row) const { return m_records[size_t(row)]; }
    static bool validRow(int row) { return row >= 0 && row < kRows; }
    QString adsFile() const;

signals:
    // A request for the service channel (type 5 goes to the ad port).
    void requestReady(int type, const QString &text);
    void timerChanged(bool running, int interval);
    void gridRowChanged(int row, const QString &txt, const QString &mon, const QString &clr);
    void selectedRowChanged(int row);
    void pageReady(const QString &html);
    void openAddress(const QString &address);
    void statisticsChanged(const QString &text);
    void message(const QString &text);
    // Loading finished for a certified shop whose ad is not published yet: press "确认发布" if the form
    // is hidden and "自动发布" ticked.
    void autoPublishDue();
    // The service accepted the ad: press "关 闭".
    void publishAccepted();

private:
    void sendRowRequest();
    void freshLoad();
    void switchToRotating();
    void selectRow(int row);
    void countClick(int row);
    QString picturePath() const;

    QString m_folder;
    Session *m_session;
    std::array<circle::AdRecord, kRows> m_records;
    bool m_loading = true;
    bool m_running = false;
    int m_count = 0;
    int m_rowsLoaded = 0;
    QString m_lastAd = QStringLiteral("0");
    int m_selected = 0;
    bool m_skip = false;
    int m_lastCategory = 0;
    bool m_published = false;
    QSet<QString> m_clicked{QStringLiteral("00000000")};
    int m_minutes = 0;
};
