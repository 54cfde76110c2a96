/*
 * Joins the sync controller, the shop model and the order panel by Qt signal connections, so once
 * set up, everything runs through signals. The constructor connects the message boxes at once, and
 * bindRow later adds the clicks going to sync and the states coming back. Call bindRow once per
 * row, because a second call would double the connections and run each click twice.
 */
#include "shell/ui/syncrowbinder.h"

#include "shell/synccontroller.h"
#include "shop/shopmodel.h"
#include "shop/ui/orderpanel.h"

SyncRowBinder::SyncRowBinder(SyncController *sync, ShopModel *shop, const platform::Platform &platform,
                             QWidget *window, QObject *parent)
    : QObject(parent), m_sync(sync), m_shop(shop), m_platform(platform.withDefaults()), m_window(window) {
    connect(sync, &SyncController::conflictsFound, this, &SyncRowBinder::showConflicts);
    // The binder is the context object, so Qt drops this connection when the binder is destroyed
    // and the lambda cannot run on a dead this.
    connect(sync, &SyncController::message, this,
            [this](const QString &text) { m_platform.dialogs->information(m_window, text); });
}

void SyncRowBinder::bindRow(OrderPanel *row) {
    SyncController *sync = m_sync;
    connect(row, &OrderPanel::updateClicked, sync, &SyncController::Button9Click);
    connect(row, &OrderPanel::uploadClicked, sync->upload(), &SyncUpload::Button8Click);
    connect(sync, &SyncController::statusChanged, row, &OrderPanel::showStatus);
    connect(sync, &SyncController::progressChanged, row, &OrderPanel::showProgress);
    connect(sync, &SyncController::uploadButtonEnabled, row, &OrderPanel::setUploadEnabled);
    connect(sync, &SyncController::updateButtonEnabled, row, &OrderPanel::setUpdateEnabled);
    // The connection below delivers only later changes, so an availability that already holds has
    // to be handed over here.
    if (m_shop->syncAvailable())
        row->setSyncEnabled(true);
    connect(m_shop, &ShopModel::syncAvailabilityChanged, row, &OrderPanel::setSyncEnabled);
}

// A short list is shown whole; a long one as a summary, the full list on request.
void SyncRowBinder::showConflicts(const QString &summary, const QString &full) {
    if (summary == full) {
        m_platform.dialogs->information(m_window, summary, QStringLiteral("同步提示"));
        return;
    }
    if (m_platform.dialogs->question(m_window, summary + QStringLiteral("\n\n查看完整列表吗？"),
                                     QStringLiteral("同步提示")))
        m_platform.dialogs->information(m_window, full, QStringLiteral("同步提示"));
}
