// A receipt and a sale document through a private CUPS scheduler with a cups-pdf queue: the PDF that comes
// out of the queue holds the job's text. A job for a printer the scheduler does not have is refused
// before anything is queued.

#include "e2e/print/printrun.h"
#include "pages/ui/copybar.h"
#include "pages/ui/floatingreference.h"
#include "pages/ui/pageeditor.h"
#include "pages/ui/quickbrowse.h"
#include "platform/ui/desktopshell.h"
#include "shared/ui/controls.h"
#include "shell/ui/loginpanel.h"
#include "shell/ui/mainwindow.h"
#include "shop/shopmodel.h"
#include "shop/ui/documentpanel.h"
#include "shop/ui/orderpanel.h"
#include "shop/ui/printsettingspanel.h"
#include "support/cupsserver.h"
#include "support/fakeplatform.h"
#include "support/namedchild.h"
#include "support/ordercontrols.h"
#include "support/programrun.h"
#include "support/workspace.h"
#include "templates/ui/editmanager.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <QTest>

// One private scheduler serves the whole run: initTestCase starts it, cleanupTestCase stops it,
// and the tests between share it together with m_dir. Two tests write a job file themselves and
// start a print program directly, while the last one clicks through the main window and lets the
// window do both. Where a job is expected to print, its PDF is taken from the queue before the
// next job is sent, then read back as text with pdftotext.
class TestPrintCups : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void receiptAndSaleThroughQueue();
    void removedPrinterQueuesNothing();
    void receiptAndSaleFromMainWindow();
    void cleanupTestCase() { m_cups.stop(); }

private:
    void keep(const QString &name, const QByteArray &pdf);
    QString printAndTake(const QString &program, const QString &file, const QStringList &job);
    CupsServer m_cups;
    QTemporaryDir m_dir;
};

// A missing pdftotext is a failure, but a scheduler that cannot start is a skip, which leaves out
// every test function.
void TestPrintCups::initTestCase() {
    QVERIFY2(!QStandardPaths::findExecutable("pdftotext").isEmpty(), "pdftotext is missing (poppler-utils)");
    QString why;
    if (!m_cups.start(&why))
        QSKIP(qPrintable("a private CUPS scheduler cannot run here: " + why));
}

// Returns the PDF's text, or a message saying which step failed. Callers need no separate error
// check: the message lacks the expected words, so their text check fails and prints it.
QString TestPrintCups::printAndTake(const QString &program, const QString &file, const QStringList &job) {
    if (!writeJobFile(m_dir.filePath(file), job))
        return "job not written";
    const ProgramResult r = runPrintProgram(program, m_dir.path() + "/", {"--batch"}, m_cups.server());
    // The code stays -1, with no error text, when the program crashed or ran longer than 30
    // seconds.
    if (r.exitCode != 0)
        return "exit " + QString::number(r.exitCode) + ": " + r.errors;
    const QByteArray bytes = m_cups.takePdf();
    if (bytes.isEmpty())
        return "no PDF came out of the queue; jobs: " + m_cups.jobs() + "\n" + m_cups.log();
    // Named after the program, so prt.pdf and print.pdf do not overwrite each other. It is closed
    // before pdfText because another process reads it and buffered bytes must be on disk.
    QFile pdf(m_dir.filePath(program + ".pdf"));
    pdf.open(QIODevice::WriteOnly);
    pdf.write(bytes);
    pdf.close();
    return pdfText(pdf.fileName());
}

void TestPrintCups::receiptAndSaleThroughQueue() {
    // The first line of a job names the printer. The amounts agree: 12.5 * 2 + 10 postage - 0
    // discount = 35.
    const QString receipt = printAndTake("prt", "list.prt",
                                         {"PDF", "-|", "C|某某店购物小票", "-|", "L|编号:202405061230451",
                                          "L|钢笔", "L|12.5*2 [红色]", "T|20240506", "L|买家:买家甲",
                                          "L|邮费:10", "F|折扣:0", "L|总价:35 元", "B|谢谢惠顾", "-|"});
    // Both sides lose their white space, because the page layout may pad or wrap a line: "12.5*2
    // [红色]" is looked for as "12.5*2[红色]".
    for (const char *s :
         {"某某店购物小票", "编号:202405061230451", "12.5*2 [红色]", "总价:35 元", "谢谢惠顾"})
        QVERIFY2(squeezed(receipt).contains(squeezed(QString::fromUtf8(s))), qPrintable(receipt));

    // Fields are parted by } and follow the order of the column titles: price 12.5, stock before
    // 5, quantity 2, stock now 3. The sum 25 is 12.5 * 2.
    const QString sale = printAndTake(
        "print", "print.txt",
        {"PDF", "0", "0", "clSilver", "clBlack", "商品货号}商品名称（销售单）}售价}前库存}数量}现库存",
         "2024/05/06 12:30:45", "0A1B2C3D}钢笔}12.5}5}2}3", "备注:}现金}结算:}25}实收:}25"});
    for (const char *s : {"商品货号", "销售单", "0A1B2C3D", "钢笔", "现金", "实收"})
        QVERIFY2(squeezed(sale).contains(squeezed(QString::fromUtf8(s))), qPrintable(sale));
}

