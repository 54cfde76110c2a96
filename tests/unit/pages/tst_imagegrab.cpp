// Quick browse's image grabbing: the typed address, the grab page, the shop marker that offers
// certification, and saving a clicked picture into the open product's folder only when it is one.

#include "pages/imagegrab.h"
#include "pages/pagedata.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Serves bodies from a map after a turn of the event loop; unknown addresses fail.
class MapDownloader : public platform::Downloader {
public:
    QMap<QString, QByteArray> bodies;
    // Addresses in the order asked for, failures included. Filled during the call itself, so a
    // test can check that nothing was requested without waiting for the event loop.
    QStringList requested;
    void download(const QString &url, const QString &target, std::function<void(qint64, qint64)>,
                  std::function<void(bool, const QString &)> done) override {
        requested << url;
        // The completion runs after download() has returned, as a network reply would. The
        // arguments are captured by value because the caller's references may be gone by then.
        QTimer::singleShot(0, &m_context, [this, url, target, done] {
            if (!bodies.contains(url))
                return done(false, QStringLiteral("404"));
            QFile f(target);
            f.open(QIODevice::WriteOnly);
            f.write(bodies.value(url));
            // Closed before done is called, so the receiver finds the whole body on disk and not
            // in a write buffer.
            f.close();
            done(true, {});
        });
    }
    void cancelAll() override {}

private:
    QObject m_context; // ends pending completions with the downloader
};

// A real 4x4 picture encoded in memory, for tests where the saved content must pass as an image;
// cut short, it also serves as a damaged one.
QByteArray png() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The open product's key: it names the folder under data/ and begins each saved file's name.
const QString kItem = QStringLiteral("1A2B3C4D");
const QString kCertify = QStringLiteral("http://vendor.example/?rz");

} // namespace

// Qt Test runs each _data slot before the slot it is named after, which then runs once per row.
// The slots share m_dir, so a file saved by one test is still there for the next.
class TestImageGrab : public QObject {
    Q_OBJECT
private slots:
    void browseAddress_data();
    void browseAddress();
    void savedFileName_data();
    void savedFileName();
    void grabPageListsEachPictureOnce();
    void certificationLinkOnlyWithTheMarker_data();
    void certificationLinkOnlyWithTheMarker();
    void grabPageOncePerBrowse();
    void savingNeedsTheEditor();
    void savesAPictureOnce();
    void refusesWhatIsNotAPicture_data();
    void refusesWhatIsNotAPicture();
    void certificationRequestedUntilAcknowledged();

private:
    // An empty openItem stands for no open product editor. The defaults describe a certified shop,
    // so tests about other things get no certification link. The downloader is borrowed: declare
    // it before the grabber, so that it is destroyed after it.
    std::unique_ptr<ImageGrabber> grabber(const QString &openItem, MapDownloader *downloader,
                                          const QString &certified = QStringLiteral("1"),
                                          bool acknowledged = false);
    QStringList folderFiles() const;

    QTemporaryDir m_dir;
};

std::unique_ptr<ImageGrabber> TestImageGrab::grabber(const QString &openItem, MapDownloader *downloader,
                                                     const QString &certified, bool acknowledged) {
    ImageGrabber::Context c;
    c.programFolder = m_dir.path() + QLatin1Char('/');
    // The callbacks return copies taken here, so their answers stay fixed for the grabber's life;
    // a test that needs another answer makes another grabber.
    c.openItem = [openItem] { return openItem; };
    c.merchant = [] { return QStringLiteral("10001"); };
    c.certified = [certified] { return certified; };
    c.mainCaption = [] { return QStringLiteral("Quillmart 小店[未认证] - demo"); };
    c.certificationAcknowledged = [acknowledged] { return acknowledged; };
    c.certificationAddress = kCertify;
    return std::make_unique<ImageGrabber>(c, downloader);
}

// Gives an empty list for a folder that does not exist as well, so a check for no files holds
// whether or not the folder was created.
QStringList TestImageGrab::folderFiles() const {
    return QDir(m_dir.filePath(QStringLiteral("data/") + kItem)).entryList(QDir::Files);
}

