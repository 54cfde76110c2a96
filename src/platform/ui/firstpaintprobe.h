#pragma once
// For the start-up benchmark: prints "first-paint" once anything in a window has painted, then ends
// the run. shopdesk (under QUILLMART_PROBE_FIRST_PAINT=1) and the benchmark's yardsticks share it, so
// both stop the clock at the same point. Header-only: the yardsticks link nothing of ours.

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace platform {

class FirstPaintProbe : public QObject {
public:
    explicit FirstPaintProbe(QWidget *window) : m_window(window) {}
    bool eventFilter(QObject *object, QEvent *event) override {
        if (event->type() == QEvent::Paint && !m_seen && object->isWidgetType() &&
            static_cast<QWidget *>(object)->window() == m_window) {
            m_seen = true;
            // Queued: the whole first frame is finished before the run ends.
            QTimer::singleShot(0, qApp, [] {
                std::puts("first-paint");
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    QWidget *m_window;
    bool m_seen = false;
};

} // namespace platform
