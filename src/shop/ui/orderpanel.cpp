/*
 * Holds one order in its widgets and moves it between idle, new and existing, with m_submitCode as
 * the state. Opening by number fills the fields, adding appends formatted text lines to the list,
 * and submitting reads everything back through fields() and returns the panel to idle when the
 * model accepts it. The total follows the lines and the freight until a typed one differs from
 * them. attach() has to run before any order command, because context() and shop() dereference the
 * pointer it stores. The sync, pack and export buttons only emit signals.
 */
#include "shop/ui/orderpanel.h"

#include "platform/workspace.h"
#include "shared/ui/controls.h"
#include "shared/ui/stringgrid.h"
#include "shop/catalogue.h"
#include "shop/numberfields.h"
#include "shop/printjobs.h"
#include "shop/reservedchars.h"
#include "shop/shopmodel.h"
#include "shop/ui/shopcontext.h"
#include "storage/workspacefiles.h"

#include <QComboBox>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRandomGenerator>

namespace {

// The red track under the status line; the bar over it is yellow while a task runs, lime once done.
constexpr int kTrackWidth = 262;
const QColor kWorking(255, 255, 0);
const QColor kFinished(0, 255, 0);

} // namespace

// Creates each widget at a fixed position and connects just the forwarding signals. The order
// commands stay unconnected until attach() supplies the model they need.
OrderPanel::OrderPanel(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel2"));
    setGeometry(720, 0, kWidth, kHeight);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    QFont small = font();
    small.setPointSize(9);
    setFont(small);

    Button9 = ui::button(this, QStringLiteral("Button9"), QStringLiteral("更 新"), QRect(4, 4, 66, 26));
    Button8 = ui::button(this, QStringLiteral("Button8"), QStringLiteral("上 传"), QRect(74, 4, 66, 26));
    Button9->setEnabled(false);
    Button8->setEnabled(false);
    const QRect track(148, 7, kTrackWidth, 20);
    Shape1 = new ShapeWidget(this, QStringLiteral("Shape1"), track, QColor(255, 0, 0));
    // Starts with no width, so only the red track shows until showProgress() widens it. The status
    // label is created afterwards and so is stacked above both shapes.
    Shape2 = new ShapeWidget(this, QStringLiteral("Shape2"), QRect(track.topLeft(), QSize(0, track.height())),
                             kWorking);
    Label11 = new QLabel(QStringLiteral("同步状态：等待同步..."), this);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setGeometry(track);
    Label11->setAlignment(Qt::AlignCenter);
    Label11->setAttribute(Qt::WA_TransparentForMouseEvents);

    const int lx = 84, rx = 300, lw = 130, rw = 140, h = 22;
    auto left = [&](const char *name, const char *caption, int y) {
        return ui::captionedEdit(this, QString::fromLatin1(name), QString::fromUtf8(caption),
                                 QRect(lx, y, lw, h));
    };
    auto right = [&](const char *name, const char *caption, int y) {
        return ui::captionedEdit(this, QString::fromLatin1(name), QString::fromUtf8(caption),
                                 QRect(rx, y, rw, h));
    };
    // The caption can be placed only once the label exists and its width is known: it ends 2
    // pixels before the box and is centred on its height. A label 16 high in a row 22 high sits 3
    // pixels below y.
    auto combo = [&](const char *name, const char *caption, int x, int w, int y) {
        QComboBox *c = ui::combo(this, QString::fromLatin1(name), QRect(x, y, w, h), true);
        QLabel *l = ui::label(this, QString::fromLatin1(name) + QStringLiteral("Caption"),
                              QString::fromUtf8(caption), QPoint(0, y));
        l->move(x - l->width() - 2, y + (h - l->height()) / 2);
        return c;
    };

    Edit12 = left("Edit12", "订单编号：", 34);
    ui::label(this, QStringLiteral("Label30Caption"), QStringLiteral("建单日期："), QPoint(rx - 78, 38));
    Label30 = ui::label(this, QStringLiteral("Label30"), QString(), QPoint(rx, 38));
    Edit8 = left("Edit8", "商品货号：", 59);
    Edit13 = right("Edit13", "购买数量：", 59);
    Edit14 = left("Edit14", "单件备注：", 84);
    Edit30 = right("Edit30", "商品单价：", 84);
    ListBox2 = ui::listBox(this, QStringLiteral("ListBox2"), QRect(4, 109, kWidth - 8, 50));
    Edit15 = left("Edit15", "收件姓名：", 163);
    Edit16 = right("Edit16", "收件电话：", 163);
    Edit17 = ui::captionedEdit(this, QStringLiteral("Edit17"), QStringLiteral("收件地址："),
                               QRect(lx, 188, rx + rw - lx, h));
    Edit26 = left("Edit26", "运费：", 213);
    Edit29 = right("Edit29", "建单：", 213);
    Edit29->setReadOnly(true);
    ComboBox2 = combo("ComboBox2", "发货快递：", lx, lw, 238);
    Edit19 = right("Edit19", "运单编号：", 238);
    ComboBox1 = combo("ComboBox1", "备注：", lx, lw, 263);
    ComboBox8 = combo("ComboBox8", "经 手 人：", rx, rw, 263);
    Edit27 = left("Edit27", "买家昵称：", 288);
    Edit31 = right("Edit31", "总价：", 288);
    // Carries the key of the open order between Button2Click(), which sets it, and fields() and
    // the delete command, which read it.
    Edit2 = ui::edit(this, QStringLiteral("Edit2"), QRect(0, 0, 10, 10));
    Edit2->hide();

    const char *const names[] = {"Button2",  "Button10", "Button11", "Button14",
                                 "Button15", "Button12", "Button28", "Button32"};
    const char *const captions[] = {"新建/查询", "添 加",    "提交/修改", "复 位",
                                    "删除订单",  "刷新订单", "小 票",     "转为单据"};
    QPushButton **targets[] = {&Button2,  &Button10, &Button11, &Button14,
                               &Button15, &Button12, &Button28, &Button32};
    // Names, captions and targets share one index, so a new button needs an entry at the same
    // place in all three arrays. The last button starts at 4 + 7 * 55 = 389 and ends at 442, just
    // inside the panel width of 445.
    for (int i = 0; i < 8; ++i)
        *targets[i] = ui::button(this, QString::fromLatin1(names[i]), QString::fromUtf8(captions[i]),
                                 QRect(4 + i * 55, 314, 53, 26));

    ComboBox7 = ui::combo(this, QStringLiteral("ComboBox7"), QRect(4, 344, 150, 24));
    ComboBox7->addItem(QStringLiteral("选择打包内容"));
    Button17 = ui::button(this, QStringLiteral("Button17"), QStringLiteral("打 包"), QRect(158, 343, 54, 26));
    Button18 = ui::button(this, QStringLiteral("Button18"), QStringLiteral("解 包"), QRect(214, 343, 54, 26));
    Button19 = ui::button(this, QStringLiteral("Button19"), QStringLiteral("整 理"), QRect(270, 343, 54, 26));
    Button30 =
        ui::button(this, QStringLiteral("Button30"), QStringLiteral("导出CSV"), QRect(326, 343, 58, 26));
    Button29 =
        ui::button(this, QStringLiteral("Button29"), QStringLiteral("导出图"), QRect(386, 343, 54, 26));
    // Takes exactly the rectangle of ComboBox7; setPackRunning() shows one of the two at a time.
    packCancelButton = ui::button(this, QStringLiteral("packCancelButton"), QStringLiteral("取消操作"),
                                  ComboBox7->geometry());
    packCancelButton->hide();
    m_orderRows = new TextTableModel(3, 0, this);

    // The commands that work beyond the order itself belong to whoever binds them.
    const std::pair<QPushButton *, void (OrderPanel::*)()> announced[] = {
        {Button9, &OrderPanel::updateClicked},
        {Button8, &OrderPanel::uploadClicked},
        {Button17, &OrderPanel::packClicked},
        {Button18, &OrderPanel::unpackClicked},
        {packCancelButton, &OrderPanel::packCancelClicked},
        {Button19, &OrderPanel::organiseClicked},
        {Button30, &OrderPanel::csvExportClicked},
        {Button29, &OrderPanel::imageExportClicked}};
    for (const auto &[button, signal] : announced)
        connect(button, &QPushButton::clicked, this, signal);
}

