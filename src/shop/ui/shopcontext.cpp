/*
 * Passes messages and questions to the platform's dialogs; without dialogs, messages are dropped
 * and each question counts as declined.
 */
#include "shop/ui/shopcontext.h"

void ShopContext::message(QWidget *parent, const QString &text) const {
    if (platform.dialogs && !text.isEmpty())
        platform.dialogs->information(parent, text, QStringLiteral("Quillmart"));
}

bool ShopContext::confirm(QWidget *parent, const QString &question) const {
    return platform.dialogs && platform.dialogs->confirm(parent, question);
}
