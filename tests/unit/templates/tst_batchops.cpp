/*
 * Checks batch edits of product pages, first as plain functions on lists of lines, then through
 * the Runner on files in a temporary workspace. The function tests cover the edit itself, the
 * check of its parameters and the choice of products. The Runner tests write pages, start an
 * operation, let it finish through the event loop or runAll, and then look at the finished signal
 * and the files. Listings made by a batch are compared with those TemplateEngine writes for the
 * same page, so the two paths must agree byte for byte.
 */
#include "storage/ansi.h"
#include "support/workspace.h"
#include "templates/batchops.h"
#include "templates/engine.h"

#include <QSignalSpy>
#include <QTest>

using namespace batch;

namespace {
// Builds a page file's bytes: lines joined by CRLF, with one more after the last, so {"g"} becomes
// "g\r\n".
QByteArray gbk(const QStringList &lines) {
    return ansi::fromUnicode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

const QStringList kPage{
    QStringLiteral("g1"),          QStringLiteral("{abc-1}"),   QStringLiteral("[标题]红 a.jpg"),
    QStringLiteral("[图]i=a.jpg"), QStringLiteral("{/abc-1}"),  QStringLiteral("{abcd-2}"),
    QStringLiteral("[标题]蓝"),    QStringLiteral("{/abcd-2}"), QStringLiteral("{x-3}"),
    QStringLiteral("[标题]红"),    QStringLiteral("{/x-3}")};
} // namespace

class TestBatchOps : public QObject {
    Q_OBJECT
private slots:
    // The columns op, t, o and n fill the parameter struct in that order; a row whose operation
    // needs no old value leaves o empty.
    void operations_data() {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("t");
        QTest::addColumn<QString>("o");
        QTest::addColumn<QString>("n");
        QTest::addColumn<QStringList>("page");
        QTest::addColumn<QStringList>("expected");
        QStringList e;
        // Renaming "abc" also renames the sections of "abcd".
        e = kPage;
        // Only the name part changes: the rest of "abcd" and the section numbers stay, in opening
        // and closing lines alike.
        e[1] = "{xyz-1}", e[4] = "{/xyz-1}", e[5] = "{xyzd-2}", e[7] = "{/xyzd-2}";
        QTest::newRow("rename template") << 1 << "abc"
                                         << ""
                                         << "xyz" << kPage << e;
        e = kPage;
        e[2] = "[标题]绿 a.jpg", e[6] = "[标题]蓝";
        QTest::newRow("text in sections of abc and abcd") << 2 << "abc"
                                                          << "红"
                                                          << "绿" << kPage << e;
        e = kPage;
        e[3] = "[图]i=b.jpg";
        QTest::newRow("image") << 3 << "abc"
                               << "i=a.jpg"
                               << "i=b.jpg" << kPage << e;
        e = kPage;
        e[2] = "[主题]红 a.jpg", e[6] = "[主题]蓝";
        QTest::newRow("item name") << 4 << "abc"
                                   << "标题"
                                   << "主题" << kPage << e;
        e = kPage;
        // The whole value goes, including the " a.jpg" behind the old word; only the bracketed
        // name is kept.
        e[2] = "[标题]新", e[6] = "[标题]新";
        QTest::newRow("item value") << 5 << "abc"
                                    << "标题"
                                    << "新" << kPage << e;
        e = kPage;
        // Here t holds the old group name and n the new one, and the sections are left alone.
        e[0] = "g2";
        QTest::newRow("csv reference") << 6 << "g1"
                                       << ""
                                       << "g2" << kPage << e;
        // The group must match in full: "g" is merely the start of "g1", so the page comes back
        // unchanged, unlike template names, which match by their beginning.
        QTest::newRow("csv reference, other group") << 6 << "g"
                                                    << ""
                                                    << "g2" << kPage << kPage;
        e = kPage;
        // A new item goes right before the section's closing line. The later position is filled
        // first, so that the earlier insertion does not shift it.
        e.insert(7, "[颜色]");
        e.insert(4, "[颜色]");
        QTest::newRow("add item") << 7 << "abc"
                                  << ""
                                  << "颜色" << kPage << e;
        // Inside the section the item goes whether or not it has a value; the same item after the
        // closing line is outside and stays.
        const QStringList withColour{"g1", "{x-3}", "[颜色]红", "[标题]", "[颜色]", "{/x-3}", "[颜色]外"};
        QTest::newRow("remove item") << 8 << "x"
                                     << ""
                                     << "颜色" << withColour
                                     << QStringList{"g1", "{x-3}", "[标题]", "{/x-3}", "[颜色]外"};
        // A section without a closing line runs to the end of the file.
        QTest::newRow("unclosed section")
            << 2 << "x"
            << "a"
            << "b" << QStringList{"g", "{x-1}", "a", "a"} << QStringList{"g", "{x-1}", "b", "b"};
    }
    void operations() {
        QFETCH(int, op);
        QFETCH(QString, t);
        QFETCH(QString, o);
        QFETCH(QString, n);
        QFETCH(QStringList, page);
        QFETCH(QStringList, expected);
        QCOMPARE(apply(page, {op, t, o, n}), expected);
    }