namespace {

enum class KeyRule { Quantity, Decimal };

bool acceptsKey(KeyRule rule, QChar c) {
    return c.isDigit() || c == u'\b' || (rule == KeyRule::Decimal && c == u'.');
}

// Turns the label beside a field into a name for messages: "购买数量：" becomes "购买数量". A field without
// such a label is named by its object name.
QString captionOf(const QLineEdit *edit) {
    const auto *label =
        edit->parentWidget()->findChild<QLabel *>(edit->objectName() + QStringLiteral("Caption"));
    return label ? label->text().remove(u'：').remove(u' ') : edit->objectName();
}

QString numberMessage(const QLineEdit *edit, bool quantity) {
    return quantity ? numberfields::quantityMessage(captionOf(edit))
                    : numberfields::priceMessage(captionOf(edit));
}

} // namespace

// Call once: a second call would double the connections, and each click would then run its command
// twice. The context is kept as a pointer and must outlive its use here. The first reset runs
// before the total's signals are connected.
void OrderPanel::attach(const ShopContext *context) {
    m_context = context;
    Label30->resize(110, Label30->height());
    Button14Click(false);
    connect(Button2, &QPushButton::clicked, this, &OrderPanel::Button2Click);
    connect(Button10, &QPushButton::clicked, this, &OrderPanel::Button10Click);
    connect(Button11, &QPushButton::clicked, this, &OrderPanel::Button11Click);
    // The lambda is needed because clicked() carries a bool. Connected directly, that bool would
    // arrive as byUser, false for a plain button, and the question about unsubmitted lines would
    // never be asked.
    connect(Button14, &QPushButton::clicked, this, [this] { Button14Click(true); });
    connect(Button15, &QPushButton::clicked, this, &OrderPanel::Button15Click);
    connect(Button12, &QPushButton::clicked, this, &OrderPanel::Button12Click);
    connect(Button32, &QPushButton::clicked, this, &OrderPanel::Button32Click);
    connect(Button28, &QPushButton::clicked, this, &OrderPanel::Button28Click);
    connect(ListBox2, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { Edit14->setText(parseOrderLine(item->text()).note); });
    // The double click acts on the Ctrl state that eventFilter() stored at the first press of the
    // pair; the second press arrives as a different event type and leaves it unchanged.
    connect(ListBox2, &QListWidget::itemDoubleClicked, this,
            [this] { lineDoubleClicked(m_ctrlAtLinePress); });
    // Without lines the total is not recomputed here, only recoloured. The explicit recolouring
    // also covers a recomputed total with unchanged text, for which Edit31 emits no textChanged.
    connect(Edit26, &QLineEdit::textChanged, this, [this] {
        if (!m_totalByHand && ListBox2->count() > 0)
            setComputedTotal();
        colourTotal();
    });
    connect(Edit31, &QLineEdit::textChanged, this, &OrderPanel::colourTotal);
    // textEdited fires for typing but not for setText(), so totals set by the program never count
    // as typed here. Typing the computed value back clears the flag and lets the total follow
    // again.
    connect(Edit31, &QLineEdit::textEdited, this, [this] { m_totalByHand = totalDiffers(); });
    ui::markNumberField(Edit13, numberfields::mayBecomeQuantity, numberMessage(Edit13, true));
    for (QLineEdit *e : {Edit30, Edit26, Edit31})
        ui::markNumberField(e, numberfields::mayBecomePrice, numberMessage(e, false));
    for (QLineEdit *e : {Edit12, Edit8, Edit13, Edit14, Edit30, Edit26, Edit31})
        e->installEventFilter(this);
    // A list view receives its mouse presses on the viewport, so a filter on ListBox2 itself would
    // miss them.
    ListBox2->viewport()->installEventFilter(this);
    // The grid lists the orders as they are after a submit, a delete or a rebuild of the lists.
    connect(context->model, &ShopModel::ordersChanged, this, &OrderPanel::Button12Click);
    Button12Click();
}

