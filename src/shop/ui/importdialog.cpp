/*
 * Lets the user map the columns of a loaded table to product fields, then checks and imports the
 * rows. The constructor shows a preview and guesses the mapping; options() reads the controls, and
 * startImport() passes them to planImport(), asks for confirmation, imports the plan and writes
 * the description pages. Both long steps pump events from their progress callbacks, so m_running
 * blocks a second start and turns closing into a cancel request held in m_cancelAsked.
 */
#include "shop/ui/importdialog.h"

#include "shop/shopmodel.h"
#include "shop/ui/shopcontext.h"
#include "storage/stamps.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int kPreviewRows = 50;

// The file's first rows under its own titles.
class PreviewModel : public QAbstractTableModel {
public:
    // Only a reference to the table is kept, and the column count is taken once here, so the table
    // must stay in place and unchanged while the model is in use. With 8 titles and a previewed
    // row of 10 cells there are 10 columns.
    explicit PreviewModel(const ImportTable &table, QObject *parent)
        : QAbstractTableModel(parent), m_table(table) {
        for (qsizetype r = 0; r < qMin<qsizetype>(table.rows.size(), kPreviewRows); ++r)
            m_columns = qMax(m_columns, int(table.rows.at(r).size()));
        m_columns = qMax(m_columns, int(table.titles.size()));
    }
    int rowCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : int(qMin<qsizetype>(m_table.rows.size(), kPreviewRows));
    }
    int columnCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : m_columns;
    }
    QVariant data(const QModelIndex &index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        // Rows may be shorter than the widest one; value() then gives an empty text. The cell
        // shows one line of at most 80 characters, the tooltip the full text.
        const QString text = m_table.rows.at(index.row()).value(index.column());
        return role == Qt::DisplayRole ? QString(text).replace(u'\n', u' ').left(80) : text;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        // Counts from the table's firstRow, so with a firstRow of 2 the third line is labelled 4.
        if (orientation == Qt::Vertical)
            return m_table.firstRow + section;
        return QString::number(section + 1) + u' ' + m_table.titles.value(section);
    }

private:
    const ImportTable &m_table;
    int m_columns = 0;
};

// Both byte orders of UTF-16 share one name, returned after the switch.
QString encodingName(tabletext::Encoding e) {
    switch (e) {
    case tabletext::Encoding::Utf8:
        return QStringLiteral("UTF-8");
    case tabletext::Encoding::Gbk:
        return QStringLiteral("GBK");
    case tabletext::Encoding::Utf16LE:
    case tabletext::Encoding::Utf16BE:
        break;
    }
    return QStringLiteral("UTF-16");
}

// A character other than tab or semicolon is named as a comma.
QString separatorName(QChar c) {
    return c == u'\t'  ? QStringLiteral("制表符")
           : c == u';' ? QStringLiteral("分号")
                       : QStringLiteral("逗号");
}

} // namespace

