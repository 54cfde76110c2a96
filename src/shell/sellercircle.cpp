#include "shell/sellercircle.h"

#include "shop/session.h"
#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/settings.h"
#include "storage/textfile.h"
#include "storage/workspacefiles.h"

#include <QColor>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace circle {

namespace {

bool allDigits(const QString &t) {
    // At most nine digits, so the value fits an int and the conversion in parseRowReply cannot
    // overflow. Empty text and signs are refused.
    static const QRegularExpression kDigits(QStringLiteral("^[0-9]{1,9}$"));
    return kDigits.match(t).hasMatch();
}

QString localPicture(const QString &folder) {
    return QUrl::fromLocalFile(Workspace(folder).defaultFile(QStringLiteral("default.gif"))).toString();
}

QString categoryName(const QString &index) {
    bool ok = false;
    const int i = index.toInt(&ok);
    // An index outside the list gives an empty name rather than an error.
    return ok ? categoryNames().value(i) : QString();
}

const QStringList kPageHead = {QStringLiteral("<html>"), QStringLiteral("<head>")};

// House ads and the own ad share this page: the picture and the three house-ad boxes.
QString boxedPage(const QString &picture, const QString &link, const QString &alt, const QString &folder) {
    const QString img = picture.size() < 15 ? localPicture(folder) : picture;
    const QString href = link.size() < 15 ? QStringLiteral("http://") : link;
    QStringList lines = kPageHead;
    lines << QStringLiteral("<style>body{margin:0px; padding:0px;} img {border:none}")
          << QStringLiteral(".ck {position:absolute;width:20px;height:20px;background:#FFFFFF;cursor:pointer;"
                            "border:1px dashed #CCCCCC}")
          << QStringLiteral("#c1 {top:10px;left:280px;}") << QStringLiteral("#c2 {top:40px;left:280px;}")
          << QStringLiteral("#c3 {top:70px;left:280px;}") << QStringLiteral("A{text-decoration: none;}")
          << QStringLiteral("</style>") << QStringLiteral("</head>") << QStringLiteral("<body scroll=no>")
          << QStringLiteral("<div style=\"position:relative;\"><a href=\"") + href +
                 QStringLiteral("\"><div><img src=\"") + img +
                 QStringLiteral("\" width=310 height=310 alt=\"") + alt.toHtmlEscaped() +
                 QStringLiteral("\"></a></div>");
    for (int i = 1; i <= 3; ++i)
        lines
            << QStringLiteral("<a href=\"http://go%1\"><div id=\"c%1\" class=\"ck\">&nbsp;</div></a>").arg(i);
    lines << QStringLiteral("</div>") << QStringLiteral("</body>") << QStringLiteral("</html>");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace

QStringList categoryNames() {
    return {QStringLiteral("所有类目"),  QStringLiteral("游戏/话费"), QStringLiteral("3C数码"),
            QStringLiteral("美容护理"),  QStringLiteral("服饰鞋包"),  QStringLiteral("家居用品"),
            QStringLiteral("家装家饰"),  QStringLiteral("母婴"),      QStringLiteral("食品/保健"),
            QStringLiteral("运动/户外"), QStringLiteral("汽车配件"),  QStringLiteral("书籍音像"),
            QStringLiteral("珠宝/首饰"), QStringLiteral("玩乐/收藏"), QStringLiteral("生活服务"),
            QStringLiteral("其他行业")};
}

std::optional<RowReply> parseRowReply(const QString &payload) {
    // The last opening brace separates the record from its position, so the fields may contain
    // earlier ones. A tail of 3-000120 means row 3 and ad number 000120.
    const int brace = payload.lastIndexOf(QLatin1Char('{'));
    if (brace < 0)
        return std::nullopt;
    const QStringList f = payload.left(brace).split(QLatin1Char('}'));
    const QString tail = payload.mid(brace + 1);
    const int dash = tail.indexOf(QLatin1Char('-'));
    if (f.size() != 6 || dash < 0)
        return std::nullopt;
    RowReply r;
    r.row = tail.left(dash).toInt();
    r.adNumber = tail.mid(dash + 1);
    // toInt turns bad text into 0, which would pass for row 0, so the text itself is tested. The
    // upper bound keeps the row a valid index into the records.
    if (!allDigits(tail.left(dash)) || !allDigits(r.adNumber) || r.row >= SellerCircle::kRows)
        return std::nullopt;
    r.record = {f[0], f[1], f[2], f[3], f[4], f[5]};
    return r;
}

QColor titleColour(const QString &clr) {
    static const QRegularExpression kColour(QStringLiteral("^-#[0-9A-Fa-f]{6}$"));
    if (!kColour.match(clr).hasMatch())
        return Qt::white;
    // The dash and "#" are dropped and "#" is put back: -#FF0000 becomes #FF0000, red.
    return QColor(QLatin1Char('#') + clr.mid(2));
}

PublishCheck checkPublish(PublishForm &form, const QString &merchant, const QString &certified,
                          const QString &secret, bool formVisible) {
    PublishCheck out;
    if (certified == QLatin1String("0")) {
        out.message = QStringLiteral("当前帐号非认证卖家，禁止发布，请进入官网查看认证方法！");
        return out;
    }
    if (form.title.isEmpty())
        return out;
    for (QString *address : {&form.picture, &form.link}) {
        if (address->size() > 14 && !address->startsWith(QLatin1String("http://")))
            return out;
        if (address->size() <= 14)
            *address = QStringLiteral("http://");
    }
    if (form.price.isEmpty())
        form.price = QStringLiteral("☆");
    // Reasons are given only while the form is on screen; with the form hidden a refusal stays
    // silent.
    auto limit = [&](const QString &text) {
        if (formVisible)
            out.message = text;
        return out;
    };
    // The limits count ANSI bytes, not characters: a Chinese character takes two, so 30 of them
    // fill the 60.
    if (ansi::fromUnicode(form.title).size() > 60)
        return limit(QStringLiteral("标题过长，限30个中文字符或60个英文字符！"));
    if (ansi::fromUnicode(form.picture).size() > 150 || ansi::fromUnicode(form.link).size() > 150)
        return limit(QStringLiteral("网址过长！"));
    if (form.category <= 0)
        return limit(QStringLiteral("请选择一个投放分类！"));
    if (ansi::fromUnicode(form.price).size() > 6)
        return limit(QStringLiteral("价格字符过多！"));
    const QChar s('}');
    out.send = true;
    // The category is padded to two digits, so for category 5 the request ends with the secret
    // followed by -05.
    out.request = merchant + s + form.picture + s + form.link + s + form.title + s + form.price +
                  QStringLiteral("}{") + secret + QLatin1Char('-') +
                  QStringLiteral("%1").arg(form.category, 2, 10, QLatin1Char('0'));
    return out;
}

QString adPage(const AdRecord &r) {
    QStringList lines = kPageHead;
    lines << QStringLiteral("<style>body{margin:0px; padding:0px;} img {border:none}</style>")
          << QStringLiteral("</head>") << QStringLiteral("<body scroll=no>")
          << QStringLiteral("<a href=\"") + r.url + QStringLiteral("\"><img src=\"") + r.img +
                 QStringLiteral("\" width=310 height=310 alt=\"点击访问\"></a>")
          << QStringLiteral("</body>") << QStringLiteral("</html>");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString houseAdPage(const QString &houseAd, const QString &folder) {
    // The parts are category number, picture, link, text and price. Parts that are absent read as
    // empty, so a short entry still gives a page, with the default picture.
    const QStringList f = houseAd.split(QLatin1Char('}'));
    const QString alt = QStringLiteral("分类:") + categoryName(f.value(0)) + QStringLiteral(" 价格:") +
                        f.value(4) + QLatin1Char(' ') + f.value(3);
    return boxedPage(f.value(1), f.value(2), alt, folder);
}

QString ownAdPage(const QStringList &ads, bool published, const QString &folder) {
    const QString status = published ? QStringLiteral("状态:已发布") : QStringLiteral("状态:未发布");
    // The indexes follow the line order saveForm writes to ads.txt: 2 title, 3 picture, 4 link, 5
    // category, 6 price.
    const QString alt = status + QStringLiteral(" 分类:") + categoryName(ads.value(5)) +
                        QStringLiteral(" 价格:") + ads.value(6) + QLatin1Char(' ') + ads.value(2);
    return boxedPage(ads.value(3), ads.value(4), alt, folder);
}

void ensureDefaultPicture(const QString &folder) {
    const QString path = Workspace(folder).defaultFile(QStringLiteral("default.gif"));
    if (QFile::exists(path))
        return;
    // One white pixel; the pages stretch it to the picture's box.
    static const char kBlank[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00"
                                 "\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
                                 "D\x01\x00;";
    saveBytesFile(path, QByteArray(kBlank, sizeof(kBlank) - 1));
}

QString reportKey() {
    return MD5Hex(QByteArray(settings::kCredentialsKeyConstant));
}

QString reportRequest(const AdRecord &r, int followedCategory) {
    const QChar s('}');
    const QString text = r.id + s + r.txt + s + r.img + s + r.url + s + QString::number(followedCategory);
    // The checksum covers the text followed by the key, but the key itself is not part of the
    // request.
    return text + QLatin1Char('{') + CrcText(ansi::fromUnicode(text) + reportKey().toLatin1());
}

} // namespace circle

using namespace circle;

SellerCircle::SellerCircle(const QString &programFolder, Session *session, QObject *parent)
    : QObject(parent), m_folder(programFolder), m_session(session) {}

QString SellerCircle::adsFile() const {
    return Workspace(m_folder).adsFile();
}

QString SellerCircle::picturePath() const {
    return localPicture(m_folder);
}

void SellerCircle::start(int followedCategory) {
    // What ads.txt names is what the first list shows, so it counts as applied.
    m_lastCategory = followedCategory;
    freshLoad();
    sendRowRequest();
    // Set after freshLoad, which announces the timer itself when m_running is already true; a
    // first start thus announces it once.
    m_running = true;
    emit timerChanged(true, interval());
}

void SellerCircle::sendRowRequest() {
    const QString merchant = m_session->merchant.isEmpty() ? QStringLiteral("0") : m_session->merchant;
    // m_rowsLoaded is also the index of the row being asked for, so sending again repeats the same
    // question. Merchant 12, category 5, three rows loaded and last ad 120 give 12-05-3-000120.
    emit requestReady(5, merchant + QStringLiteral("-%1-%2-%3")
                                        .arg(m_lastCategory, 2, 10, QLatin1Char('0'))
                                        .arg(m_rowsLoaded)
                                        .arg(m_lastAd.toLongLong(), 6, 10, QLatin1Char('0')));
}

// Resets the counters but sends nothing. start and ComboBox10Change send the first request
// themselves; after a reload from Timer2Timer it goes out on the third tick, through the retry
// there. Old records stay until new rows replace them.
void SellerCircle::freshLoad() {
    m_rowsLoaded = 0;
    m_lastAd = QStringLiteral("0");
    m_loading = true;
    m_count = 0;
    if (m_running)
        emit timerChanged(true, interval());
}

// Ends loading with a full list or, after a timeout, a partial one; rows that were not replaced
// keep their earlier content.
void SellerCircle::switchToRotating() {
    m_loading = false;
    m_count = 0;
    m_skip = false;
    if (m_running)
        emit timerChanged(true, interval());
}

void SellerCircle::handleRowReply(const QByteArray &payload) {
    const auto reply = parseRowReply(ansi::toUnicode(payload));
    // Requests can be repeated, so a reply may arrive twice or late. Only the row being waited for
    // is accepted, and it is counted once.
    if (!reply || !m_loading || reply->row != m_rowsLoaded)
        return;
    m_lastAd = reply->adNumber;
    // Each accepted row restarts the wait, so the retry and timeout limits in Timer2Timer apply
    // per row.
    m_count = 0;
    AdRecord r = reply->record;
    if (r.img.size() < 10)
        r.img = picturePath();
    if (r.url.size() < 10)
        r.url = QStringLiteral("http://none");
    m_records[size_t(reply->row)] = r;
    emit gridRowChanged(reply->row + 1, r.txt, r.mon, r.clr);
    ++m_rowsLoaded;
    if (m_rowsLoaded < kRows) {
        sendRowRequest();
        return;
    }
    switchToRotating();
    // A selection below the first row survives the reload.
    selectRow(m_selected > 1 ? m_selected : 1);
    m_skip = false;
    // Asked after each full load until handlePublishReply has marked the ad as published.
    if (m_session->certified != QLatin1String("0") && !m_published)
        emit autoPublishDue();
}

void SellerCircle::Timer2Timer() {
    ++m_count;
    if (m_loading) {
        // Ticks 1 and 2 only wait, and from tick 3 the request is repeated. Tick 10 sends once
        // more and then gives up, so a reply to that last request is dropped.
        if (m_count > 2 && m_rowsLoaded < kRows)
            sendRowRequest();
        if (m_count >= 10 && m_rowsLoaded < kRows)
            switchToRotating();
        return;
    }
    // A click on the list uses up one turn; otherwise the next row is shown, going back to 1 after
    // the last.
    if (m_skip)
        m_skip = false;
    else
        selectRow(m_selected >= kRows ? 1 : m_selected + 1);
    // Skipped turns count as well, so the reload comes on the tenth tick of rotation.
    if (m_count > 9)
        freshLoad();
    const QString merchant = m_session->merchant;
    // The counter stands last in the condition and moves only for a merchant other than empty or
    // "0"; the first five such ticks send nothing.
    if (!merchant.isEmpty() && merchant != QLatin1String("0") && ++m_minutes > 5)
        emit requestReady(6, merchant);
}

void SellerCircle::selectRow(int row) {
    // Rows count from 1 and records from 0, so this test also protects the index below.
    if (row < 1 || row > kRows)
        return;
    m_selected = row;
    emit selectedRowChanged(row);
    emit pageReady(adPage(m_records[size_t(row - 1)]));
}

void SellerCircle::StringGrid4SelectCell(int row) {
    if (!m_loading)
        selectRow(row);
}

// At 9 the next tick would reach 10 and reload; set back to 8 it reaches 9, and the list stays one
// tick longer.
void SellerCircle::StringGrid4Click() {
    // The user is busy with the list: hold the reload back and skip one turn.
    if (!m_loading && m_count == 9)
        m_count = 8;
    m_skip = true;
}

// The row must be within 1 to kRows; both callers test this. Clicks are remembered by the CRC of
// the ad's text, not its id, so an ad with the same text is not counted again after a reload.
void SellerCircle::countClick(int row) {
    const AdRecord &r = m_records[size_t(row - 1)];
    const QString key = CrcText(ansi::fromUnicode(r.txt));
    if (m_clicked.contains(key))
        return;
    m_clicked.insert(key);
    emit requestReady(7, r.id);
}

void SellerCircle::StringGrid4DblClick() {
    if (m_selected < 1 || m_selected > kRows)
        return;
    const QString url = m_records[size_t(m_selected - 1)].url;
    if (url.size() <= 14)
        return;
    countClick(m_selected);
    emit openAddress(url);
}

void SellerCircle::WebBrowser1BeforeNavigate2(const QString &address) {
    if (address.startsWith(QLatin1String("http://go"))) {
        const int slot = address.mid(9, 1).toInt();
        if (slot >= 1 && slot <= 3 && m_session->houseAds[size_t(slot - 1)] != QLatin1String("0"))
            emit pageReady(houseAdPage(m_session->houseAds[size_t(slot - 1)], m_folder));
        return;
    }
    if (address.size() <= 14)
        return;
    // The browser hands addresses back normalised ("http://host" as "http://host/").
    const auto same = [](QString a, QString b) {
        while (a.endsWith(QLatin1Char('/')))
            a.chop(1);
        while (b.endsWith(QLatin1Char('/')))
            b.chop(1);
        return a == b;
    };
    // A click is counted only when the address is that of the selected ad. Links from a house ad
    // or the own ad that lead elsewhere are opened without being counted.
    if (m_selected >= 1 && m_selected <= kRows && same(m_records[size_t(m_selected - 1)].url, address))
        countClick(m_selected);
    emit openAddress(address);
}

void SellerCircle::reportSelected() {
    if (m_loading || m_selected < 1 || m_selected > kRows)
        return;
    emit requestReady(9, reportRequest(m_records[size_t(m_selected - 1)], m_lastCategory));
    // The thanks appear as soon as the request is handed on, without waiting for a reply.
    emit message(QStringLiteral("举报完成，感谢您的关心与支持，我们将尽快检查此信息！"));
}

bool SellerCircle::ComboBox10Change(int index) {
    if (index == m_lastCategory)
        return false;
    QStringList lines = readTextLines(adsFile());
    if (lines.isEmpty())
        lines << QString();
    lines[0] = QString::number(index);
    saveTextFile(adsFile(), lines);
    m_lastCategory = index;
    // Keeps freshLoad from announcing the timer, which is done once below after the request.
    m_running = false;
    freshLoad();
    sendRowRequest();
    m_running = true;
    emit timerChanged(true, interval());
    return true;
}

void SellerCircle::Label48Click() {
    const QStringList lines = readTextLines(adsFile());
    // Seven lines is what saveForm writes; a file holding only the followed category has no own ad
    // to show.
    if (lines.size() == 7)
        emit pageReady(ownAdPage(lines, m_published, m_folder));
}

void SellerCircle::handleStatisticsReply(const QByteArray &payload) {
    const QStringList f = QString::fromLatin1(payload).split(QLatin1Char('-'));
    // The first part is not used: 5-120-7 reads as shown 120 times and clicked 7 times.
    if (f.size() < 3)
        return;
    emit statisticsChanged(QStringLiteral("我的卖家圈：展示 ") + f[1] + QStringLiteral(" 次 点击 ") + f[2] +
                           QStringLiteral(" 次"));
}

PublishCheck SellerCircle::Button47Click(PublishForm &form, bool formVisible) {
    PublishCheck check =
        checkPublish(form, m_session->merchant, m_session->certified, m_session->sessionSecret, formVisible);
    if (check.send)
        emit requestReady(8, check.request);
    return check;
}

void SellerCircle::handlePublishReply(const QByteArray &payload) {
    if (payload == "0") {
        // With "0" here checkPublish refuses further attempts, and handleRowReply no longer asks
        // for automatic publishing. A payload other than "0" counts as acceptance.
        m_session->certified = QStringLiteral("0");
        emit message(QStringLiteral("当前登陆用户被禁止发布消息，请与客服联系！"));
        return;
    }
    m_published = true;
    emit publishAccepted();
}

void SellerCircle::saveForm(const PublishForm &form, bool autoPublish) {
    QStringList lines = readTextLines(adsFile());
    const QString followed = lines.value(0, QString::number(m_lastCategory));
    saveTextFile(adsFile(), {followed, autoPublish ? QStringLiteral("1") : QStringLiteral("0"), form.title,
                             form.picture, form.link, QString::number(form.category), form.price});
}
