/*
 * Runs BrowserView on the real web engine, from its late start to its handing back when hidden.
 * Each test writes a page with setHtml, waits for isLoading() to turn false, makes the page act
 * through runJavaScript, and reads the outcome with evaluate or from signals. Links reach the
 * program by two signals: navigationRequested, whose bool reference lets a slot refuse, and
 * newWindowRequested for links that ask for another window. Loading and clicks finish later in the
 * event loop, so results are polled and not read at once.
 */
#include "platform/ui/browserview.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

class TestBrowserView : public QObject {
    Q_OBJECT
private slots:
    void engineStartsOnlyWhenWritten();
    void navigationsAreOfferedAndCanBeRefused();
    void allowedNavigationLoadsPage();
    void newWindowReportsItsAddress();
    void hiddenPreviewHandsEngineBack_data();
    void hiddenPreviewHandsEngineBack();
};

// An address of about:blank is only remembered: currentUrl() answers it with no engine behind it,
// and evaluate gives an invalid value instead of starting one. setHtml is what brings the engine
// up, and evaluate can read the new page straight afterwards without a wait here.
void TestBrowserView::engineStartsOnlyWhenWritten() {
    platform::BrowserView view;
    view.navigate("about:blank");
    QVERIFY(!view.hasEngine());
    QCOMPARE(view.currentUrl(), QUrl("about:blank"));
    QVERIFY(!view.evaluate("1+1").isValid());
    view.setHtml("<html><body><p id=x>写入</p></body></html>");
    QVERIFY(view.hasEngine());
    QCOMPARE(view.evaluate("document.getElementById('x').textContent").toString(), QString("写入"));
}

void TestBrowserView::navigationsAreOfferedAndCanBeRefused() {
    QTemporaryDir dir;
    // The odd width of 7 is read back below as naturalWidth, which stays 0 until the picture has
    // really loaded.
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(dir.filePath("a.png")));

    platform::BrowserView view;
    QList<QUrl> offered;
    // cancel is a reference into the emitter, so the slot has to run before the signal returns;
    // the direct connection within one thread does that. Refusing everything keeps the written
    // page alive for both clicks.
    connect(&view, &platform::BrowserView::navigationRequested, this, [&](const QUrl &url, bool &cancel) {
        offered << url;
        cancel = true;
    });
    // A page written over another before it finished loading is still no navigation of the page's own.
    view.setHtml("<p>first</p>");
    // Two kinds of link are tried: one with a scheme no browser knows, which the program can take
    // as a command, and an ordinary web address.
    view.setHtml("<html><body><img src='a.png'><a id=c href='copy:1A2B'>c</a><a id=g href='http://go1'>g</a>"
                 "</body></html>",
                 dir.path());
    QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 15000);
    // Writing the page is not a navigation of the page's own.
    QVERIFY(offered.isEmpty());
    // A written page carries the folder's address, as script sees it too.
    QCOMPARE(view.currentUrl(), QUrl::fromLocalFile(dir.path() + "/"));
    QCOMPARE(view.evaluate("document.URL").toUrl(), QUrl::fromLocalFile(dir.path() + "/"));
    // Relative addresses resolve against the folder given.
    QTRY_COMPARE(view.evaluate("document.images[0].naturalWidth").toInt(), 7);

    // The click is only queued here, so the signal is waited for. The second click comes after the
    // first has been counted, which fixes the order in the list.
    view.runJavaScript("document.getElementById('c').click()");
    QTRY_COMPARE(offered.size(), 1);
    // Compared as text, so the capitals in 1A2B must survive the trip through the page.
    QCOMPARE(offered[0].toString(), QString("copy:1A2B"));
    view.runJavaScript("document.getElementById('g').click()");
    QTRY_COMPARE(offered.size(), 2);
    QCOMPARE(offered[1], QUrl("http://go1/"));
    // Refused navigations leave the written page in place.
    QTest::qWait(100);
    // Had a refused navigation gone ahead late, the element would be gone and the text would not
    // be c.
    QCOMPARE(view.evaluate("document.getElementById('c').textContent").toString(), QString("c"));
}