// The table is moved into m_table, so the code below reads the member and not the moved-from
// parameter. The context is used at once for the categories and must already carry a model.
ImportDialog::ImportDialog(QWidget *parent, const ShopContext *context, ImportTable table,
                           const QString &fileName)
    : QDialog(parent), m_context(context), m_table(std::move(table)) {
    setObjectName(QStringLiteral("ImportDialog"));
    setWindowTitle(QStringLiteral("导入商品"));
    resize(900, 640);
    auto *layout = new QVBoxLayout(this);

    auto *info = new QLabel(QStringLiteral("%1　（%2，%3分隔，%4 行商品%5）")
                                .arg(QFileInfo(fileName).fileName(), encodingName(m_table.encoding),
                                     separatorName(m_table.separator))
                                .arg(m_table.rows.size())
                                .arg(m_table.platformExport ? QStringLiteral("，网店导出格式") : QString()),
                            this);
    info->setObjectName(QStringLiteral("info"));
    layout->addWidget(info);

    m_preview = new QTableView(this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setModel(new PreviewModel(m_table, m_preview));
    m_preview->horizontalHeader()->setDefaultSectionSize(110);
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_preview, 1);

    auto *mapping = new QGridLayout;
    const QList<ImportField> guessed = guessColumns(m_table.titles);
    // Field 0 gets no box, so the box of field f is m_columns[f - 1]; columnOf() and setColumn()
    // rely on this order.
    for (int f = 1; f < kImportFieldCount; ++f) {
        auto *box = new QComboBox(this);
        box->setObjectName(QStringLiteral("column%1").arg(f));
        box->addItem(QStringLiteral("（无）"));
        for (qsizetype c = 0; c < m_table.titles.size(); ++c)
            box->addItem(QStringLiteral("第%1列 %2").arg(c + 1).arg(m_table.titles.at(c)));
        // Entry 0 means no column, so an entry is one above its column. A field guessed at column
        // 2 selects entry 3, and an unguessed one, where indexOf() gives -1, selects entry 0.
        box->setCurrentIndex(int(guessed.indexOf(ImportField(f))) + 1);
        // Four pairs of label and box share a grid row: slot 5 goes to row 1, with the label in
        // column 2 and the box in column 3.
        const int slot = f - 1;
        mapping->addWidget(new QLabel(importFieldTitle(ImportField(f)) + QStringLiteral("："), this),
                           slot / 4, (slot % 4) * 2, Qt::AlignRight);
        mapping->addWidget(box, slot / 4, (slot % 4) * 2 + 1);
        m_columns << box;
    }
    layout->addLayout(mapping);

    auto *form = new QHBoxLayout;
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("categoryBox"));
    // A category that takes no new products is not offered.
    for (const QString &entry : context->model->importContext().categories)
        if (!entry.contains(u'+'))
            m_category->addItem(entry);
    m_defaultPurchase = new QLineEdit(this);
    m_defaultPurchase->setObjectName(QStringLiteral("defaultPurchase"));
    m_defaultPurchase->setMaximumWidth(80);
    m_defaultAddress = new QLineEdit(this);
    m_defaultAddress->setObjectName(QStringLiteral("defaultAddress"));
    m_update = new QCheckBox(QStringLiteral("按货号更新已有商品"), this);
    m_update->setObjectName(QStringLiteral("updateBox"));
    form->addWidget(new QLabel(QStringLiteral("没有分类的行放入："), this));
    form->addWidget(m_category);
    form->addWidget(new QLabel(QStringLiteral("进价为空时："), this));
    form->addWidget(m_defaultPurchase);
    form->addWidget(new QLabel(QStringLiteral("网址为空时："), this));
    form->addWidget(m_defaultAddress, 1);
    form->addWidget(m_update);
    layout->addLayout(form);

    m_status = new QLabel(QStringLiteral("每一行都按添加商品时的规则检查；不能导入的行会列在下面。"), this);
    m_status->setObjectName(QStringLiteral("status"));
    layout->addWidget(m_status);
    m_refusals = new QPlainTextEdit(this);
    m_refusals->setObjectName(QStringLiteral("refusals"));
    m_refusals->setReadOnly(true);
    m_refusals->setMaximumHeight(120);
    layout->addWidget(m_refusals);

    auto *buttons = new QHBoxLayout;
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    // The maximum is at least 1 because a range of 0 to 0 makes QProgressBar show a busy
    // animation.
    m_progress->setRange(0, int(qMax<qsizetype>(1, m_table.rows.size())));
    m_progress->setValue(0);
    m_start = new QPushButton(QStringLiteral("导 入"), this);
    m_start->setObjectName(QStringLiteral("startButton"));
    m_cancel = new QPushButton(QStringLiteral("取 消"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(m_progress, 1);
    buttons->addWidget(m_start);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_start, &QPushButton::clicked, this, &ImportDialog::startImport);
    connect(m_cancel, &QPushButton::clicked, this, &ImportDialog::cancelClick);
}

// Undoes the shift by one of the box entries: entry 3 is column 2, and entry 0 gives -1 for no
// column. A field without a box also gives -1.
int ImportDialog::columnOf(ImportField field) const {
    const int f = int(field);
    return f >= 1 && f < kImportFieldCount ? m_columns.at(f - 1)->currentIndex() - 1 : -1;
}

// A column of -1 selects the entry for no column; a field without a box is ignored.
void ImportDialog::setColumn(ImportField field, int column) {
    const int f = int(field);
    if (f >= 1 && f < kImportFieldCount)
        m_columns.at(f - 1)->setCurrentIndex(column + 1);
}

ImportOptions ImportDialog::options() const {
    ImportOptions o;
    o.columns = QList<ImportField>(m_table.titles.size(), ImportField::Ignore);
    // A column chosen for two fields goes to the later one in the list.
    for (int f = 1; f < kImportFieldCount; ++f) {
        // If fields 2 and 5 both choose column 0, the loop writes 2 first and then 5, so field 2
        // ends up with no column.
        const int column = columnOf(ImportField(f));
        if (column >= 0) {
            while (o.columns.size() <= column)
                o.columns << ImportField::Ignore;
            o.columns[column] = ImportField(f);
        }
    }
    o.targetCategory = m_category->currentText();
    o.updateExisting = m_update->isChecked();
    o.defaultPurchasePrice = m_defaultPurchase->text().trimmed();
    o.defaultWebAddress = m_defaultAddress->text().trimmed();
    return o;
}

