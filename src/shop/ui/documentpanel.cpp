/*
 * Builds the stock document panel and runs a document through typing, posting, reloading from
 * history, reversal, export and import. The grid itself holds the document: rows() copies it out,
 * the stockdocs functions work on that copy, and setRows() writes it back. m_kind says what is
 * being edited, m_posted whether the document is already stored, and m_reversed whether it is
 * shown in red. The caption of grid column 1 still tells purchase from sale after m_kind has been
 * reset. attach() must run before anything that reaches the shop model or the dialogs.
 */
#include "shop/ui/documentpanel.h"

#include "shared/ui/controls.h"
#include "shared/ui/stringgrid.h"
#include "shop/catalogue.h"
#include "shop/docstore.h"
#include "shop/history.h"
#include "shop/numberfields.h"
#include "shop/shopmodel.h"
#include "shop/stockfile.h"
#include "shop/ui/shopcontext.h"
#include "storage/ansi.h"
#include "storage/textfile.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

DocumentPanel::DocumentPanel(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel6"));
    setGeometry(0, 0, 529, kHeight);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    QFont small = font();
    small.setPointSize(9);
    setFont(small);

    ComboBox6 = ui::combo(this, QStringLiteral("ComboBox6"), QRect(2, 3, 399, 24));
    ComboBox6->addItem(QStringLiteral("历史单据"));
    ComboBox6->setCurrentIndex(0);
    Button33 =
        ui::button(this, QStringLiteral("Button33"), QStringLiteral("新建进货"), QRect(404, 2, 58, 26));
    Button34 =
        ui::button(this, QStringLiteral("Button34"), QStringLiteral("新建销售"), QRect(469, 2, 58, 26));

    StringGrid3 = new StringGrid(this, QStringLiteral("StringGrid3"), QRect(0, 30, 530, 225), 6, 1);
    StringGrid3->setHeaders({QStringLiteral("货号"), QStringLiteral("商品名称"), QStringLiteral("价格"),
                             QStringLiteral("前库存"), QStringLiteral("操作数量"), QStringLiteral("现库存")});
    const int widths[] = {68, 119, 67, 65, 64, 68};
    for (int c = 0; c < 6; ++c)
        StringGrid3->setColWidth(c, widths[c]);

    Panel8 = ui::panel(this, QStringLiteral("Panel8"), QRect(0, 255, 529, 35));
    Label33 = ui::label(Panel8, QStringLiteral("Label33"), QStringLiteral("实收实付："), QPoint(4, 10));
    Edit33 = ui::edit(Panel8, QStringLiteral("Edit33"), QRect(70, 6, 90, 24));
    ui::markNumberField(Edit33, numberfields::mayBecomePrice,
                        numberfields::priceMessage(QStringLiteral("实收实付")));
    Label34 = ui::label(Panel8, QStringLiteral("Label34"), QStringLiteral("单据备注："), QPoint(166, 10));
    Edit34 = ui::edit(Panel8, QStringLiteral("Edit34"), QRect(230, 6, 297, 24));

    Panel7 = ui::panel(this, QStringLiteral("Panel7"), QRect(0, 290, 529, 35));
    ui::label(Panel7, QStringLiteral("Label32"), QStringLiteral("商品货号："), QPoint(4, 10));
    Edit32 = ui::edit(Panel7, QStringLiteral("Edit32"), QRect(66, 6, 64, 24));
    Button35 = ui::button(Panel7, QStringLiteral("Button35"), QStringLiteral("添 加"), QRect(134, 5, 48, 26));
    Button36 =
        ui::button(Panel7, QStringLiteral("Button36"), QStringLiteral("单据过账"), QRect(184, 5, 60, 26));
    Button39 = ui::button(Panel7, QStringLiteral("Button39"), QStringLiteral("导 出"), QRect(246, 5, 48, 26));
    Button40 = ui::button(Panel7, QStringLiteral("Button40"), QStringLiteral("导 入"), QRect(296, 5, 48, 26));
    Button41 =
        ui::button(Panel7, QStringLiteral("Button41"), QStringLiteral("红字反冲"), QRect(346, 5, 56, 26));
    Button37 =
        ui::button(Panel7, QStringLiteral("Button37"), QStringLiteral("打印设置"), QRect(404, 5, 58, 26));
    Button38 = ui::button(Panel7, QStringLiteral("Button38"), QStringLiteral("关 闭"), QRect(469, 5, 58, 26));
    connect(Button38, &QPushButton::clicked, this, &DocumentPanel::closeClicked);
    hide();
}