void TestPrintCups::removedPrinterQueuesNothing() {
    // The scheduler is shared, so its list may already hold earlier jobs. The test compares before
    // with after instead of expecting an empty list.
    const QString before = m_cups.jobs();
    QVERIFY(writeJobFile(m_dir.filePath("list.prt"), {"Removed", "L|x"}));
    const ProgramResult r = runPrintProgram("prt", m_dir.path() + "/", {"--batch"}, m_cups.server());
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.errors.contains("打印机“Removed”不存在"), qPrintable(r.errors));
    QCOMPARE(m_cups.jobs(), before);
}

// The main window's own commands with the real shell: the job files are written, prt and print are
// started from the program folder, and what they print comes out of the queue.
void TestPrintCups::receiptAndSaleFromMainWindow() {
    TestWorkspace ws;
    const QString bin = qEnvironmentVariable("QM_BINARY_DIR") + "/bin/";
    // QFile::copy keeps the permissions, so the copies can be run.
    for (const char *program : {"prt", "print"})
        QVERIFY(QFile::copy(bin + program, ws.file(program)));
    // The receipt's heading and closing line come from this file; nothing entered in the window
    // below contains them.
    ws.write("default/prt.txt", ansi::fromUnicode("PDF|111\r\n某某店购物小票\r\n谢谢惠顾\r\n"));
    // Set in this process because the programs started by the shell inherit its environment.
    qputenv("CUPS_SERVER", m_cups.server().toLatin1());
    qunsetenv("QUILLMART_HOME");
    FakePlatform fake = makeFakePlatform();
    // The real shell replaces the fake one before ProgramRun receives the platform. Dialogs and
    // the printer list stay fake, so messages can be checked without anyone closing them.
    fake.bundle.shell = std::make_shared<platform::DesktopShell>();
    fake.printers->printerNames = {"PDF"};
    ProgramRun run(ws, fake);
    run.enterLocalSession();
    // The key AAAAAAAA ties together the product, its stock entry and the order line added to
    // ListBox2.
    run.form1->shopModel()->setProducts({"0|AAAAAAAA}钢笔}5/12.5}}0/供货商}正常"});
    run.form1->shopModel()->setStock({"000000000000000000", "AAAAAAAA9"});
    run.form1->resize(1280, 800);
    uniqueChild<LoginPanel>(run.form1, "Panel3")->hide();
    run.form1->show();

    OrderControls p(uniqueChild<OrderPanel>(run.form1, "Panel2"));
    p.Edit12->setText("202405061230451");
    p.Label30->setText("20240506");
    p.ListBox2->addItem("AAAAAAAA 12.5*2 钢笔~红色");
    p.Edit26->setText("10");
    p.Edit27->setText("买家甲");
    // 35 is 12.5 * 2 plus the 10 in Edit26.
    p.Edit31->setText("35");
    p.Button28->click();
    // Checked before the queue, so that a message shown by the window is reported in its own words
    // and not as a missing PDF.
    QVERIFY2(run.fake.dialogs->shown.isEmpty(), qPrintable(run.fake.dialogs->lastText()));
    QByteArray pdf = m_cups.takePdf();
    QVERIFY2(!pdf.isEmpty(), qPrintable("no receipt came out; jobs: " + m_cups.jobs() + "\n" + m_cups.log()));
    keep("receipt.pdf", pdf);
    QString text = squeezed(pdfText(m_dir.filePath("receipt.pdf")));
    for (const char *s : {"某某店购物小票", "编号:202405061230451", "12.5*2[红色]", "总价:35元", "谢谢惠顾"})
        QVERIFY2(text.contains(QString::fromUtf8(s)), qPrintable(text));

    DocumentPanel &d = *uniqueChild<DocumentPanel>(run.form1, "Panel6");
    d.newDocument(2);
    // The sale is filled from the same order fields as the receipt, so the product key and name
    // must survive the conversion.
    d.convertOrder(p.panel->fields());
    namedChild<QPushButton>(&d, "Button37")->click();
    PrintSettingsPanel &s = *uniqueChild<PrintSettingsPanel>(run.form1, "Panel11");
    s.ComboBox12->setCurrentIndex(1);
    s.Button49->click();
    QVERIFY2(run.fake.dialogs->shown.isEmpty(), qPrintable(run.fake.dialogs->lastText()));
    pdf = m_cups.takePdf();
    QVERIFY2(!pdf.isEmpty(), qPrintable("no sale document came out; jobs: " + m_cups.jobs()));
    keep("sale.pdf", pdf);
    text = squeezed(pdfText(m_dir.filePath("sale.pdf")));
    for (const char *s : {"销售单", "AAAAAAAA", "钢笔", "运费:", "小结:"})
        QVERIFY2(text.contains(QString::fromUtf8(s)), qPrintable(text));
}

// Writes the PDF into m_dir, where pdfText reads it.
void TestPrintCups::keep(const QString &name, const QByteArray &pdf) {
    QFile f(m_dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    f.close();
    // QM_KEEP_PDF names a folder to keep what came out of the queue, to look at.
    const QString keepIn = qEnvironmentVariable("QM_KEEP_PDF");
    if (!keepIn.isEmpty()) {
        // QFile::copy does not overwrite, so a PDF left by an earlier run has to go first.
        QFile::remove(keepIn + "/" + name);
        QFile::copy(f.fileName(), keepIn + "/" + name);
    }
}

QTEST_MAIN(TestPrintCups)
#include "tst_printcups.moc"