const ShopContext &OrderPanel::context() const {
    return *m_context;
}

ShopModel &OrderPanel::shop() const {
    return *m_context->model;
}

// A price other than "0" placed here is kept by Button10Click() instead of the catalogue's sale
// price.
void OrderPanel::orderItem(const QString &itemNo, const QString &price) {
    Edit8->setText(itemNo);
    Edit8->setFocus();
    Edit30->setText(price);
}

// Returning true swallows the event, false lets the widget handle it. Mouse presses are only
// observed: Ctrl is remembered for the line list, and Ctrl with a click on the total restores the
// computed value.
bool OrderPanel::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonPress) {
        const bool ctrl = static_cast<QMouseEvent *>(event)->modifiers() & Qt::ControlModifier;
        if (watched == ListBox2->viewport())
            m_ctrlAtLinePress = ctrl;
        else if (watched == Edit31 && ctrl)
            setComputedTotal();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Enter opens the order while the panel is idle and adds a line while one is open. In the
    // freight and total fields it is left to the field, so finishing an amount does not add a
    // line.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (watched == Edit26 || watched == Edit31)
            return false;
        if (Button2->isEnabled())
            Button2Click();
        else
            Button10->click();
        return true;
    }
    const QString text = key->text();
    // Arrow keys carry no text, and Ctrl+V carries a control character, so pasted text is not
    // judged here. badNumber() checks the whole field before a line is added or the order
    // submitted.
    if (text.isEmpty() || (text.at(0) < u' ' && text.at(0) != u'\b'))
        return false; // navigation and control combinations pass
    const QChar c = text.at(0);
    const bool quantity = watched == Edit13;
    // A space ends the quantity and moves on to an emptied item number; the quantity itself stays.
    if (quantity && c == u' ') {
        Edit8->clear();
        Edit8->setFocus();
        return true;
    }
    // Item number, order number and note accept any character. Past this test watched is one of
    // the four number fields, which is what makes the cast to QLineEdit below valid.
    if (!quantity && watched != Edit30 && watched != Edit26 && watched != Edit31)
        return false;
    if (acceptsKey(quantity ? KeyRule::Quantity : KeyRule::Decimal, c))
        return false;
    // The key is refused, but never unseen.
    auto *field = static_cast<QLineEdit *>(watched);
    ui::showFieldTip(field, numberMessage(field, quantity));
    return true;
}

