/*
 * Shows the modal message, file, folder and colour dialogs. The message boxes all go through ask,
 * which sets captions and the default button, and callers compare its result with the accepting
 * button. The file dialogs first pass their start folder through folderPath and their filter
 * through qtFilter, so callers may use backslashes and bar-separated filters.
 */
#include "platform/ui/messagedialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

namespace {

// An empty title falls back to the application's display name.
QString titleOr(const QString &title) {
    return title.isEmpty() ? QApplication::applicationDisplayName() : title;
}

// The buttons carry Chinese captions whether or not a Qt translation is installed.
int ask(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, titleOr(title), text, buttons, parent);
    box.setDefaultButton(defaultButton);
    const std::pair<QMessageBox::StandardButton, const char *> captions[] = {{QMessageBox::Ok, "确定"},
                                                                             {QMessageBox::Cancel, "取消"},
                                                                             {QMessageBox::Yes, "是(&Y)"},
                                                                             {QMessageBox::No, "否(&N)"}};
    // button() gives null for a standard button this box was not built with, so one table serves
    // every combination.
    for (const auto &[which, caption] : captions)
        if (QAbstractButton *b = box.button(which))
            b->setText(QString::fromUtf8(caption));
    // exec returns the value of the pressed standard button, which is what the callers compare.
    return box.exec();
}

// Qt expects forward slashes, and outside Windows a backslash is an ordinary file name character.
QString folderPath(const QString &folder) {
    QString path = folder;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

} // namespace

void MessageDialogs::information(QWidget *parent, const QString &text, const QString &title) {
    ask(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void MessageDialogs::error(QWidget *parent, const QString &text, const QString &title) {
    ask(parent, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

// Enter accepts here, as OK is the default; Escape or closing the box counts as Cancel and gives
// false.
bool MessageDialogs::confirm(QWidget *parent, const QString &text) {
    return ask(parent, QMessageBox::Question, QStringLiteral("操作确认"), text,
               QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) == QMessageBox::Ok;
}

// The same question with Cancel as the default, so a stray Enter does not confirm.
bool MessageDialogs::confirmCancelDefault(QWidget *parent, const QString &text) {
    return ask(parent, QMessageBox::Question, QStringLiteral("操作确认"), text,
               QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Ok;
}

// Escape or closing the box counts as No, the only button with a rejecting role.
bool MessageDialogs::question(QWidget *parent, const QString &text, const QString &title) {
    return ask(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
               QMessageBox::Yes) == QMessageBox::Yes;
}

// The result is empty when the user cancels; saveFile and chooseFolder behave alike.
QString MessageDialogs::openFile(QWidget *parent, const QString &title, const QString &folder,
                                 const QString &filter) {
    return QFileDialog::getOpenFileName(parent, title, folderPath(folder), qtFilter(filter));
}

QString MessageDialogs::saveFile(QWidget *parent, const QString &title, const QString &folder,
                                 const QString &filter) {
    return QFileDialog::getSaveFileName(parent, title, folderPath(folder), qtFilter(filter));
}

QString MessageDialogs::chooseFolder(QWidget *parent, const QString &title, const QString &folder) {
    return QFileDialog::getExistingDirectory(parent, title, folderPath(folder));
}

std::optional<QColor> MessageDialogs::chooseColor(QWidget *parent, const QColor &initial) {
    const QColor c = QColorDialog::getColor(initial, parent);
    // Cancelling yields an invalid colour, which becomes nullopt so that it cannot be mistaken for
    // a choice.
    if (!c.isValid())
        return std::nullopt;
    return c;
}

// Turns caption and pattern pairs into Qt's form: "Images|*.png;*.jpg|All|*.*" becomes "Images
// (*.png *.jpg);;All (*.*)". Text without a bar, or already holding ";;", is returned unchanged.
QString MessageDialogs::qtFilter(const QString &filter) {
    if (!filter.contains(QLatin1Char('|')) || filter.contains(QLatin1String(";;")))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Steps by pairs; a last part without a partner is dropped, so a trailing bar as in
    // "Text|*.txt|" adds no filter.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns =
            parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return out.join(QLatin1String(";;"));
}

} // namespace platform
