// A receipt and a sale document through a private CUPS scheduler with a cups-pdf queue: the PDF that comes
// out of the queue holds the job's text. A job for a printer the scheduler does not have is refused
// before anything is queued.

#include "e2e/print/printrun.h"
#include "support/cupsserver.h"

#include <QTest>

class TestPrintCups : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void receiptAndSaleThroughQueue();
    void removedPrinterQueuesNothing();
    void cleanupTestCase() { m_cups.stop(); }

private:
    QString printAndTake(const QString &program, const QString &file, const QStringList &job);
    CupsServer m_cups;
    QTemporaryDir m_dir;
};

void TestPrintCups::initTestCase() {
    QVERIFY2(!QStandardPaths::findExecutable("pdftotext").isEmpty(), "pdftotext is missing (poppler-utils)");
    QString why;
    if (!m_cups.start(&why))
        QSKIP(qPrintable("a private CUPS scheduler cannot run here: " + why));
}

QString TestPrintCups::printAndTake(const QString &program, const QString &file, const QStringList &job) {
    if (!writeJobFile(m_dir.filePath(file), job))
        return "job not written";
    const ProgramResult r = runPrintProgram(program, m_dir.path() + "/", {"--batch"}, m_cups.server());
    if (r.exitCode != 0)
        return "exit " + QString::number(r.exitCode) + ": " + r.errors;
    const QByteArray bytes = m_cups.takePdf();
    if (bytes.isEmpty())
        return "no PDF came out of the queue; jobs: " + m_cups.jobs() + "\n" + m_cups.log();
    QFile pdf(m_dir.filePath(program + ".pdf"));
    pdf.open(QIODevice::WriteOnly);
    pdf.write(bytes);
    pdf.close();
    return pdfText(pdf.fileName());
}

void TestPrintCups::receiptAndSaleThroughQueue() {
    const QString receipt = printAndTake("prt", "list.prt",
                                         {"PDF", "-|", "C|某某店购物小票", "-|", "L|编号:202405061230451",
                                          "L|钢笔", "L|12.5*2 [红色]", "T|20240506", "L|买家:买家甲",
                                          "L|邮费:10", "F|折扣:0", "L|总价:35 元", "B|谢谢惠顾", "-|"});
    for (const char *s :
         {"某某店购物小票", "编号:202405061230451", "12.5*2 [红色]", "总价:35 元", "谢谢惠顾"})
        QVERIFY2(squeezed(receipt).contains(squeezed(QString::fromUtf8(s))), qPrintable(receipt));

    const QString sale = printAndTake(
        "print", "print.txt",
        {"PDF", "0", "0", "clSilver", "clBlack", "商品货号}商品名称（销售单）}售价}前库存}数量}现库存",
         "2024/05/06 12:30:45", "0A1B2C3D}钢笔}12.5}5}2}3", "备注:}现金}结算:}25}实收:}25"});
    for (const char *s : {"商品货号", "销售单", "0A1B2C3D", "钢笔", "现金", "实收"})
        QVERIFY2(squeezed(sale).contains(squeezed(QString::fromUtf8(s))), qPrintable(sale));
}

void TestPrintCups::removedPrinterQueuesNothing() {
    const QString before = m_cups.jobs();
    QVERIFY(writeJobFile(m_dir.filePath("list.prt"), {"Removed", "L|x"}));
    const ProgramResult r = runPrintProgram("prt", m_dir.path() + "/", {"--batch"}, m_cups.server());
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.errors.contains("打印机“Removed”不存在"), qPrintable(r.errors));
    QCOMPARE(m_cups.jobs(), before);
}

QTEST_GUILESS_MAIN(TestPrintCups)
#include "tst_printcups.moc"
