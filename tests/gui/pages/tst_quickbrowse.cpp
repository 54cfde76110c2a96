// Quick browse on a real browser engine against a page served on loopback: "取 图" lists the page's
// pictures once each with the certification link the page's marker earns, a click on "保存" saves the
// picture into the open product's folder, and a file that is not a picture is not kept.

#include "pages/ui/quickbrowse.h"
#include "platform/downloader.h"
#include "platform/ui/browserview.h"
#include "storage/settings.h"
#include "support/fakeplatform.h"
#include "support/namedchild.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Encodes a uniform 8 by 8 picture in memory. The width of 8 is what the last test reads back as
// naturalWidth, and the uniform fill lets one pixel tell which picture was saved.
QByteArray png(Qt::GlobalColor colour) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Answers GET requests from a map of paths; anything else is 404.
class PageServer : public QTcpServer {
public:
    // Paths are matched byte for byte, case included, so a request for "/SHOP/Item.html" would get
    // a 404 while "/shop/item.html" is found.
    QMap<QByteArray, QPair<QByteArray, QByteArray>> files; // path -> type, body
    PageServer() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // drained until it gives null.
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray request = s->readAll();
                    // In "GET /i/a.png HTTP/1.1" the second word is the path. A request without a
                    // space gives an empty path, which no test registers.
                    const QByteArray path = request.split(' ').value(1);
                    // An unknown path yields a pair of empty arrays, so the 404 answer goes out
                    // with an empty type and a Content-Length of 0.
                    const auto file = files.value(path);
                    const QByteArray status = files.contains(path) ? "200 OK" : "404 Not Found";
                    s->write("HTTP/1.1 " + status + "\r\nContent-Type: " + file.first +
                             "\r\nConnection: close\r\nContent-Length: " +
                             QByteArray::number(file.second.size()) + "\r\n\r\n" + file.second);
                    // Bytes still queued are sent before the socket closes, which matches the
                    // Connection: close header.
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
};

// Serves as the open product, as the folder name under data/ and as the start of the saved file's
// name.
const QString kItem = QStringLiteral("1A2B3C4D");

} // namespace

class TestQuickBrowse : public QObject {
    Q_OBJECT
private slots:
    void grabAndSave();
    void servicePicturesLoadFromTheDefaultPort();
};

