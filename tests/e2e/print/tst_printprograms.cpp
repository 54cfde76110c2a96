// prt and print on their job files, to PDF, read back with pdftotext; the errors a user must see.

#include "e2e/print/printrun.h"

#include <QTest>

// Table-driven tests in which each row gets its own temporary folder, so no job or PDF is carried
// from one row to the next.
class TestPrintPrograms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void receipt_data();
    void receipt();
    void sheetPages_data();
    void sheetPages();
    void errors_data();
    void errors();
};

// 78 characters with a marker at each end: 10 for the start, 60 digits and 8 for the end. The
// markers show whether the tail was printed.
static const QString kLong = QStringLiteral("THE-START-") + QStringLiteral("0123456789").repeated(6) + "-THE-END";

void TestPrintPrograms::initTestCase() {
    QVERIFY2(!QStandardPaths::findExecutable("pdftotext").isEmpty(), "pdftotext is missing (poppler-utils)");
}

// Each job is the same head and tail around the lines under test, so the rows differ only in how
// the long line is marked.
void TestPrintPrograms::receipt_data() {
    QTest::addColumn<QStringList>("job");
    QTest::addColumn<QStringList>("present");  // in the text as laid out
    QTest::addColumn<QStringList>("squeezed"); // in the text without white space
    QTest::addColumn<QStringList>("absent");   // nowhere in the text
    const QStringList head{"PDF", "0|", "-|", "C|某某店购物小票", "T|商户存根", "L|编号:202405061230451"};
    const QStringList tail{"T|20240506", "L|买家:买家甲", "F|折扣:-5", "L|总价:30 元",
                           "-|",         "C|Quillmart",   "R|."};
    // With the mark L the line loses its end: the start marker must be printed and THE-END must
    // not.
    QTest::newRow("overlong line cut short")
        << head + QStringList{"L|" + kLong} + tail
        << QStringList{"某某店购物小票", "商户存根",   "编号:202405061230451",
                       "折扣:-5",        "总价:30 元", "Quillmart"}
        << QStringList{"THE-START-0123"} << QStringList{"THE-END"};
    // With the mark B the line breaks and continues. The whole of it must be found once white
    // space is removed, and no ellipsis may appear.
    QTest::newRow("overlong line wrapped")
        << head + QStringList{"B|" + kLong, "B|12.5*2 [红色]"} + tail
        << QStringList{"买家:买家甲", "12.5*2 [红色]"} << QStringList{kLong} << QStringList{"…"};
}

void TestPrintPrograms::receipt() {
    QFETCH(QStringList, job);
    QFETCH(QStringList, present);
    QFETCH(QStringList, squeezed);
    QFETCH(QStringList, absent);
    QTemporaryDir dir;
    QVERIFY(writeJobFile(dir.filePath("list.prt"), job));
    const QString pdf = dir.filePath("out.pdf");
    const ProgramResult r = runPrintProgram("prt", dir.path() + "/", {"--pdf", pdf, "--batch"});
    QCOMPARE(r.exitCode, 0);
    const QString text = pdfText(pdf);
    // pdfPages gives 0 when the file cannot be read, so this also catches a missing or broken PDF.
    QCOMPARE(pdfPages(pdf), 1);
    for (const QString &s : present)
        QVERIFY2(text.contains(s), qPrintable(s + " not in:\n" + text));
    // The fetched column hides the helper of the same name, so the helper needs the leading
    // colons.
    for (const QString &s : squeezed)
        QVERIFY2(::squeezed(text).contains(s), qPrintable(s + " not in:\n" + text));
    for (const QString &s : absent)
        QVERIFY2(!text.contains(s), qPrintable(s + " in:\n" + text));
}

void TestPrintPrograms::sheetPages_data() {
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("pages");
    // The 24 goods rows fill pages of 10, 10 and 4.
    QTest::newRow("ten rows a page") << "10" << 3;
    QTest::newRow("as many as fit") << "0" << 1;
}