// Idle allows only choosing a number and opening it; an open order allows adding and submitting.
// Delete is enabled for an existing order alone, and hasUnsubmittedLines() reads that button to
// tell the two kinds of open order apart.
void OrderPanel::setState(int code) {
    m_submitCode = code;
    Button2->setEnabled(code == 0);
    Edit12->setEnabled(code == 0);
    Button10->setEnabled(code != 0);
    Button11->setEnabled(code != 0);
    Button15->setEnabled(code == OrderBook::kChangeCode);
}

void OrderPanel::selectFirst(QComboBox *box) {
    if (box->count() > 0)
        box->setCurrentIndex(0);
}

// Copies the texts as they stand, without checking them; Button11Click() tests the freight and
// total before calling this.
OrderFields OrderPanel::fields() const {
    OrderFields f;
    f.key = Edit2->text();
    f.number = Edit12->text();
    f.created = Label30->text();
    f.creator = Edit29->text();
    f.handler = ComboBox8->currentText();
    f.buyer = Edit27->text();
    for (int i = 0; i < ListBox2->count(); ++i)
        f.lines << ListBox2->item(i)->text();
    f.courier = ComboBox2->currentText();
    f.waybill = Edit19->text();
    f.remark = ComboBox1->currentText();
    f.recipient = Edit15->text();
    f.phone = Edit16->text();
    f.address = Edit17->text();
    f.freight = Edit26->text();
    f.total = Edit31->text();
    return f;
}