// Lays the panel out from the bottom up: two strips of 35 pixels, and the grid in what remains
// below the top 30. A height of 325 puts Panel7 at 290, Panel8 at 255 and gives the grid 225, the
// same as in the constructor.
void DocumentPanel::arrange(int gridWidth, int nameColumnWidth) {
    const int w = width(), h = height();
    Panel7->setGeometry(Panel7->x(), h - 35, w, Panel7->height());
    StringGrid3->setGeometry(StringGrid3->x(), StringGrid3->y(), gridWidth, h - 100);
    StringGrid3->setColWidth(1, nameColumnWidth);
    Button33->move(w - 125, Button33->y());
    Button34->move(w - 60, Button34->y());
    // Both buttons take their x from the top row, so the two moves above have to come first.
    Button37->move(Button33->x(), Button37->y());
    Button38->move(Button34->x(), Button38->y());
    ComboBox6->resize(w - 130, ComboBox6->height());
    Panel8->setGeometry(Panel8->x(), h - 70, Panel7->width(), Panel8->height());
    Edit34->resize(Panel8->width() - 232, Edit34->height());
}

using stockdocs::Row;

namespace {

const QString kOdrFilter = QStringLiteral("单据文件(*.odr)|*.odr");

} // namespace

// Keeps a pointer, so the context must outlive the panel's use of it. Call this once: a second
// call would connect the buttons again and run each click twice.
void DocumentPanel::attach(const ShopContext &context) {
    m_context = &context;
    connect(Button33, &QPushButton::clicked, this, [this] { newDocument(stockdocs::Purchase); });
    connect(Button34, &QPushButton::clicked, this, [this] { newDocument(stockdocs::Sale); });
    connect(Button35, &QPushButton::clicked, this, &DocumentPanel::Button35Click);
    connect(Button36, &QPushButton::clicked, this, &DocumentPanel::Button36Click);
    connect(Button39, &QPushButton::clicked, this, &DocumentPanel::Button39Click);
    connect(Button40, &QPushButton::clicked, this, &DocumentPanel::Button40Click);
    connect(Button41, &QPushButton::clicked, this, &DocumentPanel::Button41Click);
    connect(Button37, &QPushButton::clicked, this, &DocumentPanel::printSettingsRequested);
    // activated comes from a choice by the user and not from setCurrentIndex(), so posting can
    // select the new entry without loading the document again.
    connect(ComboBox6, &QComboBox::activated, this, &DocumentPanel::ComboBox6Change);
    connect(StringGrid3, &StringGrid::doubleClickedCell, this, &DocumentPanel::StringGrid3DblClick);
    // textChanged also fires when code sets the amount, and the colour is then judged against the
    // rows in the grid at that moment. Code that sets the rows afterwards therefore calls
    // colourAmount() itself.
    connect(Edit33, &QLineEdit::textChanged, this, &DocumentPanel::colourAmount);
    // Closing ends the editing state but leaves the rows and headers, from which reopened() picks
    // the document up again.
    connect(Button38, &QPushButton::clicked, this, [this] { setKind(stockdocs::NoKind); });
    StringGrid3->installEventFilter(this);
    Edit32->installEventFilter(this);
    Edit33->installEventFilter(this);
}

// The area is shown again: a document still being edited takes lines again.
void DocumentPanel::reopened() {
    // A writable amount field marks a document that is not yet posted. Closing reset m_kind, so
    // the kind is read back from the column caption.
    if (!Edit33->isReadOnly()) {
        const QString header = StringGrid3->caption(1);
        setKind(header.contains(QStringLiteral("进货"))   ? stockdocs::Purchase
                : header.contains(QStringLiteral("销售")) ? stockdocs::Sale
                                                          : stockdocs::NoKind);
    }
}

void DocumentPanel::setKind(int kind) {
    m_kind = kind;
    emit editingChanged(kind != stockdocs::NoKind);
}

// Goes the same way as a typed number, so the same checks apply, and a refused number stays in the
// field.
void DocumentPanel::addItem(const QString &itemNo) {
    Edit32->setText(itemNo);
    Button35Click();
}

// Position 0 is the fixed title entry, so history starts at 1.
void DocumentPanel::setHistory(const QStringList &items) {
    ComboBox6->insertItems(1, items);
}

const ShopContext &DocumentPanel::context() const {
    return *m_context;
}

