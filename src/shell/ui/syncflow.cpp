// The main window's sync seams: "刷 新 信 息", "更 新" and "上 传", the status line and the bar over
// the red track, bound to the sync controller.

#include "shared/ui/controls.h"
#include "shell/channel.h"
#include "shell/httpclient.h"
#include "shell/synccontroller.h"
#include "shell/ui/mainwindow.h"
#include "shop/shopmodel.h"
#include "shop/ui/orderpanel.h"
#include "shop/ui/supplierpanel.h"

#include <QPushButton>

SyncController *TForm1::syncFlow() {
    if (m_sync)
        return m_sync;
    loginFlow(); // makes the channel
    ShopModel *shop = m_shop;
    // The sync changes the shop only through the model, which tells everyone who shows its lists.
    m_sync = new SyncController(shop, this);
    // Lines that were sent but not confirmed go again under their token, so none is applied twice.
    const QString kept = SyncUpload::savedToken(m_folder);
    m_sync->upload()->setTransferToken(kept.isEmpty() ? m_start.transferToken : kept);
    m_sync->attach(m_channel, new HttpClient(this));
    shop->setUploadProbe([sync = m_sync] { return sync->upload()->running(); });
    connect(m_sync, &SyncController::conflictsFound, this,
            [this](const QString &summary, const QString &full) {
                if (summary == full) {
                    m_platform.dialogs->information(this, summary, QStringLiteral("同步提示"));
                    return;
                }
                if (m_platform.dialogs->question(this, summary + QStringLiteral("\n\n查看完整列表吗？"),
                                                 QStringLiteral("同步提示")))
                    m_platform.dialogs->information(this, full, QStringLiteral("同步提示"));
            });
    connect(m_sync, &SyncController::message, this,
            [this](const QString &text) { m_platform.dialogs->information(this, text); });
    return m_sync;
}

// The sync row of the working view: its buttons, the status line and the bar.
void TForm1::bindSyncRow() {
    SyncController *sync = syncFlow();
    OrderPanel *p = Panel2;
    connect(Button16, &QPushButton::clicked, sync, &SyncController::Button16Click);
    connect(p, &OrderPanel::updateClicked, sync, &SyncController::Button9Click);
    connect(p, &OrderPanel::uploadClicked, sync->upload(), &SyncUpload::Button8Click);
    connect(sync, &SyncController::statusChanged, p, &OrderPanel::showStatus);
    connect(sync, &SyncController::progressChanged, p, &OrderPanel::showProgress);
    connect(sync, &SyncController::uploadButtonEnabled, p, &OrderPanel::setUploadEnabled);
    connect(sync, &SyncController::updateButtonEnabled, p, &OrderPanel::setUpdateEnabled);
    // The supplier panel's cancel refills its list box from the rebuilt supplier list and hides it.
    connect(sync, &SyncController::rebuilt, Panel4, &SupplierPanel::Button22Click);
    if (m_shop->syncAvailable())
        p->setSyncEnabled(true);
    connect(m_shop, &ShopModel::syncAvailabilityChanged, p, &OrderPanel::setSyncEnabled);
}
