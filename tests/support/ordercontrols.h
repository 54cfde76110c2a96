/*
 * Gives a test the order panel's controls as typed members, all looked up while an OrderControls
 * is constructed. The panel must therefore have its controls beforehand, and it keeps ownership:
 * the pointers dangle once it is destroyed.
 */
#pragma once
// The order panel's controls as a test reaches them: by object name, as a user's tool would.

#include "shared/ui/controls.h"
#include "shop/ui/orderpanel.h"
#include "support/namedchild.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

struct OrderControls {
    explicit OrderControls(OrderPanel *p) : panel(p) {}

    // Has to precede the controls: their initialisers use it, and initialisation follows
    // declaration order.
    OrderPanel *panel;
// The member's name doubles as the object name: ORDER_CONTROL(QLineEdit, Edit12) becomes QLineEdit
// *Edit12 = namedChild<QLineEdit>(panel, "Edit12"). A renamed control, or one of an unrelated
// class, still compiles but stops the run at construction.
#define ORDER_CONTROL(type, name) type *name = namedChild<type>(panel, #name)
    ORDER_CONTROL(QPushButton, Button9);
    ORDER_CONTROL(QPushButton, Button8);
    ORDER_CONTROL(ShapeWidget, Shape1);
    ORDER_CONTROL(ShapeWidget, Shape2);
    ORDER_CONTROL(QLabel, Label11);
    ORDER_CONTROL(QLineEdit, Edit12);
    ORDER_CONTROL(QLabel, Label30);
    ORDER_CONTROL(QLineEdit, Edit8);
    ORDER_CONTROL(QLineEdit, Edit13);
    ORDER_CONTROL(QLineEdit, Edit14);
    ORDER_CONTROL(QLineEdit, Edit30);
    ORDER_CONTROL(QListWidget, ListBox2);
    ORDER_CONTROL(QLineEdit, Edit15);
    ORDER_CONTROL(QLineEdit, Edit16);
    ORDER_CONTROL(QLineEdit, Edit17);
    ORDER_CONTROL(QLineEdit, Edit26);
    ORDER_CONTROL(QLineEdit, Edit29);
    ORDER_CONTROL(QComboBox, ComboBox2);
    ORDER_CONTROL(QLineEdit, Edit19);
    ORDER_CONTROL(QComboBox, ComboBox1);
    ORDER_CONTROL(QComboBox, ComboBox8);
    ORDER_CONTROL(QLineEdit, Edit27);
    ORDER_CONTROL(QLineEdit, Edit31);
    ORDER_CONTROL(QLineEdit, Edit2);
    ORDER_CONTROL(QPushButton, Button2);
    ORDER_CONTROL(QPushButton, Button10);
    ORDER_CONTROL(QPushButton, Button11);
    ORDER_CONTROL(QPushButton, Button14);
    ORDER_CONTROL(QPushButton, Button15);
    ORDER_CONTROL(QPushButton, Button12);
    ORDER_CONTROL(QPushButton, Button28);
    ORDER_CONTROL(QPushButton, Button32);
    ORDER_CONTROL(QComboBox, ComboBox7);
    ORDER_CONTROL(QPushButton, packCancelButton);
    ORDER_CONTROL(QPushButton, Button17);
    ORDER_CONTROL(QPushButton, Button18);
    ORDER_CONTROL(QPushButton, Button19);
    ORDER_CONTROL(QPushButton, Button30);
    ORDER_CONTROL(QPushButton, Button29);
#undef ORDER_CONTROL
};
