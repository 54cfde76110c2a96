#pragma once
// What the shop panels get from the window that holds them: the shop model, the platform services and
// the window's reserved-character check over every typed field.

#include "platform/platform.h"

#include <QString>
#include <functional>

class QWidget;
class ShopModel;

struct ShopContext {
    platform::Platform platform;
    ShopModel *model = nullptr;
    // The message naming the first field with a reserved character; empty when there is none.
    std::function<QString()> reservedCheck;

    QString reservedHit() const { return reservedCheck ? reservedCheck() : QString(); }
    void message(QWidget *parent, const QString &text) const;
    bool confirm(QWidget *parent, const QString &question) const;
};
