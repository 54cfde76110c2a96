#pragma once
// Global hot keys on an X11 desktop: the keys are grabbed on the root window through Qt's own
// connection, and their presses are picked out of Qt's event stream.

#include "platform/platform.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>

namespace platform {

class X11HotKeys : public QObject, public HotKeys, public QAbstractNativeEventFilter {
public:
    X11HotKeys();
    ~X11HotKeys() override;

    bool available() const override;
    QList<int> identifiers(const QList<const char *> &names) override;
    QList<bool> registerKeys(const QList<Key> &keys) override;
    void unregisterKey(int id) override;
    void unregisterAll() override;
    void setHandler(Handler handler) override { m_handler = std::move(handler); }
    void synthesize(const QList<KeyStep> &steps) override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // The X keysym for a Qt key, 0 when there is none.
    static unsigned long keysymFor(int qtKey);

private:
    struct Grab {
        int id;
        int qtKey;
        quint8 keycode;
        quint16 modifiers; // X modifier bits
        quint16 numLock;   // as it was when grabbed, so the ungrab matches
    };
    void ungrab(const Grab &grab);

    QList<Grab> m_grabs;
    Handler m_handler;
};

} // namespace platform