void TestQuickBrowse::grabAndSave() {
    PageServer server;
    // Port 0 lets the system pick a free one, so the base address can be built only after
    // listening has begun.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    // Four img tags name three different pictures: a.png stands twice to test that repeats are
    // dropped, and fake.png is announced as image/png but holds HTML.
    server.files.insert(
        "/shop/item.html",
        {"text/html; charset=utf-8",
         QStringLiteral("<html><body><p>本店 [Quillmart:10001]</p><img src=\"/i/a.png\">"
                        "<img src=\"/i/b.png\"><img src=\"/i/a.png\"><img src=\"/i/fake.png\">"
                        "</body></html>")
             .toUtf8()});
    server.files.insert("/i/a.png", {"image/png", png(Qt::red)});
    server.files.insert("/i/b.png", {"image/png", png(Qt::blue)});
    server.files.insert("/i/fake.png", {"image/png", "<html>not a picture</html>"});

    QTemporaryDir dir;
    FakePlatform fake = makeFakePlatform();
    // The real downloader replaces the fake one before the form gets the bundle, so pictures
    // travel over loopback.
    fake.bundle.downloader = std::make_shared<platform::HttpDownloader>();
    TForm3 form(fake.bundle);
    ImageGrabber::Context context;
    context.programFolder = dir.path() + QLatin1Char('/');
    context.openItem = [] { return kItem; };
    context.merchant = [] { return QStringLiteral("10001"); };
    context.certified = [] { return QStringLiteral("0"); };
    context.mainCaption = [] { return QStringLiteral("Quillmart 演示小店[未认证] - demo"); };
    context.certificationAcknowledged = [] { return false; };
    context.certificationAddress = QStringLiteral("http://vendor.invalid/?rz");
    form.setContext(context, QStringLiteral("http://vendor.invalid/soft.htm?url=0"));
    form.resize(1000, 700);
    form.show();

    platform::BrowserView *view = form.browser();
    QVERIFY(view);
    QSignalSpy loaded(view, &platform::BrowserView::loadFinished);
    uniqueChild<QLineEdit>(&form, "Edit1")
        ->setText(base.mid(7) + QStringLiteral("/SHOP/Item.html").toLower());
    uniqueChild<QPushButton>(&form, "Button1")->click();
    // The last report is the one that counts, because an earlier load may have finished before the
    // page asked for here.
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() && loaded.last().at(0).toBool(), 30000);

    uniqueChild<QPushButton>(&form, "Button2")->click();
    QTRY_VERIFY_WITH_TIMEOUT(view->writtenHtml().contains(QStringLiteral("保存")), 15000);
    const QString page = view->writtenHtml();
    // The page names the picture by a relative path, so this single match shows both that the
    // address was made absolute and that the repeat was dropped.
    QCOMPARE(page.count(QStringLiteral("<img src=\"") + base + QStringLiteral("/i/a.png\">")), 1);
    QVERIFY(page.contains(base + QStringLiteral("/i/b.png")));
    QVERIFY(page.contains(QStringLiteral("点击这里提交卖家认证申请")));
    QCOMPARE(form.grabber()->grabbedPage(), base + QStringLiteral("/shop/item.html"));

    // "保存" under the second picture, clicked in the page.
    QTRY_VERIFY_WITH_TIMEOUT(view->evaluate(QStringLiteral("document.links.length")).toInt() == 4, 15000);
    // Index 2 has to be the link of b.png; the blue pixel checked below would be red if it
    // belonged to a.png.
    view->runJavaScript(QStringLiteral("document.links[2].click()"));
    const QString folder = dir.filePath(QStringLiteral("data/") + kItem);
    // A folder that does not exist yet lists no files, so polling can start before the save has
    // created it.
    QTRY_COMPARE_WITH_TIMEOUT(QDir(folder).entryList(QDir::Files).size(), 1, 15000);
    const QString saved = QDir(folder).entryList(QDir::Files).first();
    QVERIFY(saved.startsWith(kItem));
    QVERIFY(saved.endsWith(QStringLiteral(".png")));
    // PNG is lossless, so the colour can be compared exactly.
    QCOMPARE(QImage(folder + QLatin1Char('/') + saved).pixelColor(1, 1), QColor(Qt::blue));

    // What only claims to be a picture is not kept.
    QVERIFY(form.WebBrowser2BeforeNavigate2(base + QStringLiteral("/i/fake.png")));
    // The message comes only after the download has ended, so waiting for it also makes the file
    // count below meaningful.
    QTRY_COMPARE_WITH_TIMEOUT(fake.dialogs->texts(FakeDialogs::Information).size(), 1, 15000);
    QCOMPARE(fake.dialogs->texts(FakeDialogs::Information).first(),
             QStringLiteral("下载的文件不是图片，未保存！"));
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
}

QTEST_MAIN(TestQuickBrowse)
// The seller circle shows pictures the service serves on its HTTP port; the browser engine refuses some
// ports outright (10080 among them), so the default port must be one it loads from.
void TestQuickBrowse::servicePicturesLoadFromTheDefaultPort() {
    PageServer server;
    // The port number itself is under test, so no free port can stand in for it; a busy port skips
    // the test instead of failing it.
    if (!server.listen(QHostAddress::LocalHost, settings::kServiceHttpPort))
        QSKIP("the service's default HTTP port is taken on this machine");
    server.files.insert("/circle/p.png", {"image/png", png(Qt::green)});
    platform::BrowserView view;
    view.resize(320, 320);
    view.show();
    QSignalSpy loaded(&view, &platform::BrowserView::loadFinished);
    view.setHtml(QStringLiteral("<html><body><img src=\"http://127.0.0.1:%1/circle/p.png\"></body></html>")
                     .arg(settings::kServiceHttpPort));
    // Either load result is accepted here, since the page itself comes from a string. Only the
    // picture's width tells whether the port was reached: it stays 0 until the picture has loaded.
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(view.evaluate(QStringLiteral("document.images[0].naturalWidth")).toInt(), 8,
                              10000);
}

#include "tst_quickbrowse.moc"
