#pragma once
// Message boxes and choosers shown with the desktop's own dialogs.

#include "platform/platform.h"

namespace platform {

class MessageDialogs : public Dialogs {
public:
    void information(QWidget *parent, const QString &text, const QString &title) override;
    void error(QWidget *parent, const QString &text, const QString &title) override;
    bool confirm(QWidget *parent, const QString &text) override;
    bool confirmCancelDefault(QWidget *parent, const QString &text) override;
    bool question(QWidget *parent, const QString &text, const QString &title) override;
    QString openFile(QWidget *parent, const QString &title, const QString &folder,
                     const QString &filter) override;
    QString saveFile(QWidget *parent, const QString &title, const QString &folder,
                     const QString &filter) override;
    QString chooseFolder(QWidget *parent, const QString &title, const QString &folder) override;
    std::optional<QColor> chooseColor(QWidget *parent, const QColor &initial) override;

    // Accepts both "描述 (*.a *.b);;..." and the older "描述|*.a;*.b|..." filter forms.
    static QString qtFilter(const QString &filter);
};

} // namespace platform
