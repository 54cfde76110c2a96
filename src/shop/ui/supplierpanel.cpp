/*
 * Lists the suppliers and lets the user add, change or delete one. The selected row drives
 * everything: row 0 stands for a new supplier, and row n for record n - 1 of the model's list.
 * ListBox3Click copies the chosen record into the fields, and the save and delete buttons pass the
 * row to the model, which makes the change. Saving, deleting and cancelling all end in
 * Button22Click, which rebuilds the list and hides the panel. Signals of the list are blocked
 * while code refills it, so that the fields are not overwritten.
 */
#include "shop/ui/supplierpanel.h"

#include "shared/ui/controls.h"
#include "shop/reservedchars.h"
#include "shop/shopmodel.h"
#include "shop/suppliers.h"
#include "shop/textlimits.h"
#include "shop/ui/shopcontext.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

SupplierPanel::SupplierPanel(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel4"));
    setGeometry(0, 0, 520, 260);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);

    ListBox3 = ui::listBox(this, QStringLiteral("ListBox3"), QRect(8, 8, 160, 244));
    ListBox3->addItem(QStringLiteral("新增供货商"));
    Edit24 = ui::edit(this, QStringLiteral("Edit24"), QRect(0, 0, 10, 10));
    Edit28 = ui::edit(this, QStringLiteral("Edit28"), QRect(0, 0, 10, 10));
    Edit24->hide();
    Edit28->hide();
    const int x = 250, w = 260, h = 24;
    Edit7 = ui::captionedEdit(this, QStringLiteral("Edit7"), QStringLiteral("名 称："), QRect(x, 10, w, h));
    Edit10 = ui::captionedEdit(this, QStringLiteral("Edit10"), QStringLiteral("编 号："), QRect(x, 40, w, h));
    Edit11 = ui::captionedEdit(this, QStringLiteral("Edit11"), QStringLiteral("类 号："), QRect(x, 70, w, h));
    Edit21 =
        ui::captionedEdit(this, QStringLiteral("Edit21"), QStringLiteral("网 址："), QRect(x, 100, w, h));
    Edit22 =
        ui::captionedEdit(this, QStringLiteral("Edit22"), QStringLiteral("联 系："), QRect(x, 130, w, h));
    Edit23 =
        ui::captionedEdit(this, QStringLiteral("Edit23"), QStringLiteral("备 注："), QRect(x, 160, w, h));
    Button21 = ui::button(this, QStringLiteral("Button21"), QStringLiteral("增 加"), QRect(250, 214, 80, 28));
    Button23 = ui::button(this, QStringLiteral("Button23"), QStringLiteral("删 除"), QRect(340, 214, 80, 28));
    Button22 = ui::button(this, QStringLiteral("Button22"), QStringLiteral("取 消"), QRect(430, 214, 80, 28));
    hide();

    // Letters typed into the number fields stay visible and are named, never dropped unseen.
    ui::markField(Edit10, isSupplierNumber, supplierMessage(SupplierOutcome::BadNumber));
    ui::markField(Edit11, isCategoryNumbers, supplierMessage(SupplierOutcome::BadCategories));
    // Each limit is paired with its outcome, so the mark on the field uses the wording that
    // Button21Click shows for that outcome.
    const auto markLimit = [](QLineEdit *field, int maxBytes, SupplierOutcome over) {
        ui::markField(
            field, [maxBytes](const QString &text) { return textlimits::fits(text, maxBytes); },
            supplierMessage(over));
    };
    markLimit(Edit7, textlimits::kShortTextBytes, SupplierOutcome::NameTooLong);
    markLimit(Edit21, textlimits::kWebAddressBytes, SupplierOutcome::AddressTooLong);
    markLimit(Edit22, textlimits::kShortTextBytes, SupplierOutcome::ContactTooLong);
    markLimit(Edit23, textlimits::kRemarkBytes, SupplierOutcome::RemarkTooLong);

    // This signal also fires when code moves the row, hence the blockers in rebuildSelection and
    // Button20Click.
    connect(ListBox3, &QListWidget::currentRowChanged, this, &SupplierPanel::ListBox3Click);
    connect(Button21, &QPushButton::clicked, this, &SupplierPanel::Button21Click);
    connect(Button23, &QPushButton::clicked, this, &SupplierPanel::Button23Click);
    connect(Button22, &QPushButton::clicked, this, &SupplierPanel::Button22Click);
}