QString OrderPanel::computedTotal() const {
    QStringList lines;
    for (int i = 0; i < ListBox2->count(); ++i)
        lines << ListBox2->item(i)->text();
    // The leading :: selects the free function; without it the name would resolve to this member,
    // which takes no arguments.
    return ::computedTotal(Edit26->text(), lines);
}

// Compares text, not amounts, so "12.0" and "12" count as different and the total turns red.
bool OrderPanel::totalDiffers() const {
    return Edit31->text() != computedTotal();
}

// The first field holding no valid number, as a message naming it; empty when all are numbers.
QString OrderPanel::badNumber(std::initializer_list<QLineEdit *> edits) const {
    // Fields are tested in the order given, and only Edit13 is judged as a quantity. Callers take
    // an empty result as permission to go on.
    for (QLineEdit *e : edits) {
        const bool quantity = e == Edit13;
        if (!(quantity ? numberfields::isQuantity(e->text()) : numberfields::isPrice(e->text())))
            return numberMessage(e, quantity);
    }
    return {};
}

// Also discards a typed total, so later freight changes move the total again.
void OrderPanel::setComputedTotal() {
    m_totalByHand = false;
    Edit31->setText(computedTotal());
}

void OrderPanel::colourTotal() {
    QPalette p = Edit31->palette();
    p.setColor(QPalette::Text, totalDiffers() ? Qt::red : Qt::black);
    Edit31->setPalette(p);
}

// Needs the idle state. The test stands here because eventFilter() and StringGrid2Click() call
// this directly, without the button's own disabled check.
void OrderPanel::Button2Click() {
    if (!Button2->isEnabled())
        return;
    // "0" asks for a generated number; bounded(9) supplies a value from 0 to 8 for it.
    if (Edit12->text() == QLatin1String("0"))
        Edit12->setText(newOrderNumber(QDateTime::currentDateTime(), QRandomGenerator::global()->bounded(9)));
    const QString number = Edit12->text();
    // A number under eight characters is ignored and the panel stays idle.
    if (number.size() < 8)
        return;
    // Assumes a new order first; the branch below switches to the change code when the number is
    // already in the list.
    setState(OrderBook::kNewCode);
    Button15->setEnabled(false);

    ListBox2->clear();
    const qsizetype at = findOrder(shop().orders(), number);
    if (at >= 0) {
        const OrderFields f = parseOrder(shop().orders().at(at));
        setState(OrderBook::kChangeCode);
        Edit2->setText(f.key);
        Label30->setText(f.created);
        Edit29->setText(f.creator);
        // setEditText() can show a stored value that is not among the choices, and does not add it
        // to them.
        ComboBox8->setEditText(f.handler);
        Edit27->setText(f.buyer);
        ListBox2->addItems(f.lines);
        ComboBox2->setEditText(f.courier);
        Edit19->setText(f.waybill);
        ComboBox1->setEditText(f.remark);
        Edit15->setText(f.recipient);
        Edit16->setText(f.phone);
        Edit17->setText(f.address);
        // A stored total other than lines + freight was set by hand and stays so.
        m_totalByHand = true;
        // This runs the freight handler at once, with the lines already loaded. The flag set above
        // keeps it from computing a total before the stored one is put in.
        Edit26->setText(f.freight);
        Edit31->setText(f.total);
        // The flag now gets its real value. If the lines and freight compute to "25", a stored
        // "25" goes on following the freight, while a stored "22" is kept and shown in red.
        m_totalByHand = totalDiffers();
        colourTotal();
        return;
    }
    Label30->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd")));
    Edit8->clear();
    Edit13->setText(QStringLiteral("1"));
    Edit14->setText(QStringLiteral("0"));
    Edit2->setText(orderKey(number));
    for (QLineEdit *e : {Edit15, Edit16, Edit26, Edit17, Edit19})
        e->setText(QStringLiteral("0"));
    selectFirst(ComboBox2);
    selectFirst(ComboBox1);
    ComboBox8->setEditText(QStringLiteral("0"));
    Edit27->setText(QStringLiteral("-"));
    // Comes after the list is emptied and the freight set to "0", since the freight handler
    // computes nothing while there are no lines.
    setComputedTotal();
    Edit29->setText(shop().session().workAccount);
    Edit8->setFocus();
}

