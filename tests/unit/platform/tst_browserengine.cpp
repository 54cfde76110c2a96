// The web engine is a module of its own: mapped only once a page is written, and a view without it
// says why instead of failing.

#include "platform/ui/browserview.h"
#include "support/mapped.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QOpenGLContext>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

class TestBrowserEngine : public QObject {
    Q_OBJECT
private slots:
    void engineIsMappedOnFirstWrite();
    void missingModuleIsExplained();
};

void TestBrowserEngine::engineIsMappedOnFirstWrite() {
    if (qEnvironmentVariableIsSet("QUILLMART_WEBENGINE_MODULE"))
        QSKIP("the module is replaced in this run");
    // Loaded late, the engine warns unless the shared GL context is already there.
    QTest::failOnWarning(QRegularExpression("initialized from a plugin|must be set before"));
    QVERIFY(!mapped("libQt6WebEngineCore"));
    platform::BrowserView view;
    view.navigate("about:blank");
    view.runJavaScript("1");
    QVERIFY(!mapped("libQt6WebEngineCore"));
    QVERIFY(!mapped("quillmart_webengine"));
    QVERIFY(!QOpenGLContext::globalShareContext());

    view.setHtml("<p id=x>在</p>");
    QVERIFY(view.hasEngine());
    QVERIFY(mapped("quillmart_webengine"));
    QVERIFY(mapped("libQt6WebEngineCore"));
    QVERIFY(QOpenGLContext::globalShareContext());
    QCOMPARE(view.evaluate("document.getElementById('x').textContent").toString(), QString("在"));
    QVERIFY(!view.findChild<QLabel *>("engineMessage"));
}

// Run with QUILLMART_WEBENGINE_MODULE naming a missing file, or a file that is no library.
void TestBrowserEngine::missingModuleIsExplained() {
    const QString module = qEnvironmentVariable("QUILLMART_WEBENGINE_MODULE");
    if (module.isEmpty())
        QSKIP("needs QUILLMART_WEBENGINE_MODULE");
    platform::BrowserView view;
    QSignalSpy finished(&view, &platform::BrowserView::loadFinished);
    view.setHtml("<p>x</p>");
    QVERIFY(!view.hasEngine());
    QCOMPARE(view.writtenHtml(), QString("<p>x</p>"));
    auto *message = view.findChild<QLabel *>("engineMessage");
    QVERIFY(message);
    QVERIFY2(message->text().contains(QFileInfo(module).fileName()), qPrintable(message->text()));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].toBool(), false);
    QVERIFY(!view.isLoading());
    QVERIFY(!view.evaluate("1+1").isValid());

    // Later pages and addresses meet the same message, once.
    view.navigate("http://go1/");
    view.setHtml("<p>y</p>");
    QCOMPARE(view.findChildren<QLabel *>("engineMessage").size(), 1);
    QVERIFY(!mapped("libQt6WebEngineCore"));
}

// Without Qt::AA_ShareOpenGLContexts, as in shopdesk: the view sets up the shared context itself.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    TestBrowserEngine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browserengine.moc"
