/*
 * Lets the user choose what to print and how, then hands the job to the external print.exe. The
 * constructor builds the controls, attach() supplies the context and wires them, and open() fills
 * the printer and category lists before showing the panel. On print, Button49Click checks the
 * program and the printer, has jobLines() turn the settings into text lines, writes those to a job
 * file and starts the program. The chosen colours stay in m_fill and m_line, so they also apply to
 * later jobs from this panel.
 */
#include "shop/ui/printsettingspanel.h"

#include "shared/ui/controls.h"
#include "shop/catalogue.h"
#include "shop/shopmodel.h"
#include "shop/ui/shopcontext.h"
#include "storage/workspacefiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QPushButton>

PrintSettingsPanel::PrintSettingsPanel(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel11"));
    setGeometry(0, 0, 330, 250);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);

    const int h = 24;
    ComboBox12 = ui::combo(this, QStringLiteral("ComboBox12"), QRect(10, 10, 310, h));
    // Entry 0 is a prompt, not a printer: Button49Click refuses it, and open() takes a count of 1
    // to mean that the list hasn't been filled yet.
    ComboBox12->addItem(QStringLiteral("请选择打印机"));
    CheckBox6 =
        ui::check(this, QStringLiteral("CheckBox6"), QStringLiteral("打印当前单据"), QRect(10, 40, 140, h));
    // The handlers in attach() adjust a pair only when one of its boxes is clicked, so the
    // starting state is set here: first box on, second left off. The two pairs below follow the
    // same pattern.
    CheckBox6->setChecked(true);
    CheckBox7 =
        ui::check(this, QStringLiteral("CheckBox7"), QStringLiteral("打印库存"), QRect(160, 40, 100, h));
    ComboBox13 = ui::combo(this, QStringLiteral("ComboBox13"), QRect(10, 70, 310, h));
    ComboBox13->addItem(QStringLiteral("所有分类"));
    CheckBox8 =
        ui::check(this, QStringLiteral("CheckBox8"), QStringLiteral("自动调整行数"), QRect(10, 100, 140, h));
    CheckBox8->setChecked(true);
    CheckBox9 =
        ui::check(this, QStringLiteral("CheckBox9"), QStringLiteral("手动设定"), QRect(160, 100, 95, h));
    ComboBox14 = ui::combo(this, QStringLiteral("ComboBox14"), QRect(258, 100, 62, h), true);
    for (int n = 10; n <= 20; ++n)
        ComboBox14->addItem(QString::number(n));
    CheckBox10 =
        ui::check(this, QStringLiteral("CheckBox10"), QStringLiteral("自动调整边距"), QRect(10, 130, 140, h));
    CheckBox10->setChecked(true);
    CheckBox11 =
        ui::check(this, QStringLiteral("CheckBox11"), QStringLiteral("手动设定"), QRect(160, 130, 95, h));
    ComboBox15 = ui::combo(this, QStringLiteral("ComboBox15"), QRect(258, 130, 62, h));
    for (int n = 1; n <= 10; ++n)
        ComboBox15->addItem(QString::number(n));
    // Index 9 is the tenth entry, so the manual margin starts at "10".
    ComboBox15->setCurrentIndex(9);
    CheckBox12 =
        ui::check(this, QStringLiteral("CheckBox12"), QStringLiteral("库存显示进价"), QRect(10, 160, 140, h));

    Label54 = new ClickLabel(this, QStringLiteral("Label54"), QString(), QPoint(170, 162));
    Label54->setGeometry(170, 162, 40, 20);
    Label54->setAutoFillBackground(true);
    QPalette black = Label54->palette();
    black.setColor(QPalette::Window, Qt::black);
    Label54->setPalette(black);
    Shape4 = new ShapeWidget(this, QStringLiteral("Shape4"), QRect(220, 162, 40, 20), Qt::white, Qt::black);
    // Label55 lies 2 pixels inside Shape4 on every side (x 222 against 220, width 36 against 40).
    // Being created later, it is stacked above the shape and takes the clicks there.
    Label55 = new ClickLabel(this, QStringLiteral("Label55"), QString(), QPoint(222, 164));
    Label55->setGeometry(222, 164, 36, 16);

    Button49 = ui::button(this, QStringLiteral("Button49"), QStringLiteral("打 印"), QRect(70, 208, 80, 28));
    Button50 = ui::button(this, QStringLiteral("Button50"), QStringLiteral("关 闭"), QRect(180, 208, 80, 28));
    hide();
}