    // Adding does not look for an item that is already there, so applying the operation to its own
    // result gives a second line.
    void addItemTwiceAddsTwoLines() {
        const Params p{AddItem, "x", "", "颜色"};
        const QStringList twice = apply(apply({"g", "{x-1}", "{/x-1}"}, p), p);
        QCOMPARE(twice, (QStringList{"g", "{x-1}", "[颜色]", "[颜色]", "{/x-1}"}));
    }

    // Each row after the first spoils one condition. Most refusals are Silent; only an empty
    // catalogue is reported as NoProducts.
    void checks_data() {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("t");
        QTest::addColumn<QString>("o");
        QTest::addColumn<QString>("n");
        QTest::addColumn<int>("scope");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<int>("check");
        const int ok = int(Check::Ok), silent = int(Check::Silent), none = int(Check::NoProducts);
        // Renaming a template passes with an empty old value, because the name to replace is in t.
        // Operation 2 further down is refused for the same gap.
        QTest::newRow("ok") << 1 << "t"
                            << ""
                            << "n" << 1 << false << ok;
        QTest::newRow("no scope") << 1 << "t"
                                  << ""
                                  << "n" << 0 << false << silent;
        QTest::newRow("empty new value") << 5 << "t"
                                         << "标题"
                                         << "" << 1 << false << silent;
        QTest::newRow("old value required") << 2 << "t"
                                            << ""
                                            << "n" << 1 << false << silent;
        QTest::newRow("empty catalogue") << 1 << "t"
                                         << ""
                                         << "n" << 1 << true << none;
        QTest::newRow("star") << 1 << "t*"
                              << ""
                              << "n" << 1 << false << silent;
        // An image text needs both "i=" and a dot: this row lacks the first, the next one the
        // second.
        QTest::newRow("image without i=") << 3 << "t"
                                          << "a.jpg"
                                          << "i=b.jpg" << 1 << false << silent;
        QTest::newRow("image without dot") << 3 << "t"
                                           << "i=a"
                                           << "i=b.jpg" << 1 << false << silent;
        // Braces mark the section lines of a page, and a text containing one is refused.
        QTest::newRow("brace") << 2 << "t"
                               << "{"
                               << "n" << 1 << false << silent;
    }
    void checks() {
        QFETCH(int, op);
        QFETCH(QString, t);
        QFETCH(QString, o);
        QFETCH(QString, n);
        QFETCH(int, scope);
        QFETCH(bool, empty);
        QFETCH(int, check);
        QCOMPARE(int(validate({op, t, o, n}, scope, empty)), check);
    }