ShopModel &DocumentPanel::shop() const {
    return *m_context->model;
}

stockdocs::StoreAccess DocumentPanel::access() const {
    return shop().storeAccess();
}

QList<Row> DocumentPanel::rows() const {
    // A grid of three rows gives two; setRows() adds the entry row that is left out here, so the
    // two must agree.
    QList<Row> out;
    // The last row is the empty entry row.
    for (int r = 0; r < StringGrid3->rows() - 1; ++r) {
        Row row;
        for (int c = 0; c < 6; ++c)
            row << StringGrid3->text(r, c);
        out << row;
    }
    return out;
}

// The rows, then the empty entry row.
void DocumentPanel::setRows(const QList<Row> &rows) {
    QList<QStringList> cells;
    cells.reserve(rows.size() + 1);
    for (const Row &row : rows) {
        QStringList six = row;
        // Short rows are padded and long ones cut, because rows() and the grid work with six
        // columns.
        six.resize(6);
        cells << six;
    }
    cells << QStringList(6);
    TextTableModel *model = StringGrid3->textModel();
    model->setRows(cells);
    // A quantity or stock that is not a whole number stays as typed, in red, until it is corrected.
    for (int r = 0; r < rows.size(); ++r)
        for (int c : {4, 5})
            if (stockdocs::isProductRow(rows.at(r)) && !stockdocs::isWholeCell(rows.at(r).value(c)))
                model->setCellForeground(r, c, Qt::red);
}

// Reads the caption and not m_kind, which is NoKind for posted and reloaded documents.
// showHeaders() must therefore run before anything that asks for the total.
bool DocumentPanel::purchaseHeader() const {
    return StringGrid3->caption(1).contains(QStringLiteral("进货"));
}

QString DocumentPanel::computedTotal() const {
    return stockdocs::computedTotal(rows(), purchaseHeader());
}

printjobs::PrintableDocument DocumentPanel::printable() const {
    printjobs::PrintableDocument doc;
    doc.rows = rows();
    doc.purchase = purchaseHeader();
    doc.reversed = m_reversed;
    // Index 0 is the title entry, which stands for no stored document.
    if (ComboBox6->currentIndex() > 0)
        doc.historyItem = ComboBox6->currentText();
    doc.remark = Edit34->text();
    doc.amount = Edit33->text();
    doc.computedTotal = computedTotal();
    return doc;
}

void DocumentPanel::showHeaders(int kind) {
    StringGrid3->setHeaders(stockdocs::gridHeaders(kind));
    Label33->setText(stockdocs::amountCaption(kind));
    Label33->adjustSize();
}

// Also recolours the amount, so colourAmount() has to follow wherever a wrong amount should show
// red again.
void DocumentPanel::setRed(bool red) {
    m_reversed = red;
    for (QWidget *w : {static_cast<QWidget *>(StringGrid3), static_cast<QWidget *>(Edit33),
                       static_cast<QWidget *>(Edit34)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Text, red ? Qt::red : Qt::black);
        w->setPalette(p);
    }
}

void DocumentPanel::colourAmount() {
    QPalette p = Edit33->palette();
    // Compares the texts, not the values, so the same amount written differently from the computed
    // total shows red.
    p.setColor(QPalette::Text, m_reversed || Edit33->text() != computedTotal() ? Qt::red : Qt::black);
    Edit33->setPalette(p);
}

// The read-only state of Edit33 is also a flag: reopened() and recompute() take it as the sign of
// a document that can no longer be edited.
void DocumentPanel::setFieldsReadOnly(bool readOnly) {
    Edit33->setReadOnly(readOnly);
    Edit34->setReadOnly(readOnly);
}

// Resets the panel to an empty, unposted document of the given kind. Callers that bring their own
// rows, as import and reversal do, must set them afterwards, since this clears the grid and both
// fields.
void DocumentPanel::newDocument(int kind) {
    showHeaders(kind);
    ComboBox6->setCurrentIndex(0);
    setFieldsReadOnly(false);
    Edit33->clear();
    Edit34->clear();
    setRed(false);
    setKind(kind);
    m_posted = false;
    setRows({});
    StringGrid3->setCurrent(-1, -1);
    // Comes last because clearing the amount above was still judged against the old rows, and an
    // amount that was already empty gives no signal.
    colourAmount();
}

