/*
 * Builds the batch panel and takes one operation from choice to result. Choosing an entry in
 * ComboBox4 relabels the three edits and enables the one button that fits; the click validates the
 * input, and startBatch() gathers the products in scope and hands them to the runner. The runner
 * reports back through progress, which moves the bar, and finished, which shows the outcome.
 * m_running carries the operation number from the start to finished(), since the combo box may
 * have changed by then.
 */
#include "templates/ui/batchpanel.h"

#include "shared/ui/controls.h"
#include "shop/catalogue.h"
#include "shop/shopmodel.h"
#include "templates/batchops.h"
#include "templates/engine.h"
#include "templates/ui/editmanagerpanels.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int kTrack = 332;
} // namespace

BatchPanel::BatchPanel(QWidget *parent, platform::Platform platform, ShopModel *shop, QString workspace)
    : QFrame(parent), m_platform(platform.withDefaults()), m_shop(shop), m_workspace(std::move(workspace)),
      m_engine(std::make_unique<TemplateEngine>(m_workspace, ImageAddressSettings{},
                                                shop ? &shop->productLookup() : nullptr)),
      m_runner(new batch::Runner(m_workspace, this)) {
    setObjectName(QStringLiteral("Panel3"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    resize(380, 280);
    hide();
    ComboBox4 = ui::combo(this, QStringLiteral("ComboBox4"), QRect(24, 16, 332, 24));
    // An entry's position is its operation number: 0 is the prompt, 1 to 9 go to the runner as
    // they stand and select the row in ComboBox4Change(). Reordering one list without the other
    // would run an operation under the wrong labels.
    ComboBox4->addItems({QStringLiteral("选择批量操作项目"), QStringLiteral("引用模板名称"),
                         QStringLiteral("模板文本内容"), QStringLiteral("模板图片内容"),
                         QStringLiteral("模板项目名称"), QStringLiteral("模板项目内容"),
                         QStringLiteral("引用CSV名称"), QStringLiteral("增加模板项目"),
                         QStringLiteral("删除模板项目"), QStringLiteral("批量重导操作")});
    ComboBox5 = ui::combo(this, QStringLiteral("ComboBox5"), QRect(24, 48, 332, 24));
    Label5 = ui::label(this, QStringLiteral("Label5"), QString(), QPoint(24, 88));
    Edit4 = ui::edit(this, QStringLiteral("Edit4"), QRect(136, 84, 220, 24));
    Label6 = ui::label(this, QStringLiteral("Label6"), QString(), QPoint(24, 120));
    Edit5 = ui::edit(this, QStringLiteral("Edit5"), QRect(136, 116, 220, 24));
    Label7 = ui::label(this, QStringLiteral("Label7"), QString(), QPoint(24, 152));
    Edit6 = ui::edit(this, QStringLiteral("Edit6"), QRect(136, 148, 220, 24));
    Shape1 = new ShapeWidget(this, QStringLiteral("Shape1"), QRect(24, 190, kTrack, 12), Qt::white);
    Shape2 = new ShapeWidget(this, QStringLiteral("Shape2"), QRect(24, 190, 0, 12), QColor(0, 255, 0));
    Button11 =
        ui::button(this, QStringLiteral("Button11"), QStringLiteral("CSV 更新"), QRect(96, 230, 80, 26));
    Button12 = ui::button(this, QStringLiteral("Button12"), QStringLiteral("确 定"), QRect(186, 230, 80, 26));
    Button13 = ui::button(this, QStringLiteral("Button13"), QStringLiteral("取 消"), QRect(276, 230, 80, 26));
    connect(ComboBox4, &QComboBox::activated, this, [this] { ComboBox4Change(); });
    connect(Button12, &QPushButton::clicked, this, &BatchPanel::Button12Click);
    connect(Button11, &QPushButton::clicked, this, &BatchPanel::Button11Click);
    connect(Button13, &QPushButton::clicked, this, &QWidget::hide);
    connect(m_runner, &batch::Runner::progress, this, &BatchPanel::setBar);
    connect(m_runner, &batch::Runner::finished, this, &BatchPanel::finished);
    reset();
}

// Defined here, where TemplateEngine is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
BatchPanel::~BatchPanel() = default;

bool BatchPanel::isRunning() const {
    return m_runner->isRunning();
}

int BatchPanel::barWidth() const {
    return Shape2->width();
}

QStringList BatchPanel::categories() const {
    return categoryEntries(m_shop ? m_shop->categories() : QStringList());
}

void BatchPanel::fillScopes() {
    ComboBox5->clear();
    // The prompt takes index 0, so real scopes start at 1; startBatch() passes this index on
    // unchanged.
    ComboBox5->addItem(QStringLiteral("选择操作的商品分类"));
    ComboBox5->addItems(batch::scopeEntries(categories()));
    ComboBox5->setCurrentIndex(0);
}

void BatchPanel::reset() {
    Button11->setEnabled(false);
    Button12->setEnabled(false);
    Label5->setText(QStringLiteral("涉及模版名称："));
    Label6->setText(QStringLiteral("模版中原内容："));
    Label7->setText(QStringLiteral("替换为新内容："));
    for (QLineEdit *e : {Edit4, Edit5, Edit6}) {
        e->clear();
        e->show();
    }
    for (QLabel *l : {Label5, Label6, Label7}) {
        l->adjustSize();
        l->show();
    }
    setBar(0, 1);
}

void BatchPanel::open() {
    // setCurrentIndex() does not emit activated, so ComboBox4Change() will not run here and the
    // fields must be reset directly.
    reset();
    ComboBox4->setCurrentIndex(0);
    show();
    placeDialog(this);
}

void BatchPanel::ComboBox4Change() {
    if (m_runner->isRunning())
        return;
    reset();
    struct Row {
        const char *name, *old, *value;
    };
    // nullptr hides the field.
    static const Row rows[] = {{"涉及模版名称：", nullptr, "替换为新名称："},
                               {"涉及模版名称：", "模版中原内容：", "替换为新内容："},
                               {"涉及模版名称：", "模版中原内容：", "替换为新内容："},
                               {"涉及模版名称：", "原有项目名称：", "新的项目名称："},
                               {"涉及模版名称：", "模版项目名称：", "赋值新的内容："},
                               {"引用 CSV 名称：", nullptr, "替换为新名称："},
                               {"涉及模版名称：", nullptr, "增加项目名称："},
                               {"涉及模版名称：", nullptr, "删除项目名称："},
                               {"引用 CSV 名称：", nullptr, nullptr}};
    const int op = ComboBox4->currentIndex();
    if (op < 1)
        return;
    // The prompt has no row, so operation 1 uses rows[0] and operation 9 uses rows[8].
    const Row &row = rows[op - 1];
    Label5->setText(QString::fromUtf8(row.name));
    const auto field = [](QLabel *label, QLineEdit *edit, const char *text) {
        label->setVisible(text != nullptr);
        edit->setVisible(text != nullptr);
        if (text)
            label->setText(QString::fromUtf8(text));
    };
    field(Label6, Edit5, row.old);
    field(Label7, Edit6, row.value);
    for (QLabel *l : {Label5, Label6, Label7})
        l->adjustSize();
    // Filled in only now because reset() above has cleared both edits.
    if (op == batch::TemplateImage) {
        Edit5->setText(QStringLiteral("i="));
        Edit6->setText(QStringLiteral("i="));
    }
    (op == batch::CsvUpdate ? Button11 : Button12)->setEnabled(true);
}

void BatchPanel::setBar(qsizetype done, qsizetype total) {
    // With 25 of 200 done the bar is 41 pixels wide (41.5 cut down); a total of zero gives width 0
    // instead of a division by zero.
    Shape2->resize(total > 0 ? int(double(done) / double(total) * kTrack) : 0, Shape2->height());
}

bool BatchPanel::startBatch(int operation) {
    if (m_runner->isRunning()) {
        m_platform.dialogs->information(this, QStringLiteral("批量操作正在进行，请等待完成！"));
        return false;
    }
    const QStringList records = m_shop ? m_shop->products() : QStringList();
    QList<batch::Product> products;
    // select() yields positions in records, and of each product only item number, name and sale
    // price are passed on.
    for (qsizetype i : batch::select(records, categories(), ComboBox5->currentIndex())) {
        const ProductFields f = parseProduct(records.at(i));
        products.append({f.itemNo, f.name, f.salePrice});
    }
    if (products.isEmpty()) {
        m_platform.dialogs->information(this, QStringLiteral("没有商品可供操作"));
        return false;
    }
    m_running = operation;
    // The engine was built with empty image settings; loading them at each start picks up changes
    // saved since the last run.
    m_engine->setSettings(ImageAddressSettings::load(m_workspace));
    return m_runner->start({operation, Edit4->text(), Edit5->text(), Edit6->text()}, products,
                           m_engine.get());
}

void BatchPanel::Button12Click() {
    setBar(0, 1);
    const int op = ComboBox4->currentIndex();
    // The old value counts only for operations that show its field, otherwise it is passed as
    // empty.
    const batch::Params params{op, Edit4->text(), Edit5->isVisible() ? Edit5->text() : QString(),
                               Edit6->text()};
    const batch::Check check =
        batch::validate(params, ComboBox5->currentIndex(), !m_shop || m_shop->products().isEmpty());
    // Only a lack of products is explained to the user; another failed check ends the click
    // without a message.
    if (check == batch::Check::NoProducts)
        m_platform.dialogs->information(this, QStringLiteral("没有商品可供操作"));
    if (check != batch::Check::Ok)
        return;
    // startBatch() reads the edits again instead of taking params, so a hidden field has to be
    // emptied here too.
    if (!Edit5->isVisible())
        Edit5->clear();
    startBatch(op);
}

void BatchPanel::Button11Click() {
    setBar(0, 1);
    // Only the name and the scope matter here; both value fields are hidden for this operation and
    // were cleared by reset().
    const batch::Params params{batch::CsvUpdate, Edit4->text(), {}, {}};
    if (!batch::validateCsv(params, ComboBox5->currentIndex()))
        return;
    startBatch(batch::CsvUpdate);
}

// Files that failed are listed first, and the closing message follows in either case. Only the CSV
// update reports the product count and tells listeners that listings were rebuilt.
void BatchPanel::finished(qsizetype counted, const QStringList &failed) {
    if (!failed.isEmpty())
        m_platform.dialogs->error(this, QStringLiteral("以下文件未能写入，其内容保持原样：\n") +
                                            failed.join(u'\n'));
    if (m_running == batch::CsvUpdate) {
        emit listingsRebuilt();
        m_platform.dialogs->information(this, QStringLiteral("操作完成，共涉及商品 ") +
                                                  QString::number(counted) + QStringLiteral(" 件！"));
    } else {
        m_platform.dialogs->information(this, QStringLiteral("操作完成！"));
    }
    m_running = 0;
}
