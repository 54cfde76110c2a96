#include "shop/ui/shopcontext.h"

#include "shop/reservedchars.h"
#include "storage/textfile.h"

#include <QComboBox>
#include <QLineEdit>

bool ShopContext::reservedHit() const {
    if (!window)
        return false;
    return hasReservedChars([this](const QString &name) {
        if (const auto *edit = window->findChild<QLineEdit *>(name))
            return edit->text();
        if (const auto *combo = window->findChild<QComboBox *>(name))
            return combo->currentText();
        return QString();
    });
}

bool ShopContext::savePending(QWidget *parent) const {
    const QString path = programFolder + QStringLiteral("up.upd");
    if (saveTextFile(path, *pending))
        return true;
    if (platform.dialogs)
        platform.dialogs->error(parent, QStringLiteral("数据保存失败：") + path, QStringLiteral("Quillmart"));
    return false;
}

void ShopContext::message(QWidget *parent, const QString &text) const {
    if (platform.dialogs && !text.isEmpty())
        platform.dialogs->information(parent, text, QStringLiteral("Quillmart"));
}
