#pragma once
// For the start-up benchmark: prints "first-paint rss=<kB>" once anything in a window has painted, then
// ends the run. With QUILLMART_PROBE_SETTLE_MS set it first lets the program run on that long and
// prints "settled rss=<kB>": what the idle first view holds once the work queued behind it is done.
// shopdesk (under QUILLMART_PROBE_FIRST_PAINT=1) and the benchmark's yardsticks share it, so both stop
// the clock at the same point. Header-only: the yardsticks link nothing of ours.

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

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
                std::printf("first-paint rss=%lld\n", residentKb());
                std::fflush(stdout);
                const int settle = qEnvironmentVariableIntValue("QUILLMART_PROBE_SETTLE_MS");
                QTimer::singleShot(settle, qApp, [settle] {
                    if (settle > 0) {
                        std::printf("settled rss=%lld\n", residentKb());
                        std::fflush(stdout);
                    }
                    QCoreApplication::exit(0);
                });
            });
        }
        return false;
    }

private:
    static long long residentKb() {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            return 0;
        return statm.readAll().split(' ').value(1).toLongLong() * (sysconf(_SC_PAGESIZE) / 1024);
    }

    QWidget *m_window;
    bool m_seen = false;
};

} // namespace platform