void TestImageGrab::browseAddress_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("address");
    // Paths on a server are case-sensitive: only the scheme and the host are lower-cased.
    QTest::newRow("capitals, no scheme") << "WWW.Example.COM/Shop/Item.html"
                                         << "http://www.example.com/Shop/Item.html";
    QTest::newRow("http kept") << "http://a.b/c"
                               << "http://a.b/c";
    QTest::newRow("https kept") << "HTTPS://A.b"
                                << "https://a.b";
    // No slash follows the host here, so the question mark has to end it: A.B is lowered while
    // Id=X stays.
    QTest::newRow("query keeps its case") << "Http://A.B?Id=X"
                                          << "http://a.b?Id=X";
}

void TestImageGrab::browseAddress() {
    QFETCH(QString, typed);
    QFETCH(QString, address);
    QCOMPARE(grab::browseAddress(typed), address);
}

// Expected names are the item key, the stamp 1215093000 and an ending taken from the address's
// last four characters, so "c.jpg" gives ".jpg".
void TestImageGrab::savedFileName_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::newRow(".jpg") << "http://a/b/c.jpg"
                          << "1A2B3C4D1215093000.jpg";
    // The last four characters would be "JPEG" without a dot; the ending becomes ".jpg" so that
    // the name still counts as an image file.
    QTest::newRow(".jpeg is a picture") << "http://a/b/c.JPEG"
                                        << "1A2B3C4D1215093000.jpg";
    QTest::newRow("no extension") << "http://a/b/image"
                                  << "1A2B3C4D1215093000mage";
    // The last four characters are "/../". Each slash turns into an underscore, so the ending
    // cannot lead into another folder.
    QTest::newRow("ends in a folder") << "http://a/b/../"
                                      << "1A2B3C4D1215093000_.._";
    QTest::newRow("two dots at the end") << "http://a/b/x/.."
                                         << "1A2B3C4D1215093000x_..";
}

void TestImageGrab::savedFileName() {
    QFETCH(QString, address);
    QFETCH(QString, name);
    QCOMPARE(grab::savedFileName(kItem, QStringLiteral("1215093000"), address), name);
    // A saved picture is one the image list shows.
    if (address.contains(QStringLiteral(".jp"), Qt::CaseInsensitive))
        QVERIFY(PageData::isImageFile(name));
}

void TestImageGrab::grabPageListsEachPictureOnce() {
    MapDownloader d;
    auto g = grabber(kItem, &d);
    // a.png comes three times, once before b.jpg and twice in a row after it: dropping only
    // neighbouring repeats would still leave two.
    const QString page = g->makeGrabPage(QStringLiteral("http://shop.example/item"),
                                         {QStringLiteral("http://s/a.png"), QStringLiteral("http://s/b.jpg"),
                                          QStringLiteral("http://s/a.png"), QStringLiteral("http://s/a.png")},
                                         QStringLiteral("<html></html>"));
    QCOMPARE(page.count(QStringLiteral("<img src=\"http://s/a.png\">")), 1);
    QVERIFY(page.contains(QStringLiteral("<a href=\"http://s/b.jpg\">保存</a>")));
    QVERIFY(page.startsWith(QStringLiteral("<body>\r\n")));
    QCOMPARE(g->grabbedPage(), QStringLiteral("http://shop.example/item"));
}

// The grabber's merchant is 10001, so the link needs a marker with that number and a certified
// flag of "0".
void TestImageGrab::certificationLinkOnlyWithTheMarker_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("certified");
    QTest::addColumn<bool>("link");
    QTest::newRow("our marker") << "<p>[Quillmart:10001]</p>"
                                << "0" << true;
    QTest::newRow("older marker, any case") << "<p>[TARNWICK:10001]</p>"
                                            << "0" << true;
    QTest::newRow("another merchant") << "<p>[Quillmart:10002]</p>"
                                      << "0" << false;
    // Case counts for this marker: a small q alone is enough to withhold the link.
    QTest::newRow("our marker in lower case") << "<p>[quillmart:10001]</p>"
                                              << "0" << false;
    QTest::newRow("marker split over lines") << "<p>[Quillmart:\n10001]</p>"
                                             << "0" << false;
    // Same html as the first row, so the certified flag alone makes the difference.
    QTest::newRow("certified already") << "<p>[Quillmart:10001]</p>"
                                       << "1" << false;
}

