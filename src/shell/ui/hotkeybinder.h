#pragma once
// When the global hot keys are held. A grabbed key is taken from every program on the display, so each
// key is held only while its action can apply: A and S while the page editor is shown, Z and X while
// the product panel is shown, C (the floating reference) always. In a text field of ours a key that
// types a character is typed, not acted on: the actions serve forms of other programs.

#include "platform/platform.h"

#include <QObject>
#include <QPointer>

class QWidget;

class HotKeyBinder : public QObject {
    Q_OBJECT
public:
    // The window that must be shown for a key's action to apply.
    enum class Scope { Always, PageEditor, ProductPanel };
    struct Binding {
        int id;
        int qtKey;
    };

    // action(id) runs the action of the key registered as id.
    HotKeyBinder(std::shared_ptr<platform::HotKeys> keys, Qt::KeyboardModifiers modifiers,
                 const QList<Binding> &bindings, std::function<void(int id)> action,
                 QObject *parent = nullptr);
    ~HotKeyBinder() override;

    static Scope scopeOf(int qtKey);

    // Tries every key once, so that the status tells which keys another program holds, and keeps those
    // whose window is shown. False when the display has no global hot keys.
    bool start();
    // Releases every key for good.
    void stop();
    // The window that decides the scope's keys; its showing and hiding are followed from now on.
    void watch(Scope scope, QWidget *window);

    Qt::KeyboardModifiers modifiers() const { return m_modifiers; }
    // Which keys are in force, for the status line: "提示：热键 Ctrl+Alt+A/S/Z/X/C 已启用".
    QString statusText() const;
    // Releases key and the modifiers held with it, as a synthesized sequence's first steps.
    QList<platform::HotKeys::KeyStep> releaseSteps(int qtKey) const;

signals:
    // A key was refused, or had again, after start.
    void statusChanged(const QString &text);

private:
    struct Entry {
        int id;
        int qtKey;
        Scope scope;
        bool grabbed = false;
        bool taken = false; // refused at the last try: another program holds it
    };

    bool eventFilter(QObject *watched, QEvent *event) override;
    bool windowShown(Scope scope) const;
    void update();
    void pressed(int id, const QString &text);

    std::shared_ptr<platform::HotKeys> m_keys;
    Qt::KeyboardModifiers m_modifiers;
    QList<Entry> m_entries;
    std::function<void(int)> m_action;
    QPointer<QWidget> m_editor;
    QPointer<QWidget> m_productPanel;
    bool m_started = false;
    bool m_stopped = false;
};
