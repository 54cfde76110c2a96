// The seller circle's logic: loading rows in order, turning once a minute on a clock the test drives,
// clicks and reports, the followed category and the publish form's rules.

#include "shell/sellercircle.h"
#include "shop/session.h"
#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/textfile.h"

#include <QColor>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray row(int r, int id, const QString &title = QString(), const QString &url = QString()) {
    const QString t = title.isEmpty() ? QStringLiteral("广告%1").arg(r) : title;
    const QString u = url.isEmpty() ? QStringLiteral("http://127.0.0.1/shop/%1").arg(id) : url;
    return ansi::fromUnicode(
        QStringLiteral("%1}http://127.0.0.1/p%1.png}%2}%3}9.9}-#1E6FD9{%4-%1").arg(id).arg(u, t).arg(r));
}

// Records the requests the circle emits from the moment this object is built. Tests that care only
// about later requests therefore build it after loadAll, or clear the spy.
struct Requests {
    QSignalSpy spy;
    explicit Requests(SellerCircle *c) : spy(c, &SellerCircle::requestReady) {}
    // Argument 0 of the signal is the request type and argument 1 its text; the texts come back in
    // the order sent. The tests below use 5 for rows, 6 for statistics, 7 for a counted click, 8
    // for publishing and 9 for a report.
    QStringList ofType(int type) {
        QStringList out;
        for (const auto &args : std::as_const(spy))
            if (args.at(0).toInt() == type)
                out << args.at(1).toString();
        return out;
    }
};

} // namespace

// No real clock runs the tests: they call Timer2Timer themselves, so one call stands for one tick,
// and replies are handed in directly through the handle functions.
class TestSellerCircle : public QObject {
    Q_OBJECT
private slots:
    void init();
    void rowsAreTakenOnlyInOrder();
    void badRowRepliesAreIgnored_data();
    void badRowRepliesAreIgnored();
    void shortAddressesAreReplaced();
    void titleColour_data();
    void titleColour();
    void missingRowsAreAskedAgainThenGivenUp();
    void turnsOnceAMinuteAndReloadsEveryTen();
    void clickOnTheGridSkipsOneTurn();
    void statisticsFromTheSixthMinuteForAShop();
    void doubleClickCountsOnceAndOpensEachTime();
    void browserLinkOfTheSelectedAdCounts();
    void reportCarriesItsCheck();
    void followedCategory();
    void publishRules_data();
    void publishRules();
    void refusedPublishTakesTheCertificationAway();
    void ownAdShowsItsStatus();

private:
    // Fills all ten rows in order under category 3, with ad numbers counting up from firstId:
    // loadAll(40) puts ad 42 on row 2.
    void loadAll(int firstId = 1);

    // One folder serves the whole class, so a file written by one test is still there in the next;
    // init puts ads.txt back to a single line.
    QTemporaryDir m_dir;
    QString m_folder;
    // The circle is given a pointer to this session, so a test may change it after init and the
    // circle works with the new values. It is declared before the circle and thus destroyed after
    // it.
    Session m_session;
    std::unique_ptr<SellerCircle> m_circle;
};

// The folder name keeps its closing slash because file names are appended to it directly. A single
// line in ads.txt means a followed category but no own ad.
void TestSellerCircle::init() {
    m_folder = m_dir.path() + QLatin1Char('/');
    saveTextFile(m_folder + QStringLiteral("ads.txt"), {QStringLiteral("3")});
    // Assigned in place: the circle of the previous test still exists here and points to this
    // object until make_unique replaces it below.
    m_session = Session();
    m_session.merchant = QStringLiteral("0");
    m_circle = std::make_unique<SellerCircle>(m_folder, &m_session);
}

void TestSellerCircle::loadAll(int firstId) {
    m_circle->start(3);
    for (int r = 0; r < 10; ++r)
        m_circle->handleRowReply(row(r, firstId + r));
}

