/*
 * Runs packing and unpacking for the order panel through one shared PackTask. Button17Click
 * gathers the pack choice and the marked products, Button18Click asks for an archive; both then
 * call begin() and hand the work to the task. Progress comes back by signal to the panel's bar,
 * and both results finish in end(), which restores the panel and reports the outcome. Neither
 * command starts while the task is running, since they share one bar and status line.
 */
#include "shop/ui/packcommands.h"

#include "shop/catalogue.h"
#include "shop/packtask.h"
#include "shop/shopmodel.h"
#include "shop/ui/orderpanel.h"
#include "shop/ui/shopcontext.h"
#include "storage/textfile.h"
#include "storage/workspacefiles.h"

PackCommands::PackCommands(OrderPanel *panel, const ShopContext *context,
                           std::function<QStringList()> markedItems)
    : QObject(panel), m_panel(panel), m_context(context), m_marked(std::move(markedItems)),
      m_task(new PackTask(this)) {
    panel->setPackChoices(packing::choiceTexts());
    connect(panel, &OrderPanel::packCancelClicked, m_task, &PackTask::cancel);
    connect(panel, &OrderPanel::packClicked, this, &PackCommands::Button17Click);
    connect(panel, &OrderPanel::unpackClicked, this, &PackCommands::Button18Click);
    connect(m_task, &PackTask::progress, this,
            [this](int percent) { m_panel->showProgress(TaskProgress::of(percent, 100)); });
    // The text is built before success is known; end() drops it when outcome.ok is false and shows
    // outcome.text instead.
    connect(m_task, &PackTask::packed, this, [this](const packing::Outcome &outcome) {
        end(outcome, QStringLiteral("打包完成！文件存放地址为：") + outcome.text);
    });
    connect(m_task, &PackTask::unpacked, this,
            [this](const packing::Outcome &outcome) { end(outcome, QStringLiteral("解包完成！")); });
}

void PackCommands::begin() {
    m_panel->showProgress(TaskProgress::none());
    m_panel->showStatus(QStringLiteral("正在执行操作..."));
    m_panel->setPackRunning(true);
}

void PackCommands::end(const packing::Outcome &outcome, const QString &done) {
    m_panel->setPackRunning(false);
    if (outcome.ok) {
        m_panel->showProgress(TaskProgress::complete());
        m_panel->showStatus(QStringLiteral("操作完成！"));
        m_context->message(m_panel, done);
        return;
    }
    m_panel->showProgress(TaskProgress::none());
    m_panel->showStatus(outcome.cancelled ? QStringLiteral("操作已取消！") : QStringLiteral("操作失败！"));
    m_context->message(m_panel, outcome.text);
}

void PackCommands::Button17Click() {
    const int choice = m_panel->packChoice();
    if (choice <= 0 || m_task->running())
        return;
    ShopModel &shop = *m_context->model;
    const QString folder = shop.programFolder();
    QStringList items, packedList;
    // With the "0" entry in the list, a choice that needs no products passes the emptiness check
    // below even when nothing is marked.
    if (!packing::needsProducts(choice))
        items << QStringLiteral("0");
    // An empty std::function would throw when called, so it counts as nothing marked. Numbers that
    // productIndex() doesn't find go into neither list.
    for (const QString &item : m_marked ? m_marked() : QStringList()) {
        const qsizetype at = shop.productIndex(item);
        if (at < 0)
            continue;
        items << item;
        packedList << packing::packedLine(shop.products().at(at));
    }
    // With no marked product the list file stays as it was. A failed write returns before begin(),
    // so the panel doesn't enter its running state.
    if (!packedList.isEmpty() && !saveTextFile(Workspace(folder).productListFile(), packedList)) {
        m_context->message(m_panel,
                           QStringLiteral("打包失败：无法写入 ") + Workspace(folder).productListFile());
        return;
    }
    if (items.isEmpty()) {
        m_context->message(m_panel, QStringLiteral("请选选择需要执行打包的商品！"));
        return;
    }
    begin();
    m_task->startPack(folder, choice, items, QDateTime::currentDateTime());
}

void PackCommands::Button18Click() {
    if (m_task->running())
        return;
    const QString folder = m_context->model->programFolder();
    const QString archive =
        m_context->platform.dialogs->openFile(m_panel, QStringLiteral("解包"), Workspace(folder).tempFolder(),
                                              QStringLiteral("库文件(*.tqd,*.tqz)|*.tqd;*.tqz"));
    if (archive.isEmpty())
        return;
    begin();
    m_task->startUnpack(folder, archive);
}