void TestPrintPrograms::sheetPages() {
    QFETCH(QString, rows);
    QFETCH(int, pages);
    QStringList job{"PDF",
                    rows,
                    "0",
                    "clSilver",
                    "clBlack",
                    "商品货号}商品名称（销售单）}售价}前库存}数量}现库存",
                    "2024/05/06 12:30:45",
                    "导入:202405061230451}买家甲}运费:}10}小结:}38"};
    // Item numbers count up in hexadecimal and are made upper case, so row 10 gets "1000000A". The
    // stock columns agree in each row: 9 less 1 is 8.
    for (int i = 0; i < 24; ++i)
        job << QStringLiteral("%1}商品%2}12.5}9}1}8").arg(0x10000000 + i, 8, 16).toUpper().arg(i);
    job << "备注:}现金}结算:}41}实收:}40";
    QTemporaryDir dir;
    QVERIFY(writeJobFile(dir.filePath("print.txt"), job));
    const QString pdf = dir.filePath("out.pdf");
    QCOMPARE(runPrintProgram("print", dir.path() + "/", {"--pdf", pdf, "--batch"}).exitCode, 0);
    QCOMPARE(pdfPages(pdf), pages);
    // Pages are read one at a time, because a search in the whole text could not tell which page
    // lacks its header or number.
    for (int page = 1; page <= pages; ++page) {
        const QString text = pdfText(pdf, page, page);
        // The header row is repeated on every page.
        QVERIFY2(text.contains("商品货号") && text.contains("现库存"), qPrintable(text));
        // For the second of three pages this looks for "第2页/共3页", whatever spaces the layout put
        // in.
        QVERIFY(squeezed(text).contains(QStringLiteral("第%1页/共%2页").arg(page).arg(pages)));
    }
    const QString all = pdfText(pdf);
    QVERIFY(all.contains("2024/05/06 12:30:45"));
    QVERIFY(all.contains("运费:") && all.contains("小结:"));
    // The space after the number matters: without it "商品1" would also be found in "商品10" to
    // "商品19".
    for (int i = 0; i < 24; ++i)
        QVERIFY2(all.contains(QStringLiteral("商品%1 ").arg(i)), qPrintable(QString::number(i)));
    // The closing line belongs on the last page, its fields separated by spaces where the job has
    // braces.
    QVERIFY(pdfText(pdf, pages, pages).contains("备注: 现金 结算: 41 实收: 40"));
    // Numbering starts at 0, so "商品10" is the eleventh goods row and must have moved to the second
    // page.
    if (pages == 3)
        QVERIFY(!pdfText(pdf, 1, 1).contains("商品10 "));
}

// Exit code 2 stands for a printer that does not exist, 1 for a job file that is missing or
// incomplete.
void TestPrintPrograms::errors_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("job");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("receipt for a removed printer")
        << "prt"
        << "list.prt" << QStringList{"已删除的打印机", "L|x"} << 2 << "打印机“已删除的打印机”不存在";
    QTest::newRow("sheet for a removed printer")
        << "print"
        << "print.txt"
        << QStringList{"Gone", "0", "0", "clBlack", "clBlack", "a}b}c}d}e}f", "2024", "1}2}3}4}5}6"} << 2
        << "打印机“Gone”不存在";
    // The empty file name tells the test to write no job at all.
    QTest::newRow("no receipt job") << "prt"
                                    << "" << QStringList{} << 1 << "找不到打印任务文件";
    QTest::newRow("sheet job cut short")
        << "print"
        << "print.txt" << QStringList{"PDF", "0"} << 1 << "打印任务文件不完整";
}

void TestPrintPrograms::errors() {
    QFETCH(QString, program);
    QFETCH(QString, file);
    QFETCH(QStringList, job);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    if (!file.isEmpty())
        QVERIFY(writeJobFile(dir.filePath(file), job));
    // No --pdf is passed, so the printer named in the job has to be looked up. A crash or a
    // timeout leaves the exit code at -1, which matches none of the rows.
    const ProgramResult r = runPrintProgram(program, dir.path() + "/", {"--batch"});
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.errors.contains(message), qPrintable(r.errors));
}

// No GUI application is needed in the test itself, since it only starts other programs and reads
// their output.
QTEST_GUILESS_MAIN(TestPrintPrograms)
#include "tst_printprograms.moc"