void TestSellerCircle::rowsAreTakenOnlyInOrder() {
    Requests requests(m_circle.get());
    QSignalSpy rows(m_circle.get(), &SellerCircle::gridRowChanged);
    m_circle->start(3);
    // The second part is the category in two digits, the third the row wanted and the last the
    // six-digit number of the ad taken before it, all zeros when there is none.
    QCOMPARE(requests.ofType(5), QStringList{"0-03-0-000000"});
    m_circle->handleRowReply(row(1, 17)); // row 1 while none is loaded
    QCOMPARE(rows.size(), 0);
    m_circle->handleRowReply(row(0, 17));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).at(0).toInt(), 0);
    QCOMPARE(rows.at(0).at(1).toString(), QStringLiteral("广告0"));
    // Row 0 brought ad 17, so the request for row 1 carries 000017.
    QCOMPARE(requests.ofType(5).last(), QStringLiteral("0-03-1-000017"));
    for (int r = 1; r < 10; ++r)
        m_circle->handleRowReply(row(r, 20 + r));
    QVERIFY(!m_circle->loading());
    QCOMPARE(m_circle->interval(), SellerCircle::kRotatingInterval);
    QCOMPARE(m_circle->selectedRow(), 0);
    // One request from start and one after each of rows 0 to 8; the last row has no successor to
    // ask for, and the refused reply added none.
    QCOMPARE(requests.ofType(5).size(), 10);
}

// A good reply has six fields and then "{row-ad". The payloads that have a readable row in range
// name row 0, the one being waited for, so it is their form and not the order rule that must
// refuse them.
void TestSellerCircle::badRowRepliesAreIgnored_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("five fields") << QByteArray("1}http://a/p.png}http://a/s}t}9{0-1");
    QTest::newRow("seven fields") << QByteArray("1}i}u}t}m}c}x{0-1");
    QTest::newRow("no row part") << QByteArray("1}i}u}t}m}c");
    QTest::newRow("row not a number") << QByteArray("1}i}u}t}m}c{a-1");
    // Rows run from 0 to 9, which makes 10 the first number outside.
    QTest::newRow("row out of range") << QByteArray("1}i}u}t}m}c{10-1");
    QTest::newRow("ad number missing") << QByteArray("1}i}u}t}m}c{0-");
    QTest::newRow("empty") << QByteArray();
}

void TestSellerCircle::badRowRepliesAreIgnored() {
    QFETCH(QByteArray, payload);
    QSignalSpy rows(m_circle.get(), &SellerCircle::gridRowChanged);
    m_circle->start(0);
    m_circle->handleRowReply(payload);
    QCOMPARE(rows.size(), 0);
    QCOMPARE(m_circle->rowsLoaded(), 0);
}

void TestSellerCircle::shortAddressesAreReplaced() {
    m_circle->start(0);
    m_circle->handleRowReply("5}x}http://a}t}1}-#000000{0-5");
    QCOMPARE(m_circle->record(0).img,
             QUrl::fromLocalFile(m_folder + QStringLiteral("default/default.gif")).toString());
    QCOMPARE(m_circle->record(0).url, QStringLiteral("http://none"));
}

// Only "-#" followed by six hex digits is read as a colour; every other form here falls back to
// white.
void TestSellerCircle::titleColour_data() {
    QTest::addColumn<QString>("clr");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("colour") << "-#1E6FD9" << QColor(0x1E, 0x6F, 0xD9);
    QTest::newRow("without -#") << "1E6FD9" << QColor(Qt::white);
    QTest::newRow("five digits") << "-#1E6FD" << QColor(Qt::white);
    QTest::newRow("not hex") << "-#1E6FDG" << QColor(Qt::white);
}

void TestSellerCircle::titleColour() {
    QFETCH(QString, clr);
    QFETCH(QColor, colour);
    QCOMPARE(circle::titleColour(clr), colour);
}

// Counts loading ticks with row 1 never arriving: the third tick asks again, and the tenth ends
// the loading with the one row that came.
void TestSellerCircle::missingRowsAreAskedAgainThenGivenUp() {
    Requests requests(m_circle.get());
    m_circle->start(0);
    m_circle->handleRowReply(row(0, 1));
    // Drops the requests sent by start and by row 0, so that what remains comes from the timer
    // alone.
    requests.spy.clear();
    m_circle->Timer2Timer();
    m_circle->Timer2Timer();
    QCOMPARE(requests.ofType(5).size(), 0);
    m_circle->Timer2Timer();
    QCOMPARE(requests.ofType(5), QStringList{"0-00-1-000001"});
    // Six more ticks make nine in all, and the circle is still loading; the next call is the
    // tenth.
    for (int i = 4; i < 10; ++i)
        m_circle->Timer2Timer();
    QVERIFY(m_circle->loading());
    m_circle->Timer2Timer();
    QVERIFY(!m_circle->loading());
    QCOMPARE(m_circle->rowsLoaded(), 1);
}