void ImportDialog::cancelClick() {
    reject();
}

// The cancel button, Escape and the window's close box all arrive here. During a run startImport()
// is still on the stack and needs the dialog, so only the request is noted.
void ImportDialog::reject() {
    if (m_running)
        m_cancelAsked = true;
    else
        QDialog::reject();
}

void ImportDialog::startImport() {
    if (m_running)
        return;
    const ImportOptions o = options();
    // The test uses the resolved columns, not the boxes: a name whose column was also given to a
    // later field counts as missing.
    if (!o.columns.contains(ImportField::Name) || !o.columns.contains(ImportField::SalePrice)) {
        m_context->message(this, QStringLiteral("请指定名称和售价所在的列！"));
        return;
    }
    // Without item numbers every row would be a new product, refused as already present.
    if (o.updateExisting && !o.columns.contains(ImportField::ItemNo)) {
        m_context->message(this, QStringLiteral("按货号更新已有商品时，请指定货号所在的列！"));
        return;
    }
    ShopModel *model = m_context->model;
    const ImportContext shop = model->importContext();
    // Must be set before planning starts, because the callback below lets clicks in.
    m_running = true;
    m_cancelAsked = false;
    m_start->setEnabled(false);
    m_status->setText(QStringLiteral("正在检查……"));
    const ImportPlan plan = planImport(m_table, o, shop, [this](qsizetype done) {
        m_progress->setValue(int(done));
        // User input is let in so that a cancel click can set m_cancelAsked; the return value then
        // passes the request to planImport().
        QCoreApplication::processEvents();
        return !m_cancelAsked;
    });
    // Stays set through the writing below; it ends with every way out of here.
    const auto finished = qScopeGuard([this] {
        m_running = false;
        m_start->setEnabled(true);
    });
    if (plan.cancelled) {
        m_progress->setValue(0);
        m_status->setText(QStringLiteral("已取消，没有导入任何商品。"));
        return;
    }
    m_progress->setValue(m_progress->maximum());
    showRefusals(plan);
    if (plan.products.isEmpty()) {
        m_context->message(this, plan.unchanged > 0 && plan.refused.isEmpty()
                                     ? QStringLiteral("表格中的商品与现有商品完全相同，没有需要导入的内容。")
                                     : QStringLiteral("没有可以导入的商品，请看列表中的原因。"));
        return;
    }
    // Of 12 planned products with 5 updates, the question names 7 as new.
    const int updates = plan.updates();
    const QString question =
        QStringLiteral("可以导入 %1 个商品（新增 %2 个，更新 %3 个）%4。确定导入吗？")
            .arg(plan.products.size())
            .arg(plan.products.size() - updates)
            .arg(updates)
            .arg(plan.refused.isEmpty()
                     ? QString()
                     : QStringLiteral("，另有 %1 行不能导入（原因见列表）").arg(plan.refused.size()));
    if (!m_context->confirm(this, question))
        return;
    const ImportOutcome outcome = model->importProducts(plan);
    if (outcome != ImportOutcome::Done) {
        m_context->message(this, importMessage(outcome));
        return;
    }
    m_status->setText(QStringLiteral("正在写入商品描述……"));
    m_progress->setRange(0, int(qMax<qsizetype>(1, plan.products.size())));
    // The products are already imported, so a failed page is only counted and reported. This
    // callback returns nothing and user input is held back, so the step runs to its end without a
    // way to cancel.
    const int failedPages =
        writeDescriptionPages(model->programFolder(), plan, shortStamp(), [this](qsizetype done) {
            m_progress->setValue(int(done));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    QString done = QStringLiteral("已导入 %1 个商品。").arg(plan.products.size());
    if (failedPages > 0)
        done += QStringLiteral("其中 %1 个商品的描述未能写入商品页面。").arg(failedPages);
    m_context->message(this, done);
    // The count covers new and updated products alike.
    emit imported(int(plan.products.size()));
    // Cleared by hand because the scope guard acts only when this function returns, after
    // accept().
    m_running = false;
    accept();
}

// Replaces both the list and the status text, so refusals from an earlier run do not linger after
// the mapping was changed.
void ImportDialog::showRefusals(const ImportPlan &plan) {
    QStringList lines;
    lines.reserve(plan.refused.size());
    for (const ImportRefusal &r : plan.refused)
        lines << QStringLiteral("第%1行：%2").arg(r.row).arg(r.reason);
    m_refusals->setPlainText(lines.join(u'\n'));
    m_status->setText(plan.refused.isEmpty() ? QStringLiteral("所有行都可以导入。")
                                             : QStringLiteral("%1 行不能导入：").arg(plan.refused.size()));
}