void PrintSettingsPanel::attach(const ShopContext *context) {
    m_context = context;
    // Each pair is exclusive: exactly one box of it is checked.
    const std::pair<QCheckBox *, QCheckBox *> pairs[] = {
        {CheckBox6, CheckBox7}, {CheckBox8, CheckBox9}, {CheckBox10, CheckBox11}};
    for (const auto &[a, b] : pairs) {
        // setChecked() doesn't emit clicked, so setting the partner doesn't run its handler in
        // turn. Clicking a box that is already checked clears it and checks the other one.
        connect(a, &QCheckBox::clicked, this, [b](bool on) { b->setChecked(!on); });
        connect(b, &QCheckBox::clicked, this, [a](bool on) { a->setChecked(!on); });
    }
    connect(Label54, &ClickLabel::clicked, this, [this] {
        chooseColour(&m_fill);
        QPalette p = Label54->palette();
        p.setColor(QPalette::Window, m_fill);
        Label54->setPalette(p);
    });
    connect(Label55, &ClickLabel::clicked, this, [this] {
        chooseColour(&m_line);
        Shape4->setPenColor(m_line);
    });
    connect(Button49, &QPushButton::clicked, this, &PrintSettingsPanel::Button49Click);
    connect(Button50, &QPushButton::clicked, this, &QWidget::hide);
}

// Writes through the pointer only when a colour was chosen. Without a choice or a context the old
// colour stays, and the callers simply apply it again.
void PrintSettingsPanel::chooseColour(QColor *colour) {
    if (!m_context)
        return;
    if (const std::optional<QColor> chosen = m_context->platform.dialogs->chooseColor(this, *colour))
        *colour = *chosen;
}

namespace {
// Offered when no printer is installed: the print program writes the same pages to a PDF file.
const QString kPdfEntry = QStringLiteral("打印到 PDF 文件…");
} // namespace

void PrintSettingsPanel::open() {
    // A count of 1 means only the prompt is there. Either printer names or the PDF entry are added
    // to it, so the count is then above 1 and later calls don't ask for the printers again.
    if (ComboBox12->count() == 1 && m_context) {
        const QStringList names = m_context->platform.printers->names();
        ComboBox12->addItems(names);
        if (names.isEmpty()) {
            ComboBox12->setItemText(0, QStringLiteral("未安装打印机（请在系统“设置 → 打印机”中添加）"));
            ComboBox12->addItem(kPdfEntry);
        }
    }
    if (ComboBox13->count() == 1 && m_context)
        ComboBox13->addItems(categoryEntries(m_context->model->categories()));
    // Coordinates are relative to the parent, with the panel raised 100 pixels above the middle:
    // at 330 x 250 in a 1000 x 700 window it goes to x = 335 and y = 225 - 100 = 125.
    if (QWidget *window = parentWidget())
        move((window->width() - width()) / 2, (window->height() - height()) / 2 - 100);
    raise();
    show();
}