void DocumentPanel::Button35Click() {
    QStringList stockLines = shop().stock(), products = shop().products();
    const StockFile stock(stockLines);
    const auto row = stockdocs::productRow(Catalogue(products), stock, Edit32->text(), m_kind, rows());
    // A refused number ends here without a message, and the text stays in the field to be
    // corrected.
    if (!row)
        return;
    QList<Row> all = rows();
    all << *row;
    setRows(all);
    // Refreshes the colour alone: the amount is left as it was and turns red if it no longer
    // matches the new total.
    colourAmount();
    // Ready for the next number: what stayed would be prefixed to it and refused.
    Edit32->clear();
}

void DocumentPanel::convertOrder(const OrderFields &order) {
    QList<Row> all = rows();
    // Orders go only into a sale being edited. A posted document has m_kind NoKind and is turned
    // away here, without a message.
    if (order.lines.isEmpty() || m_kind != stockdocs::Sale || !stockdocs::acceptsOrders(all))
        return;
    QStringList stockLines = shop().stock();
    stockdocs::appendOrder(all, order, StockFile(stockLines));
    setRows(all);
    recompute();
}

// Writes the computed total into the amount field of an editable document, replacing what was
// typed there, or shows it as a message for a read-only one.
void DocumentPanel::recompute() {
    const bool editable = !Edit33->isReadOnly();
    if (editable)
        Edit33->clear();
    QList<Row> all = rows();
    const stockdocs::Recomputed result = stockdocs::recompute(all, purchaseHeader());
    // A posted document shows what was stored; the walk only reports its total.
    if (!m_posted) {
        // setRows() replaces the grid's contents, so the current cell is remembered and put back
        // for further typing.
        const auto [row, column] = StringGrid3->current();
        setRows(all);
        StringGrid3->setCurrent(row, column);
    }
    if (!result.complete)
        return;
    if (editable)
        Edit33->setText(result.text());
    else
        context().message(this, result.text());
}

bool DocumentPanel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Edit33 && event->type() == QEvent::MouseButtonPress &&
        (static_cast<QMouseEvent *>(event)->modifiers() & Qt::ControlModifier)) {
        recompute();
        // The click is passed on, so the field still gets its normal mouse handling.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == Edit32 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        Button35Click();
        return true;
    }
    if (watched == StringGrid3 && !key->text().isEmpty()) {
        const QChar c = key->text().at(0);
        // Digits, the point and Backspace are swallowed even when cellTyped() refuses them; other
        // keys, such as the arrows, stay with the grid.
        if (c.isDigit() || c == u'.' || c == u'\b') {
            cellTyped(c);
            return true;
        }
    }
    return false;
}

// Applies one key press to a copy of the rows. If the document is closed to editing, no cell is
// current or the cell does not take the key, the grid is not touched.
void DocumentPanel::cellTyped(QChar key) {
    QList<Row> all = rows();
    if (!stockdocs::cellsEditable(all, m_posted))
        return;
    const auto [row, column] = StringGrid3->current();
    if (row < 0 || !stockdocs::typeIntoCell(all, row, column, key))
        return;
    setRows(all);
    // Must come before recompute(), which reads the current cell itself in order to restore it.
    StringGrid3->setCurrent(row, column);
    recompute();
}

void DocumentPanel::StringGrid3DblClick(int row, int column) {
    QList<Row> all = rows();
    // rows() leaves out the entry row, so a double click on that row ends here too.
    if (row < 0 || row >= all.size())
        return;
    if (!stockdocs::cellsEditable(all, m_posted)) {
        context().message(this, StringGrid3->text(row, column));
        return;
    }
    if (!context().platform.dialogs->confirm(this, QStringLiteral("确定要删除记录 ") + all.at(row).at(1) +
                                                       QStringLiteral(" 吗？")))
        return;
    all.removeAt(row);
    setRows(all);
    // The amount is computed anew, so one typed by hand is lost with the deleted row.
    recompute();
}

namespace {
// Counted in bytes: 125 Chinese characters at two bytes each just fit, 126 come to 252 and are
// refused.
constexpr qsizetype kMaxRemarkBytes = 250;
} // namespace

