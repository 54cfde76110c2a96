#pragma once
// Binds the order panel's sync row to cloud sync: "更 新" and "上 传", the status line and the bar, the
// buttons' enabled states, and what sync has to tell the user in a box.

#include "platform/platform.h"

#include <QObject>

class OrderPanel;
class QWidget;
class ShopModel;
class SyncController;

class SyncRowBinder : public QObject {
    Q_OBJECT
public:
    // Sync's messages are shown from the start (window owns the boxes); the row follows once it exists.
    SyncRowBinder(SyncController *sync, ShopModel *shop, const platform::Platform &platform, QWidget *window,
                  QObject *parent = nullptr);
    void bindRow(OrderPanel *row);

private:
    void showConflicts(const QString &summary, const QString &full);

    SyncController *m_sync;
    ShopModel *m_shop;

    platform::Platform m_platform;
    QWidget *m_window;
};
