/*
 * Holds global hot keys only while the window each one needs is visible, and routes a press either
 * to the action or to a focused text field. The constructor gives each binding a scope and sorts
 * them; start tries them all once, and from then on show, hide and destruction of the watched
 * windows lead to update, which grabs or releases. Each entry keeps two flags: grabbed says the
 * key is held now, taken that the last attempt was refused. Stopping is final: start and update do
 * nothing afterwards.
 */
#include "shell/ui/hotkeybinder.h"

#include "shell/hotkeysettings.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

namespace {

// The keys in the order the status line names them, with the window each one needs.
constexpr std::pair<int, HotKeyBinder::Scope> kScopes[] = {{Qt::Key_A, HotKeyBinder::Scope::PageEditor},
                                                           {Qt::Key_S, HotKeyBinder::Scope::PageEditor},
                                                           {Qt::Key_Z, HotKeyBinder::Scope::ProductPanel},
                                                           {Qt::Key_X, HotKeyBinder::Scope::ProductPanel},
                                                           {Qt::Key_C, HotKeyBinder::Scope::Always}};

// A key missing from the table ranks after the listed ones: Key_X gives 3, Key_B gives 5.
int order(int qtKey) {
    for (int i = 0; i < int(std::size(kScopes)); ++i)
        if (kScopes[i].first == qtKey)
            return i;
    return int(std::size(kScopes));
}

// The focused widget of ours when it takes typed text.
QWidget *focusedTextField() {
    QWidget *w = QApplication::focusWidget();
    if (!w || !w->isEnabled())
        return nullptr;
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->isReadOnly() ? nullptr : w;
    if (auto *t = qobject_cast<QTextEdit *>(w))
        return t->isReadOnly() ? nullptr : w;
    if (auto *t = qobject_cast<QPlainTextEdit *>(w))
        return t->isReadOnly() ? nullptr : w;
    if (auto *s = qobject_cast<QAbstractSpinBox *>(w))
        return s->isReadOnly() ? nullptr : w;
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->isEditable() ? w : nullptr;
    return nullptr;
}

} // namespace

HotKeyBinder::HotKeyBinder(std::shared_ptr<platform::HotKeys> keys, Qt::KeyboardModifiers modifiers,
                           const QList<Binding> &bindings, std::function<void(int id)> action,
                           QObject *parent)
    : QObject(parent), m_keys(std::move(keys)), m_modifiers(modifiers), m_action(std::move(action)) {
    for (const Binding &b : bindings)
        m_entries.append({b.id, b.qtKey, scopeOf(b.qtKey)});
    // Unlisted keys all rank equal, and the stable sort keeps them in the order of the bindings.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry &a, const Entry &b) { return order(a.qtKey) < order(b.qtKey); });
}

HotKeyBinder::~HotKeyBinder() {
    stop();
}

HotKeyBinder::Scope HotKeyBinder::scopeOf(int qtKey) {
    for (const auto &[key, scope] : kScopes)
        if (key == qtKey)
            return scope;
    // Keys outside the table need no window.
    return Scope::Always;
}

bool HotKeyBinder::start() {
    if (m_started || m_stopped || !m_keys || !m_keys->available())
        return false;
    m_started = true;
    // The handler captures this, so stop has to replace it before the object goes.
    m_keys->setHandler([this](int id, const QString &text) { pressed(id, text); });
    QList<platform::HotKeys::Key> all;
    for (const Entry &e : std::as_const(m_entries))
        all.append({e.id, e.qtKey, m_modifiers});
    // Every key is tried, even with its window hidden, so that the status text can name the taken
    // ones from the start. Keys whose window is hidden are given back below, with taken left
    // false.
    const QList<bool> results = m_keys->registerKeys(all);
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        Entry &e = m_entries[i];
        // A result missing from the list counts as a refusal.
        e.grabbed = results.value(i, false);
        e.taken = !e.grabbed;
        if (e.grabbed && !windowShown(e.scope)) {
            m_keys->unregisterKey(e.id);
            e.grabbed = false;
        }
    }
    return true;
}

void HotKeyBinder::stop() {
    if (m_stopped)
        return;
    // Set even if start never ran, which makes a later start return false.
    m_stopped = true;
    if (!m_started || !m_keys)
        return;
    m_keys->unregisterAll();
    m_keys->setHandler({});
    for (Entry &e : m_entries)
        e.grabbed = false;
}