// Refuses by filling *refusal and returning no lines. m_context must be set, which Button49Click
// checks before the call.
QStringList PrintSettingsPanel::jobLines(QString *refusal) const {
    ShopModel &shop = *m_context->model;
    printjobs::SheetLayout layout;
    layout.printer = ComboBox12->currentText();
    // Automatic rows and margin are passed as the text "0"; the neighbouring number box counts
    // only when its automatic box is off.
    layout.rows = CheckBox8->isChecked() ? QStringLiteral("0") : ComboBox14->currentText();
    layout.margin = CheckBox10->isChecked() ? QStringLiteral("0") : ComboBox15->currentText();
    layout.fill = m_fill;
    layout.line = m_line;
    if (CheckBox6->isChecked()) {
        // Without a document source an empty document is used, which is refused below. value(0)
        // gives an empty string for a row without cells, so such a first row is refused just like
        // one whose first cell is blank.
        const printjobs::PrintableDocument doc = m_document ? m_document() : printjobs::PrintableDocument{};
        if (doc.rows.isEmpty() || doc.rows.first().value(0).isEmpty()) {
            *refusal = QStringLiteral("当前单据无可打印内容！");
            return {};
        }
        return printjobs::sheetLines(
            layout, printjobs::documentHeader(doc.purchase, doc.reversed),
            printjobs::sheetStamp(doc.historyItem, QDateTime::currentDateTime()),
            printjobs::documentRows(doc.rows),
            printjobs::documentFooter(doc.purchase, doc.remark, doc.computedTotal, doc.amount));
    }
    // The filters repeat the box entry by entry, including "所有分类" at index 0, so the box's current
    // index is valid for the list passed along with it.
    QStringList filters;
    for (int i = 0; i < ComboBox13->count(); ++i)
        filters << ComboBox13->itemText(i);
    const int chosen = ComboBox13->currentIndex();
    const QStringList rows =
        printjobs::stockListRows(shop.products(), filters, chosen, CheckBox12->isChecked(),
                                 [&shop](const QString &item) { return shop.stockOf(item); });
    if (rows.isEmpty()) {
        *refusal = QStringLiteral("当前无可操作商品！");
        return {};
    }
    return printjobs::sheetLines(layout, printjobs::stockListHeader(filters, chosen),
                                 printjobs::sheetStamp(QString(), QDateTime::currentDateTime()), rows,
                                 std::nullopt);
}

void PrintSettingsPanel::Button49Click() {
    if (!m_context)
        return;
    const QString folder = m_context->model->programFolder();
    if (!printjobs::hasProgram(folder, QStringLiteral("print.exe"))) {
        m_context->message(this, printjobs::jobMessage(printjobs::JobOutcome::NoProgram));
        return;
    }
    const bool toPdf = ComboBox12->currentText() == kPdfEntry;
    // Index 0 is the prompt or, when no printer was found, the notice that replaced it. In that
    // second case the PDF entry sits at index 1, so findText() > 0 tells which message fits.
    if (ComboBox12->currentIndex() <= 0) {
        m_context->message(this, ComboBox12->findText(kPdfEntry) > 0
                                     ? platform::Printers::noPrinterText() +
                                           QStringLiteral("\n也可以选择“打印到 PDF 文件”。")
                                     : QStringLiteral("请选择一个打印机！"));
        return;
    }
    QString refusal;
    const QStringList lines = jobLines(&refusal);
    if (lines.isEmpty()) {
        m_context->message(this, refusal);
        return;
    }
    QStringList arguments;
    if (toPdf) {
        QString pdf = m_context->platform.dialogs->saveFile(this, QStringLiteral("打印到 PDF 文件"), folder,
                                                            QStringLiteral("PDF 文件(*.pdf)"));
        if (pdf.isEmpty())
            return;
        // A name entered as "list" becomes "list.pdf", while "list.PDF" stays as it is.
        if (!pdf.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            pdf += QStringLiteral(".pdf");
        arguments = {QStringLiteral("--pdf"), pdf};
    }
    // The job path isn't among the arguments, which are empty or name the PDF, so the file has to
    // be written before the program starts. The panel hides only after that write, so a refusal or
    // a cancelled dialog leaves the settings on screen.
    const QString path = Workspace(folder).sheetJobFile();
    if (!printjobs::writeJob(path, lines)) {
        m_context->message(this, printjobs::jobMessage(printjobs::JobOutcome::WriteFailed, path));
        return;
    }
    hide();
    if (!m_context->platform.shell->startProgram(folder, QStringLiteral("print.exe"), arguments))
        m_context->message(this, QStringLiteral("无法启动打印程序：") + folder + QStringLiteral("print"));
}