    // The number before the bar in a record is its category, and results are positions in the
    // record list. Scope 0 selects nothing, 1 everything, and from 2 on the scope points into the
    // category list at scope - 2. Scope 3 thus means category 3, which records 1 and 3 carry.
    void selection() {
        const QStringList records{"0|A}", "3|B}", "9|C}", "3|D}", "12|E}"};
        const QStringList categories{"0|未分类商品", "3|文具", "12|数码"};
        QCOMPARE(select(records, categories, 1), (QList<qsizetype>{0, 1, 2, 3, 4}));
        // Uncategorised also takes products of a category that no longer exists.
        QCOMPARE(select(records, categories, 2), (QList<qsizetype>{0, 2}));
        QCOMPARE(select(records, categories, 3), (QList<qsizetype>{1, 3}));
        // With no other category left, the numbers 3, 9 and 12 all lead nowhere, so all five
        // records count as uncategorised.
        QCOMPARE(select(records, {"0|未分类商品"}, 2).size(), 5);
        QVERIFY(select(records, categories, 0).isEmpty());
    }

    void runnerWritesPagesInSlicesAndRefusesASecondStart() {
        TestWorkspace ws;
        QList<Product> products;
        for (int i = 0; i < 30; ++i) {
            const QString item = QStringLiteral("AAAA%1").arg(i, 4, 10, QLatin1Char('0'));
            products.append({item, "n", "1"});
            ws.write("data/" + item + "/0.txt", gbk({"g", "{t-1}", "[a]1", "{/t-1}"}));
        }
        products.append({"../../x", "n", "1"}); // never a path
        Runner runner(ws.path());
        runner.sliceMs = 0; // one product per slice
        QSignalSpy progress(&runner, &Runner::progress);
        QSignalSpy done(&runner, &Runner::finished);
        QVERIFY(runner.start({ItemValue, "t", "a", "2"}, products, nullptr));
        // A second start during a run is refused. Its value "3" must not reach any page, which the
        // last loop confirms by expecting "2" everywhere.
        QVERIFY(!runner.start({ItemValue, "t", "a", "3"}, products, nullptr));
        // Waiting here keeps the event loop turning, and the slices run from it.
        QTRY_COMPARE(done.size(), 1);
        QVERIFY(progress.size() > 1);
        // Progress counts the product with the unusable name as well: 30 pages and that one make
        // 31.
        QCOMPARE(progress.last().at(0).toLongLong(), 31);
        QVERIFY(done.first().at(1).toStringList().isEmpty());
        for (int i = 0; i < 30; ++i)
            QCOMPARE(ws.read(QStringLiteral("data/AAAA%1/0.txt").arg(i, 4, 10, QLatin1Char('0'))),
                     gbk({"g", "{t-1}", "[a]2", "{/t-1}"}));
    }

    void csvUpdateEqualsWriteListingFile() {
        TestWorkspace ws;
        ws.write("mb/g.csv", QByteArray("\xFF\xFE<\0#\0>\0\t\0<\0$\0>\0\t\0<\0!\0>\0", 20));
        const QList<Product> products{
            {"AAAA0001", "钢笔", "5"}, {"AAAA0002", "本子", "3"}, {"AAAA0003", "尺", "2"}};
        // Products 1 and 3 refer to group g and product 2 to another, so the batch must count two
        // and write no listing for the second.
        ws.write("data/AAAA0001/0.txt", gbk({"g", "{t-1}", "{/t-1}"}));
        ws.write("data/AAAA0002/0.txt", gbk({"other"}));
        ws.write("data/AAAA0003/0.txt", gbk({"g"}));
        TemplateEngine engine(ws.path());
        Runner runner(ws.path());
        QSignalSpy done(&runner, &Runner::finished);
        QVERIFY(runner.start({CsvUpdate, "g", "", ""}, products, &engine));
        // Runs the batch to its end within the call, so the signal can be checked right away
        // without waiting.
        runner.runAll();
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().at(0).toLongLong(), 2);
        QVERIFY(!ws.exists("data/AAAA0002/AAAA0002.csv"));
        // The batch results must be read before the engine is called below, because it writes to
        // the same paths and would replace them.
        const QByteArray batch1 = ws.read("data/AAAA0001/AAAA0001.csv");
        const QByteArray batch3 = ws.read("data/AAAA0003/AAAA0003.csv");
        QVERIFY(!batch1.isEmpty());
        QVERIFY(engine.WriteListingFile("AAAA0001", "g", "钢笔", "5", {"g", "{t-1}", "{/t-1}"}, {}));
        QVERIFY(engine.WriteListingFile("AAAA0003", "g", "尺", "2", {"g"}, {}));
        QCOMPARE(batch1, ws.read("data/AAAA0001/AAAA0001.csv"));
        QCOMPARE(batch3, ws.read("data/AAAA0003/AAAA0003.csv"));
        // A missing group file: nothing written, nothing counted.
        ws.write("data/AAAA0002/0.txt", gbk({"missing"}));
        // A fresh spy sees only signals sent after it was made, so its first entry belongs to this
        // run and not to the one before.
        QSignalSpy again(&runner, &Runner::finished);
        QVERIFY(runner.start({CsvUpdate, "missing", "", ""}, products, &engine));
        runner.runAll();
        QCOMPARE(again.first().at(0).toLongLong(), 0);
        QVERIFY(!ws.exists("data/AAAA0002/AAAA0002.csv"));
        // A product without a name gets no listing and is not counted.
        ws.write("data/AAAA0002/0.txt", gbk({"g"}));
        QSignalSpy nameless(&runner, &Runner::finished);
        QVERIFY(runner.start({CsvUpdate, "g", "", ""}, {{"AAAA0002", "", "3"}, {"AAAA0003", "尺", "2"}},
                             &engine));
        runner.runAll();
        // Only the named product counts. The other one's page does refer to the group, so the
        // empty name alone keeps it out.
        QCOMPARE(nameless.first().at(0).toLongLong(), 1);
        QVERIFY(!ws.exists("data/AAAA0002/AAAA0002.csv"));
    }