void TestSellerCircle::turnsOnceAMinuteAndReloadsEveryTen() {
    loadAll();
    QSignalSpy pages(m_circle.get(), &SellerCircle::pageReady);
    Requests requests(m_circle.get());
    // Loading leaves row 0 selected, so after minute n row n is selected, up to row 9.
    for (int minute = 1; minute <= 9; ++minute) {
        m_circle->Timer2Timer();
        QCOMPARE(m_circle->selectedRow(), minute);
    }
    QCOMPARE(pages.last().at(0).toString(), circle::adPage(m_circle->record(9)));
    m_circle->Timer2Timer(); // the tenth minute: after the last row comes the first, then a fresh list
    QCOMPARE(m_circle->selectedRow(), 0);
    QVERIFY(m_circle->loading());
    QCOMPARE(m_circle->interval(), SellerCircle::kLoadingInterval);
    // Loading has its own interval, so these are loading ticks and not minutes.
    for (int i = 0; i < 3; ++i)
        m_circle->Timer2Timer();
    // Exactly one row request in the whole span, and it starts over with 000000 instead of ad 10,
    // the last ad of the old list.
    QCOMPARE(requests.ofType(5), QStringList{"0-03-0-000000"});
}

void TestSellerCircle::clickOnTheGridSkipsOneTurn() {
    loadAll();
    // The click holds the shown row for one tick: the first call below leaves row 0 selected and
    // the second moves on to row 1.
    m_circle->StringGrid4Click();
    m_circle->Timer2Timer();
    QCOMPARE(m_circle->selectedRow(), 0);
    m_circle->Timer2Timer();
    QCOMPARE(m_circle->selectedRow(), 1);
}

void TestSellerCircle::statisticsFromTheSixthMinuteForAShop() {
    // Set before the ticks because the statistics request carries the merchant number; the five
    // minutes below pass without one and the sixth sends it.
    m_session.merchant = QStringLiteral("10001");
    loadAll();
    Requests requests(m_circle.get());
    for (int i = 0; i < 5; ++i)
        m_circle->Timer2Timer();
    QCOMPARE(requests.ofType(6).size(), 0);
    m_circle->Timer2Timer();
    QCOMPARE(requests.ofType(6), QStringList{"10001"});
    QSignalSpy stats(m_circle.get(), &SellerCircle::statisticsChanged);
    // The second number is shown as the displays and the third as the clicks; the leading 7 does
    // not appear in the text.
    m_circle->handleStatisticsReply("7-120-4");
    QCOMPARE(stats.last().at(0).toString(), QStringLiteral("我的卖家圈：展示 120 次 点击 4 次"));
}

// A second double click on the same ad opens its address again but sends no second count.
void TestSellerCircle::doubleClickCountsOnceAndOpensEachTime() {
    loadAll(40);
    Requests requests(m_circle.get());
    QSignalSpy opened(m_circle.get(), &SellerCircle::openAddress);
    m_circle->StringGrid4SelectCell(2);
    m_circle->StringGrid4DblClick();
    m_circle->StringGrid4DblClick();
    QCOMPARE(requests.ofType(7), QStringList{"42"});
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.at(1).at(0).toString(), QStringLiteral("http://127.0.0.1/shop/42"));
}