void TestImageGrab::certificationLinkOnlyWithTheMarker() {
    QFETCH(QString, html);
    QFETCH(QString, certified);
    QFETCH(bool, link);
    MapDownloader d;
    auto g = grabber(kItem, &d, certified);
    // One picture is passed because a page without pictures yields no grab page, and the link
    // would then be absent for the wrong reason.
    const QString page =
        g->makeGrabPage(QStringLiteral("http://shop.example/"), {QStringLiteral("http://s/a.png")}, html);
    QCOMPARE(page.contains(QStringLiteral("点击这里提交卖家认证申请")), link);
}

void TestImageGrab::grabPageOncePerBrowse() {
    MapDownloader d;
    auto g = grabber(kItem, &d);
    const QStringList images{QStringLiteral("http://s/a.png")};
    QVERIFY(g->makeGrabPage(QStringLiteral("about:blank"), images, {}).isEmpty());
    QVERIFY(!g->grabbing());
    QVERIFY(!g->makeGrabPage(QStringLiteral("http://x/"), images, {}).isEmpty());
    QVERIFY(g->makeGrabPage(QStringLiteral("http://x/"), images, {}).isEmpty());
    // Allows another grab; without it the next call would return an empty page like the one
    // before.
    g->browse();
    QVERIFY(!g->makeGrabPage(QStringLiteral("http://x/"), images, {}).isEmpty());
    // A page without pictures writes nothing.
    g->browse();
    // Comes straight after browse(), so the empty result is due to the missing pictures and not to
    // an earlier grab.
    QVERIFY(g->makeGrabPage(QStringLiteral("http://x/"), {}, {}).isEmpty());
}

void TestImageGrab::savingNeedsTheEditor() {
    MapDownloader d;
    d.bodies.insert(QStringLiteral("http://s/a.png"), png());
    auto g = grabber(QString(), &d);
    QSignalSpy messages(g.get(), &ImageGrabber::message);
    // Grabbing has to be on first: before a grab page is made, the same request would be answered
    // with Browse.
    g->makeGrabPage(QStringLiteral("http://x/"), {QStringLiteral("http://s/a.png")}, {});
    QCOMPARE(g->navigationRequested(QStringLiteral("http://s/a.png")), ImageGrabber::Outcome::NoEditor);
    QCOMPARE(messages.last().at(0).toString(), QStringLiteral("请先打开需要保存此图片的商品编辑窗口！"));
    // The address has a body to serve, so a download started by mistake would not go unnoticed as
    // a mere failure.
    QVERIFY(d.requested.isEmpty());
}

void TestImageGrab::savesAPictureOnce() {
    MapDownloader d;
    d.bodies.insert(QStringLiteral("http://s/a.png"), png());
    auto g = grabber(kItem, &d);
    QSignalSpy saved(g.get(), &ImageGrabber::saved);
    QSignalSpy messages(g.get(), &ImageGrabber::message);
    // Before "取 图" the browser navigates freely.
    QCOMPARE(g->navigationRequested(QStringLiteral("http://s/a.png")), ImageGrabber::Outcome::Browse);
    // From here on a request for a picture's address means saving it instead of navigating to it.
    g->makeGrabPage(QStringLiteral("http://x/"), {QStringLiteral("http://s/a.png")}, {});
    QCOMPARE(g->navigationRequested(QStringLiteral("http://s/a.png")), ImageGrabber::Outcome::Downloading);
    // The download completes on a later turn of the event loop, so the signal has to be waited
    // for.
    QTRY_COMPARE(saved.size(), 1);
    const QString name = QFileInfo(saved.first().at(0).toString()).fileName();
    // Only the key and the ending are compared, since the test does not choose the stamp between
    // them.
    QVERIFY(name.startsWith(kItem));
    QVERIFY(name.endsWith(QStringLiteral(".png")));
    QCOMPARE(folderFiles(), QStringList{name});
    QCOMPARE(g->navigationRequested(QStringLiteral("http://s/a.png")), ImageGrabber::Outcome::AlreadyAdded);
    QCOMPARE(messages.last().at(0).toString(), QStringLiteral("此图片已添加！"));
    // The second click was answered from the record of added pictures, without another download.
    QCOMPARE(d.requested.size(), 1);
    // A new showing of the window starts again.
    g->resetSaved();
    // Only the start is checked. The test returns before the event loop turns, and the pending
    // completion goes with the downloader's context object.
    QCOMPARE(g->navigationRequested(QStringLiteral("http://s/a.png")), ImageGrabber::Outcome::Downloading);
}