    void changedPagesGetTheirListingRebuilt() {
        TestWorkspace ws;
        ws.write("mb/g.csv", QByteArray("\xFF\xFE<\0.\0>\0", 8));
        // The comment named "a" in this template is the place where the value of the page's [a]
        // item ends up in the listing.
        ws.write("mb/t.ini", gbk({"<p><!--a--></p>"}));
        const QList<Product> products{{"AAAA0001", "钢笔", "5"}, {"AAAA0002", "本子", "3"}};
        ws.write("data/AAAA0001/0.txt", gbk({"g", "{t-1}", "[a]旧", "{/t-1}"}));
        // The second page has the same item and value but in section x, so an edit aimed at t
        // leaves the page as it is.
        ws.write("data/AAAA0002/0.txt", gbk({"g", "{x-1}", "[a]旧", "{/x-1}"}));
        // This text is nothing the engine would write, so any rebuild of the file would show.
        ws.write("data/AAAA0002/AAAA0002.csv", "untouched");
        TemplateEngine engine(ws.path());
        // Gives the first product a listing made from the old page, which the batch then has to
        // replace.
        QVERIFY(engine.WriteListingFile("AAAA0001", "g", "钢笔", "5", {"g", "{t-1}", "[a]旧", "{/t-1}"}, {}));
        Runner runner(ws.path());
        QSignalSpy done(&runner, &Runner::finished);
        QVERIFY(runner.start({ItemValue, "t", "a", "新"}, products, &engine));
        runner.runAll();
        QVERIFY(done.first().at(1).toStringList().isEmpty());
        // Read before the engine writes its own version to the same path for comparison.
        const QByteArray listing = ws.read("data/AAAA0001/AAAA0001.csv");
        QVERIFY(engine.WriteListingFile("AAAA0001", "g", "钢笔", "5", {"g", "{t-1}", "[a]新", "{/t-1}"}, {}));
        QCOMPARE(listing, ws.read("data/AAAA0001/AAAA0001.csv"));
        // Equality alone would also hold if both listings lacked the new value, so its presence is
        // checked by itself.
        QVERIFY(listing.contains(QByteArray("\xB0\x65", 2))); // 新 in UTF-16 LE
        // A page the batch did not change keeps its listing file.
        QCOMPARE(ws.read("data/AAAA0002/AAAA0002.csv"), QByteArray("untouched"));
    }
};

QTEST_GUILESS_MAIN(TestBatchOps)
#include "tst_batchops.moc"