void TestBrowserView::allowedNavigationLoadsPage() {
    QTemporaryDir dir;
    QFile page(dir.filePath("two.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>two</title></head><body></body></html>");
    page.close();

    platform::BrowserView view;
    QList<QUrl> offered;
    // The slot leaves the flag alone, and an untouched flag means the navigation goes ahead.
    connect(&view, &platform::BrowserView::navigationRequested, this,
            [&](const QUrl &url, bool &) { offered << url; });
    view.setHtml("<a id=n href='two.html'>n</a>", dir.path());
    QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 15000);
    view.runJavaScript("document.getElementById('n').click()");
    const QUrl two = QUrl::fromLocalFile(dir.filePath("two.html"));
    // Wait for the address first: right after the click isLoading() may still be false from the
    // old page, and testing it alone could pass too early.
    QTRY_COMPARE(view.currentUrl(), two);
    QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 15000);
    QCOMPARE(view.evaluate("document.title").toString(), QString("two"));
    // Exactly one offer: the click. The setHtml before it added none, and the load of two.html is
    // not offered a second time.
    QCOMPARE(offered, QList<QUrl>{two});
}

void TestBrowserView::newWindowReportsItsAddress() {
    platform::BrowserView view;
    QList<QUrl> windows, offered;
    connect(&view, &platform::BrowserView::newWindowRequested, this,
            [&](const QUrl &url) { windows << url; });
    connect(&view, &platform::BrowserView::navigationRequested, this,
            [&](const QUrl &url, bool &) { offered << url; });
    // The address never has to be reachable, because the view only reports it and opens nothing
    // itself.
    view.setHtml("<a id=w href='http://shop.example/item?id=5' target='_blank'>w</a>");
    QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 15000);
    view.runJavaScript("document.getElementById('w').click()");
    QTRY_COMPARE(windows, QList<QUrl>{QUrl("http://shop.example/item?id=5")});
    // The page itself stays where it was.
    QVERIFY(offered.isEmpty());
    QCOMPARE(view.evaluate("document.getElementById('w').textContent").toString(), QString("w"));
}

// Each row runs the same hide and show. For example, release with followLink must bring back
// two.html, where the link led, and not the page first written.
void TestBrowserView::hiddenPreviewHandsEngineBack_data() {
    QTest::addColumn<bool>("release");
    QTest::addColumn<bool>("followLink");
    QTest::addColumn<bool>("blankOnShow");   // the window writes a page of its own when shown
    QTest::addColumn<QString>("titleAfter"); // empty: no engine after showing again
    QTest::newRow("written page comes back") << true << false << false << "one";
    QTest::newRow("followed link comes back") << true << true << false << "two";
    QTest::newRow("window's own page wins") << true << false << true << "";
    QTest::newRow("kept when not asked") << false << false << false << "one";
}

void TestBrowserView::hiddenPreviewHandsEngineBack() {
    QFETCH(bool, release);
    QFETCH(bool, followLink);
    QFETCH(bool, blankOnShow);
    QFETCH(QString, titleAfter);
    QTemporaryDir dir;
    QFile page(dir.filePath("two.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>two</title></head><body></body></html>");
    page.close();

    QWidget window;
    window.resize(300, 200);
    // The window owns the view and deletes it at the end of the test.
    auto *view = new platform::BrowserView(&window);
    view->resize(300, 200);
    view->releaseEngineWhenHidden(release);
    window.show();
    view->setHtml("<html><head><title>one</title></head><body><a id=n href='two.html'>n</a></body></html>",
                  dir.path());
    QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 15000);
    if (followLink) {
        view->runJavaScript("document.getElementById('n').click()");
        QTRY_COMPARE(view->evaluate("document.title").toString(), QString("two"));
    }

    window.hide();
    // Gives the event loop time to act on the hiding before the engine is looked for.
    QTest::qWait(50);
    QCOMPARE(view->hasEngine(), !release);

    window.show();
    if (blankOnShow)
        view->navigate("about:blank");
    // With no engine expected there is nothing to poll for, so wait a little and check that none
    // came back. A restore that ignored the window's own about:blank would show up here.
    if (titleAfter.isEmpty()) {
        QTest::qWait(50);
        QVERIFY(!view->hasEngine());
        return;
    }
    // The engine may return only after the show has been handled, hence polling, first for the
    // engine and then for its load.
    QTRY_VERIFY(view->hasEngine());
    QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 15000);
    QTRY_COMPARE(view->evaluate("document.title").toString(), titleAfter);
    // A page written again is still our own write, not a navigation of the page's.
    QCOMPARE(view->evaluate("document.getElementById('n') !== null").toBool(), titleAfter == "one");
}

int main(int argc, char **argv) {
    // Qt requires this attribute before the application object exists; set later it has no effect.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestBrowserView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browserview.moc"