void TestImageGrab::refusesWhatIsNotAPicture_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("body"); // empty: the download fails
    QTest::newRow("html under a picture name") << "http://s/fake.jpg" << QByteArray("<html>not found</html>");
    // Twenty bytes keep the 8-byte PNG signature and end inside the header chunk, so looking at
    // the signature alone would accept this file.
    QTest::newRow("truncated png") << "http://s/cut.png" << png().left(20);
    QTest::newRow("download fails") << "http://s/gone.png" << QByteArray();
}

void TestImageGrab::refusesWhatIsNotAPicture() {
    QFETCH(QString, address);
    QFETCH(QByteArray, body);
    // savesAPictureOnce leaves its picture in this shared folder, which would break the check for
    // no files below.
    QDir(m_dir.filePath(QStringLiteral("data/") + kItem)).removeRecursively();
    MapDownloader d;
    if (!body.isEmpty())
        d.bodies.insert(address, body);
    auto g = grabber(kItem, &d);
    QSignalSpy messages(g.get(), &ImageGrabber::message);
    QSignalSpy saved(g.get(), &ImageGrabber::saved);
    g->makeGrabPage(QStringLiteral("http://x/"), {address}, {});
    g->navigationRequested(address);
    // The message marks the end of the attempt in all three rows; checking for saved signals or
    // files earlier would pass before anything had happened.
    QTRY_COMPARE(messages.size(), 1);
    QCOMPARE(saved.size(), 0);
    QCOMPARE(folderFiles(), QStringList());
    // It still counts as added for this showing.
    QCOMPARE(g->navigationRequested(address), ImageGrabber::Outcome::AlreadyAdded);
}

// Acknowledgement changes just the signal: unacknowledged, it is sent once with the grabbed page's
// address; acknowledged, it is held back, while the outcome and the message stay the same.
void TestImageGrab::certificationRequestedUntilAcknowledged() {
    for (bool acknowledged : {false, true}) {
        MapDownloader d;
        auto g = grabber(kItem, &d, QStringLiteral("0"), acknowledged);
        QSignalSpy requested(g.get(), &ImageGrabber::certificationRequested);
        QSignalSpy messages(g.get(), &ImageGrabber::message);
        g->makeGrabPage(QStringLiteral("http://shop.example/mine"), {QStringLiteral("http://s/a.png")},
                        QStringLiteral("[Quillmart:10001]"));
        // The request carries a slash after the configured address and must still be recognised as
        // the certification link.
        QCOMPARE(g->navigationRequested(kCertify + QLatin1Char('/')),
                 ImageGrabber::Outcome::CertificationRequested);
        QCOMPARE(requested.size(), acknowledged ? 0 : 1);
        if (!acknowledged)
            QCOMPARE(requested.first().at(0).toString(), QStringLiteral("http://shop.example/mine"));
        QCOMPARE(messages.last().at(0).toString(),
                 QStringLiteral("卖家认证申请已提交，请稍候重新登录查看认证结果！"));
        // The certification address must not be taken for a picture and downloaded.
        QVERIFY(d.requested.isEmpty());
    }
}

// The guiless main sets up a QCoreApplication, enough for the timers and waits here, so the test
// runs without a display.
QTEST_GUILESS_MAIN(TestImageGrab)
#include "tst_imagegrab.moc"