// Does nothing when item number, quantity or price is empty. Rights and numbers are checked before
// the catalogue is searched, and on each refusal the typed values stay for correction.
void OrderPanel::Button10Click() {
    if (Edit8->text().isEmpty() || Edit13->text().isEmpty() || Edit30->text().isEmpty())
        return;
    if (!shop().rights().mayWrite()) {
        context().message(this, QString::fromUtf16(kNoProductRightMessage));
        return;
    }
    if (const QString bad = badNumber({Edit13, Edit30}); !bad.isEmpty()) {
        context().message(this, bad);
        return;
    }
    QStringList products = shop().products();
    const auto product = productForLine(Catalogue(products), Edit8->text());
    if (!product)
        return;
    // Exactly "0" means the catalogue's sale price: with a sale price of "12.5" the line gets
    // "12.5". A typed "0.00" is different text and stays as the price.
    if (Edit30->text() == QLatin1String("0"))
        Edit30->setText(product->salePrice);
    ListBox2->addItem(
        formatOrderLine({product->itemNo, Edit30->text(), Edit13->text(), product->name, Edit14->text()}));
    // The next Ctrl+digit starts a fresh number instead of extending this line's quantity, which
    // stays visible in Edit13.
    m_quantityBuffer.clear();
    // Adding a line replaces a typed total with the computed one.
    setComputedTotal();
    Edit8->clear();
    Edit8->setFocus();
    // Back to "0", so the next item takes its own catalogue price.
    Edit30->setText(QStringLiteral("0"));
}

// Each refusal leaves the order open with its fields and m_submitCode unchanged.
// StringGrid2Click() depends on this to see whether the submit went through.
void OrderPanel::Button11Click() {
    if (const QString reserved = context().reservedHit(); !reserved.isEmpty()) {
        context().message(this, reserved);
        return;
    }
    if (const QString bad = badNumber({Edit26, Edit31}); !bad.isEmpty()) {
        context().message(this, bad);
        return;
    }
    const OrderOutcome outcome = shop().submitOrder(fields(), m_submitCode);
    if (outcome != OrderOutcome::Done) {
        context().message(this, orderMessage(outcome));
        return;
    }
    // Passing false matters: a new order's lines are still in the list, so a reset by the user
    // would ask to submit them again.
    Button14Click(false);
    Button12Click();
}

// If the seller chooses to submit first, Button11Click() does the reset itself on success and
// keeps the order on refusal. Declining falls through and discards the lines.
void OrderPanel::Button14Click(bool byUser) {
    if (byUser && askSubmitFirst()) {
        Button11Click();
        return;
    }
    setState(0);
    Edit12->setText(QStringLiteral("0"));
    Edit8->clear();
    Edit13->setText(QStringLiteral("1"));
    Edit14->setText(QStringLiteral("0"));
    Edit30->setText(QStringLiteral("0"));
    ListBox2->clear();
    for (QLineEdit *e : {Edit15, Edit16, Edit17, Edit26, Edit19})
        e->setText(QStringLiteral("0"));
    selectFirst(ComboBox2);
    selectFirst(ComboBox1);
    selectFirst(ComboBox8);
    Edit27->setText(QStringLiteral("-"));
    // Runs after lines and freight are cleared, and drops any typed total with them. The key, date
    // and creator keep their old values until Button2Click() overwrites them for the next order.
    setComputedTotal();
    m_quantityBuffer.clear();
}

