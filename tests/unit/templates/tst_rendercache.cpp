// What the renderer keeps between renders (decoded files, module expansions, picture sizes) must
// follow the files on disk: an edit, a replacement under the same name, a file created or removed
// shows at the next render, and after a render batch ends.

#include "support/workspace.h"
#include "templates/engine.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTest>

namespace {

// Serves both as the item to render and, in the listing test, as the data folder and the name of
// the .csv file inside it.
const QString kItem = QStringLiteral("AB000001");

// Wraps the item lines in one section named t, so the engine takes mb/t.ini as its template. A
// test must therefore write mb/t.ini before it renders such a page.
QStringList page(const QString &items) {
    return {QStringLiteral("{t-1}"), items, QStringLiteral("{/t-1}")};
}

// The target folder has to exist already, because QImage::save does not create folders; hence the
// mkdir before the first call.
bool savePicture(TestWorkspace &ws, const QString &relative, int width, int height) {
    return QImage(width, height, QImage::Format_RGB32).save(ws.file(relative), "PNG");
}

// Same name, same inode: only the contents and the change time differ.
bool rewriteInPlace(TestWorkspace &ws, const QString &relative, const QByteArray &bytes) {
    QFile f(ws.file(relative));
    // Truncate empties the existing file instead of putting another in its place. ReadWrite also
    // creates a missing file, which the "block module created" row needs. A short write counts as
    // a failure.
    if (!f.open(QIODevice::ReadWrite | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    // The time is set five seconds ahead because the rewrite may follow the first write within one
    // tick of a coarse file system clock, and the two times would then be equal.
    return f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
}

} // namespace

class TestRenderCache : public QObject {
    Q_OBJECT
private slots:
    void pictureSizeFollowsTheFile_data();
    void pictureSizeFollowsTheFile();
    void expansionFollowsTemplateAndModules_data();
    void expansionFollowsTemplateAndModules();
    void editDuringBatchShowsAfterIt();
    void listingFollowsSameSizeChange();
};

void TestRenderCache::pictureSizeFollowsTheFile_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");
    QTest::newRow("saved anew") << "new"
                                << "width:30px;height:40px;";
    QTest::newRow("rewritten in place") << "in place"
                                        << "width:30px;height:40px;";
    QTest::newRow("removed") << "removed"
                             << "image/logo.png";
}

// The first render gives the engine a chance to keep the size 10 x 20. The second render uses the
// same engine and the same lines, so a different result can only come from the file on disk.
void TestRenderCache::pictureSizeFollowsTheFile() {
    QFETCH(QString, change);
    QFETCH(QString, expected);
    TestWorkspace ws;
    QVERIFY(ws.write(QStringLiteral("mb/t.ini"), "<!--s-->\r\n"));
    QVERIFY(ws.mkdir(QStringLiteral("image")));
    QVERIFY(savePicture(ws, QStringLiteral("image/logo.png"), 10, 20));
    const TemplateEngine engine(ws.path());
    const QStringList lines = page(QStringLiteral("[s]i=p:@logo.png"));
    QCOMPARE(engine.RenderDescription(kItem, lines, {}, false), QStringLiteral("width:10px;height:20px;"));

    if (change == QStringLiteral("new")) {
        // Removing the old picture first makes the saved one a new file under the old name, unlike
        // the in-place case.
        QVERIFY(QFile::remove(ws.file(QStringLiteral("image/logo.png"))));
        QVERIFY(savePicture(ws, QStringLiteral("image/logo.png"), 30, 40));
    } else if (change == QStringLiteral("in place")) {
        QImage picture(30, 40, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QByteArray bytes;
        {
            // The PNG is encoded in memory, so that the file on disk is changed by rewriteInPlace
            // alone. The inner scope ends the buffer's use of the bytes before they are read.
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QVERIFY(picture.save(&buffer, "PNG"));
        }
        QVERIFY(rewriteInPlace(ws, QStringLiteral("image/logo.png"), bytes));
    } else {
        QVERIFY(QFile::remove(ws.file(QStringLiteral("image/logo.png"))));
        // With no picture to measure, the value becomes the full path of the file instead of a
        // size. The workspace path is known only here, so the row holds just the relative part.
        expected = ws.file(expected);
    }
    QCOMPARE(engine.RenderDescription(kItem, lines, {}, false), expected);
}

void TestRenderCache::expansionFollowsTemplateAndModules_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes"); // empty: the file is removed
    QTest::addColumn<QString>("expected");
    QTest::newRow("module edited") << "html/m.txt" << QByteArray("[c]blue\r\n<b>[c]</b>\r\n")
                                   << "x<b>blue</b>[v]y";
    // A module that cannot be found leaves its marker in the text as it stands.
    QTest::newRow("module removed") << "html/m.txt" << QByteArray() << "x<#--m-->[v]y";
    // The block hands k = 1 to the new module, so "<i>[k]</i>" becomes "<i>1</i>" at the end of
    // the text.
    QTest::newRow("block module created")
        << "html/n.txt" << QByteArray("<i>[k]</i>\r\n") << "x<u>red</u>[v]y<i>1</i>";
    QTest::newRow("template edited") << "mb/t.ini" << QByteArray("only <!--v-->\r\n") << "only V";
}

void TestRenderCache::expansionFollowsTemplateAndModules() {
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    TestWorkspace ws;
    // The plain "[v]" stays in the result although the page has an item v: in a template only
    // "<!--v-->" is filled from the page.
    QVERIFY(ws.write(QStringLiteral("mb/t.ini"), "x<#--m-->[v]y\r\n[#n]\r\n[k]1\r\n[/]\r\n"));
    QVERIFY(ws.write(QStringLiteral("html/m.txt"), "[c]red\r\n<u>[c]</u>\r\n"));
    const TemplateEngine engine(ws.path());
    const QStringList lines = page(QStringLiteral("[v]V"));
    // The block's module is missing at first: its block gives nothing.
    QCOMPARE(engine.RenderDescription(kItem, lines, {}, false), QStringLiteral("x<u>red</u>[v]y"));

    // For html/n.txt the first render has already looked for the file in vain, so a remembered
    // absence must not outlive the file's creation either.
    if (bytes.isEmpty())
        QVERIFY(QFile::remove(ws.file(file)));
    else
        QVERIFY(rewriteInPlace(ws, file, bytes));
    QCOMPARE(engine.RenderDescription(kItem, lines, {}, false), expected);
}

void TestRenderCache::editDuringBatchShowsAfterIt() {
    TestWorkspace ws;
    QVERIFY(ws.write(QStringLiteral("mb/t.ini"), "<#--m--><!--v-->\r\n"));
    QVERIFY(ws.write(QStringLiteral("html/m.txt"), "A\r\n"));
    const TemplateEngine engine(ws.path());
    const QStringList lines = page(QStringLiteral("[v]1"));
    {
        // The batch lasts as long as this object, so the inner scope decides when it ends.
        const RenderBatch batch(engine);
        QCOMPARE(engine.RenderDescription(kItem, lines, {}, false), QStringLiteral("A1"));
        QVERIFY(rewriteInPlace(ws, QStringLiteral("html/m.txt"), "B\r\n"));
        // The two markers swap places, so that "1B" after the batch proves both edits were taken
        // up: the order comes from the template and the letter from the module.
        QVERIFY(ws.write(QStringLiteral("mb/t.ini"), "<!--v--><#--m-->\r\n"));
        // Within the batch the files were taken as they were at its first render.
        QCOMPARE(engine.RenderDescription(kItem, lines, {}, false), QStringLiteral("A1"));
    }
    QCOMPARE(engine.RenderDescription(kItem, lines, {}, false), QStringLiteral("1B"));
}

void TestRenderCache::listingFollowsSameSizeChange() {
    // A listing that already holds the bytes is left alone; one of the same size but other bytes is not.
    TestWorkspace ws;
    QVERIFY(ws.write(QStringLiteral("mb/t.ini"), "<!--v-->\r\n"));
    QVERIFY(ws.write(QStringLiteral("mb/g.csv"), "<#>\t<$>\t<.>\r\n"));
    QVERIFY(ws.mkdir(QStringLiteral("data/") + kItem));
    const TemplateEngine engine(ws.path());
    const QString listing = QStringLiteral("data/") + kItem + u'/' + kItem + QStringLiteral(".csv");
    // Reads the file afresh at each call. The listing is UTF-16 behind a two-byte mark, so 2 + 2n
    // bytes hold n code units, which is size / 2 - 1.
    const auto text = [&] {
        const QByteArray bytes = ws.read(listing);
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                  bytes.size() / 2 - 1);
    };
    // The repeated "1.5" finds the listing already in place. "2.5" has the same length as "1.5",
    // so comparing file sizes alone would leave the old price there.
    for (const char *price : {"1.5", "1.5", "2.5"}) {
        QVERIFY(engine.WriteListingFile(kItem, QStringLiteral("g"), QStringLiteral("n"),
                                        QString::fromUtf8(price), page(QStringLiteral("[v]V")), {}));
        QCOMPARE(text(), kItem + u'\t' + QString::fromUtf8(price) + QStringLiteral("\tV\r\n"));
    }
}

QTEST_GUILESS_MAIN(TestRenderCache)
#include "tst_rendercache.moc"