// Checks run from the general to the particular: damage and missing rights, then cells, remark and
// amount with their own messages, then whatever else checkPost() found. The questions to the user
// follow, and the store is changed after those.
void DocumentPanel::Button36Click() {
    const stockdocs::StoreAccess rights = access();
    const QList<Row> all = rows();
    const stockdocs::PostOutcome check =
        stockdocs::DocumentStore::checkPost(rights, all, m_posted, Edit33->text());
    if (check == stockdocs::PostOutcome::Damaged || check == stockdocs::PostOutcome::NoRight) {
        context().message(this, stockdocs::postMessage(check));
        return;
    }
    // The checks on cells, remark and amount are skipped for a posted document, so that the answer
    // comes from checkPost().
    const int notWhole = m_posted ? -1 : stockdocs::firstNotWholeRow(all);
    if (notWhole >= 0) {
        context().message(this, stockdocs::notWholeMessage(notWhole));
        return;
    }
    // The store keeps a remark of at most 250 bytes and would only say "过账失败！".
    if (const qsizetype bytes = ansi::byteLength(Edit34->text()); !m_posted && bytes > kMaxRemarkBytes) {
        context().message(this, QStringLiteral("单据备注最多 %1 字节，现在是 %2 字节，请缩短后再过账！")
                                    .arg(kMaxRemarkBytes)
                                    .arg(bytes));
        return;
    }
    // An empty amount passes here; what checkPost() made of it is reported below.
    if (!m_posted && !Edit33->text().isEmpty() && !numberfields::isPrice(Edit33->text())) {
        context().message(this, numberfields::priceMessage(QStringLiteral("实收实付")));
        return;
    }
    if (check != stockdocs::PostOutcome::Done) {
        context().message(this, stockdocs::postMessage(check));
        return;
    }
    const QString label = m_kind == stockdocs::Purchase ? QStringLiteral("进货单") : QStringLiteral("销售单");
    if (!context().platform.dialogs->confirm(this, QStringLiteral("这是一张 ") + label +
                                                       QStringLiteral(" ,确定要进行过帐吗？")))
        return;
    // A sale taking stock below zero is most often a typing slip: ask before it goes through.
    if (m_kind != stockdocs::Purchase) {
        const QStringList shortages =
            stockdocs::shortOfStock(all, [this](const QString &item) { return shop().stockOf(item); });
        if (!shortages.isEmpty() &&
            !context().platform.dialogs->confirm(this, stockdocs::shortOfStockQuestion(shortages)))
            return;
    }
    stockdocs::DocumentStore::Posting posting;
    posting.kind = m_kind == stockdocs::Purchase ? stockdocs::Purchase : stockdocs::Sale;
    posting.rows = all;
    posting.amount = Edit33->text();
    posting.remark = Edit34->text();
    QString indexLine;
    const stockdocs::PostOutcome outcome = shop().postDocument(posting, &indexLine);
    if (outcome == stockdocs::PostOutcome::Ignored)
        return;
    // Returns with m_posted still false and the fields writable, so the document can be corrected
    // and posted again.
    if (outcome == stockdocs::PostOutcome::Refused || outcome == stockdocs::PostOutcome::StoreNotRecovered) {
        context().message(this, stockdocs::postMessage(outcome));
        return;
    }
    m_posted = true;
    setKind(stockdocs::NoKind);
    // The entry goes directly below the title and is selected, because Button41Click() takes the
    // document to reverse from the current entry.
    ComboBox6->insertItem(1, history::item(indexLine));
    ComboBox6->setCurrentIndex(1);
    setFieldsReadOnly(true);
    context().message(this, stockdocs::postMessage(outcome));
    colourAmount();
}

void DocumentPanel::ComboBox6Change(int index) {
    if (index <= 0) {
        setRows({});
        return;
    }
    const QString item = ComboBox6->itemText(index);
    QList<Row> stored;
    QString indexLine;
    // Read before the panel changes, so a failure leaves the document shown so far in place.
    if (!shop().readDocument(history::keyOf(item), &stored, &indexLine)) {
        context().message(this, QStringLiteral("获取数据失败！"));
        return;
    }
    const int kind = item.contains(QStringLiteral("进货")) ? stockdocs::Purchase : stockdocs::Sale;
    showHeaders(kind);
    setRed(false);
    setFieldsReadOnly(true);
    // Set with the read-only fields so that a stored document is not posted again or edited;
    // recompute() then reports its total without writing rows.
    m_posted = true;
    setKind(stockdocs::NoKind);
    setRows(stored);
    Edit34->setText(stockdocs::indexField(indexLine, 5));
    // Keeps the part before the first slash: "120/150" shows 120.
    Edit33->setText(stockdocs::indexField(indexLine, 3).section(u'/', 0, 0));
    setRed(item.contains(QStringLiteral("单[红字反冲]")));
    // Has to follow setRows() and setRed(), as it reads both the total and m_reversed.
    colourAmount();
}