// Rights are checked before the question, so a seller without them is not asked in vain. The model
// can still refuse afterwards, and then the order stays open.
void OrderPanel::Button15Click() {
    const OrderOutcome check = OrderBook::checkDelete(shop().rights());
    if (check != OrderOutcome::Done) {
        context().message(this, orderMessage(check));
        return;
    }
    if (!context().platform.dialogs->confirm(this, QStringLiteral("确定要删除编号为 ") + Edit12->text() +
                                                       QStringLiteral(" 的订单吗？")))
        return;
    // The order is identified by its stored key and creator, not by the number shown in the
    // question.
    const OrderOutcome outcome = shop().removeOrder(Edit2->text(), Edit29->text());
    if (outcome != OrderOutcome::Done) {
        context().message(this, orderMessage(outcome));
        return;
    }
    Button14Click(false);
    Button12Click();
    context().message(this, QStringLiteral("删除成功！"));
}

void OrderPanel::Button12Click() {
    QStringList orders = shop().orders(), pending = shop().pending();
    m_orderRows->setRows(OrderBook(orders, pending).gridRows());
}

// After the question about unsubmitted lines, the listed order is opened through the same path as
// a typed number.
void OrderPanel::StringGrid2Click(int row) {
    const QString number = m_orderRows->text(row - StringGrid::kFixedRows, 0);
    if (row < 1 || number.isEmpty())
        return;
    if (askSubmitFirst()) {
        Button11Click();
        if (m_submitCode != 0)
            return; // refused: keep the unsubmitted order rather than overwrite its number
    }
    // Button2Click() returns at once while an order is open, so the panel must be idle before the
    // number is set. This also discards lines the seller declined to submit.
    Button14Click(false);
    Edit12->setText(number);
    Button2Click();
}

void OrderPanel::lineDoubleClicked(bool ctrl) {
    QListWidgetItem *item = ListBox2->currentItem();
    if (!item)
        return;
    if (ctrl) {
        if (!context().platform.dialogs->confirm(this, QStringLiteral("确定要移除本条记录吗？")))
            return;
        // takeItem() hands the item over to the caller, so it has to be deleted here.
        delete ListBox2->takeItem(ListBox2->row(item));
        setComputedTotal();
        return;
    }
    // The first eight characters of the line are taken as the item number, which ties this to the
    // layout formatOrderLine() produces.
    emit searchRequested(item->text().left(8));
}

void OrderPanel::Button32Click() {
    if (ListBox2->count() == 0)
        return;
    emit saleDocumentRequested(fields());
}

// Prints what the fields show, submitted or not, and passes both the entered total and the
// computed one. The job file must be written before the print program is started.
void OrderPanel::Button28Click() {
    const QString folder = shop().programFolder();
    printjobs::ReceiptInput input;
    input.order = fields();
    input.computedTotal = computedTotal();
    input.merchantStub = shop().session().merchantStub;
    input.merchant = shop().session().merchant;
    input.vendorSite = platform::HostSettings::load(folder).vendorPage();
    const printjobs::JobOutcome outcome = printjobs::writeReceiptJob(folder, input);
    if (outcome != printjobs::JobOutcome::Written) {
        context().message(this, printjobs::jobMessage(outcome, Workspace(folder).receiptJobFile()));
        return;
    }
    // The print program runs on its own; nothing is read back from it.
    if (!context().platform.shell->startProgram(folder, QStringLiteral("prt.exe")))
        context().message(this, QStringLiteral("无法启动打印程序：") + folder + QStringLiteral("prt"));
}

