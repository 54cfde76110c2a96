#include "shop/ui/packcommands.h"

#include "shared/ui/controls.h"
#include "shop/catalogue.h"
#include "shop/packtask.h"
#include "shop/shopmodel.h"
#include "shop/ui/orderpanel.h"
#include "shop/ui/shopcontext.h"
#include "storage/textfile.h"
#include "storage/workspacefiles.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

PackCommands::PackCommands(OrderPanel *panel, const ShopContext *context,
                           std::function<QStringList()> markedItems)
    : QObject(panel), m_panel(panel), m_context(context), m_marked(std::move(markedItems)),
      m_task(new PackTask(this)) {
    panel->ComboBox7->addItems(packing::choiceTexts());
    panel->ComboBox7->setCurrentIndex(0);
    // Takes the choice box's place while a worker runs.
    m_cancel = ui::button(panel, QStringLiteral("packCancelButton"), QStringLiteral("取消操作"),
                          panel->ComboBox7->geometry());
    m_cancel->hide();
    connect(m_cancel, &QPushButton::clicked, m_task, &PackTask::cancel);
    connect(panel->Button17, &QPushButton::clicked, this, &PackCommands::Button17Click);
    connect(panel->Button18, &QPushButton::clicked, this, &PackCommands::Button18Click);
    connect(m_task, &PackTask::progress, this,
            [this](int width) { m_panel->Shape2->resize(width, m_panel->Shape2->height()); });
    connect(m_task, &PackTask::packed, this, [this](const packing::Outcome &outcome) {
        end(outcome, QStringLiteral("打包完成！文件存放地址为：") + outcome.text);
    });
    connect(m_task, &PackTask::unpacked, this,
            [this](const packing::Outcome &outcome) { end(outcome, QStringLiteral("解包完成！")); });
}

void PackCommands::begin() {
    m_panel->Shape2->setBrushColor(QColor(255, 255, 0));
    m_panel->Shape2->resize(0, m_panel->Shape2->height());
    m_panel->Label11->setText(QStringLiteral("正在执行操作..."));
    m_panel->Button17->setEnabled(false);
    m_panel->Button18->setEnabled(false);
    m_panel->ComboBox7->hide();
    m_cancel->show();
}

void PackCommands::end(const packing::Outcome &outcome, const QString &done) {
    m_cancel->hide();
    m_panel->ComboBox7->show();
    m_panel->Button17->setEnabled(true);
    m_panel->Button18->setEnabled(true);
    if (outcome.ok) {
        m_panel->Shape2->setBrushColor(QColor(0, 255, 0));
        m_panel->Shape2->resize(packing::kTrackWidth, m_panel->Shape2->height());
        m_panel->Label11->setText(QStringLiteral("操作完成！"));
        m_context->message(m_panel, done);
        return;
    }
    m_panel->Shape2->resize(0, m_panel->Shape2->height());
    m_panel->Label11->setText(outcome.cancelled ? QStringLiteral("操作已取消！")
                                                : QStringLiteral("操作失败！"));
    m_context->message(m_panel, outcome.text);
}

void PackCommands::Button17Click() {
    const int choice = m_panel->ComboBox7->currentIndex();
    if (choice <= 0 || m_task->running())
        return;
    ShopModel &shop = *m_context->model;
    const QString folder = shop.programFolder();
    QStringList items, packedList;
    if (!packing::needsProducts(choice))
        items << QStringLiteral("0");
    for (const QString &item : m_marked ? m_marked() : QStringList()) {
        const qsizetype at = shop.productIndex(item);
        if (at < 0)
            continue;
        items << item;
        packedList << packing::packedLine(shop.products().at(at));
    }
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
