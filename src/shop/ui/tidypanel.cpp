/*
 * Tidies the shop's data: it compacts the document store when that is due, writes backups of the
 * lists, and then shows folders and stock lines left without a product. organise() runs these
 * steps in that order and shows the panel only at the end. The text of each list entry carries its
 * meaning, as the first eight characters are the name and a word after them tells folder from
 * stock. openEntry and Button24Click both work from that text.
 */
#include "shop/ui/tidypanel.h"

#include "shared/ui/controls.h"
#include "shop/shopmodel.h"
#include "shop/stockfile.h"
#include "shop/tidy.h"
#include "shop/ui/shopcontext.h"
#include "storage/workspacefiles.h"

#include <QDateTime>
#include <QDir>

#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>

TidyPanel::TidyPanel(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel5"));
    setGeometry(0, 0, 300, 330);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    ListBox4 = ui::listBox(this, QStringLiteral("ListBox4"), QRect(8, 8, 284, 276));
    Button24 = ui::button(this, QStringLiteral("Button24"), QStringLiteral("删 除"), QRect(60, 292, 80, 28));
    Button25 = ui::button(this, QStringLiteral("Button25"), QStringLiteral("取 消"), QRect(160, 292, 80, 28));
    hide();
}

// To be called once, as every further call would connect the buttons again and run each deletion
// twice. Connecting here and not in the constructor also keeps openEntry, which uses the context
// untested, from running earlier.
void TidyPanel::attach(const ShopContext *context) {
    m_context = context;
    connect(Button24, &QPushButton::clicked, this, &TidyPanel::Button24Click);
    connect(Button25, &QPushButton::clicked, this, &QWidget::hide);
    connect(ListBox4, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { openEntry(item->text()); });
}

// Relies on organise() having tested the context.
void TidyPanel::compactStore() {
    ShopModel &shop = *m_context->model;
    // A posting left half done is finished first, so that the store and its index agree.
    if (!shop.finishUnfinishedPosting())
        return;
    const tidy::Compaction c = tidy::compact(shop.db(), *shop.documentIndexForTidy(), shop.programFolder(),
                                             QDateTime::currentDateTime());
    if (!c.due)
        return;
    // Backup and error are reported separately, since a run can have made its backup and still
    // have failed afterwards.
    if (!c.backup.isEmpty())
        m_context->message(this, QStringLiteral("本次操作将进行数据库整理，当前数据库已备份至：") + c.backup);
    if (!c.error.isEmpty())
        m_context->message(this, c.error);
    // The model is told only after a real compaction, as only then has its document index been
    // replaced.
    if (c.compacted)
        shop.documentIndexReplaced();
}

void TidyPanel::organise() {
    if (!m_context)
        return;
    ShopModel &shop = *m_context->model;
    const QString folder = shop.programFolder();
    compactStore();
    // A failed backup is reported but does not stop the search for leftovers.
    if (!tidy::writeBackups(folder, shop.products(), shop.orders(), shop.suppliers()))
        m_context->message(this, QStringLiteral("列表备份失败：") + Workspace(folder).backupFolder());
    // With no products there is nothing to match folders and stock against, so no list of
    // leftovers is offered for deletion.
    if (shop.products().isEmpty())
        return;
    if (QWidget *window = parentWidget())
        move((window->width() - width()) / 2, (window->height() - height()) / 2 - 100);
    ListBox4->clear();
    // Hidden entries and plain files are included, so the comparison sees everything in the data
    // folder except "." and "..".
    const QStringList names = QDir(Workspace(folder).dataFolder())
                                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    ListBox4->addItems(tidy::orphans(names, shop.products(), shop.stock()));
    raise();
    show();
}

// For an entry such as "AB123456 文件夹", left(8) gives the folder name AB123456. It is appended
// without a separator, so dataFolder() has to end in one.
void TidyPanel::openEntry(const QString &entry) {
    if (entry.contains(QStringLiteral("文件夹")))
        m_context->platform.shell->openFolder(m_context->model->workspace().dataFolder() + entry.left(8));
}

void TidyPanel::Button24Click() {
    QListWidgetItem *item = ListBox4->currentItem();
    if (!m_context || !item)
        return;
    ShopModel &shop = *m_context->model;
    const QString entry = item->text();
    const QString name = entry.left(8);
    if (entry.contains(QStringLiteral("文件夹"))) {
        if (!m_context->confirm(this, QStringLiteral("确定要删除商品目录 ") + name + QStringLiteral(" 吗？")))
            return;
        const QString path = shop.workspace().dataFolder() + name;
        // A folder that is already gone counts as deleted, and its entry is removed below.
        if (QFileInfo::exists(path) && !QDir(path).removeRecursively()) {
            m_context->message(this, QStringLiteral("删除失败：") + path);
            return;
        }
    } else if (entry.contains(QStringLiteral("库存"))) {
        if (!m_context->confirm(this, QStringLiteral("确定要删除库存项目 ") + name + QStringLiteral(" 吗？")))
            return;
        QStringList lines = shop.stock();
        StockFile stock(lines);
        const StockFile::Position at = stock.find(name);
        if (at.found)
            lines.removeAt(at.index);
        // The file is written before the model gets the new lines, so a failed write leaves the
        // model's stock as it was.
        if (!stock.save(shop.workspace().stockFile())) {
            m_context->message(this, QStringLiteral("库存文件写入失败：") + shop.workspace().stockFile());
            return;
        }
        shop.setStock(lines);
        if (shop.session().workAccount == QLatin1String("1"))
            shop.setPending(shop.pending() + QStringList{QStringLiteral("9")});
    } else {
        return;
    }
    // takeItem hands the item over to the caller, who has to delete it. The list then makes a
    // neighbour current, so the selection is dropped: another click on delete does nothing until
    // the user picks an entry.
    delete ListBox4->takeItem(ListBox4->row(item));
    ListBox4->setCurrentRow(-1);
    ListBox4->clearSelection();
}
