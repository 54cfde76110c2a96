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

#include <QLabel>
#include <QPushButton>

SyncController *TForm1::syncFlow() {
    if (m_sync)
        return m_sync;
    loginFlow(); // makes the channel
    ShopModel *shop = m_shop;
    m_sync = new SyncController(m_folder, &shop->session(),
                                SyncLists{shop->productsForSync(), shop->ordersForSync(),
                                          shop->suppliersForSync(), shop->stockForSync(),
                                          shop->pendingForSync(), shop->downloadQueueForSync()},
                                this);
    m_sync->upload()->setTransferToken(m_start.transferToken);
    m_sync->attach(m_channel, new HttpClient(this));
    // The sync rebuilds the lists in place; the model tells everyone who shows them.
    connect(m_sync, &SyncController::rebuilt, shop, &ShopModel::listsReplaced);
    connect(m_sync, &SyncController::stockReloaded, shop, &ShopModel::stockReplaced);
    connect(m_sync, &SyncController::downloadsFinished, shop, &ShopModel::listsReplaced);
    connect(m_sync->upload(), &SyncUpload::finished, shop, &ShopModel::pendingReplaced);
    shop->setUploadProbe([sync = m_sync] { return sync->upload()->running(); });

    OrderPanel *p = Panel2;
    connect(Button16, &QPushButton::clicked, m_sync, &SyncController::Button16Click);
    connect(p->Button9, &QPushButton::clicked, m_sync, &SyncController::Button9Click);
    connect(p->Button8, &QPushButton::clicked, m_sync->upload(), &SyncUpload::Button8Click);
    connect(m_sync, &SyncController::statusChanged, p->Label11, &QLabel::setText);
    connect(m_sync, &SyncController::barChanged, this, [p](int width, const QColor &colour) {
        p->Shape2->setBrushColor(colour);
        p->Shape2->resize(width, p->Shape2->height());
    });
    connect(m_sync, &SyncController::uploadButtonEnabled, p->Button8, &QWidget::setEnabled);
    connect(m_sync, &SyncController::updateButtonEnabled, p->Button9, &QWidget::setEnabled);
    connect(m_sync, &SyncController::message, this, [this](const QString &text) {
        if (m_platform.dialogs)
            m_platform.dialogs->information(this, text, QStringLiteral("Quillmart"));
    });
    // The supplier panel's cancel refills its list box from the rebuilt supplier list and hides it.
    connect(m_sync, &SyncController::rebuilt, Panel4, &SupplierPanel::Button22Click);
    return m_sync;
}