void TestSellerCircle::browserLinkOfTheSelectedAdCounts() {
    m_circle->start(0);
    // All ten ads get the same address, so the address alone does not tell which ad was clicked.
    // Row 0 is selected after loading and holds ad 1, the number expected in the count.
    for (int r = 0; r < 10; ++r)
        m_circle->handleRowReply(row(r, r + 1, QString(), QStringLiteral("http://127.0.0.1:10080")));
    Requests requests(m_circle.get());
    QSignalSpy opened(m_circle.get(), &SellerCircle::openAddress);
    // The stored address has no closing slash while the engine's has one, so the comparison must
    // accept both forms.
    m_circle->WebBrowser1BeforeNavigate2(QStringLiteral("http://127.0.0.1:10080/")); // as the engine hands it
    QCOMPARE(requests.ofType(7), QStringList{"1"});
    QCOMPARE(opened.size(), 1);
    // A house-ad box shows the house ad and opens nothing.
    m_session.houseAds[1] = QStringLiteral("2}http://127.0.0.1/house.png}http://127.0.0.1/house}本店推荐}5");
    QSignalSpy pages(m_circle.get(), &SellerCircle::pageReady);
    // The boxes count from one and the list from zero: go2 leads to houseAds[1], go1 to
    // houseAds[0].
    m_circle->WebBrowser1BeforeNavigate2(QStringLiteral("http://go2/"));
    QCOMPARE(opened.size(), 1);
    QVERIFY(pages.last().at(0).toString().contains(QStringLiteral("alt=\"分类:3C数码 价格:5 本店推荐\"")));
    m_circle->WebBrowser1BeforeNavigate2(QStringLiteral("http://go1/")); // house ad 1 is "0"
    // Still only the page from go2: a house ad of "0" makes no page.
    QCOMPARE(pages.size(), 1);
}

void TestSellerCircle::reportCarriesItsCheck() {
    loadAll(60);
    Requests requests(m_circle.get());
    m_circle->StringGrid4SelectCell(1);
    m_circle->reportSelected();
    const QString sent = requests.ofType(9).value(0);
    // Ad number, title, picture, address, then the 3 that loadAll gave to start. Row 1 after
    // loadAll(60) holds ad 61.
    const QString text = QStringLiteral("61}广告1}http://127.0.0.1/p61.png}http://127.0.0.1/shop/61}3");
    // The check is cut off at the first "{", and the next line takes everything behind it. It is
    // computed over the ANSI bytes of the text followed by the hex MD5 of a fixed word, so another
    // encoding of the Chinese title would give another check.
    QCOMPARE(sent.section(u'{', 0, 0), text);
    QCOMPARE(sent.section(u'{', 1),
             CrcText(ansi::fromUnicode(text) + MD5Hex(QByteArray("qm7Ktx")).toLatin1()));
}

void TestSellerCircle::followedCategory() {
    // Seven lines: the followed category first, the own ad's values after it. A change of category
    // may touch the first line only.
    saveTextFile(m_folder + QStringLiteral("ads.txt"), {"3", "1", "标题", "http://a", "http://b", "2", "8"});
    loadAll();
    Requests requests(m_circle.get());
    // Category 3 is already the followed one, so the call returns false and sends no request of
    // any type.
    QVERIFY(!m_circle->ComboBox10Change(3));
    QCOMPARE(requests.spy.size(), 0);
    QVERIFY(m_circle->ComboBox10Change(7));
    QCOMPARE(requests.ofType(5), QStringList{"0-07-0-000000"});
    QVERIFY(m_circle->loading());
    // Read back from disk to see that the new category was saved at once and the other six lines
    // were kept.
    const QStringList ads = readTextLines(m_folder + QStringLiteral("ads.txt"));
    QCOMPARE(ads.size(), 7);
    QCOMPARE(ads.first(), QStringLiteral("7"));
    QCOMPARE(ads.at(2), QStringLiteral("标题"));
}

// An empty message cell means the form stays silent, and an empty request cell that nothing may be
// sent. Both empty is a silent refusal.
void TestSellerCircle::publishRules_data() {
    QTest::addColumn<QString>("certified");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("price");
    QTest::addColumn<int>("category");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("request");
    const QString pic = QStringLiteral("http://127.0.0.1/pic.png");
    QTest::newRow("uncertified") << "0"
                                 << "好货" << pic << "5" << 2 << true
                                 << "当前帐号非认证卖家，禁止发布，请进入官网查看认证方法！"
                                 << "";
    QTest::newRow("30 Chinese characters")
        << "1" << QString(30, QChar(0x4E2D)) << pic << "5" << 2 << true << ""
        << "10001}" + pic + "}http://}" + QString(30, QChar(0x4E2D)) + "}5}{ABCD1234-02";
    QTest::newRow("31 Chinese characters") << "1" << QString(31, QChar(0x4E2D)) << pic << "5" << 2 << true
                                           << "标题过长，限30个中文字符或60个英文字符！"
                                           << "";
    // The same 31 characters as above, but with the form hidden the refusal gives no message.
    QTest::newRow("too long, form hidden")
        << "1" << QString(31, QChar(0x4E2D)) << pic << "5" << 2 << false << ""
        << "";
    QTest::newRow("empty title") << "1"
                                 << "" << pic << "5" << 2 << true << ""
                                 << "";
    QTest::newRow("picture not http") << "1"
                                      << "好货"
                                      << "ftp://127.0.0.1/a.png"
                                      << "5" << 2 << true << ""
                                      << "";
    QTest::newRow("no category") << "1"
                                 << "好货" << pic << "5" << 0 << true << "请选择一个投放分类！"
                                 << "";
    QTest::newRow("price too long") << "1"
                                    << "好货" << pic << "1234567" << 2 << true << "价格字符过多！"
                                    << "";
    // An empty price goes out as "☆".
    QTest::newRow("empty price, short picture") << "1"
                                                << "好货"
                                                << "x"
                                                << "" << 15 << true << ""
                                                << "10001}http://}http://}好货}☆}{ABCD1234-15";
}

