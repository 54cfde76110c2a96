#pragma once
// "打 包" and "解 包" of the order panel: the choice box, the worker, the shared progress bar and status
// line, and a cancel button shown while a worker runs.

#include "shop/packing.h"

#include <QObject>
#include <functional>

class OrderPanel;
class PackTask;
struct ShopContext;

class PackCommands : public QObject {
    Q_OBJECT
public:
    // markedItems gives the item numbers of the product rows marked "√", in row order.
    PackCommands(OrderPanel *panel, const ShopContext *context, std::function<QStringList()> markedItems);

    void Button17Click(); // pack
    void Button18Click(); // unpack
    PackTask *task() const { return m_task; }

private:
    void begin();
    void end(const packing::Outcome &outcome, const QString &done);

    OrderPanel *m_panel;
    const ShopContext *m_context;
    std::function<QStringList()> m_marked;
    PackTask *m_task;
};
