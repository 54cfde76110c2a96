/*
 * Hands the panels' messages and questions to the platform dialogs; an empty text shows nothing,
 * so callers can pass on an outcome's message untested.
 */
#include "shop/ui/shopcontext.h"

void ShopContext::message(QWidget *parent, const QString &text) const {
    if (!text.isEmpty())
        platform.dialogs->information(parent, text);
}

bool ShopContext::confirm(QWidget *parent, const QString &question) const {
    return platform.dialogs->confirm(parent, question);
}