void TestSellerCircle::publishRules() {
    QFETCH(QString, certified);
    QFETCH(QString, title);
    QFETCH(QString, picture);
    QFETCH(QString, price);
    QFETCH(int, category);
    QFETCH(bool, visible);
    QFETCH(QString, message);
    QFETCH(QString, request);
    m_session.merchant = QStringLiteral("10001");
    m_session.certified = certified;
    m_session.sessionSecret = QStringLiteral("ABCD1234");
    Requests requests(m_circle.get());
    circle::PublishForm form{title, picture, QString(), price, category};
    const circle::PublishCheck check = m_circle->Button47Click(form, visible);
    QCOMPARE(check.message, message);
    // An empty cell must become an empty list: a list holding one empty string would stand for a
    // request sent with no text.
    QCOMPARE(requests.ofType(8), request.isEmpty() ? QStringList() : QStringList{request});
}

// The reply "12" counts as accepted; "0" is a refusal that also sets the session's certified mark
// back to "0", the value with which the publish form refuses to send.
void TestSellerCircle::refusedPublishTakesTheCertificationAway() {
    m_session.certified = QStringLiteral("1");
    QSignalSpy messages(m_circle.get(), &SellerCircle::message);
    QSignalSpy accepted(m_circle.get(), &SellerCircle::publishAccepted);
    m_circle->handlePublishReply("12");
    QVERIFY(m_circle->published());
    QCOMPARE(accepted.size(), 1);
    m_circle->handlePublishReply("0");
    QCOMPARE(m_session.certified, QStringLiteral("0"));
    QCOMPARE(messages.last().at(0).toString(), QStringLiteral("当前登陆用户被禁止发布消息，请与客服联系！"));
}

// The same circle sees the rewritten ads.txt on the second click, so the file is read at each
// click and not kept from the start.
void TestSellerCircle::ownAdShowsItsStatus() {
    QSignalSpy pages(m_circle.get(), &SellerCircle::pageReady);
    m_circle->Label48Click(); // ads.txt has one line: no own ad yet
    QCOMPARE(pages.size(), 0);
    saveTextFile(m_folder + QStringLiteral("ads.txt"),
                 {"3", "0", "我的茶具", "x", "http://127.0.0.1/mine", "2", "8"});
    m_circle->Label48Click();
    const QString page = pages.last().at(0).toString();
    // Title, picture, address, category and price come from the third to the seventh line: here
    // category 2 is named 3C数码 and the price is 8.
    QVERIFY(page.contains(QStringLiteral("alt=\"状态:未发布 分类:3C数码 价格:8 我的茶具\"")));
    // A short picture address shows the local stand-in; the boxes lead to the house ads.
    QVERIFY(page.contains(QUrl::fromLocalFile(m_folder + QStringLiteral("default/default.gif")).toString()));
    QVERIFY(page.contains(QStringLiteral("<a href=\"http://go3\">")));
    // An accepted publish changes the status on the next page, though ads.txt is not rewritten by
    // the test.
    m_circle->handlePublishReply("5");
    m_circle->Label48Click();
    QVERIFY(pages.last().at(0).toString().contains(QStringLiteral("状态:已发布")));
}

QTEST_GUILESS_MAIN(TestSellerCircle)
#include "tst_sellercircle.moc"