// Changes the caption and the flag only. Whether a save adds or changes is settled by the row
// given to saveSupplier, so the two have to be kept in step.
void SupplierPanel::setAdding(bool adding) {
    m_adding = adding;
    Button21->setText(adding ? QStringLiteral("增 加") : QStringLiteral("修 改"));
}

void SupplierPanel::clearFields() {
    for (QLineEdit *field : {Edit7, Edit10, Edit11, Edit21, Edit22, Edit23})
        field->clear();
}

// Without the blocker, clearing the list would move the current row and run ListBox3Click, which
// empties the fields. Without a model the entries are built from an empty record list.
void SupplierPanel::rebuildSelection() {
    QStringList records = m_context && m_context->model ? m_context->model->suppliers() : QStringList();
    const SupplierList list(records);
    const QSignalBlocker block(ListBox3);
    ListBox3->clear();
    ListBox3->addItems(list.selectionEntries());
}

// Opens the panel ready for a new supplier, whatever was selected before.
void SupplierPanel::Button20Click() {
    // Centred in the window (the view holding the panel fills it, once it has been laid out).
    if (QWidget *p = window())
        move((p->width() - width()) / 2, (p->height() - height()) / 2 - 100);
    clearFields();
    rebuildSelection();
    {
        // Row 0 is selected silently, so ListBox3Click does not run and setAdding has to be called
        // by hand below.
        const QSignalBlocker block(ListBox3);
        ListBox3->setCurrentRow(0);
    }
    setAdding(true);
    show();
    raise();
}

// With three suppliers, rows 1 to 3 show records 0 to 2. Row 0, no row at all (-1) and a row
// beyond the model's list, such as 4, switch to adding with empty fields.
void SupplierPanel::ListBox3Click() {
    const int entry = ListBox3->currentRow();
    if (entry <= 0 || !m_context || !m_context->model || entry > m_context->model->suppliers().size()) {
        clearFields();
        setAdding(true);
        return;
    }
    const SupplierFields f = parseSupplier(m_context->model->suppliers().at(entry - 1));
    Edit24->setText(f.id);
    Edit28->setText(f.creator);
    Edit7->setText(f.name);
    Edit10->setText(f.number);
    Edit11->setText(f.categories);
    Edit21->setText(f.webAddress);
    Edit22->setText(f.contact);
    Edit23->setText(f.remark);
    setAdding(false);
}

void SupplierPanel::Button21Click() {
    if (!m_context || !m_context->model)
        return;
    // Checked before anything reaches the model; the panel stays open with the typed text.
    if (const QString reserved = m_context->reservedHit(); !reserved.isEmpty()) {
        m_context->message(this, reserved);
        return;
    }
    SupplierFields typed;
    typed.name = Edit7->text();
    typed.number = Edit10->text();
    typed.categories = Edit11->text();
    typed.webAddress = Edit21->text();
    typed.contact = Edit22->text();
    typed.remark = Edit23->text();
    // typed carries no id or creator, so the row is what tells the model which record is meant.
    const SupplierOutcome outcome = m_context->model->saveSupplier(ListBox3->currentRow(), typed);
    m_context->message(this, supplierMessage(outcome));
    if (outcome != SupplierOutcome::Done)
        return;
    Button22Click();
}

void SupplierPanel::Button23Click() {
    if (!m_context || !m_context->model)
        return;
    QStringList records = m_context->model->suppliers();
    const int entry = ListBox3->currentRow();
    // Row and rights are tested before the question is asked. The lookup of entry - 1 below needs
    // a row from 1 to the number of records, so it has to stay behind this check.
    const SupplierOutcome check = SupplierList(records).checkDelete(entry, m_context->model->rights());
    m_context->message(this, supplierMessage(check));
    if (check != SupplierOutcome::Done)
        return;
    const QString name = parseSupplier(records.at(entry - 1)).name;
    const QString question = QStringLiteral("确定要删除商户 ") + name + QStringLiteral(" 吗？");
    if (!m_context->confirm(this, question))
        return;
    // The model gets the row, not the record; the list must not be rebuilt between the check and
    // this call.
    if (m_context->model->removeSupplier(entry) != SupplierOutcome::Done)
        return;
    Button22Click();
}

// Rebuilding here makes a saved or deleted supplier show at the next opening. The typed fields are
// left alone, as Button20Click clears them.
void SupplierPanel::Button22Click() {
    rebuildSelection();
    hide();
}