void HotKeyBinder::watch(Scope scope, QWidget *window) {
    if (!window)
        return;
    // Scope Always has no window to follow, so it returns before a filter is installed.
    if (scope == Scope::PageEditor)
        m_editor = window;
    else if (scope == Scope::ProductPanel)
        m_productPanel = window;
    else
        return;
    window->installEventFilter(this);
    // By the time destroyed() is sent the guard above reads null, so the keys go with the window.
    connect(window, &QObject::destroyed, this, &HotKeyBinder::update);
    // The window may already be showing, in which case no Show event would follow to grab its
    // keys.
    update();
}

bool HotKeyBinder::windowShown(Scope scope) const {
    switch (scope) {
    case Scope::PageEditor:
        return m_editor && m_editor->isVisible();
    case Scope::ProductPanel:
        return m_productPanel && m_productPanel->isVisible();
    case Scope::Always:
        break;
    }
    return true;
}

bool HotKeyBinder::eventFilter(QObject *watched, QEvent *event) {
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) &&
        (watched == m_editor || watched == m_productPanel))
        update();
    // The event is only observed; the base class result lets the window handle it as usual.
    return QObject::eventFilter(watched, event);
}

// Grabs the keys whose window has been shown and releases those whose window has gone.
void HotKeyBinder::update() {
    if (!m_started || m_stopped)
        return;
    QList<platform::HotKeys::Key> wanted;
    QList<qsizetype> wantedAt;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        Entry &e = m_entries[i];
        const bool shown = windowShown(e.scope);
        // A key refused earlier is also not grabbed, so it is tried again whenever update runs
        // with its window shown.
        if (shown && !e.grabbed) {
            wanted.append({e.id, e.qtKey, m_modifiers});
            wantedAt.append(i);
        } else if (!shown && e.grabbed) {
            // Releasing leaves taken alone, so the status text does not change when a window
            // hides.
            m_keys->unregisterKey(e.id);
            e.grabbed = false;
        }
    }
    if (wanted.isEmpty())
        return;
    const QString before = statusText();
    const QList<bool> results = m_keys->registerKeys(wanted);
    for (qsizetype k = 0; k < wantedAt.size(); ++k) {
        Entry &e = m_entries[wantedAt[k]];
        e.grabbed = results.value(k, false);
        e.taken = !e.grabbed;
    }
    const QString after = statusText();
    if (after != before)
        emit statusChanged(after);
}

void HotKeyBinder::pressed(int id, const QString &text) {
    const auto it =
        std::find_if(m_entries.cbegin(), m_entries.cend(), [id](const Entry &e) { return e.id == id; });
    if (it == m_entries.cend() || m_stopped)
        return;
    // With text and a focused field, the press and release are passed on as ordinary typing and
    // the action is skipped. A press without text goes on to the action even when a field has the
    // focus.
    if (QWidget *field = text.isEmpty() ? nullptr : focusedTextField()) {
        QKeyEvent press(QEvent::KeyPress, it->qtKey, m_modifiers, text);
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, it->qtKey, m_modifiers, text);
        QCoreApplication::sendEvent(field, &release);
        return;
    }
    // A press may still be on its way when its window has just gone.
    if (windowShown(it->scope) && m_action)
        m_action(id);
}

QString HotKeyBinder::statusText() const {
    if (!m_started)
        return {};
    QStringList inForce, taken;
    // Entries are sorted by taken, not by grabbed, so a key released for a hidden window is still
    // listed as in force.
    for (const Entry &e : m_entries)
        (e.taken ? taken : inForce) << QKeySequence(e.qtKey).toString();
    const QString prefix = hotkeysettings::modifierName(m_modifiers) + QLatin1Char('+');
    if (inForce.isEmpty())
        return QStringLiteral("提示：热键 %1 被其他程序占用，热键未启用")
            .arg(prefix + taken.join(QLatin1Char('/')));
    QString text = QStringLiteral("提示：热键 %1 已启用").arg(prefix + inForce.join(QLatin1Char('/')));
    if (!taken.isEmpty())
        text += QStringLiteral("，%1 被其他程序占用").arg(prefix + taken.join(QLatin1Char('/')));
    return text;
}

QList<platform::HotKeys::KeyStep> HotKeyBinder::releaseSteps(int qtKey) const {
    // The letter comes first, then the modifiers in table order: Key_A with control and alt gives
    // A, Control, Alt.
    QList<platform::HotKeys::KeyStep> steps{{qtKey, false}};
    static const std::pair<Qt::KeyboardModifier, int> modifierKeys[] = {
        {Qt::ShiftModifier, Qt::Key_Shift},
        {Qt::ControlModifier, Qt::Key_Control},
        {Qt::AltModifier, Qt::Key_Alt},
        {Qt::MetaModifier, Qt::Key_Meta}};
    for (const auto &[modifier, key] : modifierKeys)
        if (m_modifiers & modifier)
            steps.append({key, false});
    return steps;
}
