/*
 * Building a LoginControls looks up the login panel's controls at once and keeps typed pointers to
 * them, so a missing control ends the run right there; the pointers are borrowed and die with the
 * panel.
 */
#pragma once
// The login view's controls as a test reaches them: by object name.

#include "shared/ui/controls.h"
#include "shell/ui/loginpanel.h"
#include "support/namedchild.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

struct LoginControls {
    explicit LoginControls(LoginPanel *p) : panel(p) {}

    // Declared first because the lookups below read it, and members are initialised in declaration
    // order.
    LoginPanel *panel;
#define LOGIN_CONTROL(type, name) type *name = namedChild<type>(panel, #name)
    LOGIN_CONTROL(ClickLabel, Image1);
    LOGIN_CONTROL(QLineEdit, Edit18);
    LOGIN_CONTROL(QLineEdit, Edit9);
    LOGIN_CONTROL(QLineEdit, Edit20);
    LOGIN_CONTROL(ClickLabel, Label35);
    LOGIN_CONTROL(ClickLabel, Label56);
    LOGIN_CONTROL(QLabel, firstStartHint);
    LOGIN_CONTROL(QCheckBox, CheckBox1);
    LOGIN_CONTROL(QCheckBox, CheckBox2);
    LOGIN_CONTROL(QPushButton, Button13);
    LOGIN_CONTROL(ShapeWidget, Shape5);
    LOGIN_CONTROL(ShapeWidget, Shape6);
    LOGIN_CONTROL(QFrame, statusStrip);
    LOGIN_CONTROL(ClickLabel, Label36);
#undef LOGIN_CONTROL
};
