#pragma once
// What the product, supplier and grid controls need from the main window: its lists, the session's
// rights and the platform services. The main window fills one and hands it to each of them.

#include "platform/platform.h"
#include "shop/editrights.h"

#include <QString>
#include <QStringList>
#include <functional>

class QListWidget;
class QWidget;

struct ShopContext {
    platform::Platform platform;
    QString programFolder; // ends in "/"
    QStringList *products = nullptr;
    QStringList *stock = nullptr;
    QStringList *pending = nullptr;
    QStringList *suppliers = nullptr;
    QStringList *calc = nullptr;
    QListWidget *categories = nullptr; // ListBox1
    QWidget *window = nullptr;         // holds every panel whose fields the reserved check covers
    std::function<EditRights()> rights;
    std::function<QString()> shopName; // "供货商" in local mode

    EditRights currentRights() const { return rights ? rights() : EditRights{}; }
    // The reserved-character check over the product, order and supplier fields of the window.
    bool reservedHit() const;
    // Writes up.upd; a failure is told to the user (the change stays in the pending list).
    bool savePending(QWidget *parent) const;
    void message(QWidget *parent, const QString &text) const;
};