// A disabled delete button means the order is not an existing one. Edits to an existing order are
// therefore not asked about and are lost on a reset.
bool OrderPanel::hasUnsubmittedLines() const {
    return !Button15->isEnabled() && ListBox2->count() > 0;
}

// The question appears only when there are such lines; false means either nothing to submit or a
// declined offer.
bool OrderPanel::askSubmitFirst() {
    return hasUnsubmittedLines() &&
           context().platform.dialogs->confirm(
               this, QStringLiteral("当前有未提交的订单，复位前是否先提交当前订单？"));
}

// Choices are appended, so calling this twice would list them twice.
void OrderPanel::fillChoices(const QStringList &couriers, const QStringList &remarks,
                             const QStringList &handlers) {
    const std::pair<QComboBox *, const QStringList *> boxes[] = {
        {ComboBox2, &couriers}, {ComboBox1, &remarks}, {ComboBox8, &handlers}};
    for (const auto &[box, choices] : boxes) {
        box->addItems(*choices);
        selectFirst(box);
    }
}

void OrderPanel::focusItemField() {
    Edit8->clear();
    Edit8->setFocus();
}

// The receipt comes first because a successful submit clears the fields it is made from.
void OrderPanel::printAndSubmit() {
    Button28->click();
    Button11->click();
}

void OrderPanel::submitByKey() {
    Button11->click();
}

// Expects 0 to 9. The buffer is empty after an add or a reset, so typing 1 and then 2 replaces the
// default "1" with "1" and then "12".
void OrderPanel::typeQuantityDigit(int digit) {
    m_quantityBuffer += QChar(u'0' + digit);
    Edit13->setText(m_quantityBuffer);
}

// Leaves the quantity field empty, and Button10Click() adds nothing until it is filled again.
void OrderPanel::clearQuantity() {
    m_quantityBuffer.clear();
    Edit13->setText(m_quantityBuffer);
}

void OrderPanel::dropOrSubmitOpenOrder() {
    if (askSubmitFirst())
        Button11->click();
    else
        Button14Click(false);
    // After a reset or a successful submit the number is "0", so this opens a new order. If the
    // submit was refused, Button2 is still disabled and the click leaves the open order alone.
    Button2->click();
}

void OrderPanel::showStatus(const QString &text) {
    Label11->setText(text);
}

void OrderPanel::showProgress(const TaskProgress &progress) {
    Shape2->setBrushColor(progress.finished ? kFinished : kWorking);
    Shape2->resize(progress.share(kTrackWidth), Shape2->height());
    // Exports run on this thread: draw now, not when they are over.
    Shape2->repaint();
}

void OrderPanel::resetProgress(int pendingLines) {
    ui::setTag(Shape1, pendingLines);
    ui::setTag(Shape2, 0);
    showProgress(TaskProgress::none());
}

void OrderPanel::setSyncEnabled(bool enabled) {
    setUploadEnabled(enabled);
    setUpdateEnabled(enabled);
}

void OrderPanel::setUploadEnabled(bool enabled) {
    Button8->setEnabled(enabled);
}

void OrderPanel::setUpdateEnabled(bool enabled) {
    Button9->setEnabled(enabled);
}

// Appended behind the prompt added in the constructor, so the first choice has index 1 and index 0
// still means none.
void OrderPanel::setPackChoices(const QStringList &choices) {
    ComboBox7->addItems(choices);
    ComboBox7->setCurrentIndex(0);
}

int OrderPanel::packChoice() const {
    return ComboBox7->currentIndex();
}

// Disabling both buttons keeps a second pack or unpack from being started here while one runs.
void OrderPanel::setPackRunning(bool running) {
    Button17->setEnabled(!running);
    Button18->setEnabled(!running);
    ComboBox7->setVisible(!running);
    packCancelButton->setVisible(running);
}