// Marks a stored document as reversed and then, if the user agrees, prepares a counter document.
// That one is merely filled in here; it still has to be posted like any other.
void DocumentPanel::Button41Click() {
    const stockdocs::StoreAccess rights = access();
    if (rights.damaged || rights.stockRight == 0) {
        context().message(this, stockdocs::postMessage(rights.damaged ? stockdocs::PostOutcome::Damaged
                                                                      : stockdocs::PostOutcome::NoRight));
        return;
    }
    const int index = ComboBox6->currentIndex();
    // Needs a posted document with a history entry behind it, and m_reversed keeps it from being
    // reversed twice.
    if (!m_posted || index <= 0 || m_reversed)
        return;
    const bool purchase = purchaseHeader();
    // A caption naming neither kind means there is no document to reverse.
    if (!purchase && !StringGrid3->caption(1).contains(QStringLiteral("销售")))
        return;
    const QString label = purchase ? QStringLiteral("进货单") : QStringLiteral("销售单");
    if (!context().platform.dialogs->confirm(this, QStringLiteral("这是一张 ") + label +
                                                       QStringLiteral(" ,确定要进行红字反冲吗？")))
        return;
    QString item = ComboBox6->itemText(index);
    const int kind = purchase ? stockdocs::PurchaseReversed : stockdocs::SaleReversed;
    if (!shop().reverseDocument(history::keyOf(item), kind)) {
        context().message(this, QStringLiteral("反冲失败"));
        return;
    }
    // The label follows the time and worker name, so replace it from the right.
    const qsizetype at = item.lastIndexOf(label + QStringLiteral(" 总价："));
    if (at >= 0)
        item.replace(at, label.size(), stockdocs::kindLabel(kind));
    // The entry text has to carry the new label, because ComboBox6Change() reads kind and reversal
    // from it.
    ComboBox6->setItemText(index, item);
    ComboBox6->setCurrentIndex(index);
    setRed(true);
    colourAmount();
    // "反冲完成" reads as undone, yet the stock stays: say so and offer the document that moves it.
    const QList<Row> reversed = rows();
    if (!context().platform.dialogs->question(this, stockdocs::reversedQuestion(purchase),
                                              QStringLiteral("红字反冲")))
        return;
    QStringList stockLines = shop().stock();
    const QList<Row> counter = stockdocs::counterRows(reversed, StockFile(stockLines));
    // Comes before setRows(), which it would otherwise undo, and makes the amount writable so that
    // recompute() can fill it in.
    newDocument(stockdocs::counterKind(kind));
    setRows(counter);
    recompute();
}

void DocumentPanel::Button39Click() {
    const QList<Row> all = rows();
    if (all.isEmpty())
        return;
    const QString chosen = context().platform.dialogs->saveFile(this, QStringLiteral("导出单据"),
                                                                shop().programFolder(), kOdrFilter);
    if (chosen.isEmpty())
        return;
    // The resulting name may differ from the chosen one, so saving and the error message both use
    // path.
    const QString path = stockdocs::odrFileName(chosen);
    // Taken from the caption, so a posted document is exported with its kind although m_kind is
    // NoKind.
    const bool sale = StringGrid3->caption(1).contains(QStringLiteral("销售"));
    if (!saveTextFile(path, stockdocs::exportLines(sale, Edit33->text(), Edit34->text(), all)))
        context().platform.dialogs->error(this, QStringLiteral("单据导出失败：") + path);
}

void DocumentPanel::Button40Click() {
    const QString path = context().platform.dialogs->openFile(this, QStringLiteral("导入单据"),
                                                              shop().programFolder(), kOdrFilter);
    if (path.isEmpty())
        return;
    QStringList lines;
    if (!loadTextFile(path, lines)) {
        context().platform.dialogs->error(this, QStringLiteral("单据读取失败：") + path);
        return;
    }
    QStringList stockLines = shop().stock();
    const stockdocs::Imported doc = stockdocs::importLines(lines, StockFile(stockLines));
    // The file is parsed completely before newDocument(), so a bad line leaves the current
    // document untouched.
    if (doc.badLine > 0) {
        context().message(this, stockdocs::badImportMessage(doc.badLine));
        return;
    }
    newDocument(doc.kind);
    Edit33->setText(doc.amount);
    Edit34->setText(doc.remark);
    setRows(doc.rows);
    // Not recompute(), which would overwrite the amount from the file: that amount is kept and
    // shows red where it differs from the rows' total.
    colourAmount();
}
